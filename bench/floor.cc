/*
 * Runs one edit of a project's project.json together with its side files. A signal file in the
 * library folder is marked "writing", the old text is kept as .vemba-history/snap-<stamp>.json,
 * project.json is replaced, and the signal is then marked "done". run_floor parses the JSON and
 * retitles the node with the given id. run_io_floor writes the same bytes back, overlapping the
 * snapshot and file writes through begin_write/finish_write, and hands the caller the descriptor
 * it read project.json from.
 */
#include "floor.h"

#include "files.h"
#include "plain_json.h"
#include "util/transfer.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json.hpp>

#include <cerrno>
#include <cstring>

namespace bench {
namespace {

using Record = std::string (*)(std::uint64_t at, const char* status, const char* message);

std::string json_record(std::uint64_t at, const char* status, const char* message) {
  return to_plain_compact(
      boost::json::object{{"at", at}, {"message", message}, {"project", "bench"}, {"status", status}});
}

// The bytes json_record gives, without a JSON writer.
std::string text_record(std::uint64_t at, const char* status, const char* message) {
  // The doubled braces are fmt escapes for literal braces. message and status go in unescaped, so
  // they must hold no quote or backslash. For example, at=7, "done" and "" give
  // {"at":7,"message":"","project":"bench","status":"done"}.
  return fmt::format(R"({{"at":{},"message":"{}","project":"bench","status":"{}"}})", at, message, status);
}

// The project's snapshot folder, made when missing.
std::expected<std::filesystem::path, std::string> ensure_history(const std::filesystem::path& project_dir) {
  const std::filesystem::path history = project_dir / ".vemba-history";
  std::error_code ec;
  // create_directories reports no error when the folder already exists.
  std::filesystem::create_directories(history, ec);
  if (ec) return std::unexpected(fmt::format("ensure history: {}", ec.message()));
  return history;
}

// The file work of one edit; `replace` turns the text project.json held, once
// it is in the snapshot, into the text that replaces it.
template <class Replace>
std::expected<void, std::string> edit_files(const std::filesystem::path& library_dir,
                                            const std::filesystem::path& project_dir, std::uint64_t stamp,
                                            Record record, const Replace& replace) {
  // The order matters: a missing project.json fails before any file is touched, and the old text
  // is in the snapshot before replace changes it. If any later step fails, the signal is left at
  // "writing".
  const std::filesystem::path file = project_dir / "project.json";
  const std::filesystem::path signal = library_dir / ".vemba-sync.json";
  auto text = read_file(file);
  if (!text) return std::unexpected(text.error());
  // The signal matters only to a running app: its folder is not synced.
  if (auto s = atomic_write(signal, record(stamp, "writing", "Claude is editing bench\xE2\x80\xA6"), false); !s)
    return s;
  const auto history = ensure_history(project_dir);
  if (!history) return std::unexpected(history.error());
  // The name comes only from the stamp, so two edits with the same stamp share one snapshot file.
  if (auto s = atomic_write(*history / fmt::format("snap-{}.json", stamp), *text); !s) return s;
  // replace edits the text in place, and that edited string is what gets written next.
  if (auto s = replace(*text); !s) return s;
  if (auto s = atomic_write(file, *text); !s) return s;
  return atomic_write(signal, record(stamp, "done", ""), false);
}

}  // namespace

std::expected<void, std::string> run_floor(const std::filesystem::path& library_dir,
                                           const std::filesystem::path& project_dir, const std::string& card_id,
                                           const std::string& title, std::uint64_t stamp) {
  return edit_files(
      library_dir, project_dir, stamp, json_record, [&](std::string& text) -> std::expected<void, std::string> {
        boost::json::error_code ec;
        boost::json::value doc = boost::json::parse(text, ec);
        if (ec) return std::unexpected(fmt::format("parse: {}", ec.message()));
        // as_object throws rather than returning an error when the top level is not an object.
        // Only the first node whose id equals card_id gets the title, and an id that is not a
        // string never matches. The document is printed again even when no node matched.
        if (auto* nodes = doc.as_object().if_contains("nodes"); nodes && nodes->is_array())
          for (auto& node : nodes->get_array())
            if (auto* obj = node.if_object(); obj && obj->contains("id") && obj->at("id") == card_id.c_str()) {
              (*obj)["title"] = title;
              break;
            }
        text = to_plain_pretty(doc, text.size());
        return {};
      });
}

// The same bytes go back: the file keeps its size, and the plain floor its board.
std::expected<int, std::string> run_io_floor(const std::filesystem::path& library_dir,
                                             const std::filesystem::path& project_dir, std::uint64_t stamp) {
  // On success the descriptor opened here is returned still open, and the caller must close it; on
  // any failure it is closed here.
  const std::filesystem::path file = project_dir / "project.json";
  const std::filesystem::path signal = library_dir / ".vemba-sync.json";
  const int loaded = ::open(file.c_str(), O_RDONLY);
  if (loaded < 0) return std::unexpected(fmt::format("open {}: {}", file.string(), std::strerror(errno)));
  auto result = [&]() -> std::expected<void, std::string> {
    struct stat info {};
    if (::fstat(loaded, &info) != 0) return std::unexpected(fmt::format("fstat: {}", std::strerror(errno)));
    // Kept from call to call, as the server keeps its large buffers: on some
    // machines the fresh pages of a 33 MB text cost more than the file work.
    static std::string text;
    // Because the string is static, resize reuses the capacity from earlier calls instead of
    // allocating again.
    text.resize(static_cast<std::size_t>(info.st_size));
    // Exactly the fstat size is read, so a file that grows meanwhile is written back cut to that
    // size.
    for (std::size_t have = 0; have < text.size();) {
      const ssize_t n = ::read(loaded, text.data() + have, vemba_util::transfer_size(text.size() - have));
      if (n <= 0) return std::unexpected(fmt::format("read {}: {}", file.string(), std::strerror(errno)));
      have += static_cast<std::size_t>(n);
    }
    if (auto s = atomic_write(signal, text_record(stamp, "writing", "Claude is editing bench\xE2\x80\xA6"), false); !s)
      return s;
    const auto history = ensure_history(project_dir);
    if (!history) return std::unexpected(history.error());
    // Both temp files share one name in different folders. Because begin_write opens with O_EXCL,
    // a leftover from a failed call makes the next call fail.
    const std::filesystem::path snap_temp = *history / ".floor-tmp", file_temp = project_dir / ".floor-tmp";
    // Both files are written before either is synced, so their writeback overlaps.
    auto snap = begin_write(snap_temp, text);
    if (!snap) return std::unexpected(snap.error());
    auto replace = begin_write(file_temp, text);
    if (!replace) {
      ::close(*snap);
      return std::unexpected(replace.error());
    }
    // The snapshot is finished first, so it is durable under its final name before project.json is
    // replaced. finish_write has already closed the snapshot descriptor, which leaves only the
    // other one to close here.
    auto stored = finish_write(*snap, snap_temp, *history / fmt::format("snap-{}.json", stamp));
    if (!stored) {
      ::close(*replace);
      return stored;
    }
    // finish_write closes this descriptor on every path.
    if (auto s = finish_write(*replace, file_temp, file); !s) return s;
    return atomic_write(signal, text_record(stamp, "done", ""), false);
  }();
  if (!result) {
    ::close(loaded);
    return std::unexpected(result.error());
  }
  return loaded;
}

}  // namespace bench
