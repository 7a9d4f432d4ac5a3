#pragma once
// What the system tells of another process's memory: on Linux its resident
// set (/proc/PID/status), on macOS its physical footprint (proc_pid_rusage),
// the figure that drops when the allocator gives pages back. Elsewhere, or
// without /proc, nothing: a test that needs the figures skips with the reason.

#include <expected>
#include <optional>
#include <string>

namespace vemba_test {

struct ProcessMemory {
  double now_mib = 0;
  /// The highest since the process started, where the system keeps it.
  std::optional<double> peak_mib;
};

/// The figures of process `pid`, or why this system gives none.
std::expected<ProcessMemory, std::string> process_memory(int pid);

}  // namespace vemba_test
