// Writing a project: the snapshot of the file it replaces, then the atomic
// replace, their file work overlapped with serializing the document.

#include "project_io/store/atomic_write.h"
#include "project_io/store/disk.h"
#include "project_io/store/os.h"
#include "project_io/store/store.h"

#include <fmt/format.h>

namespace vemba_core::project_io {
namespace {

// Never replace an earlier snapshot: two writes within one millisecond would
// otherwise lose a state from the history. A name no file had is also one
// that taking the snapshot back can never remove another's by, so a name
// that cannot be looked at is no answer: "ensure history: …".
std::expected<std::string, std::string> free_snapshot_name(const Folder& history, Millis ms) {
  for (;; ++ms) {
    std::string name = "snap-" + millis_text(ms) + ".json";
    struct stat st {};
    if (disk().look(history.fd(), name.c_str(), &st) == 0) continue;
    if (errno != ENOENT) return std::unexpected("ensure history: " + os_error(errno));
    return name;
  }
}

// A stored value may sit deeper than any request could nest it; a file the
// reader refuses would lock the project.
std::expected<std::string, std::string> serialize(const json::value& document, std::size_t expected_size) {
  std::optional<std::string> text = to_pretty_document(document, kMaxNesting, expected_size);
  if (!text) return std::unexpected(fmt::format("serialize: nested deeper than {} levels", kMaxNesting));
  return std::move(*text);
}

// What a snapshot copies: the bytes the load read while project.json is still
// that file, else the file as it stands now. None without a file.
struct SnapshotSource {
  ProjectFile* loaded = nullptr;    // the load's bytes, then its open file
  std::optional<OpenFile> current;  // the file read again

  int fd() const { return loaded ? loaded->fd() : current->fd(); }
  std::size_t size() const { return loaded ? loaded->size() : current->size(); }
};

std::expected<std::optional<SnapshotSource>, std::string> snapshot_source(const Located& file, ProjectFile* loaded) {
  if (loaded && loaded->unchanged(file.folder, file.name)) return SnapshotSource{loaded, std::nullopt};
  // Only a file that is not there has no snapshot: one that cannot be looked
  // at may be there, and is never replaced without its copy.
  struct stat st {};
  if (file.missing) return std::nullopt;
  if (disk().look(file.folder.fd(), file.name.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::unexpected("read for snapshot: " + os_error(errno));
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  auto opened = open_regular(file);
  if (!opened) return std::unexpected("read for snapshot: " + opened.error());
  return SnapshotSource{nullptr, std::move(*opened)};
}

// The first attempt writes the load's bytes and lets them go, so that the old
// text is gone before the new one is made; a retry copies the open file.
FileWrite::Fill fill_from(SnapshotSource& source) {
  return [&source, first = true](TempFile& temp) mutable {
    if (std::exchange(first, false) && source.loaded) return temp.write(source.loaded->take_bytes());
    return temp.copy_from(source.fd());
  };
}

}  // namespace

// The disk works on the snapshot's temporary while the document is
// serialized, and on both while the snapshot is committed. The snapshot is
// stored (its folder synced) before the project file is replaced, so a write
// that is kept always has its snapshot; a write whose project file was not
// replaced takes back all it made, its snapshot and the history folder too,
// so that the history grows only by writes that happened.
WriteResult write_project(const Folder& root, const Folder& project, const json::value& document, Millis ms,
                          ProjectFile* loaded) {
  Journal journal;
  const auto file = locate(root, project.path() / kProjectFile, &project);
  if (!file) return std::unexpected(not_written(journal, "read for snapshot: " + file.error()));
  auto source = snapshot_source(*file, loaded);
  if (!source) return std::unexpected(not_written(journal, std::move(source.error())));

  // 1. The snapshot's temporary, when there is a file to copy.
  std::optional<BegunWrite> snapshot;
  if (*source) {
    auto history = ensure_folder(root, project, kHistoryDir, journal);
    if (!history) return std::unexpected(not_written(journal, "ensure history: " + history.error()));
    auto name = free_snapshot_name(*history, ms);
    if (!name) return std::unexpected(not_written(journal, std::move(name.error())));
    snapshot.emplace(begin_write({std::move(*history), std::move(*name), fill_from(**source), Durability::kDurable,
                                  TempForms::kEvery, NameKind::kMade},
                                 journal));
  }
  // 2. The new text and its temporary.
  const auto text = serialize(document, *source ? (*source)->size() : 0);
  if (!text) return std::unexpected(not_written(journal, text.error()));
  // A link at the name is replaced, never written through.
  BegunWrite replace =
      begin_write({project, std::string(kProjectFile), [&](TempFile& temp) { return temp.write(*text); }}, journal);
  // 3. The snapshot stored. The project is unchanged when it fails, and the
  // snapshot, even renamed in, is taken back.
  if (snapshot) {
    WriteResult stored = finish_write(std::move(*snapshot));
    if (!stored) return std::unexpected(not_written(journal, std::move(stored.error().text)));
  }
  // 4. The file replaced. The old one stays open, so the rename does not free it.
  if (loaded) loaded->retire();
  if (auto replaced = finish_write(std::move(replace)); !replaced)
    return std::unexpected(taken_back(journal, std::move(replaced.error())));
  journal.keep();
  return {};
}

WriteResult write_project(const fs::path& library, const fs::path& project_folder, const json::value& document,
                          Millis ms, ProjectFile* loaded) {
  auto held = held_folders(library, project_folder);
  if (!held)
    return std::unexpected(WriteFailure{WriteFailure::Kind::kNotWritten, "read for snapshot: " + held.error()});
  return write_project(held->first, held->second, document, ms, loaded);
}

}  // namespace vemba_core::project_io
