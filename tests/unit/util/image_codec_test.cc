#include "util/image_codec.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>

namespace vemba_util {
namespace {

TEST(FitSize, KeepsTheAspectWithinTheBound) {
  struct Case {
    Size picture;
    std::uint32_t max_px;
    Size shown;
  };
  const Case cases[] = {
      {{1000, 500}, 900, {900, 450}},    {{800, 600}, 900, {800, 600}},
      {{1000, 500}, 64, {64, 32}},       {{4000, 3}, 64, {64, 1}},
      {{3, 4000}, 64, {1, 64}},          {{900, 900}, 900, {900, 900}},
      {{901, 3}, 900, {900, 3}},         {{1001, 3}, 1000, {1000, 3}},
      {{1000, 999}, 64, {64, 64}},        // 999 x 0.064 = 63.936 rounds up
      {{3000, 1001}, 1500, {1500, 501}},  // 500.5 rounds away from zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.picture.width << "x" << c.picture.height << " in " << c.max_px);
    EXPECT_EQ(fit_size(c.picture, c.max_px), c.shown);
  }
}

Picture grey(std::uint32_t w, std::uint32_t h, std::vector<std::uint8_t> pixels) {
  return Picture{w, h, 1, 8, std::move(pixels)};
}

TEST(Shrink, EachSourcePixelFallsInOneTargetPixel) {
  // 5 columns into 2: columns 0-1 and 2-4; 3 rows into 2: row 0 and rows 1-2.
  const Picture src = grey(5, 3,
                           {10, 20, 30, 40, 50,  //
                            0, 0, 90, 90, 90,    //
                            100, 100, 60, 60, 63});
  const Picture out = shrink(src, {2, 2});
  EXPECT_EQ(out.pixels, (std::vector<std::uint8_t>{15, 40, 50, 76}));
}

TEST(Shrink, AveragesChannelsApartAtSixteenBits) {
  Picture src{2, 1, 2, 16, std::vector<std::uint8_t>(8)};
  const std::uint16_t samples[] = {1000, 65535, 2001, 0};
  std::memcpy(src.pixels.data(), samples, sizeof samples);
  const Picture out = shrink(src, {1, 1});
  ASSERT_EQ(out.pixels.size(), 4u);
  std::uint16_t got[2];
  std::memcpy(got, out.pixels.data(), sizeof got);
  EXPECT_EQ(got[0], 1501);   // 1500.5 rounds up
  EXPECT_EQ(got[1], 32768);  // 32767.5 rounds up
  EXPECT_EQ(out.depth, 16);
  EXPECT_EQ(out.channels, 2);
}

TEST(Shrink, SameSizeIsUnchanged) {
  const Picture src = grey(2, 2, {1, 2, 3, 4});
  EXPECT_EQ(shrink(src, {2, 2}).pixels, src.pixels);
}

TEST(DecodeImage, RefusesUnknownAndOversizedContent) {
  EXPECT_EQ(decode_image("hello").error(), "the image format could not be determined");
  EXPECT_EQ(decode_image("").error(), "the image format could not be determined");
  EXPECT_EQ(check_decode_size(10000, 10001).error(), "image size 10000x10001 is over the limit of 100000000 pixels");
  EXPECT_TRUE(check_decode_size(10000, 10000));
  EXPECT_EQ(check_decode_size(0, 5).error(), "image size 0x5 has no pixels");
  // A one-pixel canvas whose frame claims 20000x20000: decoding every line of
  // such a frame costs seconds per hundred million pixels, canvas or not.
  const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00"  // screen 1x1, two colours
      "\x00\x00\x00\xff\xff\xff"
      "\x2c\x00\x00\x00\x00\x20\x4e\x20\x4e\x00"  // frame 20000x20000
      "\x02\x02\x44\x01\x00\x3b",
      35);
  EXPECT_EQ(decode_image(gif).error(), "image size 20000x20000 is over the limit of 100000000 pixels");
}

TEST(EncodePng, KeepsTheLayout) {
  auto png = encode_png(grey(3, 2, {1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(png) << png.error();
  auto back = decode_image(*png);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->channels, 1);
  EXPECT_EQ(back->depth, 8);
  EXPECT_EQ(back->pixels, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
}

std::string be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string png_chunk(std::string_view type, std::string_view data) {
  std::string body = std::string(type) + std::string(data);
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  return be32(static_cast<std::uint32_t>(data.size())) + body + be32(static_cast<std::uint32_t>(crc));
}

// `png` with `chunk` put in before its first chunk of type `before`.
std::string insert_chunk(const std::string& png, std::string_view before, const std::string& chunk) {
  std::size_t at = 8;
  while (png.compare(at + 4, 4, before) != 0) {
    const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
    at += 12 + (std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3]);
  }
  return png.substr(0, at) + chunk + png.substr(at);
}

// A zlib stream of `n` zero bytes: a few hundred kilobytes that inflate to
// whatever the test asks.
std::string deflated_zeros(std::size_t n) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, Z_BEST_COMPRESSION), Z_OK);
  const std::string zeros(1 << 20, '\0');
  std::string out, buffer(1 << 16, '\0');
  for (std::size_t left = n;;) {
    const std::size_t take = std::min(left, zeros.size());
    left -= take;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(take);
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer.data());
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, left ? Z_NO_FLUSH : Z_FINISH);
      out.append(buffer, 0, buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (!left) break;
  }
  deflateEnd(&z);
  return out;
}

