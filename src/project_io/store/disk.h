#pragma once
// The system calls the store makes on files and folders, behind one small
// interface: the plain calls in production, and in tests a disk that fails
// the call chosen, so that every failure path of a write can be shown. Every
// call that makes, changes, syncs or removes anything goes through here,
// relative to a folder's descriptor.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vemba_core::project_io {

/// Each call returns what its system call returns, with errno set when it
/// fails. The base class makes the plain calls.
class Disk {
 public:
  virtual ~Disk() = default;
  /// A folder reached on a walk (`dir` AT_FDCWD for an absolute path), for
  /// further calls relative to it only: it need not be listable.
  virtual int open_folder(int dir, const char* name);
  virtual int openat(int dir, const char* name, int flags, mode_t mode = 0);
  virtual ssize_t read(int fd, void* buffer, std::size_t size);
  virtual ssize_t pread(int fd, void* buffer, std::size_t size, off_t at);
  virtual ssize_t write(int fd, const void* bytes, std::size_t size);
  /// Flushes the file (or folder) to the medium: on macOS `F_FULLFSYNC`
  /// where the file system offers it (plain fsync there stops at the drive's
  /// cache), else fsync.
  virtual int fsync(int fd);
  virtual int close(int fd);
  virtual int mkdirat(int dir, const char* name, mode_t mode);
  /// `flags` 0 for a file, AT_REMOVEDIR for an empty folder.
  virtual int unlinkat(int dir, const char* name, int flags);
  virtual int renameat(int from_dir, const char* from, int to_dir, const char* to);
  /// The system's own rename that refuses to replace anything (EEXIST).
  /// ENOTSUP, EOPNOTSUPP, EINVAL or ENOSYS where it is not offered: see
  /// `rename_new` for what is done then.
  virtual int rename_exclusive(int from_dir, const char* from, int to_dir, const char* to);
  /// What stands at the name, a link not followed.
  virtual int look(int dir, const char* name, struct stat* st);
  virtual int flock(int fd, int operation);
  /// The names in the folder open for reading as `fd` ("." and ".." left
  /// out); -1 when it cannot be listed (the names read until then are kept).
  virtual int list(int fd, std::vector<std::string>& names);
};

/// The disk in use: the plain one unless a test put another in its place.
Disk& disk();
/// Puts `replacement` in place; null puts the plain disk back.
void use_disk(Disk* replacement);

/// Renames onto a name that nothing stands at; EEXIST when something does.
/// Where the system has no exclusive rename, what stands there is looked for
/// first and the plain rename follows (three calls of the disk), so only an
/// entry put there in between could be replaced or refuse the rename.
int rename_new(int from_dir, const char* from, int to_dir, const char* to);

}  // namespace vemba_core::project_io
