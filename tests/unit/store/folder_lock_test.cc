#include "project_io/store/folder_lock.h"

#include "support/failing_disk.h"
#include "support/fake_time.h"
#include "support/temp_dir.h"
#include "util/stop.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace vemba_core::project_io {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The deadline of a wait of `wait` from now.
LockDeadline after(std::chrono::milliseconds wait) { return std::chrono::steady_clock::now() + wait; }

// Whether another open file description could take the lock right now.
bool free_for_others(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return taken;
}

// Another process holding the folder's lock, as another server would, until
// it is told to let go or is killed.
class OtherHolder {
 public:
  explicit OtherHolder(const fs::path& folder) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
      ::flock(fd, LOCK_EX);
      (void)!::write(ready[1], "x", 1);
      char c;
      (void)!::read(release_[0], &c, 1);
      ::_exit(0);
    }
    char c;
    held_ = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~OtherHolder() {
    kill();
    ::close(release_[0]);
    ::close(release_[1]);
  }
  bool held() const { return held_; }
  /// Returns once the holder has let go and is gone.
  void let_go() {
    if (pid_ <= 0) return;
    (void)!::write(release_[1], "x", 1);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  int release_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(FolderLock, ExcludesOthersUntilReleased) {
  vemba_test::TempDir dir;
  {
    auto lock = lock_folder(dir.path());
    ASSERT_TRUE(lock) << lock.error().text;
    EXPECT_FALSE(free_for_others(dir.path()));
    // The library root can be the project folder too: no wait on ourselves.
    auto again = lock_folder(dir.path(), after(0ms));
    ASSERT_TRUE(again);
  }
  EXPECT_TRUE(free_for_others(dir.path()));
}

TEST(FolderLock, DiesWithItsHolder) {
  vemba_test::TempDir dir;
  OtherHolder other(dir.path());
  ASSERT_TRUE(other.held());
  EXPECT_FALSE(free_for_others(dir.path()));
  other.kill();
  EXPECT_TRUE(free_for_others(dir.path()));
}

enum Took { kTaken = 0, kBusy = 1, kRefused = 2 };

Took took(const std::expected<FolderLock, LockFailure>& lock) {
  if (lock) return kTaken;
  return lock.error().busy ? kBusy : kRefused;
}

// How often a waiter may try again: a lock let go is taken within this.
constexpr auto kRetryEvery = 10ms;
// A wait still going after this many pauses ignores its deadline; the holder
// then lets go, so that it ends taken instead of running on.
constexpr int kRunaway = 100'000;

// Each holder lets go (or dies) during a pause of a long wait: the next try
// takes the lock, each pause being at most 10 ms. A holder that keeps it
// fails the wait as busy at its deadline: the pauses add up to the wait,
// neither less nor more. Every pause is followed by a try (counted through
// the disk). The time is the test's own, so a busy machine cannot stretch it.
TEST(FolderLock, WaitsWithinItsBound) {
  struct Case {
    const char* name;
    void (*end_hold)(OtherHolder&);  // null: held past the bound
    std::chrono::milliseconds wait;
    Took outcome;
  };
  const Case cases[] = {
      {"released", [](OtherHolder& h) { h.let_go(); }, 30s, kTaken},
      {"holder killed", [](OtherHolder& h) { h.kill(); }, 30s, kTaken},
      {"held past the bound", nullptr, 300ms, kBusy},
      {"held, no wait", nullptr, 0ms, kBusy},
  };
  constexpr int kEndsAt = 20;  // the pause during which the holder lets go
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vemba_test::TempDir dir;
    OtherHolder other(dir.path());
    ASSERT_TRUE(other.held());
    vemba_test::FakeTime time;
    vemba_test::FailingDisk disk;
    time.on_pause([&](int n) {
      if (c.end_hold && n == kEndsAt) c.end_hold(other);
      if (n == kRunaway) other.kill();
    });
    const auto start = time.now();
    EXPECT_EQ(took(lock_folder(dir.path(), start + c.wait)), c.outcome);
    const auto pauses = time.pauses();
    EXPECT_EQ(disk.count(vemba_test::DiskCall::kFlock), static_cast<int>(pauses.size()) + 1);
    for (const auto pause : pauses) ASSERT_LE(pause, kRetryEvery) << "a lock let go would wait that long";
    if (c.outcome == kTaken)
      EXPECT_EQ(pauses.size(), std::size_t{kEndsAt}) << "not taken at the first try after it was let go";
    else
      EXPECT_EQ(time.now() - start, c.wait) << "the wait did not end at its deadline";
  }
}

// Whatever the system answers, a wait ends at its deadline: a try that it
// interrupts (EINTR, which a FUSE file system may answer to every try) waits
// the pause of a held lock and is tried again, and a wait that ends on one
// fails with the system's text; a stop requested during a wait ends it at
// once, with no pause more. The tries are counted through the disk; a wait
// that tried without pausing is let have the lock after many tries, so that
// it fails here instead of running on.
TEST(FolderLock, EveryWaitEndsAtItsDeadline) {
  struct Case {
    const char* name;
    int answer;    // what the system answers the tries...
    int answered;  // ...this many times (0: all), the lock free after
    int stop_at;   // a stop requested during this pause (0: none)
    Took outcome;
    const char* text;
    int pauses;
  };
  const Case cases[] = {
      {"always interrupted", EINTR, kRunaway, 0, kRefused, "Interrupted system call", 30},
      {"interrupted, then taken", EINTR, 3, 0, kTaken, "", 3},
      {"interrupted, then stopped", EINTR, kRunaway, 5, kRefused, "the server is stopping", 5},
      {"held, then stopped", EWOULDBLOCK, kRunaway, 5, kRefused, "the server is stopping", 5},
  };
  constexpr auto kWait = 300ms;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vemba_util::clear_stop();
    vemba_test::TempDir dir;
    vemba_test::FakeTime time;
    vemba_test::FailingDisk disk;
    disk.fail(vemba_test::DiskCall::kFlock, c.answer, "", 1, c.answered);
    time.on_pause([&](int n) {
      if (n == c.stop_at) vemba_util::request_stop(SIGTERM);
    });
    const auto start = time.now();
    const auto lock = lock_folder(dir.path(), start + kWait);
    vemba_util::clear_stop();
    EXPECT_EQ(took(lock), c.outcome);
    if (!lock) {
      EXPECT_EQ(lock.error().text, c.text);
      EXPECT_EQ(lock.error().stopped, c.stop_at != 0);
      EXPECT_FALSE(lock.error().busy);
    }
    const auto pauses = time.pauses();
    EXPECT_EQ(pauses.size(), std::size_t(c.pauses));
    EXPECT_EQ(disk.count(vemba_test::DiskCall::kFlock), static_cast<int>(pauses.size()) + 1);
    for (const auto pause : pauses) ASSERT_EQ(pause, kRetryEvery);
  }
}

