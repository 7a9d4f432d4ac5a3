/*
 * JPEG, GIF and WebP decoding into a Picture, each checking the header size with check_decode_size
 * before any pixel memory is taken. JPEG goes through JpegReader, which feeds libjpeg from the
 * ByteSource through a refilled buffer and turns every libjpeg error or warning into a jump back
 * to decode; CMYK output is converted to RGB afterwards. GIF reads records through giflib until
 * the first image, carrying a graphic control block's transparent index to that frame, which is
 * drawn onto a zeroed RGBA canvas of the logical screen's size. WebP is read whole within
 * kMaxWebpBytes, then decoded straight into the picture's buffer, or through the animation decoder
 * for its first frame.
 */
#include "util/image_decoders.h"

#include <fmt/format.h>
#include <gif_lib.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// jpeglib.h uses FILE and size_t without including their headers.
#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace vemba_util {
namespace {

// Shared by every error path here, so each one returns in one expression.
std::unexpected<std::string> failure(std::string_view text) { return std::unexpected(std::string(text)); }

// ---- JPEG ----

// A decompression that reads its source as libjpeg asks, through a buffer
// refilled on demand, passing over the markers it does not need. Errors and
// warnings both end it: a warning means damaged or truncated data, and a
// half-grey picture is refused rather than shown. libjpeg reports either by a
// jump back into `decode`.
class JpegReader {
 public:
  // cinfo_.err is set before jpeg_create_decompress, as libjpeg requires; client_data lets the
  // static callbacks find this reader.
  explicit JpegReader(ByteSource& source) : source_(source), buffer_(kBuffer) {
    cinfo_.err = jpeg_std_error(&errors_);
    errors_.error_exit = &JpegReader::fail;
    errors_.emit_message = &JpegReader::message;
    jpeg_create_decompress(&cinfo_);
    cinfo_.client_data = this;
    input_.init_source = &JpegReader::ignore;
    input_.fill_input_buffer = &JpegReader::fill;
    input_.skip_input_data = &JpegReader::skip;
    input_.resync_to_restart = jpeg_resync_to_restart;
    input_.term_source = &JpegReader::ignore;
    cinfo_.src = &input_;
    progress_.progress_monitor = &JpegReader::progress;
    cinfo_.progress = &progress_;
  }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
  // The reader lives outside the setjmp frame, so this runs after a jump too and frees libjpeg's
  // memory.
  ~JpegReader() { jpeg_destroy_decompress(&cinfo_); }

  // No object with a destructor may live only between the setjmp and a jump
  // back to it: the jump would skip its destructor.
  bool decode(Picture& picture) {
    // Nonzero when stop jumps back; error_ already holds the text by then.
    if (setjmp(jump_)) return false;
    jpeg_read_header(&cinfo_, TRUE);
    // Only the header has been read here, so an oversized picture is refused before any pixel
    // buffer exists.
    if (auto ok = check_decode_size(cinfo_.image_width, cinfo_.image_height); !ok) {
      error_ = std::move(ok.error());
      return false;
    }
    const J_COLOR_SPACE in = cinfo_.jpeg_color_space;
    // Grey stays one channel; CMYK and YCCK come out as four inverted CMYK samples for
    // cmyk_to_rgb; every other space comes out as RGB.
    cmyk_ = in == JCS_CMYK || in == JCS_YCCK;
    cinfo_.out_color_space = in == JCS_GRAYSCALE ? JCS_GRAYSCALE : cmyk_ ? JCS_CMYK : JCS_RGB;
    jpeg_start_decompress(&cinfo_);
    picture.width = cinfo_.output_width;
    picture.height = cinfo_.output_height;
    picture.channels = static_cast<std::uint8_t>(cinfo_.output_components);
    picture.depth = 8;
    // The output fields are valid only after jpeg_start_decompress; for 1000 by 800 RGB this is
    // 3000 × 800 = 2,400,000 bytes.
    picture.pixels.resize(picture.row_bytes() * picture.height);
    while (cinfo_.output_scanline < cinfo_.output_height) {
      // The row follows libjpeg's own output_scanline, which each jpeg_read_scanlines call
      // advances.
      JSAMPROW row = picture.pixels.data() + std::size_t{cinfo_.output_scanline} * picture.row_bytes();
      jpeg_read_scanlines(&cinfo_, &row, 1);
    }
    jpeg_finish_decompress(&cinfo_);
    return true;
  }

