/*
 * Routes every store system call through one Disk object chosen at run time: `disk()` returns what
 * `current()` points to, which starts at a function-local plain Disk and is swapped by `use_disk`.
 * The base methods pass straight to the POSIX calls, except that `fsync` tries F_FULLFSYNC first
 * and `open_folder` uses the narrowest walk-only open flag the platform defines. `rename_new`
 * builds a no-replace rename on top of `rename_exclusive`, and makes all of its calls through
 * `disk()`, so a replacement disk sees and can fail each of them.
 */
#include "project_io/store/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#if defined(__APPLE__)
#if !defined(RENAME_EXCL)
#error "this system's renameatx_np has no RENAME_EXCL: a new project could replace a folder of the same name"
#endif
#endif

namespace vemba_core::project_io {
namespace {

Disk& plain() {
  static Disk disk;
  return disk;
}

// A reference to the pointer, so `use_disk` can reassign it; it starts at the plain disk on first
// use.
Disk*& current() {
  static Disk* disk = &plain();
  return disk;
}

// A folder is walked through without being listed: where the system can open
// it for that alone, a folder that may be entered but not read still serves.
constexpr int kWalkFlags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC |
#if defined(O_PATH)
                           O_PATH;
#elif defined(O_SEARCH)
                           O_SEARCH;
#elif defined(O_EXEC)
                           O_EXEC;
#else
                           O_RDONLY;
#endif

// The answers that mean an exclusive rename is not offered here.
bool not_offered(int err) { return err == ENOTSUP || err == EOPNOTSUPP || err == EINVAL || err == ENOSYS; }

}  // namespace

int Disk::open_folder(int dir, const char* name) {
  // The absolute path of the library root may pass through links above it.
  const int flags = dir == AT_FDCWD ? kWalkFlags & ~O_NOFOLLOW : kWalkFlags;
  return ::openat(dir, name, flags);
}
int Disk::openat(int dir, const char* name, int flags, mode_t mode) { return ::openat(dir, name, flags, mode); }
ssize_t Disk::read(int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); }
ssize_t Disk::pread(int fd, void* buffer, std::size_t size, off_t at) { return ::pread(fd, buffer, size, at); }
ssize_t Disk::write(int fd, const void* bytes, std::size_t size) { return ::write(fd, bytes, size); }
int Disk::fsync(int fd) {
#ifdef F_FULLFSYNC
  // Where the file system refuses F_FULLFSYNC, the plain fsync below still runs.
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return ::fsync(fd);
}
int Disk::close(int fd) { return ::close(fd); }
int Disk::mkdirat(int dir, const char* name, mode_t mode) { return ::mkdirat(dir, name, mode); }
int Disk::unlinkat(int dir, const char* name, int flags) { return ::unlinkat(dir, name, flags); }
int Disk::renameat(int from_dir, const char* from, int to_dir, const char* to) {
  return ::renameat(from_dir, from, to_dir, to);
}

int Disk::rename_exclusive(int from_dir, const char* from, int to_dir, const char* to) {
#if defined(RENAME_NOREPLACE)
  return ::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE);
#elif defined(__APPLE__)
  return ::renameatx_np(from_dir, from, to_dir, to, RENAME_EXCL);
#else
  (void)from_dir, (void)from, (void)to_dir, (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

int Disk::look(int dir, const char* name, struct stat* st) { return ::fstatat(dir, name, st, AT_SYMLINK_NOFOLLOW); }
int Disk::flock(int fd, int operation) { return ::flock(fd, operation); }

int Disk::list(int fd, std::vector<std::string>& names) {
  // The listing owns the descriptor it reads, so it reads a copy.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return -1;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    const int err = errno;
    ::close(copy);
    errno = err;
    return -1;
  }
  ::rewinddir(dir);
  int result = 0;
  for (;;) {
    // readdir returns null both at the end and on error; clearing errno first tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      if (errno != 0) result = -1;
      break;
    }
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  // Kept so that closedir cannot overwrite the listing's errno.
  const int err = errno;
  ::closedir(dir);
  errno = err;
  return result;
}

Disk& disk() { return *current(); }

void use_disk(Disk* replacement) { current() = replacement ? replacement : &plain(); }

int rename_new(int from_dir, const char* from, int to_dir, const char* to) {
  if (disk().rename_exclusive(from_dir, from, to_dir, to) == 0) return 0;
  // Any other failure, EEXIST among them, is returned as it is.
  if (!not_offered(errno)) return -1;
  struct stat st {};
  if (disk().look(to_dir, to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  // Only ENOENT means nothing stands there; any other failure of the look keeps its errno and
  // renames nothing.
  if (errno != ENOENT) return -1;
  return disk().renameat(from_dir, from, to_dir, to);
}

}  // namespace vemba_core::project_io
