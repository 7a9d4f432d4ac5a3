/*
 * Puts itself in project_io's place as the disk for its own lifetime and hands a null disk back
 * when destroyed, so it must be made before the code under test touches files. Each intercepted
 * call is first recorded with its path in calls_, then checked against the rules, and only if none
 * fails it does it go on to the real Disk. Paths for descriptor-based calls come from open_paths_,
 * which the two open methods fill and close empties.
 */
#include "support/failing_disk.h"

#include <fcntl.h>

#include <cerrno>

namespace vemba_test {

namespace io = vemba_core::project_io;

FailingDisk::FailingDisk() { io::use_disk(this); }
FailingDisk::~FailingDisk() { io::use_disk(nullptr); }

// Matches any path containing `where` as a substring; fail_exactly below needs the whole path to
// be equal.
void FailingDisk::fail(DiskCall call, int err, std::string where, int nth, int times) {
  fail_where(
      call, err, [where = std::move(where)](const std::string& path) { return path.find(where) != std::string::npos; },
      nth, times);
}

void FailingDisk::fail_exactly(DiskCall call, int err, std::string path, int nth, int times) {
  fail_where(
      call, err, [path = std::move(path)](const std::string& p) { return p == path; }, nth, times);
}

void FailingDisk::fail_where(DiskCall call, int err, Pick pick, int nth, int times) {
  rules_.push_back({call, err, std::move(pick), {}, nth, times});
}

void FailingDisk::before(DiskCall call, Pick pick, Act act) {
  // With err 0 the rule never fails a call. With nth 1 and times 0 the act runs on every matching
  // call.
  rules_.push_back({call, 0, std::move(pick), std::move(act), 1, 0});
}

int FailingDisk::count(DiskCall call, const std::string& where) const {
  int n = 0;
  // Counts by substring over every recorded call, including calls a rule made fail.
  for (const auto& [c, path] : calls_) n += c == call && path.find(where) != std::string::npos;
  return n;
}

bool FailingDisk::fails(DiskCall call, const std::string& path) {
  calls_.emplace_back(call, path);
  for (Rule& rule : rules_) {
    if (rule.call != call || !rule.pick(path)) continue;
    ++rule.seen;
    // Example: nth 2 and times 1 lets the first matching call through (seen 1), fails the second,
    // and lets every later one pass because failed has reached 1. Times 0 fails every match from
    // the nth on.
    if (rule.seen < rule.nth || (rule.times > 0 && rule.failed >= rule.times)) continue;
    if (rule.act) rule.act(path);
    // An act-only rule falls through to later rules. The first failing rule returns at once, so
    // rules after it neither count this call as seen nor act.
    if (rule.err == 0) continue;
    ++rule.failed;
    errno = rule.err;
    return true;
  }
  return false;
}

std::string FailingDisk::path_of(int fd) const {
  const auto found = open_paths_.find(fd);
  return found == open_paths_.end() ? std::string() : found->second;
}

std::string FailingDisk::path_at(int dir, const char* name) const {
  const std::string bare = name;
  // AT_FDCWD leaves the name as given, and "." names the folder descriptor's own path.
  if (dir == AT_FDCWD) return bare;
  const std::string folder = path_of(dir);
  return bare == "." ? folder : folder + "/" + bare;
}

int FailingDisk::open_folder(int dir, const char* name) {
  const std::string path = path_at(dir, name);
  if (fails(DiskCall::kWalk, path)) return -1;
  const int fd = Disk::open_folder(dir, name);
  if (fd >= 0) open_paths_[fd] = path;
  return fd;
}

int FailingDisk::openat(int dir, const char* name, int flags, mode_t mode) {
  const std::string path = path_at(dir, name);
  // calls_.size() is the index that fails() is about to give this call, so creating_ marks which
  // recorded opens asked for O_CREAT.
  if (flags & O_CREAT) creating_.insert(calls_.size());
  if (fails(DiskCall::kOpen, path)) return -1;
  const int fd = Disk::openat(dir, name, flags, mode);
  if (fd >= 0) open_paths_[fd] = path;
  return fd;
}

ssize_t FailingDisk::read(int fd, void* buffer, std::size_t size) {
  return fails(DiskCall::kRead, path_of(fd)) ? -1 : Disk::read(fd, buffer, size);
}

ssize_t FailingDisk::pread(int fd, void* buffer, std::size_t size, off_t at) {
  return fails(DiskCall::kRead, path_of(fd)) ? -1 : Disk::pread(fd, buffer, size, at);
}

ssize_t FailingDisk::write(int fd, const void* bytes, std::size_t size) {
  return fails(DiskCall::kWrite, path_of(fd)) ? -1 : Disk::write(fd, bytes, size);
}

int FailingDisk::fsync(int fd) {
  if (fails(DiskCall::kFsync, path_of(fd))) return -1;
  // With flush_ off, a call no rule fails skips the real fsync and reports success.
  return flush_ ? Disk::fsync(fd) : 0;
}

int FailingDisk::close(int fd) {
  const bool failed = fails(DiskCall::kClose, path_of(fd));
  // errno is saved before the real close can overwrite it. The mapping is dropped first because
  // the system may hand the same descriptor number out again.
  const int err = errno;
  open_paths_.erase(fd);
  // A failed close still lets the descriptor go, as the system's does.
  const int closed = Disk::close(fd);
  if (!failed) return closed;
  errno = err;
  return -1;
}

int FailingDisk::mkdirat(int dir, const char* name, mode_t mode) {
  return fails(DiskCall::kMkdir, path_at(dir, name)) ? -1 : Disk::mkdirat(dir, name, mode);
}

int FailingDisk::unlinkat(int dir, const char* name, int flags) {
  return fails(DiskCall::kUnlink, path_at(dir, name)) ? -1 : Disk::unlinkat(dir, name, flags);
}

int FailingDisk::renameat(int from_dir, const char* from, int to_dir, const char* to) {
  // Rename rules see only the source path, never the destination.
  return fails(DiskCall::kRename, path_at(from_dir, from)) ? -1 : Disk::renameat(from_dir, from, to_dir, to);
}

int FailingDisk::rename_exclusive(int from_dir, const char* from, int to_dir, const char* to) {
  return fails(DiskCall::kRenameNew, path_at(from_dir, from)) ? -1 : Disk::rename_exclusive(from_dir, from, to_dir, to);
}

int FailingDisk::look(int dir, const char* name, struct stat* st) {
  return fails(DiskCall::kLook, path_at(dir, name)) ? -1 : Disk::look(dir, name, st);
}

int FailingDisk::flock(int fd, int operation) {
  return fails(DiskCall::kFlock, path_of(fd)) ? -1 : Disk::flock(fd, operation);
}

int FailingDisk::list(int fd, std::vector<std::string>& names) {
  return fails(DiskCall::kList, path_of(fd)) ? -1 : Disk::list(fd, names);
}

}  // namespace vemba_test
