#pragma once
// The decoders behind `decode_image`, each reading its source from the first
// byte. A failed read fails the decoder with its own text; `decode_image`
// then tells the source's error instead.

#include "util/image_codec.h"

namespace vemba_util {

/// In the PNG's own layout: low grey depths widen to 8 bits, a palette
/// becomes RGB, and a tRNS chunk becomes an alpha channel.
std::expected<Picture, std::string> decode_png(ByteSource& source);

/// Grey JPEGs stay grey; colour (CMYK included) becomes 8-bit RGB.
std::expected<Picture, std::string> decode_jpeg(ByteSource& source);
/// The first frame on the logical screen, 8-bit RGBA.
std::expected<Picture, std::string> decode_gif(ByteSource& source);
/// 8-bit RGB, or RGBA when the file has alpha; an animation gives its first
/// frame.
std::expected<Picture, std::string> decode_webp(ByteSource& source);

}  // namespace vemba_util
