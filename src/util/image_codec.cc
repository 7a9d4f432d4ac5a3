/*
 * Tells a picture's format from its first bytes, hands the source to that format's decoder, and
 * sorts a failure into a failed read or a bad image. `fit_size` picks a size that fits a bound,
 * and `shrink` takes a picture down to that size by averaging each block of source pixels. The
 * samples are 8 or 16 bits wide.
 */
#include "util/image_codec.h"

#include "util/image_decoders.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace vemba_util {
namespace {

enum class Format { kPng, kJpeg, kGif, kWebp, kUnknown };

// Only the leading signature is checked. WebP needs twelve bytes because its two marks stand four
// bytes apart, so a shorter head is never WebP.
Format sniff(std::string_view b) {
  if (b.starts_with("\x89PNG\r\n\x1a\n")) return Format::kPng;
  if (b.starts_with("\xFF\xD8\xFF")) return Format::kJpeg;
  if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return Format::kGif;
  if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return Format::kWebp;
  return Format::kUnknown;
}

std::expected<Picture, std::string> decode_as(Format format, ByteSource& source) {
  switch (format) {
    case Format::kPng:
      return decode_png(source);
    case Format::kJpeg:
      return decode_jpeg(source);
    case Format::kGif:
      return decode_gif(source);
    case Format::kWebp:
      return decode_webp(source);
    case Format::kUnknown:
      break;
  }
  return std::unexpected(std::string("the image format could not be determined"));
}

// Copies the sample rather than casting the pointer, so a 16-bit sample at any byte offset is read
// without an alignment requirement.
template <class Sample>
Sample sample_at(const std::uint8_t* p) {
  Sample s;
  std::memcpy(&s, p, sizeof s);
  return s;
}

// Box filter: each target pixel is the rounded mean of the source block that maps onto it. With
// source width 5 and target width 2, target column 0 takes source columns 0 and 1 (span 2) and
// column 1 takes columns 2 to 4 (span 3). Every target row and column must get at least one source
// row and column.
template <class Sample>
void reduce(const Picture& src, Picture& dst) {
  const std::size_t channels = src.channels;
  // Source column x falls in target column column_of[x].
  std::vector<std::uint32_t> column_of(src.width);
  std::vector<std::uint64_t> column_span(dst.width);
  for (std::uint64_t tx = 0; tx < dst.width; ++tx) {
    const std::uint64_t left = tx * src.width / dst.width, right = (tx + 1) * src.width / dst.width;
    for (std::uint64_t x = left; x < right; ++x) column_of[x] = static_cast<std::uint32_t>(tx);
    column_span[tx] = right - left;
  }
  std::vector<std::uint64_t> sums(std::size_t{dst.width} * channels);
  auto* out = dst.pixels.data();
  for (std::uint64_t ty = 0; ty < dst.height; ++ty) {
    const std::uint64_t top = ty * src.height / dst.height, bottom = (ty + 1) * src.height / dst.height;
    // Sums are per target row, so they start again at zero for each band of source rows.
    std::fill(sums.begin(), sums.end(), 0);
    for (std::uint64_t y = top; y < bottom; ++y) {
      const std::uint8_t* row = src.pixels.data() + y * src.row_bytes();
      for (std::uint32_t x = 0; x < src.width; ++x)
        for (std::size_t c = 0; c < channels; ++c)
          sums[column_of[x] * channels + c] += sample_at<Sample>(row + (x * channels + c) * sizeof(Sample));
    }
    for (std::size_t i = 0; i < sums.size(); ++i) {
      const std::uint64_t count = column_span[i / channels] * (bottom - top);
      // Adding half the count rounds to nearest: a sum of 5 over a count of 2 gives 3.
      const auto mean = static_cast<Sample>((sums[i] + count / 2) / count);
      std::memcpy(out, &mean, sizeof mean);
      out += sizeof mean;
    }
  }
}

}  // namespace

std::expected<void, std::string> check_decode_size(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return std::unexpected(fmt::format("image size {}x{} has no pixels", width, height));
  if (width * height > kMaxDecodePixels)
    return std::unexpected(
        fmt::format("image size {}x{} is over the limit of {} pixels", width, height, kMaxDecodePixels));
  return {};
}

std::expected<Picture, DecodeFailure> decode_image(ByteSource& source) {
  // The longest signature told apart: RIFF, a size and WEBP.
  char first[12];
  // A source shorter than twelve bytes gives a shorter head, which `sniff` handles.
  const std::string_view head(first, source.read(first, sizeof first));
  if (!source.error().empty()) return std::unexpected(DecodeFailure{DecodeFailure::Kind::kRead, source.error()});
  // Each decoder reads from the first byte, so the signature bytes are read again.
  source.rewind();
  // A source that starts like no picture is refused here, read no further.
  auto picture = decode_as(sniff(head), source);
  if (picture) return std::move(*picture);
  // A decoder sees a failed read as data that ends early; the read's own
  // text says more.
  if (!source.error().empty()) return std::unexpected(DecodeFailure{DecodeFailure::Kind::kRead, source.error()});
  return std::unexpected(DecodeFailure{DecodeFailure::Kind::kImage, std::move(picture.error())});
}

std::expected<Picture, std::string> decode_image(std::string_view bytes) {
  ByteSource source = ByteSource::bytes(bytes);
  auto picture = decode_image(source);
  if (!picture) return std::unexpected(std::move(picture.error().text));
  return std::move(*picture);
}

Size fit_size(Size picture, std::uint32_t max_px) {
  if (picture.width <= max_px && picture.height <= max_px) return picture;
  // The smaller ratio fits both sides and keeps the aspect. 4000x3000 with a bound of 1000 gives a
  // ratio of 0.25 and a size of 1000x750.
  const double ratio =
      std::min(static_cast<double>(max_px) / picture.width, static_cast<double>(max_px) / picture.height);
  auto side = [ratio](std::uint32_t n) {
    const double scaled = std::round(n * ratio);
    // The clamp keeps a thin side from rounding to 0. 10000x1 with a bound of 100 becomes 100x1.
    return static_cast<std::uint32_t>(std::clamp(scaled, 1.0, static_cast<double>(n)));
  };
  return {side(picture.width), side(picture.height)};
}

Picture shrink(Picture picture, Size target) {
  // An equal size returns the picture as it came, with no copy of its pixels.
  if (target == Size{picture.width, picture.height}) return picture;
  Picture out{target.width, target.height, picture.channels, picture.depth, {}};
  out.pixels.resize(out.row_bytes() * out.height);
  if (picture.depth == 16)
    reduce<std::uint16_t>(picture, out);
  else
    reduce<std::uint8_t>(picture, out);
  return out;
}

}  // namespace vemba_util
