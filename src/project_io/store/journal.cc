#include "project_io/store/journal.h"

#include "project_io/store/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vemba_core::project_io {
namespace {

// Whether `inner` lies inside the folder shown as `outer`.
bool lies_in(const std::string& inner, const std::string& outer) {
  return inner.size() > outer.size() && inner.starts_with(outer) && inner[outer.size()] == '/';
}

}  // namespace

Journal::~Journal() { take_back_all(); }

Journal::Mark Journal::made(const Folder& in, std::string name, bool folder, std::optional<EntryId> id) {
  entries_.push_back({in, std::move(name), folder, true, id});
  return entries_.size() - 1;
}

Journal::Mark Journal::made_file(const Folder& in, std::string name, int fd) {
  struct stat st {};
  return made(in, std::move(name), false, ::fstat(fd, &st) == 0 ? std::optional(id_of(st)) : std::nullopt);
}

Journal::Mark Journal::made_folder(const Folder& in, std::string name) {
  // No descriptor of it yet: the look follows the mkdir at once.
  struct stat st {};
  const bool seen = disk().look(in.fd(), name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return made(in, std::move(name), true, seen ? std::optional(id_of(st)) : std::nullopt);
}

void Journal::settle(Mark mark) { entries_.at(mark).held = false; }

void Journal::renamed(Mark mark, std::string name) { entries_.at(mark).name = std::move(name); }

bool Journal::take_back(Mark mark) { return remove(entries_.at(mark)); }

void Journal::keep() {
  for (Entry& entry : entries_) entry.held = false;
}

bool Journal::remove(Entry& entry) {
  if (!entry.held) return true;
  // Another process may have put its own entry at the name since: only what
  // is still the one made here goes (what could not be told stays too). One
  // already gone is no longer there to take back.
  struct stat st {};
  if (disk().look(entry.in.fd(), entry.name.c_str(), &st) != 0) {
    if (errno != ENOENT) return false;
    entry.held = false;
    return true;
  }
  if (!entry.id || id_of(st) != *entry.id) return false;
  // A folder goes only when empty: one that another process filled stays.
  if (disk().unlinkat(entry.in.fd(), entry.name.c_str(), entry.folder ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT)
    return false;
  entry.held = false;
  return true;
}

std::vector<std::string> Journal::take_back_all() {
  std::vector<const Entry*> left;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (!remove(*it)) left.push_back(&*it);
  // Newest first, as taken back; what lies in a folder named is not named.
  std::vector<std::string> outermost;
  for (const Entry* entry : left) {
    const std::string path = (entry->in.path() / entry->name).string();
    if (std::ranges::none_of(
            left, [&](const Entry* outer) { return lies_in(path, (outer->in.path() / outer->name).string()); }))
      outermost.push_back(entry->in.shown(entry->name));
  }
  for (Entry& entry : entries_) entry.held = false;
  return outermost;
}

}  // namespace vemba_core::project_io
