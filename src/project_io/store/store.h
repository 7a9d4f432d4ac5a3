#pragma once
// The project library on disk: folders, reading and writing the state
// document, snapshots and their history, atomic writes, asset files, the
// clock that names snapshots. The only module that writes files.

#include "project_io/json/json.h"
#include "project_io/store/atomic_write.h"
#include "project_io/store/folder.h"
#include "project_io/store/folder_lock.h"
#include "project_io/store/project_file.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vemba_core::project_io {

namespace fs = std::filesystem;

/// Milliseconds since the epoch, as the snapshot names take them.
__extension__ typedef unsigned __int128 Millis;

/// Wall-clock milliseconds since the epoch; 0 before it.
Millis now_ms();

/// The fixed names: in a project folder the state document, its assets, its
/// snapshots and the marker that makes it a project; in the library the
/// signal file the app watches.
inline constexpr std::string_view kProjectFile = "project.json";
inline constexpr std::string_view kAssetsDir = "assets";
inline constexpr std::string_view kHistoryDir = ".vemba-history";
inline constexpr std::string_view kMarkerFile = ".vemba";
inline constexpr std::string_view kSignalFile = ".vemba-sync.json";

/// A name that, joined to a folder, names an entry of that very folder: not
/// empty and holding no "/", no "\\" and no "..". Project folders and asset
/// files must have one.
bool is_bare_name(std::string_view name);

Status safe_project_name(std::string_view name);
/// The library root joined with a safe project name; nothing on disk is
/// looked at.
std::expected<fs::path, std::string> project_dir(const fs::path& root, std::string_view name);
/// The path rebuilt from its canonical parent and its last component, when
/// that lies inside the canonical library root (by whole components).
std::expected<fs::path, std::string> ensure_within(const fs::path& root, const fs::path& path);

// Every path the store follows for a project must stay inside the library,
// whatever links a project folder brought with it. A call opens the library
// root once (`open_library`) and reaches everything else from it; `library`
// below is the canonical library root.

/// The canonical library root, or "library not found: {}".
std::expected<fs::path, std::string> resolve_library(const fs::path& root);
/// The library root, opened once by its canonical path; "library not found: {}".
std::expected<Folder, std::string> open_library(const fs::path& root);
/// The file at `path` read whole, reached from the held root (see
/// `locate`): a link that leads outside, at the check or met on the way, is
/// "path escapes library: {}".
std::expected<std::string, std::string> read_confined(const Folder& root, const fs::path& path,
                                                      const Folder* near = nullptr);
/// True when `path`, reached as `locate` reaches it, is a regular file (links
/// inside the library followed); never for a path holding a NUL.
bool is_confined_file(const Folder& root, const fs::path& path, const Folder* near = nullptr);

/// The folder of the project `name`, checked (`ensure_within`) and walked
/// from the root. A draft's name is no project's: it answers as a missing
/// project does.
std::expected<Folder, std::string> reach_project(const Folder& root, std::string_view name);

/// The project's state document, with its memory taken from `storage`; with
/// `keep`, the bytes and the open file are kept there for the write to come.
std::expected<json::value, std::string> read_project(const Folder& root, const Folder& project,
                                                     json::storage_ptr storage = {}, ProjectFile* keep = nullptr);
/// The same for folders named by their paths.
std::expected<json::value, std::string> read_project(const fs::path& library, const fs::path& project_folder,
                                                     json::storage_ptr storage = {}, ProjectFile* keep = nullptr);
/// The size of the folder's project.json, 0 when it cannot be told: what a
/// text of the document is reserved at.
std::size_t project_file_size(const Folder& project);
/// Snapshot of the current file first (its folder synced before the file is
/// replaced), then the atomic replace. With `loaded` (the file as the load
/// read it) the snapshot takes the load's bytes while the file is unchanged.
/// A failure before the replace takes back all it made, the snapshot too.
WriteResult write_project(const Folder& root, const Folder& project, const json::value& document, Millis ms,
                          ProjectFile* loaded = nullptr);
WriteResult write_project(const fs::path& library, const fs::path& project_folder, const json::value& document,
                          Millis ms, ProjectFile* loaded = nullptr);

/// Creates a project folder named after `name`; returns the folder's name.
/// Holds the library root's lock while it picks and makes the folder, so two
/// servers never share one; "library is busy: …" when another holds it past
/// `deadline`. Everything it made is synced before it returns; a failure
/// takes it all back, the library root and its parents too. A stop requested
/// before its draft (util/stop.h) ends it so, at once in the lock's wait.
WriteOutcome<std::string> create_project(const fs::path& root, std::string_view name, std::string_view context,
                                         LockDeadline deadline = lock_deadline());
/// The folder name `create_project` derives from a display name.
std::string folder_name_for(std::string_view name);

/// Writes an asset file, making assets/ when missing. A name of the
/// server's own temporaries is refused, since the sweep would remove it.
WriteOutcome<std::string> write_asset_file(const Folder& root, const Folder& project, std::string_view file_name,
                                           std::string_view bytes);
WriteOutcome<std::string> write_asset_file(const fs::path& library, const fs::path& project_folder,
                                           std::string_view file_name, std::string_view bytes);

/// Reads a whole file as bytes. A named pipe, socket or device is refused
/// ("not a regular file") rather than read.
std::expected<std::string, std::string> read_file(const fs::path& path);
/// Decimal digits of a 128-bit count.
std::string millis_text(Millis ms);

// ---- History (history.cc): the snapshot folder of a project ----------------

/// The milliseconds of a snapshot file name ("snap-" + optional "+" + ASCII
/// digits fitting 64 bits + ".json"), or none for any other name.
std::optional<std::uint64_t> snapshot_millis(std::string_view file_name);

/// Entries {atMs, bytes, snapshot}, newest first (ties keep listing order).
/// A folder that cannot be listed, or that leads outside the library, gives
/// an empty array; never fails.
json::array list_history(const Folder& root, const Folder& project);
json::array list_history(const fs::path& library, const fs::path& project_folder);

/// Writes the named snapshot back as the project's state through
/// `write_project`, so the state it replaces is snapshotted first under `ms`.
/// Returns the reply message. The snapshot is read into `storage`.
WriteOutcome<std::string> restore_snapshot(const Folder& root, const Folder& project, std::string_view name, Millis ms,
                                           json::storage_ptr storage = {});
WriteOutcome<std::string> restore_snapshot(const fs::path& library, const fs::path& project_folder,
                                           std::string_view name, Millis ms, json::storage_ptr storage = {});

/// The library root and a folder in it, held, for the calls above that take
/// paths; the error is the walk's text.
std::expected<std::pair<Folder, Folder>, std::string> held_folders(const fs::path& library, const fs::path& folder);

}  // namespace vemba_core::project_io
