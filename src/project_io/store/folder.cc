/*
 * Holds folders by open descriptor and reaches them from the library root one name at a time.
 * Folder::open resolves a path once with realpath and opens it. child opens a name relative to a
 * held descriptor and records the parent, the name and the root-relative path in a shared Held
 * record, whose destructor closes the descriptor. walk turns a checked real path into a chain of
 * child calls, starting at the root or at a nearer held folder. locate resolves the path first, or
 * its parent when the entry is missing, and checks that it lies under the root before walking to
 * its folder.
 */
#include "project_io/store/folder.h"

#include "project_io/json/text.h"
#include "project_io/store/disk.h"
#include "project_io/store/os.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vemba_core::project_io {

// Shared by every copy of a Folder; copying the record itself is deleted, so each descriptor has
// one owner and is closed once.
struct Folder::Held {
  Held(int held_fd, fs::path real, std::optional<fs::path> from_root, std::shared_ptr<const Held> in,
       std::string name_in, fs::path opened_by)
      : fd(held_fd),
        path(std::move(real)),
        relative(std::move(from_root)),
        parent(std::move(in)),
        name(std::move(name_in)),
        given(std::move(opened_by)) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { disk().close(fd); }

  int fd;
  fs::path path;
  std::optional<fs::path> relative;    // from the library root; none above it
  std::shared_ptr<const Held> parent;  // none for a folder opened by its path
  std::string name;                    // its name in `parent`
  fs::path given;                      // the path it was opened by, without a parent
};

// A NUL byte would cut the path short at c_str(), so it is refused with EINVAL first; realpath
// with a null buffer allocates its result, which is copied and then freed.
std::expected<fs::path, std::string> resolve(const fs::path& p) {
  if (holds_nul(p)) return std::unexpected(os_error(EINVAL));
  char* resolved = ::realpath(p.c_str(), nullptr);
  if (!resolved) return std::unexpected(os_error(errno));
  fs::path out(resolved);
  std::free(resolved);
  return out;
}

