#include "util/byte_source.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace vemba_util {
namespace {

using vemba_test::TempDir;
using vemba_test::write_file;

// A descriptor closed at the end of the test.
struct Fd {
  explicit Fd(const std::filesystem::path& path) : fd(::open(path.c_str(), O_RDONLY)) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

std::string read_all(ByteSource& source) {
  std::string out, piece(4, '\0');
  while (const std::size_t n = source.read(piece.data(), piece.size())) out.append(piece, 0, n);
  return out;
}

TEST(ByteSource, AFileEndsAtItsSizeWhenOpened) {
  TempDir dir;
  write_file(dir / "f", "abcdef");
  Fd file(dir / "f");
  ASSERT_GE(file.fd, 0);
  ByteSource source = ByteSource::file(file.fd, 6);
  // What is written after the open is never read, however much.
  std::ofstream(dir / "f", std::ios::app) << std::string(1000, 'x');
  EXPECT_EQ(read_all(source), "abcdef");
  EXPECT_EQ(source.left(), 0u);
  EXPECT_EQ(source.handed(), 6u);
  source.rewind();
  source.skip(2);
  char two[2];
  ASSERT_EQ(source.read(two, 2), 2u);
  EXPECT_EQ(std::string_view(two, 2), "cd");
  source.skip(100);  // past the end: at the end
  EXPECT_EQ(source.read(two, 2), 0u);
  EXPECT_EQ(source.error(), "");
}

TEST(ByteSource, AFileThatShrankEndsWhereItEnds) {
  TempDir dir;
  write_file(dir / "f", "abcdef");
  Fd file(dir / "f");
  ByteSource source = ByteSource::file(file.fd, 6);
  ASSERT_EQ(::truncate((dir / "f").c_str(), 2), 0);
  EXPECT_EQ(read_all(source), "ab");
  EXPECT_EQ(source.size(), 2u);
  EXPECT_EQ(source.error(), "");
}

// A folder's size is what its file system says, none on some: read at
// either size, it tells why it cannot be read.
TEST(ByteSource, AFailedReadKeepsTheSystemsText) {
  TempDir dir;
  Fd folder(dir.path());
  for (const std::uint64_t size : {4096, 0}) {
    SCOPED_TRACE(size);
    ByteSource source = ByteSource::file(folder.fd, size);
    char byte;
    EXPECT_EQ(source.read(&byte, 1), 0u);
    EXPECT_EQ(source.error(), "Is a directory");
    EXPECT_EQ(source.read(&byte, 1), 0u);
  }
}

TEST(ByteSource, AFileEmptyAtOpenStaysEmpty) {
  TempDir dir;
  write_file(dir / "f", "");
  Fd file(dir / "f");
  ByteSource source = ByteSource::file(file.fd, 0);
  std::ofstream(dir / "f", std::ios::app) << "late";
  EXPECT_EQ(read_all(source), "");
  EXPECT_EQ(source.error(), "");
}

TEST(ByteSource, BytesInMemory) {
  ByteSource source = ByteSource::bytes("hello");
  source.skip(1);
  EXPECT_EQ(read_all(source), "ello");
  EXPECT_EQ(source.handed(), 4u);
  EXPECT_EQ(source.size(), 5u);
}

}  // namespace
}  // namespace vemba_util
