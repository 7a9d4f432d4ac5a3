#include "vemba_connector/protocol/stop_signals.h"

#include "util/stop.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

namespace vemba_connector {

vemba_util::Status watch_stop_signals() {
  sigset_t watched;
  sigemptyset(&watched);
  bool any = false;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction now {};
    // No handler survives exec: a signal is at its default or ignored.
    if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
    sigaddset(&watched, signal);
    any = true;
  }
  if (!any) return {};
  return vemba_util::watch_for_stop(watched);
}

void end_as_asked() {
  const int signal = vemba_util::stop_signal();
  if (signal == 0) return;
  struct sigaction fatal {};
  fatal.sa_handler = SIG_DFL;
  sigemptyset(&fatal.sa_mask);
  ::sigaction(signal, &fatal, nullptr);
  // Raised for this thread alone, where it is unblocked now: the watcher,
  // which blocks it, never takes it.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace vemba_connector
