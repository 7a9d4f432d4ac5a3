#pragma once
// What one call made on disk, in order: the folders, files and temporaries,
// each by the held folder it was made in, its name, and what it is (device
// and inode). A call that fails takes all of them back, newest first, by
// what it holds: no folder is listed or opened again to do so, and an entry
// that no longer stands at its name (another process put its own there) is
// left to its owner.

#include "project_io/store/folder.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vemba_core::project_io {

class Journal {
 public:
  /// An entry, for settling or taking it back on its own.
  using Mark = std::size_t;

  Journal() = default;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  /// Takes back what is still held: a call left by an exception changes nothing.
  ~Journal();

  /// A file this call made, still open as `fd`.
  Mark made_file(const Folder& in, std::string name, int fd);
  /// Only for a folder this call made itself (its mkdir succeeded); what it
  /// is is looked at right away.
  Mark made_folder(const Folder& in, std::string name);
  /// The entry was renamed over its target: nothing to take back.
  void settle(Mark mark);
  /// The entry was renamed to `name`, a name it made (no entry stood there):
  /// still to be taken back, at its new name.
  void renamed(Mark mark, std::string name);
  /// Removes the entry now; false (it stays held) when that fails.
  bool take_back(Mark mark);
  /// The call succeeded, or made a change that stays: nothing is taken back.
  void keep();
  /// Takes back everything, newest first. Returns what could not be removed,
  /// or no longer stood at its name, newest first, only the outermost (what
  /// lies in a folder left behind is not named): relative to the library
  /// root, or whole above it.
  std::vector<std::string> take_back_all();

 private:
  struct Entry {
    Folder in;
    std::string name;
    bool folder;
    bool held;
    std::optional<EntryId> id;  // none when it could not be told
  };
  Mark made(const Folder& in, std::string name, bool folder, std::optional<EntryId> id);
  bool remove(Entry& entry);
  std::vector<Entry> entries_;
};

}  // namespace vemba_core::project_io