// A folder reached through a link is the folder it leads to, not one that
// was replaced during the wait.
TEST(FolderLock, AFolderReachedThroughALinkIsLocked) {
  vemba_test::TempDir dir;
  fs::create_directories(dir / "real");
  fs::create_directory_symlink(dir / "real", dir / "link");
  auto lock = lock_folder(dir / "link");
  ASSERT_TRUE(lock) << lock.error().text;
  EXPECT_TRUE(lock->guards());
  EXPECT_FALSE(free_for_others(dir / "real"));
}

TEST(FolderLock, UnopenableFolderFailsWithTheSystemText) {
  vemba_test::TempDir dir;
  vemba_test::write_file(dir / "file", "x");
  EXPECT_EQ(lock_folder(dir / "none").error().text, "No such file or directory");
  EXPECT_EQ(lock_folder(dir / "file").error().text, "Not a directory");
  EXPECT_FALSE(lock_folder(dir / "file").error().busy);
}

// Every row of the errno table, through a disk that fails the open or the
// lock: where the system gives no lock the write goes on unguarded; other
// errors fail with the system's text.
TEST(FolderLock, EachSystemErrorHasItsOutcome) {
  enum Outcome { kGuarded, kUnguarded, kFailedBusy, kFailed };
  struct Case {
    const char* name;
    int open_errno;
    int flock_errno;
    Outcome outcome;
  };
  const Case cases[] = {
      {"locked", 0, 0, kGuarded},
      {"held by another", 0, EWOULDBLOCK, kFailedBusy},
      {"network file system", 0, EBADF, kUnguarded},
      {"no locks here", 0, ENOTSUP, kUnguarded},
      {"no locks here (socket text)", 0, EOPNOTSUPP, kUnguarded},
      {"no lock records", 0, ENOLCK, kUnguarded},
      {"not lockable", 0, EINVAL, kUnguarded},
      {"folder not readable", EACCES, 0, kUnguarded},
      {"folder not permitted", EPERM, 0, kUnguarded},
      {"disk error", 0, EIO, kFailed},
      {"folder gone", ENOENT, 0, kFailed},
      {"not a folder", ENOTDIR, 0, kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vemba_test::TempDir dir;
    auto lock = [&] {
      vemba_test::FailingDisk disk;
      if (c.open_errno) disk.fail(vemba_test::DiskCall::kOpen, c.open_errno);
      if (c.flock_errno) disk.fail(vemba_test::DiskCall::kFlock, c.flock_errno);
      return lock_folder(dir.path(), after(0ms));
    }();
    switch (c.outcome) {
      case kGuarded:
      case kUnguarded:
        ASSERT_TRUE(lock) << lock.error().text;
        EXPECT_EQ(lock->guards(), c.outcome == kGuarded);
        EXPECT_EQ(free_for_others(dir.path()), c.outcome == kUnguarded);
        break;
      case kFailedBusy:
      case kFailed:
        ASSERT_FALSE(lock);
        EXPECT_EQ(lock.error().busy, c.outcome == kFailedBusy);
        EXPECT_EQ(lock.error().text, std::strerror(c.open_errno ? c.open_errno : c.flock_errno));
        break;
    }
  }
}

// Another process put a copy in the folder's place while we waited for the
// old one: what the path names now is locked, waiting for its holder too.
TEST(FolderLock, AFolderReplacedDuringTheWaitIsLockedAgain) {
  for (const bool copy_held : {false, true}) {
    SCOPED_TRACE(copy_held ? "copy held by another" : "copy free");
    vemba_test::TempDir dir;
    const fs::path folder = dir / "Film";
    fs::create_directories(folder);
    fs::create_directories(dir / "copy");
    OtherHolder original(folder);
    std::optional<OtherHolder> copy_holder;
    if (copy_held) copy_holder.emplace(dir / "copy");
    vemba_test::FakeTime time;
    time.on_pause([&](int n) {
      if (n != 1) return;
      fs::rename(folder, dir / "old");
      fs::rename(dir / "copy", folder);
      original.let_go();
    });
    const auto start = time.now();
    auto lock = lock_folder(folder, start + 1500ms);
    if (copy_held) {
      ASSERT_FALSE(lock);
      EXPECT_TRUE(lock.error().busy);
      EXPECT_EQ(time.now() - start, 1500ms);
    } else {
      ASSERT_TRUE(lock) << lock.error().text;
      EXPECT_TRUE(lock->guards());
      EXPECT_FALSE(free_for_others(folder));
      EXPECT_TRUE(free_for_others(dir / "old"));
    }
  }
}

}  // namespace
}  // namespace vemba_core::project_io