  bool cmyk() const { return cmyk_; }
  const std::string& error() const { return error_; }

 private:
  // Bytes handed to libjpeg per fill.
  static constexpr std::size_t kBuffer = 64u << 10;
  // A progressive JPEG may hold any number of scans, each a pass over the
  // whole picture; as many as a real encoder writes are allowed.
  static constexpr int kMaxScans = 500;

  // libjpeg passes callbacks either pointer kind; both lead to the reader through client_data.
  static JpegReader& of(j_common_ptr cinfo) { return *static_cast<JpegReader*>(cinfo->client_data); }
  static JpegReader& of(j_decompress_ptr cinfo) { return *static_cast<JpegReader*>(cinfo->client_data); }

  // The text is copied into error_ before the jump, because the jump leaves libjpeg's frames and
  // the caller's buffer behind.
  [[noreturn]] static void stop(j_common_ptr cinfo, const char* text) {
    JpegReader& self = of(cinfo);
    self.error_ = text;
    std::longjmp(self.jump_, 1);
  }

  static void fail(j_common_ptr cinfo) {
    // A char array has no destructor, so the jump from stop may skip it.
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    stop(cinfo, text);
  }

  // Level -1 is a warning; higher levels are traces, which are not kept.
  static void message(j_common_ptr cinfo, int level) {
    // Warnings end the decode as errors do, so damaged or truncated data gives no picture.
    if (level < 0) fail(cinfo);
  }

  static void progress(j_common_ptr cinfo) {
    // libjpeg calls this as it goes; decoding ends once input_scan_number reaches 501.
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kMaxScans) return;
    char text[64];
    std::snprintf(text, sizeof text, "Progressive JPEG image has more than %d scans", kMaxScans);
    stop(cinfo, text);
  }

  static void ignore(j_decompress_ptr) {}

  // At the end, an end-of-image marker with libjpeg's warning of a file
  // that ended early, which ends the decompression.
  static boolean fill(j_decompress_ptr cinfo) {
    JpegReader& self = of(cinfo);
    // A short read is handed over as it is; libjpeg calls again when the buffer runs dry.
    std::size_t got = self.source_.read(self.buffer_.data(), self.buffer_.size());
    // Zero means the data ended or the read failed; decode_image tells which from the source.
    if (got == 0) {
      WARNMS(cinfo, JWRN_JPEG_EOF);
      self.buffer_[0] = 0xFF, self.buffer_[1] = JPEG_EOI, got = 2;
    }
    self.input_.next_input_byte = self.buffer_.data();
    self.input_.bytes_in_buffer = got;
    return TRUE;
  }

  // libjpeg skips markers it does not need through here, so their bytes are read only as far as
  // they are already buffered.
  static void skip(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    JpegReader& self = of(cinfo);
    const auto n = static_cast<std::size_t>(count);
    if (n <= self.input_.bytes_in_buffer) {
      self.input_.next_input_byte += n;
      self.input_.bytes_in_buffer -= n;
      return;
    }
    // Example: skipping 100,000 with 30,000 buffered passes over 70,000 in the source and empties
    // the buffer, so the next read calls fill.
    self.source_.skip(n - self.input_.bytes_in_buffer);
    self.input_.bytes_in_buffer = 0;
  }

  ByteSource& source_;
  std::vector<JOCTET> buffer_;
  jpeg_decompress_struct cinfo_{};
  jpeg_error_mgr errors_{};
  jpeg_source_mgr input_{};
  jpeg_progress_mgr progress_{};
  std::jmp_buf jump_{};
  std::string error_;
  bool cmyk_ = false;
};

// libjpeg hands back Adobe CMYK as stored, inverted: C*K/255 is the red level.
void cmyk_to_rgb(Picture& picture) {
  // Converts in place from four to three bytes a pixel: pixel i is written at i*3 + c, never past
  // its unread samples at i*4 + c and later, and K is read first.
  std::uint8_t* px = picture.pixels.data();
  const std::size_t count = std::size_t{picture.width} * picture.height;
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned k = px[i * 4 + 3];
    // Example: C = 200 and K = 128 give (25,600 + 127) / 255 = 100.
    for (std::size_t c = 0; c < 3; ++c) px[i * 3 + c] = static_cast<std::uint8_t>((px[i * 4 + c] * k + 127) / 255);
  }
  picture.channels = 3;
  // The converted samples fill the first three quarters of the buffer, which is cut to that size.
  picture.pixels.resize(count * 3);
}

