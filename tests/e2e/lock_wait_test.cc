// Another server holding a lock never makes a call wait without end: the
// signal record never waits, a project's write waits a bounded time and then
// fails cleanly, a folder that cannot be locked answers the load's own text,
// and a host that floods the input meanwhile waits at the pipe.

#include "e2e/project_fixture.h"
#include "e2e/raw_calls.h"
#include "support/process_memory.h"
#include "support/sanitizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <thread>

namespace vemba_test {
namespace {

using namespace std::chrono_literals;
using vemba_core::project_io::to_compact;

constexpr std::string_view kState =
    R"({"name": "Film", "nodes": [{"id": "n1", "type": "vemba", "title": "A", "x": 0, "y": 0}]})";

const json::object kMove{{"project", "Film"}, {"nodeId", "n1"}, {"x", 40}, {"y", 0}};

class LockWait : public FilmProject {
 protected:
  LockWait() : FilmProject(kState) {}
  fs::path signal_file() const { return s_.library() / ".vemba-sync.json"; }
};

// The signal record never waits for another server, and of the temporaries
// in the library root only a dead writer's old one is removed.
TEST_F(LockWait, HeldLibraryLockHoldsUpNoEdit) {
  const fs::path dead = s_.library() / ".vemba-tmp-99999999aaaaaaaa";
  write_file(dead, "{\"cut");
  fs::last_write_time(dead, fs::file_time_type::clock::now() - 5min);
  const std::string live = ".vemba-tmp-5eed0000cafe0001";
  write_file(s_.library() / live, "{\"being");
  {
    HeldByOther library(s_.library());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(call("move_node", {{"nodeId", "n1"}, {"x", 40}, {"y", 0}}).text(), "Done. Node moved.");
    // An edit that waited for the lock would take its whole 20 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    const json::value record = parse(slurp(signal_file()));
    EXPECT_EQ(record.at("status"), "done");
    EXPECT_EQ(record.at("project"), "Film");
  }
  EXPECT_EQ(call("move_node", {{"nodeId", "n1"}, {"x", 80}, {"y", 0}}).text(), "Done. Node moved.");
  EXPECT_EQ(list_names(s_.library()), (std::vector<std::string>{".vemba-sync.json", live, "Film"}));
}

TEST_F(LockWait, BrieflyHeldProjectIsWaitedFor) {
  HeldByOther project(folder_);
  s_.server().send(call_line("move_node", kMove));
  std::this_thread::sleep_for(300ms);
  project.let_go();
  EXPECT_EQ(reply_text(s_.server().read_line()), "Done. Node moved.");
  EXPECT_EQ(s_.state("Film").at("nodes").at(0).at("x").to_number<double>(), 40);
}

// Another server put a copy in the project's place during the wait and holds
// the copy's lock: the write waits for that one, then writes the copy.
TEST_F(LockWait, AProjectReplacedDuringTheWaitIsWaitedForAgain) {
  const std::string before = slurp(folder_ / "project.json");
  fs::copy(folder_, s_.library() / "copy", fs::copy_options::recursive);
  HeldByOther original(folder_), copy(s_.library() / "copy");
  s_.server().send(call_line("move_node", kMove));
  std::this_thread::sleep_for(300ms);
  fs::rename(folder_, s_.library() / "old");
  fs::rename(s_.library() / "copy", folder_);
  original.let_go();
  EXPECT_EQ(s_.server().read_line(500ms), std::nullopt) << "wrote while the copy was held";
  copy.let_go();
  EXPECT_EQ(reply_text(s_.server().read_line()), "Done. Node moved.");
  EXPECT_EQ(s_.state("Film").at("nodes").at(0).at("x").to_number<double>(), 40);
  EXPECT_EQ(slurp(s_.library() / "old" / "project.json"), before);
}

// A figure that cannot be read is NaN, which fails every comparison.
constexpr double kUnread = std::numeric_limits<double>::quiet_NaN();

double memory_now(int pid) {
  const auto memory = process_memory(pid);
  return memory ? memory->now_mib : kUnread;
}

double memory_peak(int pid) {
  const auto memory = process_memory(pid);
  return memory && memory->peak_mib ? *memory->peak_mib : kUnread;
}

// The server's memory once it is under `mib`, or after 30 s: the memory goes
// back only after the input's pause, which a busy machine may delay.
double memory_once_under(int pid, double mib) {
  const auto until = std::chrono::steady_clock::now() + 30s;
  double memory = memory_now(pid);
  for (; memory >= mib && std::chrono::steady_clock::now() < until; memory = memory_now(pid))
    std::this_thread::sleep_for(20ms);
  return memory;
}

// A ping of `bytes` with its line end, padded with a member the server ignores.
std::string padded_ping(int id, std::size_t bytes) {
  std::string line = R"({"id":)" + std::to_string(id) + R"(,"method":"ping","pad":")";
  line.append(bytes - line.size() - 3, 'x');
  return line + "\"}\n";
}

// A host that writes far faster than a call held up by a lock is served waits
// at the pipe: the server holds a few megabytes of its lines and answers every
// one once the lock is let go. A line far past the reader's bound is read
// whole, and the memory it took goes back once it is served and the input
// pauses. The figures are judged against the start plus 64 MiB: what they
// guard against is hundreds of megabytes (the whole flood held, or the long
// line's memory kept).
TEST_F(LockWait, AFloodDuringAHeldLockWaitsAtThePipe) {
  constexpr int kLines = 512;
  const int pid = s_.server().pid();
  EXPECT_EQ(s_.request("ping", json::object(), 0).at("id"), 0);
  const auto before = process_memory(pid);
  std::optional<HeldByOther> project(std::in_place, folder_);
  s_.server().send(call_line("move_node", kMove));
  std::atomic<int> sent = 0;
  std::thread host([&] {
    for (int id = 1; id <= kLines; ++id, ++sent) s_.server().write(padded_ping(id, 1 << 20));
  });
  std::this_thread::sleep_for(2s);
  // The lines the reader holds, the pipe's and the one being written.
  EXPECT_LT(sent, 12) << "lines of 1 MiB the server took in during the call";
  project.reset();
  EXPECT_EQ(reply_text(s_.server().read_line()), "Done. Node moved.");
  int answered = 0;
  while (answered < kLines &&
         s_.server().read_line() == R"({"id":)" + std::to_string(answered + 1) + R"(,"jsonrpc":"2.0","result":{}})")
    ++answered;
  EXPECT_EQ(answered, kLines);
  if (answered < kLines) s_.server().wait(0s);  // ends the host's last write
  host.join();
  if (kAddressSanitizer) return;  // its quarantine holds what the server freed
  if (!before) GTEST_SKIP() << "the server's memory cannot be read here: " << before.error();
  if (!before->peak_mib) GTEST_SKIP() << "the system keeps no peak of the server's memory here";
  const double bound = before->now_mib + 64;
  EXPECT_LT(memory_peak(pid), bound) << "before the flood: " << before->now_mib << " MiB";
  s_.server().write(padded_ping(kLines + 1, 48 << 20));
  EXPECT_EQ(s_.server().read_line(), R"({"id":)" + std::to_string(kLines + 1) + R"(,"jsonrpc":"2.0","result":{}})");
  ASSERT_GT(memory_peak(pid), bound) << "the long line never took its memory: nothing to give back";
  EXPECT_LT(memory_once_under(pid, bound), bound) << "before the flood: " << before->now_mib << " MiB";
}

// Servers started as an odd host starts them, with SIGALRM blocked and
// SIGCHLD ignored: the bound must hold all the same.
class LockBound : public FilmProject {
 protected:
  LockBound() : FilmProject(kState, {}, HostState::kAlarmBlockedChildIgnored) {}
  fs::path signal_file() const { return s_.library() / ".vemba-sync.json"; }
};

// Both bounds at once, to keep this the one long test: two projects held
// past the wait with writes on both sent at once, and the library held while
// another server is sent several create_project calls at once. Each is
// answered within the bound of its sending, whichever folder it waits for
// (within 30 s: one that waited its own 20 s after the one before would
// answer at 40); none lands later; a write sent after the busy replies waits
// its own bound.
TEST_F(LockBound, LockHeldPastTheBoundFailsAndChangesNothing) {
  const std::string busy =
      "project is busy: another server has been writing it for 20 s \u2014 nothing was changed; try again";
  const fs::path second = fs::canonical(s_.make_project("Second", kState));
  const std::string before = slurp(folder_ / "project.json");
  auto other = s_.another_server();
  std::optional<HeldByOther> project(folder_);
  {
    HeldByOther held_second(second), library(s_.library());
    json::object move_second = kMove;
    move_second["project"] = "Second";
    const std::string film = call_line("move_node", kMove), in_second = call_line("move_node", move_second);
    const std::string create = call_line("create_project", {{"name", "Late"}});
    const auto sent = std::chrono::steady_clock::now();
    s_.server().write(film + "\n" + in_second + "\n" + film + "\n" + in_second + "\n");
    other->write(create + "\n" + create + "\n" + create + "\n");
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(reply_text(s_.server().read_line(30s)), busy);
      EXPECT_LT(std::chrono::steady_clock::now() - sent, 30s);
    }
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(reply_text(other->read_line(30s)),
                "library is busy: another server has been writing it for 20 s \u2014 nothing was changed; try again");
      EXPECT_LT(std::chrono::steady_clock::now() - sent, 30s);
    }
  }
  EXPECT_EQ(slurp(folder_ / "project.json"), before);
  EXPECT_EQ(slurp(second / "project.json"), before);
  EXPECT_FALSE(fs::exists(folder_ / ".vemba-history"));
  EXPECT_FALSE(fs::exists(second / ".vemba-history"));
  EXPECT_FALSE(fs::exists(signal_file()));
  EXPECT_EQ(list_names(s_.library()), (std::vector<std::string>{"Film", "Second"}));

  json::object later = kMove;
  later["x"] = 120;
  s_.server().send(call_line("move_node", later));
  std::this_thread::sleep_for(500ms);
  project.reset();
  EXPECT_EQ(reply_text(s_.server().read_line()), "Done. Node moved.");
  // Only the later write landed: one snapshot, of the state before.
  EXPECT_EQ(s_.state("Film").at("nodes").at(0).at("x").to_number<double>(), 120);
  const auto snapshots = list_names(folder_ / ".vemba-history");
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(slurp(folder_ / ".vemba-history" / snapshots[0]), before);
}