// Chunks the pixels do not need are passed over unread, so they cost nothing
// however far they would inflate: the bytes the decoder was handed leave out
// every one of them.
TEST(DecodeImage, PngChunksThePixelsDoNotNeedAreNotRead) {
  const std::string plain = *encode_png(grey(8, 8, std::vector<std::uint8_t>(64, 77)));
  // 256 MiB of text in each compressed chunk.
  const std::string inflating = deflated_zeros(std::size_t{256} << 20);
  struct Case {
    const char* name;
    std::string before;  // the chunk it is put in front of
    std::string chunk;
  };
  const Case cases[] = {
      {"zTXt", "IDAT", png_chunk("zTXt", std::string("Comment\0\0", 9) + inflating)},
      {"iCCP", "IDAT", png_chunk("iCCP", std::string("icc\0\0", 5) + inflating)},
      {"compressed iTXt", "IDAT", png_chunk("iTXt", std::string("Comment\0\x01\0\0\0", 12) + inflating)},
      {"tEXt", "IDAT", png_chunk("tEXt", "Comment\0" + std::string(1 << 20, 'x'))},
      {"unknown", "IDAT", png_chunk("prVt", std::string(1 << 20, 'x'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = insert_chunk(plain, c.before, c.chunk);
    ByteSource source = ByteSource::bytes(png);
    auto picture = decode_image(source);
    ASSERT_TRUE(picture) << picture.error().text;
    EXPECT_EQ(picture->width, 8u);
    EXPECT_EQ(picture->pixels, std::vector<std::uint8_t>(64, 77));
    // Telling the format reads the first 12 bytes once more.
    EXPECT_LE(source.handed(), 12 + plain.size());
  }
}

TEST(DecodeImage, ReadsNoFurtherThanItNeedsToRefuse) {
  const std::string tail(1 << 20, '\0');
  const std::string png_head = png_chunk("IHDR", be32(8) + be32(8) + std::string("\x08\0\0\0\0", 5));
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;
  };
  const Case cases[] = {
      {"no picture", "hello" + tail, "the image format could not be determined"},
      {"a PNG header, then nothing of a PNG", "\x89PNG\r\n\x1a\n" + png_head + tail, "unknown critical chunk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteSource source = ByteSource::bytes(c.bytes);
    auto picture = decode_image(source);
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.error().kind, DecodeFailure::Kind::kImage);
    EXPECT_EQ(picture.error().text, c.error);
    EXPECT_LE(source.handed(), 64u);
  }
}

// WebP decodes from memory only: a file over the bound is refused unread.
TEST(DecodeImage, WebpOverItsBoundIsRefusedUnread) {
  vemba_test::TempDir dir;
  vemba_test::write_file(dir / "big.webp", std::string("RIFF\xff\xff\xff\x7fWEBPVP8L", 16));
  ASSERT_EQ(::truncate((dir / "big.webp").c_str(), kMaxWebpBytes + 1), 0);
  const int fd = ::open((dir / "big.webp").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ByteSource source = ByteSource::file(fd, kMaxWebpBytes + 1);
  auto picture = decode_image(source);
  ::close(fd);
  ASSERT_FALSE(picture);
  EXPECT_EQ(picture.error().text, "WebP file of 33554433 bytes is over the limit of 33554432 bytes");
  EXPECT_EQ(source.handed(), 12u);
}

}  // namespace
}  // namespace vemba_util
