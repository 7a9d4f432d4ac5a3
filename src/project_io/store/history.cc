/*
 * Lists and restores the snapshots in a project's history folder, files named "snap-" plus a
 * millisecond count plus ".json". list_history locates that folder from the held root and project,
 * keeps the names snapshot_millis accepts, and returns them newest first with their sizes.
 * restore_snapshot checks the name and reads the file confined to the library. It then parses and
 * normalizes the document and hands it to write_project. The overloads taking paths first get the
 * held root and project from held_folders.
 */
#include "project_io/store/disk.h"
#include "project_io/store/store.h"

#include "project_io/json/text.h"
#include "project_io/model/document.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>
#include <algorithm>
#include <charconv>
#include <vector>

namespace vemba_core::project_io {
namespace {

constexpr std::string_view kPrefix = "snap-";
constexpr std::string_view kSuffix = ".json";

// One listed snapshot: its time from the name, its size, and its name as reply text.
struct Entry {
  std::uint64_t at_ms;
  std::uint64_t bytes;
  std::string name;
};

// The entry's own size; a link reports its own, not its target's.
std::uint64_t entry_size(const Folder& folder, const std::string& name) {
  struct stat st {};
  // An entry that cannot be looked at, or reports a negative size, is listed with size 0.
  if (disk().look(folder.fd(), name.c_str(), &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

// The snapshot's document, read into `storage`; its text is gone before the
// caller writes it back.
std::expected<json::value, std::string> read_snapshot(const Folder& root, const Folder& project, const fs::path& path,
                                                      json::storage_ptr storage) {
  // The project is passed as the near folder, so the walk to the snapshot starts there rather than
  // at the root.
  auto bytes = read_confined(root, path, &project);
  if (!bytes) return std::unexpected("read snapshot: " + bytes.error());
  // The parser refuses ill-formed UTF-8 itself, so the bytes are checked
  // again only to word a failure.
  auto state = parse_json(*bytes, std::move(storage));
  if (!state && !is_valid_utf8(*bytes))
    return std::unexpected(std::string("read snapshot: stream did not contain valid UTF-8"));
  if (!state) return std::unexpected("snapshot is not valid JSON: " + state.error());
  return state;
}

}  // namespace

// "snap-1700.json" gives 1700 and "snap-+12.json" gives 12; "snap-.json", "snap-1a.json" and names
// without the prefix or suffix give nothing.
std::optional<std::uint64_t> snapshot_millis(std::string_view file_name) {
  if (file_name.size() < kPrefix.size() + kSuffix.size() || !file_name.starts_with(kPrefix) ||
      !file_name.ends_with(kSuffix))
    return std::nullopt;
  std::string_view digits = file_name.substr(kPrefix.size(), file_name.size() - kPrefix.size() - kSuffix.size());
  // std::from_chars does not accept a leading '+', so a single one is dropped here.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t ms = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
  // A digit run too large for 64 bits fails with result_out_of_range and is not a snapshot.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return ms;
}

json::array list_history(const Folder& root, const Folder& project) {
  std::vector<Entry> entries;
  // A history folder that leads outside the library is not listed.
  auto where = locate(root, project.path() / kHistoryDir, &project);
  // No history folder, or one that cannot be reached, lists as no snapshots.
  if (!where || where->missing) return {};
  auto folder = where->folder.child(where->name);
  if (!folder) return {};
  for (const std::string& found : names_in(*folder)) {
    // The raw name is kept for looking up the size; the reply gets it as valid text.
    std::string name = lossy_utf8(found);
    auto ms = snapshot_millis(name);
    if (!ms) continue;
    entries.push_back({*ms, entry_size(*folder, found), std::move(name)});
  }
  // Newest first; stable_sort keeps snapshots with equal times in the order they were listed.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.at_ms > b.at_ms; });
  json::array history;
  history.reserve(entries.size());
  for (Entry& e : entries)
    history.push_back(json::object{{"atMs", e.at_ms}, {"bytes", e.bytes}, {"snapshot", std::move(e.name)}});
  return history;
}

json::array list_history(const fs::path& library, const fs::path& project_folder) {
  auto held = held_folders(library, project_folder);
  if (!held) return {};
  return list_history(held->first, held->second);
}

WriteOutcome<std::string> restore_snapshot(const Folder& root, const Folder& project, std::string_view name, Millis ms,
                                           json::storage_ptr storage) {
  // Every refusal before the write is reported as kNotWritten.
  const auto refused = [](std::string text) {
    return std::unexpected(WriteFailure{WriteFailure::Kind::kNotWritten, std::move(text)});
  };
  // Not is_bare_name: a "\\" is an ordinary character of a file name here, and
  // a snapshot name holding one has always been accepted.
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix) || name.find('/') != std::string_view::npos ||
      name.find("..") != std::string_view::npos)
    return refused(fmt::format("invalid snapshot name: {} (use a name from list_history)", name));
  // The name is only checked by pattern; the file is still read through read_confined, so a link
  // at it cannot lead outside the library.
  auto state = read_snapshot(root, project, project.path() / kHistoryDir / std::string(name), std::move(storage));
  if (!state) return refused(state.error());
  // A snapshot that fails normalizing is refused before anything is written.
  if (auto ok = normalize(*state); !ok) return refused("invalid snapshot: " + ok.error());
  // A failure of the write is passed on with its own kind and text.
  if (auto ok = write_project(root, project, *state, ms); !ok) return std::unexpected(std::move(ok.error()));
  return fmt::format(
      "Restored {}. The state it replaced was itself snapshotted first, so this restore is reversible via "
      "list_history.",
      name);
}

WriteOutcome<std::string> restore_snapshot(const fs::path& library, const fs::path& project_folder,
                                           std::string_view name, Millis ms, json::storage_ptr storage) {
  auto held = held_folders(library, project_folder);
  // Folders that cannot be held are reported as a failed read of the snapshot.
  if (!held) return std::unexpected(WriteFailure{WriteFailure::Kind::kNotWritten, "read snapshot: " + held.error()});
  return restore_snapshot(held->first, held->second, name, ms, std::move(storage));
}

}  // namespace vemba_core::project_io
