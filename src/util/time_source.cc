/*
 * Keeps one process-wide atomic pointer to the time source in use, which starts at a
 * function-local static plain source. The plain source's methods pass straight to the steady clock
 * and to the standard sleep and condition-variable wait.
 */
#include "util/time_source.h"

#include <atomic>
#include <thread>

namespace vemba_util {
namespace {

TimeSource& plain() {
  static TimeSource source;
  return source;
}

// Read by the request reader's thread too.
std::atomic<TimeSource*>& current() {
  static std::atomic<TimeSource*> source{&plain()};
  return source;
}

}  // namespace

TimeSource::Clock::time_point TimeSource::now() { return Clock::now(); }

void TimeSource::sleep_for(Clock::duration pause) { std::this_thread::sleep_for(pause); }

bool TimeSource::wait_for(std::condition_variable& changed, std::unique_lock<std::mutex>& hold, Clock::duration limit,
                          const std::function<bool()>& done) {
  return changed.wait_for(hold, limit, done);
}

TimeSource& time_source() { return *current().load(); }

// Null maps back to the plain source, so the stored pointer is never null and time_source can
// dereference it without a check.
void use_time_source(TimeSource* replacement) { current().store(replacement ? replacement : &plain()); }

}  // namespace vemba_util
