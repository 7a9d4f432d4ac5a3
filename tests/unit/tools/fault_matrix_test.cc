// Every writing tool, failed at each disk call of one clean call in turn:
// once, from that call on (a disk gone bad, descriptors exhausted), and once
// on a disk that also refuses every removal, the way SQLite's I/O-error
// tests prove its store. After each run: a success has its change (and its
// snapshot) and is stored, a failure left the library as it was but for
// what its reply names, an unconfirmed change is there exactly once, the
// signal file holds its records in their order, and the next call works.

#include "project_io/store/store.h"
#include "project_io/store/temporaries.h"
#include "support/failing_disk.h"
#include "support/fake_time.h"
#include "support/temp_dir.h"
#include "vemba_connector/tools/tools.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <fmt/format.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vemba_connector {
namespace {

using vemba_test::DiskCall;
using vemba_test::FailingDisk;
using vemba_test::FakeTime;
using vemba_test::slurp;
using vemba_test::TempDir;
using vemba_test::tree_of;
using vemba_test::write_file;
namespace io = vemba_core::project_io;
namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;
using Paths = std::set<std::string>;
using Calls = std::vector<std::pair<DiskCall, std::string>>;

constexpr const char* kFilm = R"({"name": "Film", "nodes": [{"id": "n1", "type": "vemba", "title": "One"}]})";
constexpr const char* kSnapshot = R"({"name": "Film", "nodes": []})";
constexpr const char* kOldSignal = R"({"at":1,"message":"","project":"Other","status":"done"})";
constexpr std::string_view kUnconfirmed = ", but the disk did not confirm it is stored";
constexpr std::string_view kLeftBehind = "; left behind: ";

// How the library, and the system under it, stand before the call.
enum Layout : unsigned {
  kPlain = 0,
  kNoHistory = 1,
  kNoAssets = 2,
  kMissingRoot = 4,
  // What writers that died left, older than the minute: temporaries in every
  // folder, a dead server's draft; and beside them what only looks alike, a
  // user's: a file of the old temporaries' form in assets/, a draft holding
  // a note.
  kStale = 8,
  kPilotTaken = 16,         // a project "Pilot" is there
  kNoExclusiveRename = 32,  // the system has no rename that refuses to replace
};
// The records the tool writes to the signal file.
enum class Signals { kNone, kEditing, kRestoring, kOpen };

struct Row {
  const char* name;
  const char* tool;
  const char* arguments;
  unsigned layout;
  Signals signals;
  bool snapshot;  // the tool's success adds one
};

const Row kRows[] = {
    {"edit_vemba", "edit_vemba",
     R"({"project": "Film", "vembaId": "n1", "patch": {"title": "Edited", "images": ["old.png"]}})", kPlain,
     Signals::kEditing, true},
    {"edit_vemba_no_history", "edit_vemba", R"({"project": "Film", "vembaId": "n1", "patch": {"title": "Edited"}})",
     kNoHistory, Signals::kEditing, true},
    {"add_vemba", "add_vemba", R"({"project": "Film", "title": "New"})", kPlain, Signals::kEditing, true},
    {"batch", "batch",
     R"({"project": "Film", "ops": [{"tool": "add_vemba", "arguments": {"title": "A"}},
         {"tool": "edit_vemba", "arguments": {"vembaId": "n1", "patch": {"title": "B"}}}]})",
     kPlain, Signals::kEditing, true},
    {"restore_snapshot", "restore_snapshot", R"({"project": "Film", "snapshot": "snap-1.json"})", kPlain,
     Signals::kRestoring, true},
    {"undo_last", "undo_last", R"({"project": "Film"})", kPlain, Signals::kRestoring, true},
    {"write_asset", "write_asset", R"({"project": "Film", "filename": "old.png", "bytesBase64": "AAAA"})", kPlain,
     Signals::kNone, false},
    {"write_asset_no_assets", "write_asset", R"({"project": "Film", "filename": "new.png", "bytesBase64": "AAAA"})",
     kNoAssets, Signals::kNone, false},
    {"create_project", "create_project", R"({"name": "Pilot", "context": "A heist."})", kPlain, Signals::kNone, false},
    {"create_project_missing_root", "create_project", R"({"name": "Pilot", "context": "A heist."})", kMissingRoot,
     Signals::kNone, false},
    {"open_project", "open_project", R"({"project": "Film"})", kPlain, Signals::kOpen, false},
    {"edit_vemba_beside_stale", "edit_vemba", R"({"project": "Film", "vembaId": "n1", "patch": {"title": "Edited"}})",
     kStale, Signals::kEditing, true},
    {"write_asset_beside_stale", "write_asset", R"({"project": "Film", "filename": "new.png", "bytesBase64": "AAAA"})",
     kStale, Signals::kNone, false},
    {"create_project_beside_drafts", "create_project", R"({"name": "Pilot"})", kStale, Signals::kNone, false},
    {"create_project_taken_name_no_exclusive_rename", "create_project", R"({"name": "Pilot"})",
     kPilotTaken | kNoExclusiveRename, Signals::kNone, false},
};

