#pragma once
// One atomic write in its steps: a temporary of its own created, filled,
// synced and renamed over the target, then the target's folder synced. A
// write that does not commit removes its temporary, and a rename, once made,
// is never made again. `atomic_write` runs the steps in a row; the project
// write begins two writes before it finishes either, so that the disk works
// on them while the document is serialized. Every step is relative to the
// held folder of the target.

#include "project_io/json/json.h"
#include "project_io/store/folder.h"
#include "project_io/store/journal.h"
#include "project_io/store/temporaries.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vemba_core::project_io {

/// How far a write's sync reaches. kDurable syncs the folder after the
/// rename, so that once the write returns a power cut can no longer undo it;
/// kFileOnly leaves the folder to the system (the signal file's passing
/// records, which matter only to an app that is running).
enum class Durability { kDurable, kFileOnly };

/// A write that failed, and what others can see of it.
struct WriteFailure {
  enum class Kind {
    /// Nothing visible changed: the target is as it was, and everything the
    /// call made was taken back but `left_behind`. It may be tried again.
    kNotWritten,
    /// The target was replaced (or the project made), but something after
    /// the rename failed, its folder's sync or the open for it, so the disk
    /// did not confirm that it is stored. It is never renamed again: a retry
    /// could put an old text over a newer save, and after a failed sync the
    /// system may report success the next time without storing anything.
    kUnconfirmed,
  };
  Kind kind;
  std::string text;  // the step and the system's text: "commit: …", "sync folder: …"
  /// What the call made and could not take back, newest first: relative to
  /// the library root, or whole for a folder above it.
  std::vector<std::string> left_behind = {};
  /// What an unconfirmed write made, for its reply; empty: "the change".
  std::string done = {};
};
template <class T>
using WriteOutcome = std::expected<T, WriteFailure>;
using WriteResult = WriteOutcome<void>;

/// The failure of a write that made nothing visible, everything `journal`
/// holds taken back.
WriteFailure not_written(Journal& journal, std::string text);
/// `failure` with its call's journal settled: one that changed nothing
/// visible takes back all the journal holds (naming what could not be
/// removed); an unconfirmed one keeps all of it.
WriteFailure taken_back(Journal& journal, WriteFailure failure);

/// What a write's target name is to its call: a file it replaces (the rename
/// is the change, never taken back), or a name it made, that no entry had
/// (a snapshot's, a draft's file): held by the call's journal once renamed
/// in, so that a call that fails later takes it back.
enum class NameKind { kReplaced, kMade };

/// A temporary in the target's folder, created exclusively under a random
/// name (see temporaries.h), so no planted file, link or other writer is ever
/// written through. Held by the call's journal; removed when destroyed
/// unless committed.
class TempFile {
 public:
  /// "create temp: …".
  static std::expected<TempFile, std::string> create(const Folder& folder, Journal& journal);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  /// Appends all of `bytes`; "write temp: …".
  Status write(std::string_view bytes);
  /// Appends the whole file open as `from`, from its start, a piece at a
  /// time; "write temp: …", or "read for snapshot: …".
  Status copy_from(int from);
  /// Has the system start writing the content to the device, so that the
  /// sync in `commit` has less left to wait for (where the system offers it).
  void start_writeback();
  /// Syncs the file and renames it over `target` in its folder ("fsync: …",
  /// "commit: …": nothing written), then with kDurable syncs that folder
  /// ("sync folder: …": unconfirmed).
  WriteResult commit(std::string_view target, Durability durability, NameKind kind = NameKind::kReplaced);

 private:
  TempFile(Folder folder, std::string name, int fd, Journal& journal, Journal::Mark mark)
      : folder_(std::move(folder)), name_(std::move(name)), fd_(fd), journal_(&journal), mark_(mark) {}
  void close_file();

  Folder folder_;
  std::string name_;
  int fd_;
  Journal* journal_;
  Journal::Mark mark_;
  bool committed_ = false;
};

/// One file's atomic write: its folder and name, what fills each attempt's
/// temporary, how far its sync reaches, which temporaries its folder may
/// hold and whether the name is one the call makes.
struct FileWrite {
  /// Writes a temporary's content; called again for each attempt.
  using Fill = std::function<Status(TempFile&)>;

  Folder folder;
  std::string name;
  Fill fill;
  Durability durability = Durability::kDurable;
  TempForms forms = TempForms::kEvery;
  NameKind kind = NameKind::kReplaced;
};

/// A write whose first attempt is made: its temporary, filled and on its way
/// to the disk, or why that attempt failed (nothing visible changed).
struct BegunWrite {
  FileWrite write;
  Journal* journal;
  std::expected<TempFile, WriteFailure> first;
};

/// Step one of a write: sweeps the target's folder of what dead writers left
/// and makes the first attempt's temporary, held by `journal`.
BegunWrite begin_write(FileWrite write, Journal& journal);

/// Step two: commits the begun temporary. An attempt that fails before its
/// rename is made again, up to three in all, with 120 ms and 240 ms pauses
/// between them (a briefly busy disk or a syncing app gets a moment); the
/// last attempt's failure is returned, its `left_behind` not filled in (the
/// caller takes back the call's journal). A failed sync after the rename is
/// returned at once, unconfirmed.
WriteResult finish_write(BegunWrite begun);

/// Both steps in a row.
WriteResult atomic_write(const Folder& folder, std::string_view name, std::string_view bytes, Journal& journal,
                         Durability durability = Durability::kDurable, TempForms forms = TempForms::kEvery);
/// The same for a file named by its path, outside a call's held folders;
/// what it made is taken back when it fails.
WriteResult atomic_write(const std::filesystem::path& path, std::string_view bytes,
                         Durability durability = Durability::kDurable);

/// Syncs `folder`, so that the names it holds survive a power cut. Where the
/// system gives no sync of the folder (it cannot be opened for reading, or
/// its file system refuses) there is nothing more to do; any other failure
/// is "sync folder: …".
Status sync_folder(const Folder& folder);

/// The folder `name` in `in`, made (mode 0777, `in` synced after) when
/// missing, and held by `journal` when this call made it. A link at the name
/// that leads inside the library is followed, as the check follows it.
std::expected<Folder, std::string> ensure_folder(const Folder& root, const Folder& in, std::string_view name,
                                                 Journal& journal);

/// Creates `folder` and any missing parents (mode 0777), syncing the folder
/// that each new one was made in, each new one held by `journal`, named
/// whole. The error is the system's text.
Status make_folders(const std::filesystem::path& folder, Journal& journal);

}  // namespace vemba_core::project_io
