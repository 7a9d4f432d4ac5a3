// Every file the store writes: a temporary of its own, fsync, rename, and a
// sync of the folder, so that a reader sees the old file or the new one whole
// and a power cut cannot undo a write that returned.

#include "project_io/store/atomic_write.h"

#include "project_io/store/disk.h"
#include "project_io/store/os.h"
#include "util/time_source.h"
#include "util/transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>
#include <vector>

namespace vemba_core::project_io {
namespace {

// Errors that say the system gives no sync of a folder here: it cannot be
// opened for reading (a folder the server may write but not list), or its
// file system has no such sync.
bool gives_no_folder_sync(int err) {
  constexpr int kNone[] = {EACCES, EPERM, EINVAL, ENOTSUP, EOPNOTSUPP};
  for (const int none : kNone)
    if (err == none) return true;
  return false;
}

std::unexpected<WriteFailure> failed(std::string text) {
  return std::unexpected(WriteFailure{WriteFailure::Kind::kNotWritten, std::move(text)});
}

// One attempt's temporary, made and filled, its write-back begun.
std::expected<TempFile, WriteFailure> make_temp(const FileWrite& write, Journal& journal) {
  // The system takes a name up to its first NUL, which would name another file.
  if (holds_nul(write.name)) return failed("create temp: " + os_error(EINVAL));
  auto made = TempFile::create(write.folder, journal);
  if (!made) return failed(std::move(made.error()));
  // A temporary that is not filled goes with `made`.
  if (Status filled = write.fill(*made); !filled) return failed(std::move(filled.error()));
  made->start_writeback();
  return std::move(*made);
}

// Commits one attempt's temporary; one that does not commit goes with it.
WriteResult commit_attempt(const FileWrite& write, std::expected<TempFile, WriteFailure> attempt) {
  if (!attempt) return std::unexpected(std::move(attempt.error()));
  return attempt->commit(write.name, write.durability, write.kind);
}

}  // namespace

WriteFailure not_written(Journal& journal, std::string text) {
  return WriteFailure{WriteFailure::Kind::kNotWritten, std::move(text), journal.take_back_all()};
}

WriteFailure taken_back(Journal& journal, WriteFailure failure) {
  if (failure.kind == WriteFailure::Kind::kNotWritten)
    failure.left_behind = journal.take_back_all();
  else
    journal.keep();
  return failure;
}

TempFile::TempFile(TempFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      journal_(other.journal_),
      mark_(other.mark_),
      committed_(std::exchange(other.committed_, true)) {}

TempFile::~TempFile() {
  close_file();
  if (!committed_) journal_->take_back(mark_);
}

std::expected<TempFile, std::string> TempFile::create(const Folder& folder, Journal& journal) {
  std::string name = temp_name();
  // Exclusive and not through a link: whatever stands at the name, even a
  // hard link to a file elsewhere, is refused, never written.
  const int fd = disk().openat(folder.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected("create temp: " + os_error(errno));
  const Journal::Mark mark = journal.made_file(folder, name, fd);
  return TempFile(folder, std::move(name), fd, journal, mark);
}

void TempFile::close_file() {
  // The content is synced before the rename, so what closing says is news of
  // nothing the write depends on.
  if (fd_ >= 0) disk().close(fd_);
  fd_ = -1;
}

Status TempFile::write(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = disk().write(fd_, bytes.data() + done, vemba_util::transfer_size(bytes.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("write temp: " + os_error(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

Status TempFile::copy_from(int from) {
  std::vector<char> piece(std::size_t{1} << 18);
  for (off_t at = 0;;) {
    const ssize_t n = disk().pread(from, piece.data(), vemba_util::transfer_size(piece.size()), at);
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("read for snapshot: " + os_error(errno));
    }
    if (auto ok = write(std::string_view(piece.data(), static_cast<std::size_t>(n))); !ok) return ok;
    at += n;
  }
}

void TempFile::start_writeback() {
#if defined(__linux__)
  ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

WriteResult TempFile::commit(std::string_view target, Durability durability, NameKind kind) {
  if (disk().fsync(fd_) != 0) return failed("fsync: " + os_error(errno));
  close_file();
  const std::string name(target);
  if (disk().renameat(folder_.fd(), name_.c_str(), folder_.fd(), name.c_str()) != 0)
    return failed("commit: " + os_error(errno));
  committed_ = true;
  if (kind == NameKind::kMade)
    journal_->renamed(mark_, name);
  else
    journal_->settle(mark_);
  if (durability == Durability::kFileOnly) return {};
  if (auto synced = sync_folder(folder_); !synced)
    return std::unexpected(WriteFailure{WriteFailure::Kind::kUnconfirmed, std::move(synced.error())});
  return {};
}

BegunWrite begin_write(FileWrite write, Journal& journal) {
  sweep_temporaries(write.folder, write.forms);
  auto first = make_temp(write, journal);
  return {std::move(write), &journal, std::move(first)};
}

WriteResult finish_write(BegunWrite begun) {
  using namespace std::chrono_literals;
  const FileWrite& write = begun.write;
  WriteResult result = commit_attempt(write, std::move(begun.first));
  // A failed attempt may have left what a sweep removes, its temporary where
  // the system refused to remove it, even when a later one succeeds.
  if (!result) sweep_again(write.folder);
  for (int n = 2; n <= 3 && !result && result.error().kind == WriteFailure::Kind::kNotWritten; ++n) {
    vemba_util::time_source().sleep_for(n == 2 ? 120ms : 240ms);
    result = commit_attempt(write, make_temp(write, *begun.journal));
  }
  return result;
}

WriteResult atomic_write(const Folder& folder, std::string_view name, std::string_view bytes, Journal& journal,
                         Durability durability, TempForms forms) {
  return finish_write(begin_write(
      {folder, std::string(name), [bytes](TempFile& temp) { return temp.write(bytes); }, durability, forms}, journal));
}

WriteResult atomic_write(const fs::path& path, std::string_view bytes, Durability durability) {
  // The system takes a path up to its first NUL, which would name another file.
  if (holds_nul(path)) return failed("create temp: " + os_error(EINVAL));
  const fs::path parent = path.parent_path();
  auto folder = Folder::open(parent.empty() ? fs::path(".") : parent);
  if (!folder) return failed("create temp: " + folder.error());
  Journal journal;
  WriteResult written = atomic_write(*folder, path.filename().string(), bytes, journal, durability);
  if (!written) return std::unexpected(taken_back(journal, std::move(written.error())));
  journal.keep();
  return written;
}

Status sync_folder(const Folder& folder) {
  const int fd = disk().openat(folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (gives_no_folder_sync(errno)) return {};
    return std::unexpected("sync folder: " + os_error(errno));
  }
  const int synced = disk().fsync(fd);
  const int err = errno;
  disk().close(fd);
  if (synced != 0 && !gives_no_folder_sync(err)) return std::unexpected("sync folder: " + os_error(err));
  return {};
}

std::expected<Folder, std::string> ensure_folder(const Folder& root, const Folder& in, std::string_view name,
                                                 Journal& journal) {
  auto where = locate(root, in.path() / std::string(name), &in);
  if (!where) return std::unexpected(where.error());
  if (where->missing) {
    if (disk().mkdirat(where->folder.fd(), where->name.c_str(), 0777) == 0) {
      journal.made_folder(where->folder, where->name);
      if (auto synced = sync_folder(where->folder); !synced) return std::unexpected(synced.error());
    } else if (errno != EEXIST) {
      // Another process may have made it in the meantime.
      return std::unexpected(os_error(errno));
    }
  }
  auto folder = where->folder.child(where->name);
  if (!folder) return std::unexpected(walk_text(folder.error(), where->path()));
  return std::move(*folder);
}

Status make_folders(const fs::path& folder, Journal& journal) {
  if (holds_nul(folder)) return std::unexpected(os_error(EINVAL));
  // The missing folders, the deepest first; a trailing "/" names no folder.
  std::vector<std::string> missing;
  fs::path existing = folder.filename().empty() ? folder.parent_path() : folder;
  for (; !existing.empty() && existing != existing.root_path() && !resolve(existing); existing = existing.parent_path())
    missing.push_back(existing.filename().string());
  if (missing.empty()) return {};
  auto at = Folder::open(existing.empty() ? fs::path(".") : existing, false);
  if (!at) return std::unexpected(at.error());
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (disk().mkdirat(at->fd(), it->c_str(), 0777) == 0) {
      journal.made_folder(*at, *it);
      if (auto synced = sync_folder(*at); !synced) return std::unexpected(synced.error());
    } else if (errno != EEXIST) {
      // Another process may have made it in the meantime; a file there is
      // no folder.
      return std::unexpected(os_error(errno));
    }
    auto next = at->child(*it);
    if (!next) return std::unexpected(os_error(next.error() == ELOOP ? ENOTDIR : next.error()));
    at = std::move(*next);
  }
  return {};
}

}  // namespace vemba_core::project_io
