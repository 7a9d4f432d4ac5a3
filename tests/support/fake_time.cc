/*
 * Implements a clock that is installed as the time source from construction to destruction and
 * moves only when code sleeps or waits on it or a test advances it. One mutex guards all state, so
 * other threads may read the time while a test inspects pauses and waits, and each read wakes
 * await_reads.
 */
#include "support/fake_time.h"

#include <chrono>
#include <utility>

namespace vemba_test {

// Far from the clock's zero, so that a deadline before the start is still a
// time.
FakeTime::FakeTime() : now_(Clock::time_point() + std::chrono::hours(24)) { vemba_util::use_time_source(this); }
FakeTime::~FakeTime() { vemba_util::use_time_source(nullptr); }

FakeTime::Clock::time_point FakeTime::now() {
  std::lock_guard<std::mutex> hold(mutex_);
  ++reads_;
  read_.notify_all();
  return now_;
}

void FakeTime::sleep_for(Clock::duration pause) {
  std::function<void(int)> act;
  int n = 0;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    pauses_.push_back(pause);
    now_ += pause;
    // Copied under the lock and run after releasing it, so the action may call now(), advance() or
    // on_pause() without deadlocking.
    act = on_pause_;
    n = static_cast<int>(pauses_.size());
  }
  if (act) act(n);
}

bool FakeTime::wait_for(std::condition_variable&, std::unique_lock<std::mutex>&, Clock::duration limit,
                        const std::function<bool()>& done) {
  // Asked before taking mutex_, since a predicate that reads now() would otherwise lock the same
  // mutex twice.
  const bool ready = done();
  std::lock_guard<std::mutex> hold(mutex_);
  waits_.push_back(limit);
  if (!ready) now_ += limit;
  return ready;
}

FakeTime::Clock::time_point FakeTime::advance(Clock::duration by) {
  std::lock_guard<std::mutex> hold(mutex_);
  return now_ += by;
}

void FakeTime::on_pause(std::function<void(int)> act) {
  std::lock_guard<std::mutex> hold(mutex_);
  on_pause_ = std::move(act);
}

std::vector<FakeTime::Clock::duration> FakeTime::pauses() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return pauses_;
}

std::vector<FakeTime::Clock::duration> FakeTime::waits() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return waits_;
}

int FakeTime::reads() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return reads_;
}

bool FakeTime::await_reads(int count) const {
  std::unique_lock<std::mutex> hold(mutex_);
  return read_.wait_for(hold, std::chrono::seconds(30), [&] { return reads_ >= count; });
}

}  // namespace vemba_test
