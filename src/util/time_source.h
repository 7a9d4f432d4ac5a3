#pragma once
// The steady clock and the pauses the system takes by it, behind one small
// interface: the plain clock in production, and in tests a clock whose time
// and pauses the test sets and sees, so that a wait is judged by what it
// asks for rather than by a stopwatch on a machine that may be busy.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace vemba_util {

/// The base class reads the steady clock and really waits. Every call may
/// come from any thread.
class TimeSource {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~TimeSource() = default;
  virtual Clock::time_point now();
  /// Sleeps for `pause` (a signal may end it early).
  virtual void sleep_for(Clock::duration pause);
  /// Waits on `changed`, whose mutex `hold` holds, until `done` is true or
  /// `limit` has passed; what `done` says at the end.
  virtual bool wait_for(std::condition_variable& changed, std::unique_lock<std::mutex>& hold, Clock::duration limit,
                        const std::function<bool()>& done);
};

/// The time source in use: the plain one unless a test put another in its
/// place.
TimeSource& time_source();
/// Puts `replacement` in place; null puts the plain one back.
void use_time_source(TimeSource* replacement);

}  // namespace vemba_util
