#include "support/process_memory.h"

#include <cerrno>
#include <cstring>

#if defined(__APPLE__)
#include <libproc.h>
#include <sys/resource.h>
#else
#include <fstream>
#include <string_view>
#endif

namespace vemba_test {

constexpr double kMib = 1024.0 * 1024.0;

#if defined(__APPLE__)

std::expected<ProcessMemory, std::string> process_memory(int pid) {
  // The lifetime peak came with the fourth layout (macOS 10.13); the
  // footprint itself is in every one.
#if defined(RUSAGE_INFO_V4)
  rusage_info_v4 info{};
  constexpr int kFlavor = RUSAGE_INFO_V4;
#else
  rusage_info_v2 info{};
  constexpr int kFlavor = RUSAGE_INFO_V2;
#endif
  if (proc_pid_rusage(pid, kFlavor, reinterpret_cast<rusage_info_t*>(&info)) != 0)
    return std::unexpected(std::string("proc_pid_rusage: ") + std::strerror(errno));
  ProcessMemory memory{static_cast<double>(info.ri_phys_footprint) / kMib, std::nullopt};
#if defined(RUSAGE_INFO_V4)
  memory.peak_mib = static_cast<double>(info.ri_lifetime_max_phys_footprint) / kMib;
#endif
  return memory;
}

#else

// Linux's /proc/PID/status ("VmRSS:     5120 kB"), looked for at run time: a
// root without /proc mounted (a bare chroot) and other systems have none, or
// one without these lines.
std::expected<ProcessMemory, std::string> process_memory(int pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/status";
  std::ifstream status(path);
  if (!status) return std::unexpected(path + ": " + std::strerror(errno));
  std::optional<double> resident, peak;
  for (std::string line; std::getline(status, line);) {
    const std::string_view field = std::string_view(line).substr(0, line.find(':'));
    if (field != "VmRSS" && field != "VmHWM") continue;
    const double mib = std::stod(line.substr(field.size() + 1)) * 1024 / kMib;
    (field == "VmRSS" ? resident : peak) = mib;
  }
  if (!resident) return std::unexpected(path + " gives no VmRSS");
  return ProcessMemory{*resident, peak};
}

#endif

}  // namespace vemba_test
