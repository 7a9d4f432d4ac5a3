#include "util/child_process.h"

#include "support/temp_dir.h"
#include "util/stop.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

namespace vemba_util {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

Clock::time_point in(Clock::duration d) { return Clock::now() + d; }

TEST(RunChild, CapturesOutputAndStatus) {
  ChildRun run = run_child({"sh", "-c", "printf 'out'; printf 'err' >&2"}, ChildOutput::kCapture, in(10s));
  EXPECT_TRUE(run.exited_zero);
  EXPECT_EQ(run.out, "out");
  EXPECT_FALSE(run_child({"sh", "-c", "exit 3"}, ChildOutput::kCapture, in(10s)).exited_zero);
  EXPECT_FALSE(run_child({"no-such-program-here"}, ChildOutput::kCapture, in(10s)).exited_zero);
}

TEST(RunChild, StandardInputIsTheNullDevice) {
  ChildRun run = run_child({"sh", "-c", "wc -c"}, ChildOutput::kCapture, in(10s));
  EXPECT_TRUE(run.exited_zero);
  EXPECT_EQ(run.out, "0\n");
}

TEST(RunChild, AChattyStandardErrorCannotStallIt) {
  ChildRun run = run_child({"sh", "-c", "head -c 3000000 /dev/zero >&2; printf done"}, ChildOutput::kCapture, in(10s));
  EXPECT_TRUE(run.exited_zero);
  EXPECT_EQ(run.out, "done");
}

TEST(RunChild, OverstayingChildrenAreKilled) {
  for (ChildOutput output : {ChildOutput::kCapture, ChildOutput::kDiscard}) {
    const auto start = Clock::now();
    // The shell's own child holds the pipes too; the whole group goes.
    ChildRun run = run_child({"sh", "-c", "sleep 20; echo late"}, output, in(300ms));
    EXPECT_TRUE(run.timed_out);
    EXPECT_FALSE(run.exited_zero);
    EXPECT_EQ(run.out, "");
    EXPECT_LT(Clock::now() - start, 15s) << "waited for the child's 20 s";
  }
}

// Runs that share a deadline: once one overstayed it, the next is not started.
TEST(RunChild, NothingStartsPastTheDeadline) {
  vemba_test::TempDir dir;
  const fs::path marker = dir / "started";
  const std::vector<std::string> touch{"sh", "-c", "echo >\"$0\"", marker.string()};
  const Clock::time_point deadline = in(300ms);
  EXPECT_TRUE(run_child({"sleep", "20"}, ChildOutput::kDiscard, deadline).timed_out);
  for (ChildOutput output : {ChildOutput::kCapture, ChildOutput::kDiscard}) {
    ChildRun run = run_child(touch, output, deadline);
    EXPECT_TRUE(run.timed_out);
    EXPECT_FALSE(run.exited_zero);
  }
  EXPECT_FALSE(fs::exists(marker));
  // The same command within its time does start.
  EXPECT_TRUE(run_child(touch, ChildOutput::kDiscard, in(10s)).exited_zero);
  EXPECT_TRUE(fs::exists(marker));
}

// A stop requested while a child runs ends the run at once: the child is
// killed, and reaped before run_child returns (a child not reaped would still
// answer kill(pid, 0)). Once a stop was requested nothing is started.
TEST(RunChild, AStopKillsAndReapsTheRunningChild) {
  vemba_test::TempDir dir;
  const fs::path marker = dir / "started";
  for (ChildOutput output : {ChildOutput::kCapture, ChildOutput::kDiscard}) {
    clear_stop();
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    // The child tells its PID through the pipe's write end, which it inherits.
    const std::string tell = "echo $$ >&" + std::to_string(told[1]) + "; exec sleep 1000";
    pid_t pid = 0;
    std::thread stopper([&] {
      char text[32] = {};
      if (::read(told[0], text, sizeof text - 1) > 0) pid = std::atoi(text);
      request_stop(SIGTERM);
    });
    const auto start = Clock::now();
    ChildRun run = run_child({"sh", "-c", tell}, output, in(60s));
    EXPECT_LT(Clock::now() - start, 30s) << "ran on past the stop";
    ::close(told[1]);
    stopper.join();
    ::close(told[0]);
    EXPECT_TRUE(run.stopped) << "waited for the child's end or its deadline";
    EXPECT_FALSE(run.timed_out);
    EXPECT_FALSE(run.exited_zero);
    ASSERT_GT(pid, 0);
    const int signalled = ::kill(pid, 0);
    EXPECT_EQ(signalled == -1 ? errno : 0, ESRCH) << "the child is still there";
    const ChildRun later = run_child({"sh", "-c", "echo >\"$0\"", marker.string()}, output, in(30s));
    EXPECT_TRUE(later.stopped);
    EXPECT_FALSE(later.exited_zero);
    EXPECT_FALSE(fs::exists(marker)) << "started after the stop";
  }
  clear_stop();
}

}  // namespace
}  // namespace vemba_util
