#include "vemba_connector/protocol/inherited_signals.h"

#include "util/child_process.h"

#include <signal.h>

namespace vemba_connector {
namespace {

using Handler = void (*)(int);

// The disposition that was in place before.
Handler set_disposition(int signal, Handler handler) {
  struct sigaction action {};
  struct sigaction before {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, &before);
  return before.sa_handler;
}

}  // namespace

void reset_inherited_signals() {
  sigset_t host_mask, changed;
  ::sigprocmask(SIG_BLOCK, nullptr, &host_mask);
  sigemptyset(&changed);
  // Of what is changed here only SIGPIPE goes back for helpers: posix_spawn
  // puts a signal only at its default, so a SIGCHLD the host left ignored
  // reaches them at its default.
  set_disposition(SIGCHLD, SIG_DFL);
  if (set_disposition(SIGPIPE, SIG_IGN) != SIG_IGN) sigaddset(&changed, SIGPIPE);
  vemba_util::hand_down_to_helpers(host_mask, changed);
  sigset_t relied_on;
  sigemptyset(&relied_on);
  sigaddset(&relied_on, SIGCHLD);
  ::sigprocmask(SIG_UNBLOCK, &relied_on, nullptr);
}

}  // namespace vemba_connector