// What kStale puts in the library, from its root: what dead writers left,
// which a call may remove in part or whole but never change,
constexpr const char* kStaleFiles[] = {
    ".vemba-tmp-00000000000000a1", "Film/.vemba-tmp-00000000000000a2", "Film/project.tmp-project.json",
    "Film/.vemba-history/.vemba-tmp-00000000000000a3", "Film/assets/.vemba-tmp-00000000000000a4"};
constexpr const char* kDeadDraft = ".vemba-tmp-00000000000000d1";
// and what is the user's, which stays as it is.
constexpr const char* kUsersAsset = "Film/assets/photo.tmp-photo.png";
constexpr const char* kUsersDraft = ".vemba-tmp-00000000000000d2";

// How a run fails the chosen call.
enum class Mode {
  kOnce,             // that call alone
  kFromThereOn,      // that call and every later one of its kind
  kRemovalsRefused,  // that call alone, on a disk that also refuses to remove anything
};
constexpr struct {
  Mode mode;
  const char* name;
} kModes[] = {
    {Mode::kOnce, "once"}, {Mode::kFromThereOn, "from there on"}, {Mode::kRemovalsRefused, "once, removals refused"}};

constexpr struct {
  DiskCall call;
  const char* name;
} kCalls[] = {{DiskCall::kWalk, "walk"},   {DiskCall::kOpen, "open"},     {DiskCall::kRead, "read"},
              {DiskCall::kWrite, "write"}, {DiskCall::kFsync, "fsync"},   {DiskCall::kClose, "close"},
              {DiskCall::kMkdir, "mkdir"}, {DiskCall::kRename, "rename"}, {DiskCall::kRenameNew, "rename-new"},
              {DiskCall::kLook, "look"},   {DiskCall::kUnlink, "unlink"}, {DiskCall::kFlock, "flock"},
              {DiskCall::kList, "list"}};

std::string call_name(DiskCall call) {
  for (const auto& c : kCalls)
    if (c.call == call) return c.name;
  return "?";
}
std::string errno_name(int err) { return err == EIO ? "EIO" : err == ENOSPC ? "ENOSPC" : std::to_string(err); }

// A full disk can refuse what takes space: a write, a new folder, file or
// name, a sync.
bool full_disk_can_fail(const FailingDisk& disk, std::size_t at) {
  switch (disk.calls()[at].first) {
    case DiskCall::kWrite:
    case DiskCall::kMkdir:
    case DiskCall::kRename:
    case DiskCall::kRenameNew:
    case DiskCall::kFsync:
      return true;
    case DiskCall::kOpen:
      return disk.creates(at);
    default:
      return false;
  }
}

// The disk as the row's system has it, faults aside: its syncs answered at
// once (what survives a power cut is not this test's), and no exclusive
// rename where the row says so.
void as_the_system_is(const Row& row, FailingDisk& disk) {
  disk.skip_flushes();
  if (row.layout & kNoExclusiveRename) disk.fail(DiskCall::kRenameNew, EINVAL);
}

bool is_temporary(const fs::path& path) { return io::is_own_temp_name(path.filename().string()); }

