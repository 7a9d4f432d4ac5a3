/*
 * Checks and confines library paths, opens the library root and project folders, reads the state
 * document, creates projects and writes asset files. Each call that takes paths goes through
 * `held_folders`, which opens the root once and walks to the folder, then hands both to the
 * overload that takes held folders. Writes record what they make in a `Journal`; a failure before
 * `keep()` hands it to `not_written` or `taken_back`, and `keep()` is called only once the change
 * is meant to last.
 */
#include "project_io/store/store.h"
#include "project_io/store/disk.h"

#include "project_io/json/text.h"
#include "project_io/model/document.h"
#include "project_io/store/folder.h"
#include "project_io/store/folder_lock.h"
#include "project_io/store/journal.h"
#include "project_io/store/os.h"
#include "project_io/store/temporaries.h"
#include "util/stop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

namespace vemba_core::project_io {
namespace {

// Letters and digits in the Unicode sense, space, '-' and '_' stay; every
// other character becomes a space.
std::string folder_characters(std::string_view name) {
  // Each code point is judged on its own, and a kept one is copied as its original byte sequence,
  // so multi-byte characters survive unchanged; for example "Été/24!" becomes "Été 24 ".
  std::string out;
  for_each_code_point(name, [&](char32_t c, std::string_view seq) {
    const auto u = static_cast<UChar32>(c);
    const int8_t type = u_charType(u);
    const bool keep = u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || type == U_DECIMAL_DIGIT_NUMBER ||
                      type == U_LETTER_NUMBER || type == U_OTHER_NUMBER || c == ' ' || c == '-' || c == '_';
    if (keep)
      out.append(seq);
    else
      out.push_back(' ');
  });
  return out;
}

}  // namespace

// The ".." test is by substring, so a name such as "a..b" is refused as well as "..".
bool is_bare_name(std::string_view name) {
  return !name.empty() && name.find("..") == std::string_view::npos &&
         name.find_first_of("/\\") == std::string_view::npos;
}

Status safe_project_name(std::string_view name) {
  if (!is_bare_name(name)) return std::unexpected(fmt::format("invalid project name: {}", name));
  return {};
}

// Only the name is checked, so "../x" fails here with "invalid project name: ../x" before any path
// is built.
std::expected<fs::path, std::string> project_dir(const fs::path& root, std::string_view name) {
  if (auto ok = safe_project_name(name); !ok) return std::unexpected(ok.error());
  return root / std::string(name);
}

// Only the parent is made canonical, so the last component may be missing or a link itself. For
// root /lib and path /lib/p/project.json where p links to /other, the parent resolves to /other,
// which lies outside /lib, and the call fails with the escape text.
std::expected<fs::path, std::string> ensure_within(const fs::path& root, const fs::path& path) {
  const auto canon_root = resolve_library(root);
  if (!canon_root) return std::unexpected(canon_root.error());
  // A root path has no parent to resolve, and an empty path has nothing to name.
  if (path.empty() || path == path.root_path()) return std::unexpected(std::string("no parent"));
  const auto canon_parent = resolve(path.parent_path());
  if (!canon_parent) return std::unexpected("path not found: " + canon_parent.error());
  const fs::path name = path.filename();
  // A last component of ".." would climb out of the canonical parent after the containment test
  // has passed.
  if (name.empty() || name == "..") return std::unexpected(std::string("no file name"));
  fs::path joined = *canon_parent / name;
  // A link may lead to a path that is not UTF-8; the reply must stay text.
  if (!path_within(joined, *canon_root)) return std::unexpected(escapes(joined));
  return joined;
}

std::expected<fs::path, std::string> resolve_library(const fs::path& root) {
  auto canon = resolve(root);
  if (!canon) return std::unexpected("library not found: " + canon.error());
  return canon;
}

std::expected<Folder, std::string> open_library(const fs::path& root) {
  auto held = Folder::open(root);
  if (!held) return std::unexpected("library not found: " + held.error());
  return held;
}

// The folder is resolved to its canonical path and then walked from the held root, so the walk
// itself checks each step against the library.
std::expected<std::pair<Folder, Folder>, std::string> held_folders(const fs::path& library, const fs::path& folder) {
  auto root = open_library(library);
  if (!root) return std::unexpected(root.error());
  auto real = resolve(folder);
  if (!real) return std::unexpected(real.error());
  auto held = walk(*root, *real);
  if (!held) return std::unexpected(held.error());
  return std::pair{std::move(*root), std::move(*held)};
}

// The steps run from the cheapest to the ones that touch the disk: the name check, the draft-name
// check, containment of project.json, and finally the walk.
std::expected<Folder, std::string> reach_project(const Folder& root, std::string_view name) {
  auto candidate = project_dir(root.path(), name);
  if (!candidate) return std::unexpected(candidate.error());
  // A project being made is no one's yet, whatever its name says.
  if (is_own_temp_name(name)) return std::unexpected("path not found: " + os_error(ENOENT));
  auto file = ensure_within(root.path(), *candidate / kProjectFile);
  if (!file) return std::unexpected(file.error());
  auto folder = walk(root, file->parent_path());
  // What stands at the name is no folder (a file, say): the read says why.
  if (!folder && !folder.error().starts_with("path escapes library: "))
    return std::unexpected("read project: " + folder.error());
  // An escape error passes through without the "read project: " prefix, so callers still see it
  // beginning with "path escapes library: ".
  return folder;
}

std::expected<std::string, std::string> read_confined(const Folder& root, const fs::path& path, const Folder* near) {
  auto where = locate(root, path, near);
  if (!where) return std::unexpected(where.error());
  const auto opened = open_regular(*where);
  if (!opened) return std::unexpected(opened.error());
  return read_all(*opened);
}

// A missing entry, a failed lookup or anything other than a regular file gives false; errors are
// never reported.
bool is_confined_file(const Folder& root, const fs::path& path, const Folder* near) {
  if (holds_nul(path)) return false;
  auto where = locate(root, path, near);
  struct stat st {};
  return where && !where->missing && disk().look(where->folder.fd(), where->name.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode);
}

std::expected<std::string, std::string> read_file(const fs::path& path) {
  const auto opened = open_regular(path);
  if (!opened) return std::unexpected(opened.error());
  return read_all(*opened);
}

// The file is located and opened once, and the same descriptor is read, so the bytes parsed come
// from the file that was checked.
std::expected<json::value, std::string> read_project(const Folder& root, const Folder& project,
                                                     json::storage_ptr storage, ProjectFile* keep) {
  auto where = locate(root, project.path() / kProjectFile, &project);
  if (!where) return std::unexpected("read project: " + where.error());
  auto opened = open_regular(*where);
  if (!opened) return std::unexpected("read project: " + opened.error());
  auto bytes = read_all(*opened);
  if (!bytes) return std::unexpected("read project: " + bytes.error());
  // The parser refuses ill-formed UTF-8 itself, so the bytes are checked
  // again only to word a failure.
  auto doc = parse_json(*bytes, std::move(storage));
  // The UTF-8 test runs only after a failed parse, so a good document costs no extra pass.
  if (!doc && !is_valid_utf8(*bytes))
    return std::unexpected(std::string("read project: stream did not contain valid UTF-8"));
  if (!doc) return std::unexpected("parse project: " + doc.error());
  if (auto ok = normalize(*doc); !ok) return std::unexpected("parse project: " + ok.error());
  // `keep` is filled only after parsing and normalizing both succeed, so a failed read leaves the
  // caller's `ProjectFile` untouched.
  if (keep) *keep = ProjectFile(std::move(*bytes), std::move(*opened));
  return std::move(*doc);
}

std::expected<json::value, std::string> read_project(const fs::path& library, const fs::path& project_folder,
                                                     json::storage_ptr storage, ProjectFile* keep) {
  auto held = held_folders(library, project_folder);
  if (!held) return std::unexpected("read project: " + held.error());
  return read_project(held->first, held->second, std::move(storage), keep);
}

std::size_t project_file_size(const Folder& project) {
  struct stat st {};
  // A lookup that fails, or an entry that is not a regular file, counts as size 0, which only
  // means nothing is reserved ahead.
  if (disk().look(project.fd(), std::string(kProjectFile).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

std::string folder_name_for(std::string_view name) {
  const std::string kept = folder_characters(name);
  const std::string_view trimmed = trim_white(kept);
  std::string folder;
  // Each pair of adjacent spaces is written as one: a run of two spaces becomes one, and a run of
  // three becomes two, since the index skips just one space per pair.
  for (std::size_t i = 0; i < trimmed.size(); ++i) {
    folder.push_back(trimmed[i]);
    if (trimmed[i] == ' ' && i + 1 < trimmed.size() && trimmed[i + 1] == ' ') ++i;
  }
  return folder.empty() ? "Untitled Project" : folder;
}

// The order matters. The library is made, opened and locked, a stop is checked, leftover drafts
// are swept, a draft is written, and the draft is renamed to its folder name, all while the lock
// is held.
WriteOutcome<std::string> create_project(const fs::path& root, std::string_view name, std::string_view context,
                                         LockDeadline deadline) {
  Journal journal;
  if (auto made = make_folders(root, journal); !made)
    return std::unexpected(not_written(journal, "ensure library: " + made.error()));
  auto library = Folder::open(root);
  if (!library) return std::unexpected(not_written(journal, "lock library: " + library.error()));
  // A lock held by another past `deadline` reports as busy; any other lock failure gives its own
  // text.
  auto lock = lock_folder(*library, deadline);
  if (!lock)
    return std::unexpected(
        not_written(journal, lock.error().busy ? busy_text("library") : "lock library: " + lock.error().text));
  // The draft is the call's first lasting change (a library root made above
  // is taken back): a stop that came before it, in the wait for the lock
  // say, ends the call with nothing made.
  if (!vemba_util::go_on_to_change()) return std::unexpected(not_written(journal, std::string(vemba_util::kStopping)));
  sweep_drafts(*library);  // what a dead server left: a live one holds the lock while it makes one
  std::string_view display = trim_white(name);
  const json::value doc = new_document(display.empty() ? "Untitled project" : display, context);
  auto draft = ProjectDraft::make(*library, to_pretty(doc), journal);
  if (!draft) return std::unexpected(not_written(journal, std::move(draft.error())));
  auto folder = draft->name_in(folder_name_for(name));
  if (!folder) return std::unexpected(not_written(journal, std::move(folder.error())));
  // Renamed in: it is the project, whatever follows.
  journal.keep();
  // A failed sync comes after `keep()`, so the project stays, and the failure is `kUnconfirmed`
  // with a message saying it was created.
  if (auto synced = sync_folder(*library); !synced)
    return std::unexpected(WriteFailure{WriteFailure::Kind::kUnconfirmed,
                                        std::move(synced.error()),
                                        {},
                                        fmt::format("the project \"{}\" was created", *folder)});
  return std::move(*folder);
}

WriteOutcome<std::string> write_asset_file(const Folder& root, const Folder& project, std::string_view file_name,
                                           std::string_view bytes) {
  // The sweep removes a file of the temporaries' form: none may be written.
  if (!is_bare_name(file_name) || is_own_temp_name(file_name))
    return std::unexpected(
        WriteFailure{WriteFailure::Kind::kNotWritten, fmt::format("invalid asset filename: {}", file_name)});
  Journal journal;
  // A newly made assets folder is recorded in the journal, so a failed write takes it back as well
  // as the file.
  auto assets = ensure_folder(root, project, kAssetsDir, journal);
  if (!assets) return std::unexpected(not_written(journal, "ensure assets: " + assets.error()));
  // The journal has recorded changes by now, so the failure goes through `taken_back` rather than
  // `not_written`.
  if (auto written = atomic_write(*assets, file_name, bytes, journal, Durability::kDurable, TempForms::kCurrent);
      !written)
    return std::unexpected(taken_back(journal, std::move(written.error())));
  journal.keep();
  return std::string(file_name);
}

WriteOutcome<std::string> write_asset_file(const fs::path& library, const fs::path& project_folder,
                                           std::string_view file_name, std::string_view bytes) {
  auto held = held_folders(library, project_folder);
  // A failure to reach the folders is `kNotWritten`, since nothing has been made at that point.
  if (!held) return std::unexpected(WriteFailure{WriteFailure::Kind::kNotWritten, "ensure assets: " + held.error()});
  return write_asset_file(held->first, held->second, file_name, bytes);
}

// The standard `to_string` has no overload for a 128-bit count, so each digit is prepended from
// the lowest up: for 305 the text grows "5", "05", "305". Zero needs its own case because the loop
// would write nothing.
std::string millis_text(Millis ms) {
  if (ms == 0) return "0";
  std::string digits;
  while (ms > 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(ms % 10)));
    ms /= 10;
  }
  return digits;
}

}  // namespace vemba_core::project_io
