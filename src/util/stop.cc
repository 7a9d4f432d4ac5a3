#include "util/stop.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

namespace vemba_util {
namespace {

std::atomic<int> requested{0};
std::atomic<bool> changing{false};

struct WakePipe {
  int read = -1, write = -1;
};

// One byte in it is never read by a waiter, so it wakes every wait, now and
// later. Not pipe2, which macOS lacks: close-on-exec is set right after, and
// the pipe is made before any child is started (`watch_for_stop`), so none
// can inherit it. The write end is non-blocking so that the watcher never
// waits on it; the read end too, so that `clear_stop` can empty it.
const WakePipe& wake_pipe() {
  static const WakePipe pipe = [] {
    int fds[2];
    if (::pipe(fds) != 0) return WakePipe{};
    for (const int fd : fds) {
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return WakePipe{fds[0], fds[1]};
  }();
  return pipe;
}

// macOS's sigwait may return 0 without setting the signal: a 0 is no signal.
[[noreturn]] void take_signals(sigset_t signals) {
  for (;;) {
    int signal = 0;
    if (::sigwait(&signals, &signal) == 0 && signal != 0) request_stop(signal);
  }
}

}  // namespace

Status watch_for_stop(const sigset_t& signals) {
  if (wake_pipe().read < 0) return std::unexpected(std::string("watch for signals: ") + std::strerror(errno));
  if (const int err = ::pthread_sigmask(SIG_BLOCK, &signals, nullptr); err != 0)
    return std::unexpected(std::string("watch for signals: ") + std::strerror(err));
  try {
    // Never joined: it waits for signals until the process ends.
    std::thread(take_signals, signals).detach();
  } catch (const std::exception& e) {
    ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    return std::unexpected(std::string("watch for signals: ") + e.what());
  }
  return {};
}

int stop_signal() { return requested.load(); }

void request_stop(int signal) {
  int none = 0;
  if (!requested.compare_exchange_strong(none, signal)) return;
  const char byte = 0;
  (void)!::write(wake_pipe().write, &byte, 1);
}

int stop_fd() { return wake_pipe().read; }

void clear_stop() {
  requested = 0;
  char bytes[16];
  while (::read(wake_pipe().read, bytes, sizeof bytes) > 0) {
  }
}

void begin_call() { changing = false; }

// A stop that comes after the test goes on waiting for the call: the call
// decided at this point, before anything lasting was done.
bool go_on_to_change() {
  if (stop_requested()) return false;
  changing = true;
  return true;
}

bool call_changing() { return changing.load(); }

}  // namespace vemba_util
