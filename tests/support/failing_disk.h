#pragma once
// A disk that fails chosen calls, put in place for the life of the object,
// as a failing device, a full disk or a network file system would.

#include "project_io/store/disk.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vemba_test {

/// The calls of the disk: kWalk opens a folder on a walk, kOpen a file or a
/// folder for its sync, listing or lock; kRename is the plain rename,
/// kRenameNew the exclusive one; kUnlink removes a file or a folder.
enum class DiskCall {
  kWalk,
  kOpen,
  kRead,
  kWrite,
  kFsync,
  kClose,
  kMkdir,
  kRename,
  kRenameNew,
  kLook,
  kUnlink,
  kFlock,
  kList
};

class FailingDisk : public vemba_core::project_io::Disk {
 public:
  FailingDisk();
  ~FailingDisk() override;
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;

  /// Picks the paths a rule applies to.
  using Pick = std::function<bool(const std::string& path)>;
  /// What another process does meanwhile, given the call's path.
  using Act = std::function<void(const std::string& path)>;

  /// Fails the calls of `call` on a path holding `where` (for calls on an open
  /// file, the path it was opened by; for a call relative to a folder, that
  /// folder's path and the name; for rename, its source), from the `nth`
  /// such call on (counted from 1), `times` of them (0: every one), with
  /// `err` as errno.
  void fail(DiskCall call, int err, std::string where = "", int nth = 1, int times = 0);
  /// The same for the calls on `path` itself, not on what lies in it.
  void fail_exactly(DiskCall call, int err, std::string path, int nth = 1, int times = 0);
  /// The same for the paths `pick` picks.
  void fail_where(DiskCall call, int err, Pick pick, int nth = 1, int times = 0);
  /// Runs `act` just before each call of `call` on a path `pick` picks, as
  /// another process could act between two steps; the call then goes on
  /// (and may fail by another rule).
  void before(DiskCall call, Pick pick, Act act);
  /// Has fsync answer at once without waiting for the medium, as a disk
  /// that keeps writes in its cache does: for tests of what a call answers
  /// over many runs, not of what survives a power cut.
  void skip_flushes() { flush_ = false; }
  /// How many calls of `call` on a path holding `where` were made.
  int count(DiskCall call, const std::string& where = "") const;
  /// Every call made, with its path, in order.
  const std::vector<std::pair<DiskCall, std::string>>& calls() const { return calls_; }
  /// Whether the call at `index` of `calls()` was an open that may create its
  /// file (O_CREAT), which a full disk can refuse.
  bool creates(std::size_t index) const { return creating_.contains(index); }

  int open_folder(int dir, const char* name) override;
  int openat(int dir, const char* name, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buffer, std::size_t size) override;
  ssize_t pread(int fd, void* buffer, std::size_t size, off_t at) override;
  ssize_t write(int fd, const void* bytes, std::size_t size) override;
  int fsync(int fd) override;
  int close(int fd) override;
  int mkdirat(int dir, const char* name, mode_t mode) override;
  int unlinkat(int dir, const char* name, int flags) override;
  int renameat(int from_dir, const char* from, int to_dir, const char* to) override;
  int rename_exclusive(int from_dir, const char* from, int to_dir, const char* to) override;
  int look(int dir, const char* name, struct stat* st) override;
  int flock(int fd, int operation) override;
  int list(int fd, std::vector<std::string>& names) override;

 private:
  struct Rule {
    DiskCall call;
    int err;  // 0: the call goes on
    Pick pick;
    Act act;
    int nth, times, seen = 0, failed = 0;
  };
  // Counts the call; true (errno set) when a rule fails it.
  bool fails(DiskCall call, const std::string& path);
  std::string path_of(int fd) const;
  // The path of `name` relative to the folder open as `dir`.
  std::string path_at(int dir, const char* name) const;

  std::vector<Rule> rules_;
  std::vector<std::pair<DiskCall, std::string>> calls_;
  std::map<int, std::string> open_paths_;
  std::set<std::size_t> creating_;
  bool flush_ = true;
};

}  // namespace vemba_test