// Compares whole components, so "/lib/ab" is not within "/lib/a" although its text starts the
// same; the two iterators advance together.
bool path_within(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    // A trailing separator shows up as an empty last component.
    if (r->empty() && std::next(r) == root.end()) break;
    // Running out of `path` first means it is an ancestor of `root`, not inside it.
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// A link may lead to a path that is not UTF-8; the reply must stay text.
std::string escapes(const fs::path& resolved) { return "path escapes library: " + lossy_utf8(resolved.string()); }

// A link met on a walk becomes the escape text at the path reached so far; any other errno becomes
// the system's text.
std::string walk_text(int err, const fs::path& at) { return err == ELOOP ? escapes(at) : os_error(err); }

int link_or(int err, int dir, const char* name) {
  // Only these errors can stand for a link met by the open; any other is returned unchanged.
  if (err != ELOOP && err != ENOTDIR && err != EMLINK) return err;
  struct stat st {};
  // If looking at the name itself fails, the original error is kept.
  return disk().look(dir, name, &st) == 0 && S_ISLNK(st.st_mode) ? ELOOP : err;
}

std::expected<Folder, std::string> Folder::open(const fs::path& path, bool library_root) {
  auto real = resolve(path);
  if (!real) return std::unexpected(real.error());
  const int fd = disk().open_folder(AT_FDCWD, real->c_str());
  if (fd < 0) return std::unexpected(os_error(errno));
  Folder folder;
  // A library root gets an empty relative path, so its children show as paths from it; otherwise
  // none. There is no parent, and `given` keeps the path as passed, before resolution.
  folder.held_ = std::make_shared<const Held>(fd, std::move(*real),
                                              library_root ? std::optional<fs::path>(fs::path()) : std::nullopt,
                                              nullptr, std::string(), path);
  return folder;
}

// -1 for a default-constructed Folder with nothing held.
int Folder::fd() const { return held_ ? held_->fd : -1; }

const fs::path& Folder::path() const {
  // A static empty path keeps the returned reference valid when nothing is held.
  static const fs::path none;
  return held_ ? held_->path : none;
}

std::string Folder::shown(std::string_view name) const {
  // With relative "p/assets" and name "a.png" this shows "p/assets/a.png"; a folder without a
  // relative path shows its whole real path.
  const fs::path base = held_ && held_->relative ? *held_->relative : path();
  return lossy_utf8((base / std::string(name)).string());
}

std::expected<Folder, int> Folder::child(std::string_view name) const {
  const std::string bare(name);
  // Needs a held folder: held_ is used without a check.
  if (holds_nul(bare)) return std::unexpected(EINVAL);
  const int fd = disk().open_folder(held_->fd, bare.c_str());
  // errno is read here, before link_or makes another call that could overwrite it.
  if (fd < 0) return std::unexpected(link_or(errno, held_->fd, bare.c_str()));
  Folder folder;
  std::optional<fs::path> relative;
  // Only a folder with a relative path passes one on, so folders above the root never gain one.
  if (held_->relative) relative = *held_->relative / bare;
  // The path is the parent's with the name appended, not resolved again. Holding the parent lets
  // reopen reach the name through it.
  folder.held_ = std::make_shared<const Held>(fd, held_->path / bare, std::move(relative), held_, bare, fs::path());
  return folder;
}

std::expected<Folder, int> Folder::reopen() const {
  // A folder reached by name is opened again through its parent's descriptor, so the result is
  // whatever stands at that name now.
  if (held_->parent) {
    Folder parent;
    parent.held_ = held_->parent;
    return parent.child(held_->name);
  }
  // A folder opened by path is opened again by its stored real path.
  const int fd = disk().open_folder(AT_FDCWD, held_->path.c_str());
  if (fd < 0) return std::unexpected(errno);
  Folder folder;
  folder.held_ = std::make_shared<const Held>(fd, held_->path, held_->relative, nullptr, std::string(), held_->given);
  return folder;
}

std::vector<std::string> names_in(const Folder& folder) {
  // A folder that cannot be listed gives the same empty list as an empty one.
  return listed_names(folder).value_or(std::vector<std::string>());
}

std::optional<std::vector<std::string>> listed_names(const Folder& folder) {
  std::vector<std::string> names;
  // A fresh descriptor on "." is used for listing and closed whether or not the listing succeeded,
  // leaving the held one untouched.
  const int fd = disk().openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const bool listed = disk().list(fd, names) == 0;
  disk().close(fd);
  if (!listed) return std::nullopt;
  return names;
}

std::expected<Folder, std::string> walk(const Folder& root, const fs::path& path, const Folder* near) {
  // near is used only when given, holding a folder and containing `path`; otherwise the walk
  // starts at the root.
  const Folder& from = near && *near && path_within(path, near->path()) ? *near : root;
  if (!path_within(path, from.path())) return std::unexpected(escapes(path));
  Folder at = from;
  fs::path reached = from.path();
  auto step = path.begin();
  // Skips the components `from` already covers: from "/lib/p" and path "/lib/p/h/x" it skips "/",
  // "lib" and "p", leaving "h" and "x" to walk.
  for (auto r = from.path().begin(); r != from.path().end() && step != path.end(); ++r) ++step;
  for (; step != path.end(); ++step) {
    if (step->empty()) continue;  // a trailing separator
    reached /= *step;
    auto next = at.child(step->string());
    // `reached` names the path up to the failing step, so the text points at where the walk
    // stopped.
    if (!next) return std::unexpected(walk_text(next.error(), reached));
    at = std::move(*next);
  }
  return at;
}

std::expected<Located, std::string> locate(const Folder& root, const fs::path& path, const Folder* near) {
  fs::path real;
  bool missing = false;
  if (auto resolved = resolve(path)) {
    real = std::move(*resolved);
  } else {
    // Missing: the folder it would be in must not lead outside either.
    auto folder = resolve(path.parent_path());
    // A parent that cannot be resolved fails with the system's text.
    if (!folder) return std::unexpected(folder.error());
    // For a missing "/lib/p/new.json" whose folder resolves to "/lib/p", the checked path is
    // "/lib/p/new.json".
    real = *folder / path.filename();
    missing = true;
  }
  // The root itself is refused as well, since no folder inside the library holds it.
  if (!path_within(real, root.path()) || real == root.path()) return std::unexpected(escapes(real));
  auto folder = walk(root, real.parent_path(), near);
  if (!folder) return std::unexpected(folder.error());
  // The name is the last component of the resolved path, so for an existing link it is the name of
  // what the link leads to.
  return Located{std::move(*folder), real.filename().string(), missing};
}

}  // namespace vemba_core::project_io
