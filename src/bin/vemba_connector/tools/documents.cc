// Document text extraction: text files read directly, everything else through
// the Spotlight tools `mdls` and `mdimport`.

#include "project_io/json/json.h"
#include "project_io/store/disk.h"
#include "project_io/store/project_file.h"
#include "util/child_process.h"
#include "vemba_connector/tools/handlers.h"
#include "vemba_connector/tools/text_file.h"

#include <fmt/format.h>

#include <algorithm>

namespace vemba_connector {
namespace {

using namespace vemba_core::project_io;
using namespace vemba_util;

constexpr std::size_t kTextCap = 50'000;
// A stuck indexer must not hang the server, and hosts commonly give a call
// 60 s: all helpers of one call share this bound, counted from the first
// one's start; past it the call gets no text.
constexpr std::chrono::seconds kHelpersLimit{20};
constexpr std::string_view kTextExtensions[] = {"md", "txt", "csv", "tsv", "xml", "log", "json"};

std::string_view last_component(std::string_view src) {
  const std::size_t cut = src.find_last_of("/\\");
  return cut == std::string_view::npos ? src : src.substr(cut + 1);
}

// The first entry with the id decides for its array; a non-text `src` there
// passes the search on to the next array.
std::optional<fs::path> resolve_doc_path(const fs::path& folder, const json::value& state, std::string_view doc_id) {
  std::vector<const json::array*> arrays{array_of(state, "documents")};
  if (const json::array* nodes = array_of(state, "nodes"))
    for (const json::value& node : *nodes) arrays.push_back(array_of(node, "documents"));
  for (const json::array* docs : arrays) {
    if (!docs) continue;
    auto index = find_by_id(*docs, doc_id);
    if (!index) continue;
    if (auto src = opt_text_of((*docs)[*index], "src")) return folder / kAssetsDir / std::string(last_component(*src));
  }
  return std::nullopt;
}

bool has_text_extension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = file_name.substr(dot + 1);
  if (!is_valid_utf8(extension)) return false;
  const std::string lower = to_lower(extension);
  return std::find(std::begin(kTextExtensions), std::end(kTextExtensions), lower) != std::end(kTextExtensions);
}

std::optional<std::string> spotlight_text(const fs::path& path, std::chrono::steady_clock::time_point deadline) {
  ChildRun run =
      run_child({"mdls", "-name", "kMDItemTextContent", "-raw", path.string()}, ChildOutput::kCapture, deadline);
  if (!run.exited_zero) return std::nullopt;
  std::string text = lossy_utf8(run.out);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  const std::string_view trimmed = trim_white(text);
  if (trimmed.empty() || trimmed == "(null)") return std::nullopt;
  return std::string(take_chars(trimmed, kTextCap));
}

// What stands at the checked real path now, walked again from the root
// without following a link; none when the walk or the look fails.
std::optional<EntryId> id_at(const Folder& root, const fs::path& path) {
  auto folder = walk(root, path.parent_path());
  struct stat st {};
  if (!folder || disk().look(folder->fd(), path.filename().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::nullopt;
  return id_of(st);
}

// Through the indexer, which takes only a path: the checked real path, and
// its text only while that path still names the file checked.
std::expected<std::optional<std::string>, std::string> helper_text(const Folder& root, const fs::path& path,
                                                                   const EntryId& checked) {
  // Once the deadline has passed, run_child starts no further helper.
  const auto deadline = std::chrono::steady_clock::now() + kHelpersLimit;
  std::optional<std::string> text = spotlight_text(path, deadline);
  if (!text) {
    // Not indexed yet: ask for indexing once, then look again.
    run_child({"mdimport", path.string()}, ChildOutput::kDiscard, deadline);
    text = spotlight_text(path, deadline);
  }
  if (id_at(root, path) != checked) return std::unexpected(escapes(path));
  return text;
}

// A text file read directly through the descriptor checked, anything else
// through the indexer; waits for the helpers within their shared bound.
std::expected<std::optional<std::string>, std::string> extract_text(const Folder& root, const Located& where) {
  auto opened = open_regular(where);
  // A link put at the name since the check is refused as the check refuses it.
  if (!opened && opened.error().starts_with("path escapes library: ")) return std::unexpected(opened.error());
  if (!opened || !S_ISREG(opened->status().st_mode)) return std::nullopt;
  if (has_text_extension(where.name)) {
    // Read whole, as far as the size at open, keeping only what the reply holds.
    ByteSource source = ByteSource::file(opened->fd(), opened->size());
    return read_utf8_prefix(source, kTextCap);
  }
  return helper_text(root, where.path(), id_of(opened->status()));
}

}  // namespace

ToolResult serve_read_document(const Call& call, LoadedProject& project) {
  const std::string_view doc_id = Arguments(call.arguments).text("docId");
  auto path = resolve_doc_path(project.folder.path(), project.state, doc_id);
  if (!path) return ToolResult::fail(not_found("document", doc_id).error());
  // Neither this server nor the indexer it runs reads a file outside the library.
  auto where = locate(project.library, *path, &project.folder);
  if (!where) {
    // A path that does not resolve names no file: no text, as before.
    if (!where.error().starts_with("path escapes library: "))
      return ToolResult::fail(
          fmt::format("Could not extract text from document {} (not indexed yet or unsupported type).", doc_id));
    return ToolResult::fail(fmt::format("read document {}: {}", doc_id, where.error()));
  }
  auto text = extract_text(project.library, *where);
  if (!text) return ToolResult::fail(fmt::format("read document {}: {}", doc_id, text.error()));
  if (!*text)
    return ToolResult::fail(
        fmt::format("Could not extract text from document {} (not indexed yet or unsupported type).", doc_id));
  return ToolResult::ok(std::move(**text));
}

}  // namespace vemba_connector
