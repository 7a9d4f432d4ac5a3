/*
 * POSIX file helpers that report failures as error text in std::expected. read_file reads a whole
 * file, and write_file truncates and rewrites one. atomic_write writes to the path plus ".tmp",
 * syncs it, renames it over the target and can sync the folder. begin_write and finish_write split
 * that sequence so that several files can be written before any is synced. The descriptor
 * begin_write returns belongs to the caller until finish_write, which closes it on every path.
 */
#include "files.h"

#include "util/transfer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace bench {
namespace {

// A write may take fewer bytes than asked, so the loop drops what was written and retries: for 10
// bytes and a first return of 4, the next call gets the last 6. An EINTR retries with nothing
// dropped.
std::expected<void, std::string> write_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), vemba_util::transfer_size(bytes.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(fmt::format("write: {}", std::strerror(errno)));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// O_TRUNC keeps a shorter text from leaving the old file's tail behind. The first failure is
// returned, and the descriptor is closed either way.
std::expected<void, std::string> write_whole(const std::filesystem::path& path, std::string_view bytes, bool sync) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return std::unexpected(fmt::format("open {}: {}", path.string(), std::strerror(errno)));
  auto written = write_fd(fd, bytes);
  // fsync runs only after every byte was written, so a write error is never replaced by an fsync
  // error.
  if (written && sync && ::fsync(fd) != 0) written = std::unexpected(fmt::format("fsync: {}", std::strerror(errno)));
  ::close(fd);
  return written;
}

}  // namespace

// The fstat size only sizes the reserve. Reading goes on until read returns 0, so a file reported
// as size 0, or one that grows meanwhile, is still read in full.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return std::unexpected(fmt::format("read {}: {}", path.string(), std::strerror(errno)));
  struct stat info {};
  std::string text;
  if (::fstat(fd, &info) == 0 && info.st_size > 0) text.reserve(static_cast<std::size_t>(info.st_size));
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, vemba_util::transfer_size(sizeof chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // errno is copied before close, which may change it.
      const std::string reason = std::strerror(errno);
      ::close(fd);
      return std::unexpected(fmt::format("read {}: {}", path.string(), reason));
    }
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::expected<void, std::string> write_file(const std::filesystem::path& path, std::string_view bytes) {
  return write_whole(path, bytes, false);
}

namespace {

// Syncing the folder makes a rename inside it durable. errno is kept before the close for the same
// reason as in read_file.
std::expected<void, std::string> sync_folder_of(const std::filesystem::path& path) {
  const int fd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0 || ::fsync(fd) != 0) {
    const std::string reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return std::unexpected(fmt::format("sync folder of {}: {}", path.string(), reason));
  }
  ::close(fd);
  return {};
}

std::expected<void, std::string> rename_over(const std::filesystem::path& temp, const std::filesystem::path& target) {
  if (std::rename(temp.c_str(), target.c_str()) != 0)
    return std::unexpected(fmt::format("rename {}: {}", target.string(), std::strerror(errno)));
  return {};
}

}  // namespace

// The temp file is synced before the rename, so the target never names data that has not reached
// the disk. If the rename fails, the temp file stays behind.
std::expected<void, std::string> atomic_write(const std::filesystem::path& path, std::string_view bytes,
                                              bool sync_folder) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  if (auto written = write_whole(temp, bytes, true); !written) return written;
  if (auto renamed = rename_over(temp, path); !renamed) return renamed;
  if (sync_folder) return sync_folder_of(path);
  return {};
}

// O_EXCL makes this fail when the temp file already exists, including one left by an earlier
// failed run. sync_file_range only starts writeback and does not wait, so the later fsync has less
// to do; its result is ignored.
std::expected<int, std::string> begin_write(const std::filesystem::path& temp, std::string_view bytes) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return std::unexpected(fmt::format("open {}: {}", temp.string(), std::strerror(errno)));
  if (auto written = write_fd(fd, bytes); !written) {
    ::close(fd);
    return std::unexpected(written.error());
  }
#if defined(__linux__)
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  return fd;
}

std::expected<void, std::string> finish_write(int fd, const std::filesystem::path& temp,
                                              const std::filesystem::path& target) {
  // The fsync result and errno are captured before close, which runs on both paths, so the
  // descriptor is consumed whatever happens.
  const bool synced = ::fsync(fd) == 0;
  const std::string reason = synced ? "" : std::strerror(errno);
  ::close(fd);
  if (!synced) return std::unexpected(fmt::format("fsync {}: {}", temp.string(), reason));
  if (auto renamed = rename_over(temp, target); !renamed) return renamed;
  return sync_folder_of(target);
}

}  // namespace bench