// ---- GIF ----

// giflib asks for a few bytes at a time; fewer only at the end.
int read_gif_bytes(GifFileType* gif, GifByteType* out, int wanted) {
  // A negative request reads nothing; the count returned is what the source gave.
  auto* source = static_cast<ByteSource*>(gif->UserData);
  return static_cast<int>(source->read(out, static_cast<std::size_t>(std::max(wanted, 0))));
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int err = 0;
    // The close error is discarded; nothing can be done with it.
    DGifCloseFile(gif, &err);
  }
};

// giflib has no text for some codes (0 among them).
std::unexpected<std::string> gif_failure(int code) {
  // GifErrorString may return null.
  const char* text = GifErrorString(code);
  return failure(text ? text : "damaged GIF data");
}
std::unexpected<std::string> gif_failure(const GifFileType* gif) { return gif_failure(gif->Error); }

// The transparent colour index of a graphic control block, or -1.
int transparent_index(const GifByteType* block) {
  // block[0] is the block's length, which must reach the index at block[4]; bit 0 of block[1] says
  // whether the index is in use.
  if (!block || block[0] < 4 || !(block[1] & 0x01)) return -1;
  return block[4];
}

// Reads the frame whose descriptor was just read onto the RGBA canvas.
std::expected<void, std::string> draw_gif_frame(GifFileType* gif, int transparent, Picture& canvas) {
  const GifImageDesc& frame = gif->Image;
  // A frame's own colour table comes before the global one.
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colours) return failure("GIF frame has no colour table");
  if (frame.Width <= 0 || frame.Height <= 0) return failure("GIF frame has no pixels");
  // Every line of the frame is decoded, so its size bounds the work even
  // where it lies off the canvas.
  if (auto ok = check_decode_size(static_cast<std::uint32_t>(frame.Width), static_cast<std::uint32_t>(frame.Height));
      !ok)
    return std::unexpected(ok.error());
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  // Interlaced rows are stored in four passes: every 8th from 0, every 8th from 4, every 4th from
  // 2, then the odd rows.
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = frame.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = frame.Interlace ? kStart[pass] : 0; y < frame.Height; y += frame.Interlace ? kStep[pass] : 1) {
      if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return gif_failure(gif);
      // Computed in long so that Top plus y cannot overflow int.
      const long cy = long{frame.Top} + y;
      // Rows off the canvas are still read, keeping giflib's position, but not drawn.
      if (cy < 0 || cy >= canvas.height) continue;
      for (int x = 0; x < frame.Width; ++x) {
        const long cx = long{frame.Left} + x;
        const int index = line[static_cast<std::size_t>(x)];
        // Skipped pixels keep the canvas's zeros, so transparent ones show as alpha 0.
        if (cx < 0 || cx >= canvas.width || index == transparent || index >= colours->ColorCount) continue;
        std::uint8_t* px =
            canvas.pixels.data() + (static_cast<std::size_t>(cy) * canvas.width + static_cast<std::size_t>(cx)) * 4;
        const GifColorType& c = colours->Colors[index];
        px[0] = c.Red, px[1] = c.Green, px[2] = c.Blue, px[3] = 255;
      }
    }
  }
  return {};
}

// ---- WebP ----

std::string_view webp_status_text(VP8StatusCode status) {
  // Status codes not listed fall to the generic text.
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "WebP bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "unsupported WebP feature";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "WebP data is truncated";
    default:
      return "WebP decoding failed";
  }
}

// picture comes sized from the still-picture features; the animation canvas must match them for
// the copy below to fit.
std::expected<void, std::string> webp_first_frame(std::string_view bytes, Picture& picture) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return failure("WebP decoder version mismatch");
  // The animation decoder hands frames as four bytes a pixel.
  options.color_mode = MODE_RGBA;
  const WebPData data{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                             WebPAnimDecoderDelete);
  if (!decoder) return failure("WebP animation is damaged");
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || info.canvas_width != picture.width ||
      info.canvas_height != picture.height)
    return failure("WebP animation is damaged");
  std::uint8_t* frame = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &frame, &timestamp)) return failure("WebP animation is damaged");
  const std::size_t count = std::size_t{picture.width} * picture.height;
  // Copies the first `channels` bytes of each RGBA pixel, so alpha is dropped for a three-channel
  // picture.
  for (std::size_t i = 0; i < count; ++i)
    std::memcpy(picture.pixels.data() + i * picture.channels, frame + i * 4, picture.channels);
  return {};
}

}  // namespace