// Whether `path`, a file, is the temporary of an atomic write, whose
// attempts are made again: one in a draft is not (the draft is made once).
bool in_retried_write(const std::string& path) {
  if (!is_temporary(path)) return false;
  for (fs::path p = fs::path(path).parent_path(); p.has_filename(); p = p.parent_path())
    if (is_temporary(p)) return false;
  return true;
}

// The temporaries of atomic writes that a call created.
Paths retried_writes(const FailingDisk& disk) {
  Paths temporaries;
  for (std::size_t i = 0; i < disk.calls().size(); ++i)
    if (disk.calls()[i].first == DiskCall::kOpen && disk.creates(i) && in_retried_write(disk.calls()[i].second))
      temporaries.insert(disk.calls()[i].second);
  return temporaries;
}

struct Library {
  TempDir dir;
  fs::path root;
  explicit Library(unsigned layout) : root(layout & kMissingRoot ? dir / "new" / "lib" : dir / "lib") {
    if (layout & kMissingRoot) return;
    write_file(root / std::string(io::kSignalFile), kOldSignal);
    write_file(root / "Film" / ".vemba", "1\n");
    write_file(root / "Film" / "project.json", kFilm);
    if (!(layout & kNoAssets)) write_file(root / "Film" / "assets" / "old.png", "old picture");
    if (!(layout & kNoHistory)) write_file(root / "Film" / ".vemba-history" / "snap-1.json", kSnapshot);
    if (layout & kPilotTaken) {
      write_file(root / "Pilot" / ".vemba", "1\n");
      write_file(root / "Pilot" / "project.json", kSnapshot);
    }
    if (layout & kStale) {
      for (const char* file : kStaleFiles) write_file(root / file, "left by a writer that died");
      write_file(root / kUsersAsset, "the user's picture");
      for (const char* draft : {kDeadDraft, kUsersDraft}) {
        write_file(root / draft / ".vemba", "1\n");
        write_file(root / draft / "project.json", kFilm);
        fs::create_directory(root / draft / "assets");
      }
      write_file(root / kUsersDraft / "notes.txt", "the user's notes");
      // Older than the minute, folders last: filling them made them new.
      for (const char* file : kStaleFiles) age(root / file);
      for (const char* entry : {".vemba", "project.json", "assets", ""}) {
        age(root / kDeadDraft / entry);
        age(root / kUsersDraft / entry);
      }
      age(root / kUsersAsset);
    }
  }
  static void age(const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  }
  // What dead writers left, which a call may remove but never change.
  Paths garbage() const {
    Paths paths;
    if (!fs::exists(root / kDeadDraft)) return paths;
    for (const char* file : kStaleFiles) paths.insert(key(root / file));
    paths.insert(key(root / kDeadDraft));
    return paths;
  }
  // The user's entries whose names look like temporaries', which stay.
  Paths users() const {
    if (!fs::exists(root / kUsersDraft)) return {};
    return {key(root / kUsersAsset), key(root / kUsersDraft)};
  }
  ToolResult call(const Row& row) const {
    const std::vector<std::string> args{"vemba_connector", "--library", root.string()};
    const json::value params = json::object{{"name", row.tool}, {"arguments", io::parse_json(row.arguments).value()}};
    ToolResult result = handle_call(params, args);
    after_reply();
    return result;
  }
  // The whole folder the library is in, the signal file apart where the
  // tool writes it.
  Tree tree(const Row& row) const {
    return tree_of(dir.path(), row.signals == Signals::kNone ? std::string_view() : io::kSignalFile);
  }
  std::string signal() const { return slurp(root / std::string(io::kSignalFile)); }
  std::string key(const fs::path& path) const { return fs::relative(path, dir.path()).string(); }
};

bool lies_under(const std::string& path, const Paths& folders) {
  for (fs::path p = fs::path(path).parent_path(); p.has_filename(); p = p.parent_path())
    if (folders.contains(p.string())) return true;
  return false;
}

