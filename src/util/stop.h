#pragma once
// A request to stop the process, as a host sends it by a signal, kept in one
// place that every layer may look at: a wait ends when one comes, and a call
// decides once, just before its first lasting change, whether it runs to its
// end or ends having changed nothing. The signals are taken by a thread of
// their own in sigwait rather than by a handler, so no other thread is ever
// interrupted by them (no EINTR in the middle of a write).

#include "util/status.h"

#include <signal.h>

#include <string_view>

namespace vemba_util {

/// Blocks `signals` in the calling thread, and so in every thread started
/// after, and starts the thread that takes them: the first one taken is the
/// request to stop. Run in main before any other thread or child is started
/// (the wake pipe is made here, close-on-exec). On failure nothing stays
/// blocked: the signals keep their default action.
Status watch_for_stop(const sigset_t& signals);

/// The signal that asked the process to stop; 0 while none did.
int stop_signal();
inline bool stop_requested() { return stop_signal() != 0; }
/// Records a request to stop by `signal` (the first one counts) and wakes
/// every wait on `stop_fd`: what the watching thread does when a signal
/// comes.
void request_stop(int signal);
/// A descriptor that is readable once a stop was requested, for a wait on
/// descriptors to watch too; -1 when there is no pipe to be had.
int stop_fd();
/// No stop requested any more (for tests, which request one in process).
void clear_stop();

/// A call begins: it has changed nothing yet.
void begin_call();
/// Called just before a call's first lasting change. False when a stop came
/// first: the call then ends having changed nothing, and is not answered.
/// True: from here the call runs to its end and is answered; a stop waits.
bool go_on_to_change();
/// Whether the call in hand went past `go_on_to_change`.
bool call_changing();

/// What a call that a stop ended before its first change fails with, at any
/// layer: never sent, since such a call is not answered.
inline constexpr std::string_view kStopping = "the server is stopping";

}  // namespace vemba_util
