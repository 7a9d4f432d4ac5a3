#pragma once
// The signal file `.vemba-sync.json` that the desktop app watches.

#include "project_io/store/atomic_write.h"
#include "project_io/store/folder.h"
#include "util/stop.h"

#include <exception>
#include <expected>
#include <string>
#include <string_view>

namespace vemba_connector {

/// Replaces the library's signal record in the held library root. Only an
/// "open" record has its folder synced (the app reads it again at its next
/// launch), and only its outcome is told: the passing "writing" and "done"
/// records are best effort, since the app's notice must never change a
/// tool's outcome.
vemba_core::project_io::WriteResult write_signal(const vemba_core::project_io::Folder& library,
                                                 std::string_view project, std::string_view status,
                                                 std::string_view message);
/// The same in the library at `library_root`.
vemba_core::project_io::WriteResult write_signal(std::string_view library_root, std::string_view project,
                                                 std::string_view status, std::string_view message);

/// Runs `work` between a "writing" record carrying `message` and exactly one
/// "done" record. A stray exception becomes a failure and "done" is still
/// written, so the app is never left waiting on "writing". The "writing"
/// record is the call's first change: a stop that came before it ends the
/// call with no record and nothing done; one that comes after waits for it.
template <class Work>
std::expected<std::string, std::string> signalled(const vemba_core::project_io::Folder& library,
                                                  std::string_view project, std::string_view message, Work&& work) {
  if (!vemba_util::go_on_to_change()) return std::unexpected(std::string(vemba_util::kStopping));
  (void)write_signal(library, project, "writing", message);
  std::expected<std::string, std::string> outcome;
  try {
    outcome = work();
  } catch (const std::exception& e) {
    outcome = std::unexpected(std::string("internal error: ") + e.what());
  }
  (void)write_signal(library, project, "done", "");
  return outcome;
}

}  // namespace vemba_connector