// The tree with the snapshots that `before` did not have under one name
// each, "snap-new" (then "snap-new-2", ...): their names follow the clock.
Tree with_new_snapshots_named(const Tree& tree, const Tree& before) {
  Tree out;
  std::map<std::string, int> made;
  for (const auto& [path, value] : tree) {
    const fs::path p(path);
    if (p.parent_path().filename() == io::kHistoryDir && io::snapshot_millis(p.filename().string()) &&
        !before.contains(path)) {
      const int n = ++made[p.parent_path().string()];
      out[(p.parent_path() / (n == 1 ? "snap-new" : fmt::format("snap-new-{}", n))).string()] = value;
    } else {
      out[path] = value;
    }
  }
  return out;
}

// The tree without `paths` and what lies in them.
Tree without(Tree tree, const Paths& paths) {
  std::erase_if(tree, [&](const auto& entry) { return paths.contains(entry.first) || lies_under(entry.first, paths); });
  return tree;
}

// What dead writers left may be gone, in part or whole, but is never changed.
std::string check_garbage(const Tree& before, const Tree& after, const Paths& garbage) {
  std::string out;
  for (const auto& [path, value] : after)
    if ((garbage.contains(path) || lies_under(path, garbage)) && (!before.contains(path) || before.at(path) != value))
      out += fmt::format("\n    changed where a dead writer left it: {}", path);
  return out;
}

// What differs from `want` in `got`, one entry a line.
std::string differences(const Tree& want, const Tree& got) {
  std::string out;
  for (const auto& [path, value] : want)
    if (!got.contains(path))
      out += fmt::format("\n    missing {}", path);
    else if (got.at(path) != value)
      out += fmt::format("\n    changed {}", path);
  for (const auto& [path, value] : got)
    if (!want.contains(path)) out += fmt::format("\n    new {}", path);
  return out;
}

// The paths a failure's reply names as left behind, as keys of the tree:
// from the library root, or whole for the root and the folders above it (a
// path inside the root named whole is kept as named, and so matches nothing).
Paths named_left_behind(const Library& lib, const std::string& reply) {
  Paths named;
  const auto at = reply.find(kLeftBehind);
  if (at == std::string::npos) return named;
  std::string_view rest = std::string_view(reply).substr(at + kLeftBehind.size());
  while (!rest.empty()) {
    const auto comma = rest.find(", ");
    const fs::path name(std::string(rest.substr(0, comma)));
    if (!name.is_absolute())
      named.insert(lib.key(lib.root / name));
    else if (name == lib.root || lib.root.string().starts_with(name.string() + "/"))
      named.insert(lib.key(name));
    else
      named.insert(name.string());
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 2);
  }
  return named;
}

// The temporary files a disk that refuses removals keeps from attempts made
// again and from the signal file's records, both of which end without a
// failure naming them: the sweep of stale temporaries is what removes them.
Paths kept_attempts(const Tree& before, const Tree& after) {
  Paths kept;
  for (const auto& [path, value] : after)
    if (!before.contains(path) && value != "dir" && in_retried_write(path)) kept.insert(path);
  return kept;
}

// A failure changed nothing but what it names as left behind, which is the
// outermost of all it left. Returns what differs; `left` gets what stays.
std::string check_failure(const Library& lib, const Tree& before, const Tree& after, const std::string& reply,
                          const Paths& unnamed_allowed, Paths& left) {
  std::string out;
  if (reply.empty() || reply.starts_with("internal error")) out += "\n    the reply names no step";
  for (const auto& [path, value] : before)
    if (!after.contains(path) || after.at(path) != value) out += fmt::format("\n    changed or gone: {}", path);
  Paths made;
  for (const auto& [path, value] : after)
    if (!before.contains(path)) made.insert(path);
  Paths outermost;
  for (const std::string& path : made)
    if (!lies_under(path, made)) outermost.insert(path);
  const Paths named = named_left_behind(lib, reply);
  for (const std::string& path : outermost)
    if (!named.contains(path) && !unnamed_allowed.contains(path))
      out += fmt::format("\n    left and not named: {}", path);
  for (const std::string& path : named)
    if (!outermost.contains(path)) out += fmt::format("\n    named but not left: {}", path);
  left = outermost;
  return out;
}

// What a signal record holds: its status and message, for the project.
struct Record {
  std::string status, message;
  bool for_film;
};
Record record_of(const std::string& text) {
  const auto record = io::parse_json(text);
  if (!record) return {"(not a record)", "", false};
  return {std::string(io::text_of(*record, "status")), std::string(io::text_of(*record, "message")),
          io::text_of(*record, "project") == "Film"};
}

