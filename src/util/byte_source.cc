#include "util/byte_source.h"

#include "util/transfer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vemba_util {

ByteSource ByteSource::file(int fd, std::uint64_t size) { return ByteSource(fd, {}, size); }

ByteSource ByteSource::bytes(std::string_view bytes) { return ByteSource(-1, bytes, bytes.size()); }

std::size_t ByteSource::read(void* out, std::size_t n) {
  if (!error_.empty()) return 0;
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, left()));
  if (fd_ < 0) {
    std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    handed_ += n;
    return n;
  }
  // A file empty at open is still asked once, so that a folder or a failing
  // device tells its error; a byte it gained since is not handed out.
  if (end_ == 0) {
    char probe;
    while (::pread(fd_, &probe, 1, 0) < 0)
      if (errno != EINTR) {
        error_ = std::strerror(errno);
        break;
      }
    return 0;
  }
  // By offset, so that a skip costs nothing and no one else's use of the
  // descriptor's position matters.
  std::size_t have = 0;
  while (have < n) {
    const ssize_t got = ::pread(fd_, static_cast<char*>(out) + have, transfer_size(n - have), static_cast<off_t>(at_));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_ = std::strerror(errno);
      break;
    }
    if (got == 0) {
      end_ = at_;  // shrank since it was opened
      break;
    }
    have += static_cast<std::size_t>(got);
    at_ += static_cast<std::uint64_t>(got);
  }
  handed_ += have;
  return have;
}

void ByteSource::skip(std::uint64_t n) { at_ += std::min(n, left()); }

}  // namespace vemba_util
