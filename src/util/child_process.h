#pragma once
// A helper program run to its end: started by bare name through PATH, never
// reading the server's standard input, killed when it overstays a deadline or
// a stop is requested (util/stop.h). Several runs can share one deadline, so
// a caller's helpers together take no longer than it allows.

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

namespace vemba_util {

enum class ChildOutput { kCapture, kDiscard };

struct ChildRun {
  bool exited_zero = false;  // started, exited normally with status 0 in time
  bool timed_out = false;    // killed (with its process group) at the deadline, or not started past it
  bool stopped = false;      // the same at a request to stop
  std::string out;           // standard output, when captured
};

/// Standard input is the null device. With kCapture, standard output is kept
/// (up to 64 MiB; the rest is read and dropped) and standard error is read
/// alongside and dropped, so neither pipe can fill and stall the child; with
/// kDiscard both go to the null device. A child still running at `deadline`,
/// or when a stop is requested, is killed with its process group; once the
/// deadline has passed or a stop was requested nothing is started. Always
/// reaps the child before it returns. SIGCHLD must not be ignored, or the
/// system reaps the child itself and its status is lost.
ChildRun run_child(const std::vector<std::string>& argv, ChildOutput output,
                   std::chrono::steady_clock::time_point deadline);

/// The signal state every helper starts with: `mask` as its signal mask, and
/// the signals in `to_default` at their default action. Set once in main
/// before any helper or thread starts, with what the host handed down, so
/// that what the server changed for itself (the signals its threads block
/// for the stop watcher, SIGPIPE ignored) does not reach the helpers. Unset,
/// a helper gets the calling thread's mask and SIGPIPE at its default.
void hand_down_to_helpers(const sigset_t& mask, const sigset_t& to_default);

}  // namespace vemba_util