// The records a call leaves in the signal file: none or, best effort,
// "writing" then "done", "writing" standing while the project file is
// replaced; "open" exactly when open_project's record stands. One fault is
// never enough to lose a record: its write is made again.
std::string check_signal(const Row& row, const std::string& before, const std::string& after,
                         const std::vector<std::string>& at_change, bool persistent, bool attempted, bool recorded) {
  if (row.signals == Signals::kNone) return {};
  const Record last = record_of(after);
  if (row.signals == Signals::kOpen) {
    if (!recorded) return after == before ? "" : "\n    the signal file changed though the record was not written";
    if (last.status != "open" || !last.message.empty() || !last.for_film)
      return "\n    the signal file does not hold the open record: " + after;
    return {};
  }
  const std::string writing =
      row.signals == Signals::kEditing ? "Claude is editing Film\u2026" : "Claude is restoring Film\u2026";
  const auto is_writing = [&](const Record& r) { return r.status == "writing" && r.message == writing && r.for_film; };
  for (const std::string& text : at_change)
    if (!is_writing(record_of(text)) && (!persistent || text != before))
      return "\n    the project file was replaced while the signal file held " + text;
  if (after == before) return !persistent && attempted ? "\n    one fault, and the \"done\" record is not there" : "";
  const bool done = last.status == "done" && last.message.empty() && last.for_film;
  if (!done && !is_writing(last)) return "\n    the signal file holds " + after;
  if (!persistent && !done) return "\n    one fault, and the signal file stayed at \"writing\"";
  return {};
}

// Whether the call tried to write the signal file: a temporary made in the
// library root (the only ones there, for the tools that write the file).
bool signal_attempted(const Library& lib, const FailingDisk& disk) {
  const std::string prefix = (lib.root / ".vemba-tmp-").string();
  for (std::size_t i = 0; i < disk.calls().size(); ++i)
    if (disk.calls()[i].first == DiskCall::kOpen && disk.creates(i) && disk.calls()[i].second.starts_with(prefix))
      return true;
  return false;
}

// A call that answers that its change is stored had every sync it relied on
// succeed: a failed sync is only ever of a temporary that was then given up.
std::string check_stored(const Calls& calls, const std::vector<std::size_t>& failed) {
  std::string out;
  for (const std::size_t i : failed) {
    if (calls[i].first != DiskCall::kFsync) continue;
    const std::string& path = calls[i].second;
    bool renamed = false;
    for (std::size_t j = i + 1; j < calls.size(); ++j)
      renamed |=
          (calls[j].first == DiskCall::kRename || calls[j].first == DiskCall::kRenameNew) && calls[j].second == path;
    if (!is_temporary(path) || renamed)
      out += fmt::format("\n    answered as stored, though the sync of {} failed", path);
  }
  return out;
}

// Temporaries and drafts in the tree, but for what lies in `left`.
std::string stray_temporaries(const Library& lib, const Paths& left) {
  std::string out;
  for (const auto& [path, value] : tree_of(lib.dir.path()))
    if (io::is_temp_name(fs::path(path).filename().string()) && !left.contains(path) && !lies_under(path, left))
      out += fmt::format("\n    temporary left: {}", path);
  return out;
}

// The same call again on a sound disk works and leaves a project that reads,
// whose newest snapshot is the state the call replaced.
std::string check_next_call(const Row& row, const Library& lib, const Paths& left) {
  const std::string replaced = slurp(lib.root / "Film" / "project.json");
  ToolResult again;
  {
    FailingDisk sound;
    as_the_system_is(row, sound);
    again = lib.call(row);
  }
  if (again.kind != ToolResult::Kind::kText) return "\n    the next call failed: " + again.text;
  std::string out = stray_temporaries(lib, left);
  std::string project = "Film";
  if (row.tool == std::string_view("create_project")) {
    const auto open = again.text.find('"');
    project = again.text.substr(open + 1, again.text.find('"', open + 1) - open - 1);
    if (!fs::is_regular_file(lib.root / project / ".vemba") || !fs::is_directory(lib.root / project / "assets"))
      out += "\n    the next project has no marker or no assets/";
  }
  if (auto read = io::read_project(lib.root, lib.root / project); !read)
    out += "\n    the project does not read after the next call: " + read.error();
  if (row.snapshot) {
    const json::array history = io::list_history(lib.root, lib.root / "Film");
    const std::string newest =
        history.empty() ? ""
                        : slurp(lib.root / "Film" / io::kHistoryDir / std::string(io::text_of(history[0], "snapshot")));
    if (newest != replaced) out += "\n    the newest snapshot is not the state the next call replaced";
  }
  return out;
}