// A folder that cannot be locked answers what the read tools answer.
TEST(LockedLoad, UnlockableFolderAnswersTheLoadText) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& library, const fs::path& elsewhere);
    const char* text;
  };
  const Case cases[] = {
      {"project folder is a file", [](const fs::path& lib, const fs::path&) { write_file(lib / "Film", "x"); },
       "read project: Not a directory"},
      {"project folder links to a file",
       [](const fs::path& lib, const fs::path&) {
         write_file(lib / "file", "x");
         fs::create_symlink(lib / "file", lib / "Film");
       },
       "read project: Not a directory"},
      {"project folder missing", [](const fs::path&, const fs::path&) {}, "path not found: No such file or directory"},
      {"library root is a file",
       [](const fs::path& lib, const fs::path&) {
         fs::remove_all(lib);
         write_file(lib, "x");
       },
       "path not found: Not a directory"},
  };
  const std::pair<const char*, json::object> tools[] = {
      {"get_outline", {}},
      {"move_node", {{"nodeId", "n1"}, {"x", 1}, {"y", 1}}},
      {"batch", {{"ops", json::array()}}},
      {"undo_last", {}},
      {"restore_snapshot", {}},
      {"write_asset", {{"filename", "a.png"}, {"bytesBase64", "AAAA"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    TempDir elsewhere;
    c.make(s.library(), elsewhere.path());
    for (const auto& [tool, args] : tools) {
      SCOPED_TRACE(tool);
      json::object with_project = args;
      with_project["project"] = "Film";
      ToolReply reply = s.call(tool, with_project);
      EXPECT_TRUE(reply.is_error());
      EXPECT_EQ(reply.text(), c.text);
    }
  }
}

}  // namespace
}  // namespace vemba_test
