#include "project_io/store/temporaries.h"

#include "project_io/store/atomic_write.h"
#include "project_io/store/disk.h"
#include "project_io/store/os.h"
#include "project_io/store/store.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <set>
#include <vector>

namespace vemba_core::project_io {
namespace {

constexpr std::string_view kTempPrefix = ".vemba-tmp-";
constexpr std::string_view kOldMark = ".tmp-";
constexpr std::size_t kTagSize = 16;
constexpr auto kStaleTemp = std::chrono::minutes(1);

bool is_tag(std::string_view s) {
  return s.size() == kTagSize && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string stem_of(std::string_view file_name) { return fs::path(std::string(file_name)).stem().string(); }

// What servers before this one wrote through: "STEM.tmp-TAG-NAME" and
// "STEM.tmp-NAME". The stem may itself hold the mark (a.tmp-b.json), so
// every place counts.
bool is_old_temp_name(std::string_view name) {
  for (std::size_t mark = name.find(kOldMark); mark != std::string_view::npos; mark = name.find(kOldMark, mark + 1)) {
    if (mark == 0) continue;
    const std::string_view stem = name.substr(0, mark);
    const std::string_view rest = name.substr(mark + kOldMark.size());
    if (rest.size() > kTagSize + 1 && rest[kTagSize] == '-' && is_tag(rest.substr(0, kTagSize)) &&
        stem_of(rest.substr(kTagSize + 1)) == stem)
      return true;
    if (!rest.empty() && stem_of(rest) == stem) return true;
  }
  return false;
}

// Folders swept by this process.
std::set<std::string>& swept() {
  static std::set<std::string> folders;
  return folders;
}

// macOS names the modification time st_mtimespec.
std::time_t modified(const struct stat& st) {
#ifdef __APPLE__
  return st.st_mtimespec.tv_sec;
#else
  return st.st_mtim.tv_sec;
#endif
}

bool old_enough(const struct stat& st) {
  const auto written = std::chrono::system_clock::from_time_t(modified(st));
  return std::chrono::system_clock::now() - written > kStaleTemp;
}

struct Seen {
  std::string name;
  struct stat st;
};

std::vector<Seen> entries_of(const Folder& folder) {
  std::vector<Seen> seen;
  for (std::string& name : names_in(folder)) {
    struct stat st {};
    if (disk().look(folder.fd(), name.c_str(), &st) == 0) seen.push_back({std::move(name), st});
  }
  return seen;
}

// Every entry of the folder with what it is; nothing when the folder cannot
// be listed whole or an entry cannot be looked at.
std::optional<std::vector<Seen>> every_entry_of(const Folder& folder) {
  auto names = listed_names(folder);
  if (!names) return std::nullopt;
  std::vector<Seen> seen;
  for (std::string& name : *names) {
    struct stat st {};
    if (disk().look(folder.fd(), name.c_str(), &st) != 0) return std::nullopt;
    seen.push_back({std::move(name), st});
  }
  return seen;
}

// Removes a dead draft when it holds only what one holds: its marker, its
// project.json, an empty assets folder and temporaries. Anything else (a
// user's file put there), or anything that cannot be told, and it stays whole.
void remove_draft(const Folder& root, const std::string& name) {
  auto draft = root.child(name);
  if (!draft) return;
  const auto told = every_entry_of(*draft);
  if (!told) return;
  const std::vector<Seen>& entries = *told;
  std::optional<Folder> assets;
  for (const Seen& entry : entries) {
    if (S_ISDIR(entry.st.st_mode) && entry.name == kAssetsDir) {
      auto folder = draft->child(entry.name);
      if (!folder) return;
      const auto inside = listed_names(*folder);
      if (!inside || !inside->empty()) return;
      assets = std::move(*folder);
    } else if (!S_ISREG(entry.st.st_mode) ||
               (entry.name != kMarkerFile && entry.name != kProjectFile && !is_own_temp_name(entry.name))) {
      return;
    }
  }
  for (const Seen& entry : entries)
    disk().unlinkat(draft->fd(), entry.name.c_str(), S_ISDIR(entry.st.st_mode) ? AT_REMOVEDIR : 0);
  disk().unlinkat(root.fd(), name.c_str(), AT_REMOVEDIR);
}

// The marker in a folder just made: nothing of the user's can stand there, so
// whatever does (a planted link, say) is refused rather than written through.
Status write_marker(const Folder& folder, Journal& journal) {
  const int fd = disk().openat(folder.fd(), std::string(kMarkerFile).c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected("write marker: " + os_error(errno));
  journal.made_file(folder, std::string(kMarkerFile), fd);
  const bool written = disk().write(fd, "1\n", 2) == 2 && disk().fsync(fd) == 0;
  const int err = errno;
  disk().close(fd);
  if (!written) return std::unexpected("write marker: " + os_error(err));
  return {};
}

// What a rename in answers when something stands at the name: the exclusive
// rename's EEXIST, and whatever the plain rename of the fallback answers for
// an entry that appeared after the look.
bool name_taken(int err) { return err == EEXIST || err == ENOTEMPTY || err == ENOTDIR || err == EISDIR; }

}  // namespace

std::string temp_name() { return fmt::format("{}{}", kTempPrefix, random_tag()); }

std::string random_tag() {
  std::uint64_t bits = 0;
  if (::getentropy(&bits, sizeof bits) != 0) {
    // No entropy source: the process, the clock and a count still differ
    // between writers in practice.
    static std::uint64_t count = 0;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    bits = (static_cast<std::uint64_t>(::getpid()) << 40) ^ static_cast<std::uint64_t>(now) ^
           (++count * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(std::time(nullptr));
  }
  return fmt::format("{:016x}", bits);
}

bool is_temp_name(std::string_view name) { return is_own_temp_name(name) || is_old_temp_name(name); }

bool is_own_temp_name(std::string_view name) {
  return name.starts_with(kTempPrefix) && is_tag(name.substr(kTempPrefix.size()));
}

void sweep_temporaries(const Folder& folder, TempForms forms) {
  if (!swept().insert(folder.path().string()).second) return;
  for (const Seen& entry : entries_of(folder)) {
    const bool temporary = forms == TempForms::kCurrent ? is_own_temp_name(entry.name) : is_temp_name(entry.name);
    if (temporary && S_ISREG(entry.st.st_mode) && old_enough(entry.st))
      disk().unlinkat(folder.fd(), entry.name.c_str(), 0);
  }
}

void sweep_again(const Folder& folder) { swept().erase(folder.path().string()); }

void sweep_temporaries(const fs::path& folder) {
  if (auto held = Folder::open(folder)) sweep_temporaries(*held);
}

void sweep_again(const fs::path& folder) {
  if (auto real = resolve(folder)) swept().erase(real->string());
}

void sweep_drafts(const Folder& root) {
  for (const Seen& entry : entries_of(root))
    if (is_own_temp_name(entry.name) && S_ISDIR(entry.st.st_mode) && old_enough(entry.st))
      remove_draft(root, entry.name);
}

std::expected<ProjectDraft, std::string> ProjectDraft::make(const Folder& root, std::string_view text,
                                                            Journal& journal) {
  std::string name = temp_name();
  if (disk().mkdirat(root.fd(), name.c_str(), 0777) != 0)
    return std::unexpected("create assets dir: " + os_error(errno));
  journal.made_folder(root, name);
  auto draft = root.child(name);
  if (!draft) return std::unexpected("create assets dir: " + walk_text(draft.error(), root.path() / name));
  if (disk().mkdirat(draft->fd(), std::string(kAssetsDir).c_str(), 0777) != 0)
    return std::unexpected("create assets dir: " + os_error(errno));
  journal.made_folder(*draft, std::string(kAssetsDir));
  if (auto marked = write_marker(*draft, journal); !marked) return std::unexpected(marked.error());
  // One attempt: no one else sees the draft, and a failure leaves nothing, so
  // the call itself can be made again. The sync of the folder after the
  // rename keeps the marker and assets/ too.
  auto temp = TempFile::create(*draft, journal);
  if (!temp) return std::unexpected(temp.error());
  if (auto written = temp->write(text); !written) return std::unexpected(written.error());
  auto committed = temp->commit(kProjectFile, Durability::kDurable, NameKind::kMade);
  if (!committed) return std::unexpected(std::move(committed.error().text));
  return ProjectDraft(root, std::move(name));
}

std::expected<std::string, std::string> ProjectDraft::name_in(const std::string& base) {
  for (int n = 1;; ++n) {
    std::string candidate = n == 1 ? base : fmt::format("{} ({})", base, n);
    // Never over an entry of that name, whatever it is or whoever made it.
    if (rename_new(root_.fd(), name_.c_str(), root_.fd(), candidate.c_str()) == 0) return candidate;
    if (errno == ENAMETOOLONG) return std::unexpected("create assets dir: " + os_error(errno));
    if (!name_taken(errno)) return std::unexpected("commit: " + os_error(errno));
  }
}

}  // namespace vemba_core::project_io
