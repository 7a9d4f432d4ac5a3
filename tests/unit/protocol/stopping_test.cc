// A stop (what SIGTERM, SIGINT and SIGHUP request) in the middle of a call,
// requested in process at a chosen disk call: a call that has changed
// something runs to its end and is answered, one that has not ends at once
// unanswered with nothing written, and no line is taken after it.

#include "support/failing_disk.h"
#include "support/fake_time.h"
#include "support/temp_dir.h"
#include "util/stop.h"
#include "vemba_connector/protocol/protocol.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace vemba_connector {
namespace {

using namespace std::chrono_literals;
using vemba_test::DiskCall;
using vemba_test::FailingDisk;
using vemba_test::FakeTime;
using vemba_test::list_names;
using vemba_test::slurp;
using vemba_test::TempDir;
using vemba_test::tree_of;
using vemba_test::write_file;
namespace io = vemba_core::project_io;
namespace fs = std::filesystem;

constexpr const char* kFilm = R"({"nodes": [{"id": "n1", "type": "vemba", "x": 0, "y": 0}]})";
constexpr std::string_view kPing = R"({"jsonrpc":"2.0","id":2,"method":"ping"})";

// The process back to no stop requested, whatever the test did.
struct NoStopAfter {
  NoStopAfter() { vemba_util::clear_stop(); }
  ~NoStopAfter() { vemba_util::clear_stop(); }
};

// A library with the project "Film": one card, one snapshot.
struct Library {
  TempDir dir;
  fs::path root;
  explicit Library(bool with_root = true) : root(dir / "library") {
    if (!with_root) return;
    write_file(root / "Film" / ".vemba", "1\n");
    write_file(root / "Film" / "project.json", kFilm);
    write_file(root / "Film" / ".vemba-history" / "snap-1.json", R"({"nodes": []})");
  }

  // The reply lines the loop writes for the call, followed by a ping.
  std::string serve(std::string_view tool, std::string_view arguments) const {
    const std::string call = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + std::string(tool) +
                             R"(","arguments":)" + std::string(arguments) + "}}\n";
    const std::string input = call + std::string(kPing) + "\n";
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    EXPECT_TRUE(run_loop(::fileno(in), ::fileno(out), {"vemba_connector", "--library", root.string()}));
    std::string text(static_cast<std::size_t>(::lseek(::fileno(out), 0, SEEK_CUR)), '\0');
    text.resize(static_cast<std::size_t>(::pread(::fileno(out), text.data(), text.size(), 0)));
    std::fclose(in);
    std::fclose(out);
    return text;
  }
};

// The server's temporaries anywhere under `root`.
std::vector<std::string> temporaries(const fs::path& root) {
  std::vector<std::string> found;
  for (const auto& [path, what] : tree_of(root))
    if (path.find(".vemba-tmp-") != std::string::npos) found.push_back(path);
  return found;
}

// Requests a stop just before the first call of `call` on a path holding
// `where`.
void stop_at(FailingDisk& disk, DiskCall call, std::string where) {
  disk.before(
      call, [where](const std::string& path) { return path.find(where) != std::string::npos; },
      [](const std::string&) { vemba_util::request_stop(SIGTERM); });
}

