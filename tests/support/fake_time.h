#pragma once
// A clock that moves only when a test moves it or when the system sleeps on
// it, put in place for the life of the object: a wait then takes no time on
// the machine, and the test sees each pause it asked for.

#include "util/time_source.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace vemba_test {

class FakeTime : public vemba_util::TimeSource {
 public:
  FakeTime();
  ~FakeTime() override;
  FakeTime(const FakeTime&) = delete;
  FakeTime& operator=(const FakeTime&) = delete;

  /// The test's time; each read is counted.
  Clock::time_point now() override;
  /// Moves the time on by `pause` at once, records it, then runs what
  /// `on_pause` set.
  void sleep_for(Clock::duration pause) override;
  /// Records `limit` and answers at once what `done` says; the time moves on
  /// by `limit` when `done` is false, as a wait that ran out would.
  bool wait_for(std::condition_variable& changed, std::unique_lock<std::mutex>& hold, Clock::duration limit,
                const std::function<bool()>& done) override;

  /// Moves the time on; the new time.
  Clock::time_point advance(Clock::duration by);
  /// Runs `act` at the end of each sleep, with its number (from 1), as
  /// another process would act during the pause.
  void on_pause(std::function<void(int)> act);
  /// The sleeps asked for, in order.
  std::vector<Clock::duration> pauses() const;
  /// The waits of `wait_for` asked for, in order.
  std::vector<Clock::duration> waits() const;
  /// How many times the time was read.
  int reads() const;
  /// Waits, on the machine's clock, until the time has been read `count`
  /// times; false when it was not within 30 s (something that should read it
  /// never came to).
  bool await_reads(int count) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable read_;
  Clock::time_point now_;
  std::vector<Clock::duration> pauses_, waits_;
  int reads_ = 0;
  std::function<void(int)> on_pause_;
};

}  // namespace vemba_test