std::expected<Picture, std::string> decode_jpeg(ByteSource& source) {
  JpegReader reader(source);
  Picture picture;
  if (!reader.decode(picture)) return failure(reader.error());
  // CMYK becomes RGB only after a complete decode.
  if (reader.cmyk()) cmyk_to_rgb(picture);
  return picture;
}

std::expected<Picture, std::string> decode_gif(ByteSource& source) {
  int err = 0;
  // DGifOpen reads the header and screen descriptor through read_gif_bytes.
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, read_gif_bytes, &err));
  if (!gif) return gif_failure(err);
  // Negative screen sides become 0, which check_decode_size refuses.
  if (auto ok = check_decode_size(static_cast<std::uint32_t>(std::max(gif->SWidth, 0)),
                                  static_cast<std::uint32_t>(std::max(gif->SHeight, 0)));
      !ok)
    return std::unexpected(ok.error());
  Picture canvas{static_cast<std::uint32_t>(gif->SWidth), static_cast<std::uint32_t>(gif->SHeight), 4, 8, {}};
  // Pixels no frame covers stay transparent black.
  canvas.pixels.assign(canvas.row_bytes() * canvas.height, 0);
  int transparent = -1;
  // Records are read in order until the first image; a graphic control block before it sets its
  // transparent index, a later one replacing an earlier one.
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return gif_failure(gif.get());
    if (type == TERMINATE_RECORD_TYPE) return failure("GIF holds no frame");
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return gif_failure(gif.get());
      if (auto ok = draw_gif_frame(gif.get(), transparent, canvas); !ok) return std::unexpected(ok.error());
      return canvas;
    }
    // Other record types carry nothing to read here.
    if (type != EXTENSION_RECORD_TYPE) continue;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return gif_failure(gif.get());
    if (code == GRAPHICS_EXT_FUNC_CODE) transparent = transparent_index(block);
    // The extension's sub-blocks are drained until none is left, so the next record type is read
    // from the right place.
    while (block)
      if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return gif_failure(gif.get());
  }
}

// libwebp decodes from memory only: the file is read whole, within its bound.
std::expected<Picture, std::string> decode_webp(ByteSource& source) {
  // The bound is checked from the source's size before any byte is read.
  if (source.size() > kMaxWebpBytes)
    return std::unexpected(
        fmt::format("WebP file of {} bytes is over the limit of {} bytes", source.size(), kMaxWebpBytes));
  std::string whole(static_cast<std::size_t>(source.size()), '\0');
  // A short read leaves fewer bytes, which libwebp then reports as truncated.
  whole.resize(source.read(whole.data(), whole.size()));
  const std::string_view bytes = whole;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  WebPBitstreamFeatures features;
  if (VP8StatusCode status = WebPGetFeatures(data, bytes.size(), &features); status != VP8_STATUS_OK)
    return failure(webp_status_text(status));
  if (auto ok = check_decode_size(static_cast<std::uint32_t>(std::max(features.width, 0)),
                                  static_cast<std::uint32_t>(std::max(features.height, 0)));
      !ok)
    return std::unexpected(ok.error());
  // Four channels only when the file has alpha, else three.
  Picture picture{static_cast<std::uint32_t>(features.width),
                  static_cast<std::uint32_t>(features.height),
                  static_cast<std::uint8_t>(features.has_alpha ? 4 : 3),
                  8,
                  {}};
  picture.pixels.resize(picture.row_bytes() * picture.height);
  if (features.has_animation) {
    if (auto ok = webp_first_frame(bytes, picture); !ok) return std::unexpected(ok.error());
    return picture;
  }
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return failure("WebP decoder version mismatch");
  config.output.colorspace = features.has_alpha ? MODE_RGBA : MODE_RGB;
  // Decodes straight into the picture's buffer, with a row stride of row_bytes.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = picture.pixels.data();
  config.output.u.RGBA.stride = static_cast<int>(picture.row_bytes());
  config.output.u.RGBA.size = picture.pixels.size();
  const VP8StatusCode status = WebPDecode(data, bytes.size(), &config);
  // Frees only what libwebp allocated itself; the pixels stay in picture.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return failure(webp_status_text(status));
  return picture;
}

}  // namespace vemba_util