// A run that makes many times the clean call's disk calls loops. From then
// on every call answers ENOENT, which ends the loops that wait for a name to
// be free; one that still goes on ends the test with what it was, rather
// than hang or fill the memory with the calls recorded.
std::size_t runaway_limit(std::size_t clean_calls) { return 20 * clean_calls + 100; }

void end_runaways(FailingDisk& disk, std::size_t clean_calls, const std::string& run) {
  const std::size_t limit = runaway_limit(clean_calls);
  for (const auto& [call, name] : kCalls) {
    disk.before(
        call, [](const std::string&) { return true; },
        [&disk, &run, limit](const std::string& path) {
          if (disk.calls().size() <= 2 * limit) return;
          fmt::print(stderr, "{}\n    the call keeps calling the disk: {} calls, the last on {}\n", run,
                     disk.calls().size(), path);
          std::abort();
        });
    disk.fail_where(call, ENOENT, [&disk, limit](const std::string&) { return disk.calls().size() > limit; });
  }
}

int open_descriptors() {
  int open = 0;
  for (int fd = 0; fd < 1024; ++fd) open += ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
  return open;
}

// One call failed one way: the reply, and what the disk saw.
struct Faulted {
  ToolResult reply;
  Calls calls;
  std::vector<std::size_t> failed;  // the calls the fault failed
  bool signal_attempted = false;
  std::vector<std::string> signal_at_change;  // the signal file as each project file was renamed in
  std::string broke;
};

Faulted run_faulted(const Row& row, const Library& lib, const Calls& clean, std::size_t at, int err, Mode mode,
                    const std::string& run) {
  const DiskCall call = clean[at].first;
  int nth = 0;
  for (std::size_t i = 0; i <= at; ++i) nth += clean[i].first == call;
  Faulted f;
  FailingDisk disk;
  end_runaways(disk, clean.size(), run);
  // The fault before the system's own answers: the first rule that fails a
  // call is the one it meets.
  disk.fail_where(
      call, err, [](const std::string&) { return true; }, nth, mode == Mode::kFromThereOn ? 0 : 1);
  as_the_system_is(row, disk);
  if (mode == Mode::kRemovalsRefused) disk.fail(DiskCall::kUnlink, EIO);
  disk.before(
      DiskCall::kRename,
      [&](const std::string& path) { return fs::path(path).parent_path() == lib.root / "Film" && is_temporary(path); },
      [&](const std::string&) { f.signal_at_change.push_back(lib.signal()); });
  const int descriptors = open_descriptors();
  f.reply = lib.call(row);
  if (const int open = open_descriptors(); open != descriptors)
    f.broke += fmt::format("\n    {} descriptors open after the call, {} before", open, descriptors);
  f.calls = disk.calls();
  f.signal_attempted = signal_attempted(lib, disk);
  if (f.calls.size() > runaway_limit(clean.size()))
    f.broke += fmt::format("\n    the call kept calling the disk: {} calls", f.calls.size());
  // The fault met the call it was meant for: the calls up to it are the clean call's.
  for (std::size_t i = 0; i <= at; ++i)
    if (i >= f.calls.size() || f.calls[i].first != clean[i].first) {
      f.broke += fmt::format("\n    the calls differ from the clean call's at call {}", i + 1);
      break;
    }
  for (std::size_t i = at; i < f.calls.size(); ++i)
    if (f.calls[i].first == call && (i == at || mode == Mode::kFromThereOn)) f.failed.push_back(i);
  return f;
}

