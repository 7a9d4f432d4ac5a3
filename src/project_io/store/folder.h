#pragma once
// A folder held by its descriptor, reached from the library root one name at
// a time without following a link, so that a name swapped for a link after
// the containment check fails the call instead of leading it outside. Every
// later call of the store is relative to the folders a call holds.

#include "project_io/json/json.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vemba_core::project_io {

namespace fs = std::filesystem;

/// What stands at a name, whatever its name: its device and inode.
struct EntryId {
  dev_t dev;
  ino_t ino;
  bool operator==(const EntryId&) const = default;
};
inline EntryId id_of(const struct stat& st) { return {st.st_dev, st.st_ino}; }

/// A held folder; copies share the one descriptor, closed with the last.
class Folder {
 public:
  Folder() = default;

  /// The folder at `path`, opened once by its real path (links on the way
  /// followed: the no-link rule holds from here down). With `library_root`
  /// it is the root that "left behind" paths are relative to. The error is
  /// the system's text.
  static std::expected<Folder, std::string> open(const fs::path& path, bool library_root = true);

  explicit operator bool() const { return held_ != nullptr; }
  int fd() const;
  /// The real absolute path it had when reached.
  const fs::path& path() const;
  /// `name` in this folder as a reply names it: from the library root, or
  /// whole for a folder above the root.
  std::string shown(std::string_view name) const;

  /// The folder `name` in this one, never through a link; the errno, ELOOP
  /// when a link stands at the name.
  std::expected<Folder, int> child(std::string_view name) const;
  /// The folder at its name again, as first reached: what stands there now.
  std::expected<Folder, int> reopen() const;

 private:
  struct Held;
  std::shared_ptr<const Held> held_;
};

/// The platform's own resolution: every link, "." and ".." resolved; the
/// system's text when it fails.
std::expected<fs::path, std::string> resolve(const fs::path& p);
/// Whether `path` lies in `root` (or is it), by whole components.
bool path_within(const fs::path& path, const fs::path& root);
/// "path escapes library: {resolved}", as text whatever the path's bytes.
std::string escapes(const fs::path& resolved);

/// The system's text for a failed step of a walk at `at`: a link found where
/// a folder or file was checked is "path escapes library: {at}".
std::string walk_text(int err, const fs::path& at);
/// ELOOP where the failed step met a link at `name` (some systems answer
/// ENOTDIR or EMLINK to O_NOFOLLOW), else `err`.
int link_or(int err, int dir, const char* name);

/// The names in a held folder ("." and ".." left out), listed through a
/// descriptor open for reading; none when it cannot be listed.
std::vector<std::string> names_in(const Folder& folder);
/// The same, told apart from an empty folder: nothing when it cannot be
/// listed whole.
std::optional<std::vector<std::string>> listed_names(const Folder& folder);

/// A file or folder to reach: the folder it is in, held, and its name there.
struct Located {
  Folder folder;
  std::string name;
  bool missing = false;  // nothing resolved at the name when it was checked

  fs::path path() const { return folder.path() / name; }
};

/// `path` checked (its links resolved once; the result, or for a missing
/// entry its folder, inside the library), then its folder walked from `root` (from `near`
/// when the folder lies in it). "path escapes library: …" for a link that
/// leads outside, at the check or on the walk; else the system's text.
std::expected<Located, std::string> locate(const Folder& root, const fs::path& path, const Folder* near = nullptr);

/// The folder at the checked real `path` inside `root`, walked from `root`
/// (or from `near`); texts as `locate`'s.
std::expected<Folder, std::string> walk(const Folder& root, const fs::path& path, const Folder* near = nullptr);

}  // namespace vemba_core::project_io
