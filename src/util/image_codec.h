#pragma once
// Pictures: decoding PNG, JPEG, GIF and WebP (the format told by the first
// bytes) as far as each decoder asks, shrinking to a bound, PNG encoding in
// the picture's own pixel layout. The decoders are in image_decoders.cc and
// png.cc, the one libspng wrapper.

#include "util/byte_source.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vemba_util {

/// Largest picture decoded, in pixels; the header is checked before any
/// pixel memory is taken.
inline constexpr std::uint64_t kMaxDecodePixels = 100'000'000;

/// Largest WebP file decoded. libwebp decodes from memory only, so a WebP is
/// held whole beside its pixels (an animation too, though only its first
/// frame is shown): 32 MiB holds a lossy picture at the pixel bound (some 2.5
/// bits a pixel) or a lossless photo of about 20 megapixels.
inline constexpr std::uint64_t kMaxWebpBytes = 32u << 20;

/// A picture decoded or drawn: rows top to bottom, samples interleaved.
/// 16-bit samples are stored in host byte order.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t channels = 0;  // 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA
  std::uint8_t depth = 8;     // bits per sample: 8 or 16
  std::vector<std::uint8_t> pixels;

  std::size_t pixel_bytes() const { return std::size_t{channels} * (depth / 8); }
  std::size_t row_bytes() const { return std::size_t{width} * pixel_bytes(); }
};

struct Size {
  std::uint32_t width;
  std::uint32_t height;
  bool operator==(const Size&) const = default;
};

/// Why a source gave no picture: a read failed (`text` is the system's), or
/// the bytes are no picture decoded here (`text` is the decoder's).
struct DecodeFailure {
  enum class Kind { kRead, kImage };
  Kind kind;
  std::string text;
};

/// Decodes a PNG, JPEG, GIF (first frame) or WebP (first frame). The format
/// is told by the first bytes, and a source that starts like none is read no
/// further; a picture is read only as far as its decoder asks, and PNG
/// chunks that its pixels do not need are passed over unread.
std::expected<Picture, DecodeFailure> decode_image(ByteSource& source);
/// The same from bytes in memory; the error says why they are no picture.
std::expected<Picture, std::string> decode_image(std::string_view bytes);

/// The size a picture is shown at: unchanged when both sides fit `max_px`,
/// else scaled by the smaller ratio, each side rounded (halves away from
/// zero) and at least 1. Never larger than the picture.
Size fit_size(Size picture, std::uint32_t max_px);

/// Area reduction to `target` (no side larger than the picture's): each
/// source pixel falls in exactly one target pixel, which takes the rounded
/// mean of its pixels, channel by channel.
Picture shrink(Picture picture, Size target);

/// How hard the PNG encoder works: kSmall picks a filter per row and
/// compresses well (photos); kFast writes rows unfiltered at the fastest
/// compression, which suits flat drawings with long runs of one colour.
enum class PngEffort { kSmall, kFast };

/// PNG bytes in the picture's own colour type and bit depth; the error is
/// the encoder's own text.
std::expected<std::string, std::string> encode_png(const Picture& picture, PngEffort effort = PngEffort::kSmall);

/// Fails for an empty picture or one over `kMaxDecodePixels`; the internal
/// check of every decoder.
std::expected<void, std::string> check_decode_size(std::uint64_t width, std::uint64_t height);

}  // namespace vemba_util
