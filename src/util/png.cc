// The one wrapper of libspng: PNG decoding for decode_image and encoding
// for every picture we hand out.

#include "util/image_decoders.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace vemba_util {
namespace {

using SpngContext = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

// The PNG as the decoder is to see it: the signature and only the chunks its
// pixels need. libspng reads every chunk before the pixels and keeps text and
// profiles inflated in memory (a zTXt of a few hundred kilobytes inflates to a
// gigabyte); its chunk limits would bound that only by refusing the whole
// picture. So an ancillary chunk other than tRNS (text, ICC profile, time,
// unknown) is passed over unread. Critical chunks, tRNS and anything that is
// no well-formed chunk header go on as they are, for the decoder to judge.
class PngChunkFilter {
 public:
  explicit PngChunkFilter(ByteSource& source) : source_(source) {}

  static int read(spng_ctx*, void* user, void* out, std::size_t n) {
    return static_cast<PngChunkFilter*>(user)->fill(static_cast<unsigned char*>(out), n);
  }

 private:
  static constexpr std::size_t kHeader = 8;  // length and type

  static std::uint32_t length_of(const unsigned char* header) {
    return std::uint32_t{header[0]} << 24 | std::uint32_t{header[1]} << 16 | std::uint32_t{header[2]} << 8 | header[3];
  }

  static bool passed_over(const unsigned char* header) {
    const unsigned char* type = header + 4;
    for (int i = 0; i < 4; ++i)
      if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) return false;
    const bool ancillary = type[0] & 0x20;
    return ancillary && length_of(header) <= 0x7FFFFFFF && std::memcmp(type, "tRNS", 4) != 0;
  }

  int fill(unsigned char* out, std::size_t n) {
    while (n > 0) {
      if (header_at_ < header_size_) {
        const std::size_t take = std::min(n, header_size_ - header_at_);
        std::memcpy(out, header_ + header_at_, take);
        header_at_ += take, out += take, n -= take;
      } else if (body_left_ > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, body_left_));
        const std::size_t got = source_.read(out, want);
        body_left_ -= got, out += got, n -= got;
        if (got < want) return end();
      } else if (!next_chunk()) {
        return end();
      }
    }
    return 0;
  }

  // Reads chunk headers, passing over the chunks not needed, up to the next
  // one to hand on; false at the end. A header cut short goes on as it is.
  bool next_chunk() {
    for (;;) {
      header_at_ = 0;
      header_size_ = source_.read(header_, kHeader);
      if (header_size_ < kHeader) return header_size_ > 0;
      if (!passed_over(header_)) {
        body_left_ = std::uint64_t{length_of(header_)} + 4;  // and its CRC
        return true;
      }
      source_.skip(std::uint64_t{length_of(header_)} + 4);
    }
  }

  int end() const { return source_.error().empty() ? SPNG_IO_EOF : SPNG_IO_ERROR; }

  ByteSource& source_;
  unsigned char header_[kHeader] = {};
  std::size_t header_size_ = 0, header_at_ = 0;
  std::uint64_t body_left_ = 8;  // the signature goes on as it is
};

std::unexpected<std::string> spng_failure(int err) { return std::unexpected(std::string(spng_strerror(err))); }

// What spng is asked for to keep the PNG's own layout (see decode_png).
struct PngLayout {
  int format;
  int flags;
  std::uint8_t channels;
  std::uint8_t depth;
};

PngLayout png_layout(const spng_ihdr& ihdr, bool has_trns) {
  const std::uint8_t depth = ihdr.bit_depth == 16 ? 16 : 8;
  switch (ihdr.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
      if (has_trns) return {depth == 16 ? SPNG_FMT_GA16 : SPNG_FMT_GA8, SPNG_DECODE_TRNS, 2, depth};
      return {depth == 16 ? SPNG_FMT_PNG : SPNG_FMT_G8, 0, 1, depth};
    case SPNG_COLOR_TYPE_TRUECOLOR:
      if (has_trns) return {depth == 16 ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8, SPNG_DECODE_TRNS, 4, depth};
      return {SPNG_FMT_PNG, 0, 3, depth};
    case SPNG_COLOR_TYPE_INDEXED:
      if (has_trns) return {SPNG_FMT_RGBA8, SPNG_DECODE_TRNS, 4, 8};
      return {SPNG_FMT_RGB8, 0, 3, 8};
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      return {SPNG_FMT_PNG, 0, 2, depth};
    default:
      return {SPNG_FMT_PNG, 0, 4, depth};
  }
}

std::uint8_t png_colour_type(std::uint8_t channels) {
  switch (channels) {
    case 1:
      return SPNG_COLOR_TYPE_GRAYSCALE;
    case 2:
      return SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
    case 3:
      return SPNG_COLOR_TYPE_TRUECOLOR;
    default:
      return SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  }
}

}  // namespace

std::expected<Picture, std::string> decode_png(ByteSource& source) {
  SpngContext ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx) return std::unexpected(std::string("out of memory"));
  PngChunkFilter filter(source);
  if (int e = spng_set_png_stream(ctx.get(), &PngChunkFilter::read, &filter)) return spng_failure(e);
  spng_ihdr ihdr{};
  if (int e = spng_get_ihdr(ctx.get(), &ihdr)) return spng_failure(e);
  if (auto ok = check_decode_size(ihdr.width, ihdr.height); !ok) return std::unexpected(ok.error());
  // Asking for tRNS reads every chunk before the pixels.
  spng_trns trns{};
  const int has_trns = spng_get_trns(ctx.get(), &trns);
  if (has_trns != 0 && has_trns != SPNG_ECHUNKAVAIL) return spng_failure(has_trns);
  const PngLayout layout = png_layout(ihdr, has_trns == 0);
  std::size_t size = 0;
  if (int e = spng_decoded_image_size(ctx.get(), layout.format, &size)) return spng_failure(e);
  Picture picture{ihdr.width, ihdr.height, layout.channels, layout.depth, {}};
  if (size != picture.row_bytes() * picture.height) return std::unexpected(std::string("unexpected PNG layout"));
  picture.pixels.resize(size);
  if (int e = spng_decode_image(ctx.get(), picture.pixels.data(), size, layout.format, layout.flags))
    return spng_failure(e);
  return picture;
}

std::expected<std::string, std::string> encode_png(const Picture& picture, PngEffort effort) {
  SpngContext ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
  if (!ctx) return spng_failure(SPNG_EMEM);
  spng_ihdr ihdr{picture.width, picture.height, picture.depth, png_colour_type(picture.channels), 0, 0, 0};
  if (int err = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1)) return spng_failure(err);
  if (effort == PngEffort::kFast) {
    // Row filters buy little on a few flat colours and cost most of the time.
    if (int err = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE)) return spng_failure(err);
    if (int err = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1)) return spng_failure(err);
  }
  if (int err = spng_set_ihdr(ctx.get(), &ihdr)) return spng_failure(err);
  const std::vector<std::uint8_t>& samples = picture.pixels;
  if (int err = spng_encode_image(ctx.get(), samples.data(), samples.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE))
    return spng_failure(err);
  std::size_t size = 0;
  int err = 0;
  std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &size, &err), std::free);
  if (!png) return spng_failure(err ? err : SPNG_EMEM);
  return std::string(static_cast<const char*>(png.get()), size);
}

}  // namespace vemba_util