struct Tally {
  int runs = 0, held = 0;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class FaultMatrix : public testing::TestWithParam<Row> {};

TEST_P(FaultMatrix, EveryDiskCallFailedInTurn) {
  const Row& row = GetParam();
  FakeTime time;
  // The clean call: its disk calls, and what it leaves.
  Library clean(row.layout);
  const Paths garbage = clean.garbage();
  const Tree whole_before = clean.tree(row);
  const Tree before = without(whole_before, garbage);
  const std::string signal_before = clean.signal();
  Calls calls;
  std::vector<bool> full_disk;
  Paths attempts;
  {
    FailingDisk disk;
    as_the_system_is(row, disk);
    const ToolResult r = clean.call(row);
    ASSERT_EQ(r.kind, ToolResult::Kind::kText) << r.text;
    calls = disk.calls();
    attempts = retried_writes(disk);
    for (std::size_t i = 0; i < calls.size(); ++i) full_disk.push_back(full_disk_can_fail(disk, i));
  }
  const Tree done = with_new_snapshots_named(without(clean.tree(row), garbage), before);

  std::map<Mode, Tally> tallies;
  for (std::size_t at = 0; at < calls.size(); ++at) {
    for (const int err : {EIO, ENOSPC}) {
      if (err == ENOSPC && !full_disk[at]) continue;
      for (const auto& [mode, mode_name] : kModes) {
        const std::string run =
            fmt::format("{}: call {} of {} ({} {}), {}, {}", row.name, at + 1, calls.size(), call_name(calls[at].first),
                        clean.key(calls[at].second), errno_name(err), mode_name);
        Library lib(row.layout);
        Faulted f = run_faulted(row, lib, calls, at, err, mode, run);
        const Tree whole_after = lib.tree(row);
        const Tree after = without(whole_after, garbage);
        f.broke += check_garbage(whole_before, whole_after, garbage);
        const bool refused = mode == Mode::kRemovalsRefused;
        const Paths kept = refused ? kept_attempts(before, after) : Paths();
        const bool unconfirmed = f.reply.text.find(kUnconfirmed) != std::string::npos;
        Paths left = kept;
        if (f.reply.kind == ToolResult::Kind::kError && !unconfirmed) {
          // A failure names what its own journal holds: only the signal
          // file's records are the signal's to settle.
          Paths signal_kept;
          for (const std::string& path : kept)
            if (fs::path(path).parent_path() == lib.key(lib.root)) signal_kept.insert(path);
          f.broke += check_failure(lib, before, after, f.reply.text, signal_kept, left);
          if (mode != Mode::kFromThereOn && attempts.contains(calls[at].second))
            f.broke += "\n    one fault in a write's attempt, and the write was not made again";
        } else {
          // A success, or a change made and not confirmed: there, once.
          if (auto differ = differences(done, without(with_new_snapshots_named(after, before), kept)); !differ.empty())
            f.broke += "\n    the change is not the clean call's:" + differ;
          if (!unconfirmed) f.broke += check_stored(f.calls, f.failed);
        }
        const bool recorded = f.reply.kind != ToolResult::Kind::kError || unconfirmed;
        f.broke += check_signal(row, signal_before, lib.signal(), f.signal_at_change, mode == Mode::kFromThereOn,
                                f.signal_attempted, recorded);
        left.insert(garbage.begin(), garbage.end());
        const Paths users = lib.users();
        left.insert(users.begin(), users.end());
        f.broke += check_next_call(row, lib, left);
        Tally& tally = tallies[mode];
        ++tally.runs;
        if (f.broke.empty())
          ++tally.held;
        else
          ADD_FAILURE() << run << "\n    reply: " << f.reply.text << f.broke;
      }
    }
  }
  std::string summary;
  for (const auto& [mode, mode_name] : kModes)
    summary += fmt::format("; {}: {} runs, {} held", mode_name, tallies[mode].runs, tallies[mode].held);
  fmt::print("[ matrix   ] {}: {} calls{}\n", row.name, calls.size(), summary);
}

INSTANTIATE_TEST_SUITE_P(WritingTools, FaultMatrix, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace vemba_connector