// A stop that comes once a call has made its first change (here at its last
// rename) waits for the call: the reply comes, "done" is written where the
// call writes one, no temporary stays, and the next line is not taken.
TEST(Stopping, ACallThatHasChangedSomethingRunsToItsEnd) {
  struct Case {
    const char* tool;
    const char* arguments;
    DiskCall at;
    const char* where;
    const char* reply;
    const char* record;  // the signal file's status after, or null for none
  };
  const Case cases[] = {
      {"move_node", R"({"project":"Film","nodeId":"n1","x":5,"y":5})", DiskCall::kRename, "/Film/.vemba-tmp-",
       "Done. Node moved.", "done"},
      {"restore_snapshot", R"({"project":"Film","snapshot":"snap-1.json"})", DiskCall::kRename, "/Film/.vemba-tmp-",
       "Restored snap-1.json. The state it replaced was itself snapshotted first, so this restore is reversible via "
       "list_history.",
       "done"},
      {"write_asset", R"({"project":"Film","filename":"a.png","bytesBase64":"AAAA"})", DiskCall::kRename,
       "/assets/.vemba-tmp-", "Wrote assets/a.png", nullptr},
      {"create_project", R"({"name":"Pilot"})", DiskCall::kRenameNew, "/.vemba-tmp-", "Created project \"Pilot\"",
       nullptr},
      {"open_project", R"({"project":"Film"})", DiskCall::kRename, "/.vemba-tmp-", "Asked Vemba to open \"Film\"",
       "open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    NoStopAfter clean;
    Library l;
    FakeTime time;
    FailingDisk disk;
    stop_at(disk, c.at, c.where);
    const std::string replies = l.serve(c.tool, c.arguments);
    EXPECT_EQ(vemba_util::stop_signal(), SIGTERM) << "the stop never came";
    ASSERT_EQ(std::count(replies.begin(), replies.end(), '\n'), 1) << "a line was taken after the stop: " << replies;
    const auto reply = io::parse_json(replies);
    ASSERT_TRUE(reply) << replies;
    EXPECT_EQ(reply->at("id"), 1);
    EXPECT_FALSE(reply->at("result").as_object().contains("isError")) << replies;
    EXPECT_TRUE(std::string_view(reply->at("result").at("content").at(0).at("text").as_string()).starts_with(c.reply))
        << replies;
    const std::string signal = slurp(l.root / ".vemba-sync.json");
    if (c.record)
      EXPECT_NE(signal.find(std::string(R"("status":")") + c.record + "\""), std::string::npos) << signal;
    else
      EXPECT_EQ(signal, "");
    EXPECT_EQ(temporaries(l.root), std::vector<std::string>{});
  }
}

// A stop that comes before a call's first change (its "writing" record, or
// its first folder or temporary) ends it at once: no reply, nothing written,
// not even the signal file, and the next line is not taken. Among them a
// read, and waits for a lock that stays held (busy) or whose tries the
// system keeps interrupting: the wait ends at the stop, with no pause after.
TEST(Stopping, ACallStoppedBeforeItsFirstChangeIsNotAnswered) {
  struct Case {
    const char* name;
    const char* tool;
    const char* arguments;
    DiskCall at;        // a stop just before the first such call...
    const char* where;  // ...on such a path
    int lock_answer;    // or else: the lock's tries all answer this...
    int stop_at_pause;  // ...and the stop comes during this pause
    bool library = true;
  };
  const Case cases[] = {
      {"an edit, at its lock", "move_node", R"({"project":"Film","nodeId":"n1","x":5,"y":5})", DiskCall::kFlock,
       "/Film", 0, 0},
      {"an edit, waiting for a held lock", "move_node", R"({"project":"Film","nodeId":"n1","x":5,"y":5})",
       DiskCall::kFlock, "", EWOULDBLOCK, 3},
      {"an edit, its lock interrupted", "add_vemba", R"({"project":"Film","title":"New"})", DiskCall::kFlock, "", EINTR,
       3},
      {"a batch, at its load", "batch", R"({"project":"Film","ops":[{"tool":"add_vemba","arguments":{}}]})",
       DiskCall::kOpen, "project.json", 0, 0},
      {"undo_last, at its history", "undo_last", R"({"project":"Film"})", DiskCall::kList, "/.vemba-history", 0, 0},
      {"restore_snapshot, at its lock", "restore_snapshot", R"({"project":"Film","snapshot":"snap-1.json"})",
       DiskCall::kFlock, "/Film", 0, 0},
      {"write_asset, at its lock", "write_asset", R"({"project":"Film","filename":"a.png","bytesBase64":"AAAA"})",
       DiskCall::kFlock, "/Film", 0, 0},
      {"open_project, at its load", "open_project", R"({"project":"Film"})", DiskCall::kOpen, "project.json", 0, 0},
      {"create_project, waiting for the library", "create_project", R"({"name":"Pilot"})", DiskCall::kFlock, "",
       EWOULDBLOCK, 3},
      {"create_project, at the library's lock", "create_project", R"({"name":"Pilot"})", DiskCall::kFlock, "/library",
       0, 0},
      {"create_project, the library made first", "create_project", R"({"name":"Pilot"})", DiskCall::kFlock, "/library",
       0, 0, false},
      {"a read", "get_outline", R"({"project":"Film"})", DiskCall::kOpen, "project.json", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoStopAfter clean;
    Library l(c.library);
    const auto before = tree_of(l.dir.path());
    FakeTime time;
    FailingDisk disk;
    if (c.lock_answer) {
      disk.fail(DiskCall::kFlock, c.lock_answer);
      time.on_pause([&](int n) {
        if (n == c.stop_at_pause) vemba_util::request_stop(SIGTERM);
      });
    } else {
      stop_at(disk, c.at, c.where);
    }
    EXPECT_EQ(l.serve(c.tool, c.arguments), "");
    EXPECT_EQ(vemba_util::stop_signal(), SIGTERM) << "the stop never came";
    EXPECT_EQ(tree_of(l.dir.path()), before);
    if (c.lock_answer) {
      EXPECT_EQ(time.pauses().size(), std::size_t(c.stop_at_pause)) << "the wait went on";
    }
  }
}

// The loop waiting for a line wakes at a stop and ends, taking nothing more.
TEST(Stopping, TheLoopWaitingForALineEnds) {
  NoStopAfter clean;
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  std::promise<void> ended;
  std::thread loop([&] {
    EXPECT_TRUE(run_loop(in[0], out[1], {}));
    ended.set_value();
  });
  const std::string ping = std::string(kPing) + "\n";
  ASSERT_EQ(::write(in[1], ping.data(), ping.size()), ssize_t(ping.size()));
  pollfd replied{out[0], POLLIN, 0};
  ASSERT_EQ(::poll(&replied, 1, 30'000), 1) << "no reply to the ping";
  char reply[256];
  EXPECT_GT(::read(out[0], reply, sizeof reply), 0);
  vemba_util::request_stop(SIGINT);
  const bool woken = ended.get_future().wait_for(30s) == std::future_status::ready;
  EXPECT_TRUE(woken) << "the loop went on waiting";
  if (!woken) ::close(in[1]);  // the end of the input ends it
  loop.join();
  if (!woken) return;
  ASSERT_EQ(::write(in[1], ping.data(), ping.size()), ssize_t(ping.size()));
  EXPECT_EQ(::poll(&replied, 1, 0), 0) << "a line was served after the stop";
  for (const int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
}

}  // namespace
}  // namespace vemba_connector
