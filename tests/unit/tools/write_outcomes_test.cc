// What a writing tool answers is what the disk holds: a failure changed
// nothing (or names what it left), an unconfirmed change says so, and
// nothing a call reads or writes leaves the library when a name in it is
// swapped for a link while the call runs.

#include "project_io/store/store.h"
#include "support/failing_disk.h"
#include "support/fake_time.h"
#include "support/temp_dir.h"
#include "vemba_connector/tools/tools.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace vemba_connector {
namespace {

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
using Names = std::vector<std::string>;

constexpr const char* kFilm = R"({"nodes": [{"id": "n1", "type": "vemba", "x": 0, "y": 0}],
  "documents": [{"id": "d1", "src": "doc.txt"}, {"id": "d2", "src": "report.pdf"}]})";
constexpr const char* kSignal = ".vemba-sync.json";

// A library with the project "Film" (one card, one snapshot, one asset).
struct Library {
  TempDir lib;
  TempDir outside;
  Library() {
    write_file(lib / "Film" / ".vemba", "1\n");
    write_file(lib / "Film" / "project.json", kFilm);
    write_file(lib / "Film" / "assets" / "old.png", "x");
    write_file(lib / "Film" / "assets" / "doc.txt", "inside text");
    write_file(lib / "Film" / "assets" / "report.pdf", "inside report");
    write_file(lib / "Film" / ".vemba-history" / "snap-1.json", R"({"nodes": []})");
    write_file(outside / "project.json", R"({"name": "outside"})");
    write_file(outside / "settings.conf", "the user's settings");
    write_file(outside / "old.png", "outside picture");
    write_file(outside / "doc.txt", "outside text");
    write_file(outside / "report.pdf", "outside report");
  }
  ToolResult call(const char* tool, const char* arguments) const {
    const std::vector<std::string> args{"vemba_connector", "--library", lib.path().string()};
    const json::value params = json::object{{"name", tool}, {"arguments", io::parse_json(arguments).value()}};
    return handle_call(params, args);
  }
  // A whole project being made, as a server makes it before renaming it in.
  fs::path draft() const {
    const fs::path at = lib / ".vemba-tmp-0123456789abcdef";
    write_file(at / ".vemba", "1\n");
    write_file(at / "project.json", kFilm);
    fs::create_directory(at / "assets");
    return at;
  }
  // Puts a link to outside at `at`, what stood there moved aside: to the
  // outside file of the same name, else to the outside folder.
  void swap(const fs::path& at) const {
    fs::rename(at, at.string() + ".moved");
    const fs::path file = outside / at.filename().string();
    fs::create_symlink(fs::exists(file) ? file : outside.path(), at);
  }
};

// Faults from the first matching call on: every writing tool answers its
// step's text and the library is as it was, the signal file aside.
TEST(WriteOutcomes, AFailureChangesNothing) {
  struct Case {
    const char* tool;
    const char* arguments;
    DiskCall call;
    const char* where;
    const char* reply;
  };
  const Case cases[] = {
      {"move_node", R"({"project": "Film", "nodeId": "n1", "x": 5, "y": 5})", DiskCall::kRename, "/Film/.vemba-tmp-",
       "commit: Input/output error"},
      {"add_vemba", R"({"project": "Film", "title": "New"})", DiskCall::kRename, "/.vemba-tmp-",
       "commit: Input/output error"},
      {"batch", R"({"project": "Film", "ops": [{"tool": "add_vemba", "arguments": {"title": "New"}}]})",
       DiskCall::kFsync, "/Film/.vemba-tmp-", "fsync: Input/output error"},
      {"undo_last", R"({"project": "Film"})", DiskCall::kRename, "/Film/.vemba-tmp-", "commit: Input/output error"},
      {"restore_snapshot", R"({"project": "Film", "snapshot": "snap-1.json"})", DiskCall::kWrite, "/Film/.vemba-tmp-",
       "write temp: Input/output error"},
      {"write_asset", R"({"project": "Film", "filename": "a.png", "bytesBase64": "AAAA"})", DiskCall::kOpen,
       "/.vemba-tmp-", "create temp: Input/output error"},
      {"create_project", R"({"name": "Pilot"})", DiskCall::kRenameNew, "", "commit: Input/output error"},
  };
  for (const bool history : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.tool) + (history ? "" : ", no history yet"));
      if (!history && std::string_view(c.tool) == "undo_last") continue;
      Library l;
      if (!history && std::string_view(c.tool) != "restore_snapshot") fs::remove_all(l.lib / "Film" / ".vemba-history");
      const auto before = tree_of(l.lib.path(), kSignal);
      FakeTime time;
      FailingDisk disk;
      disk.fail(c.call, EIO, c.where);
      const ToolResult r = l.call(c.tool, c.arguments);
      EXPECT_EQ(r.kind, ToolResult::Kind::kError);
      EXPECT_EQ(r.text, c.reply);
      EXPECT_EQ(tree_of(l.lib.path(), kSignal), before);
    }
  }
}

// Where taking back fails too, the reply names what stays.
TEST(WriteOutcomes, WhatStaysIsNamed) {
  Library l;
  fs::remove_all(l.lib / "Film" / "assets");
  FakeTime time;
  FailingDisk disk;
  disk.fail(DiskCall::kWrite, ENOSPC, "/.vemba-tmp-");
  disk.fail_exactly(DiskCall::kUnlink, EIO, (l.lib / "Film" / "assets").string());
  const ToolResult r = l.call("write_asset", R"({"project": "Film", "filename": "a.png", "bytesBase64": "AAAA"})");
  EXPECT_EQ(r.text, "write temp: No space left on device; left behind: Film/assets");
  EXPECT_EQ(list_names(l.lib / "Film" / "assets"), Names{});
}

// open_project answers what happened to its record: not written, renamed in
// but not confirmed, or stored.
TEST(WriteOutcomes, OpenProjectSaysWhatHappened) {
  struct Case {
    const char* name;
    DiskCall call;
    int nth;
    const char* reply;
    bool recorded;
  };
  const Case cases[] = {
      {"every rename fails", DiskCall::kRename, 1, "commit: Input/output error", false},
      {"the root's sync fails", DiskCall::kFsync, 1,
       "sync folder: Input/output error \u2014 the change was made, but the disk did not confirm it is stored; check "
       "before trying again",
       true},
      {"stored", DiskCall::kFlock, 1, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Library l;
    FakeTime time;
    FailingDisk disk;
    if (c.reply)
      disk.fail_where(c.call, EIO, [&](const std::string& p) {
        return c.call == DiskCall::kRename ? p.starts_with((l.lib / ".vemba-tmp-").string())
                                           : p == l.lib.path().string();
      });
    const ToolResult r = l.call("open_project", R"({"project": "Film"})");
    if (c.reply) {
      EXPECT_EQ(r.kind, ToolResult::Kind::kError);
      EXPECT_EQ(r.text, c.reply);
    } else {
      EXPECT_EQ(r.kind, ToolResult::Kind::kText) << r.text;
    }
    EXPECT_EQ(slurp(l.lib / kSignal).find(R"("status":"open")") != std::string::npos, c.recorded);
    EXPECT_EQ(list_names(l.lib.path()), c.recorded ? (Names{kSignal, "Film"}) : Names{"Film"});
  }
}

// A project being made is no tool's project: its name answers as a missing
// project's, and nothing is written into it.
TEST(WriteOutcomes, ADraftIsNoProject) {
  Library l;
  const fs::path draft = l.draft();
  const auto before = tree_of(draft);
  for (const char* tool : {"add_vemba", "get_outline", "write_asset"}) {
    SCOPED_TRACE(tool);
    const ToolResult r = l.call(tool, R"({"project": ".vemba-tmp-0123456789abcdef", "title": "x", "filename": "a.png",
                         "bytesBase64": "AAAA"})");
    EXPECT_EQ(r.text, "path not found: No such file or directory");
  }
  EXPECT_EQ(tree_of(draft), before);
}

// A draft is swept only by create_project, which holds the library's lock:
// one that a live server holding the lock is making stays, however old, and
// no other write anywhere in the library touches it; one a dead server left
// goes with the next project made.
TEST(WriteOutcomes, OnlyADeadServersDraftIsSwept) {
  Library l;
  const fs::path draft = l.draft();
  fs::last_write_time(draft, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t live = ::fork();
  if (live == 0) {
    const int fd = ::open(l.lib.path().c_str(), O_RDONLY | O_DIRECTORY);
    ::flock(fd, LOCK_EX);
    (void)!::write(ready[1], "x", 1);
    char c;
    (void)!::read(release[0], &c, 1);
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(l.call("move_node", R"({"project": "Film", "nodeId": "n1", "x": 5, "y": 5})").kind,
            ToolResult::Kind::kText);
  EXPECT_EQ(l.call("open_project", R"({"project": "Film"})").kind, ToolResult::Kind::kText);
  const std::vector<std::string> args{"vemba_connector", "--library", l.lib.path().string()};
  const json::value create = json::object{{"name", "create_project"}, {"arguments", json::object{{"name", "Pilot"}}}};
  const ToolResult busy = handle_call(create, args, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
  EXPECT_TRUE(busy.text.starts_with("library is busy")) << busy.text;
  EXPECT_EQ(list_names(draft), (Names{".vemba", "assets", "project.json"}));
  (void)!::write(release[1], "x", 1);
  ::waitpid(live, nullptr, 0);
  for (const int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
  EXPECT_EQ(l.call("create_project", R"({"name": "Pilot"})").kind, ToolResult::Kind::kText);
  EXPECT_FALSE(fs::exists(draft));
}

// A name swapped for a link to outside between the check and the use: the
// project folder after its check, assets/ just made or listed, the project
// folder once the snapshot is written, a media file and a document after
// their check. The call fails or stays in what it holds; nothing outside
// changes or is read.
TEST(WriteOutcomes, ASwapNeverLeadsOutside) {
  struct Case {
    const char* name;
    const char* tool;
    const char* arguments;
    DiskCall at;
    const char* swapped;  // in the library
    const char* reply;    // with the library's path for "{}"; null: the call succeeds
  };
  const Case cases[] = {
      {"project folder after its check", "move_node", R"({"project": "Film", "nodeId": "n1", "x": 5, "y": 5})",
       DiskCall::kWalk, "Film", "path escapes library: {}/Film"},
      {"project folder of a read after its check", "get_outline", R"({"project": "Film"})", DiskCall::kWalk, "Film",
       "path escapes library: {}/Film"},
      {"assets just made", "write_asset", R"({"project": "Film", "filename": "settings.conf", "bytesBase64": "AAAA"})",
       DiskCall::kWalk, "Film/assets",
       // The folder it made was moved away from its name: it cannot be
       // taken back, and the reply says so.
       "ensure assets: path escapes library: {}/Film/assets; left behind: Film/assets"},
      {"assets listed", "check_project", R"({"project": "Film"})", DiskCall::kWalk, "Film/assets", nullptr},
      {"project folder once the snapshot is written", "move_node",
       R"({"project": "Film", "nodeId": "n1", "x": 5, "y": 5})", DiskCall::kRename, "Film", nullptr},
      {"media file after its check", "view_media", R"({"project": "Film", "ref": "old.png"})", DiskCall::kOpen,
       "Film/assets/old.png", "read old.png: path escapes library: {}/Film/assets/old.png"},
      {"document after its check", "read_document", R"({"project": "Film", "docId": "d1"})", DiskCall::kOpen,
       "Film/assets/doc.txt", "read document d1: path escapes library: {}/Film/assets/doc.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Library l;
    if (std::string_view(c.tool) == "write_asset") fs::remove_all(l.lib / "Film" / "assets");
    const auto outside = tree_of(l.outside.path());
    const fs::path at = l.lib / c.swapped;
    FakeTime time;
    FailingDisk disk;
    bool swapped = false;
    disk.before(
        c.at,
        [&](const std::string& p) {
          if (c.at == DiskCall::kRename) return p.starts_with((l.lib / "Film" / ".vemba-tmp-").string());
          return p == at.string() && fs::exists(at);
        },
        [&](const std::string&) {
          if (!std::exchange(swapped, true)) l.swap(at);
        });
    const ToolResult r = l.call(c.tool, c.arguments);
    EXPECT_TRUE(swapped);
    if (c.reply) {
      std::string reply = c.reply;
      reply.replace(reply.find("{}"), 2, l.lib.path().string());
      EXPECT_EQ(r.text, reply);
    } else {
      EXPECT_NE(r.kind, ToolResult::Kind::kError) << r.text;
      EXPECT_EQ(r.text.find("settings.conf"), std::string::npos) << r.text;
    }
    if (std::string_view(c.swapped) == "Film" && !c.reply) {
      EXPECT_NE(slurp(l.lib / "Film.moved" / "project.json").find(R"("x": 5)"), std::string::npos);
    }
    EXPECT_EQ(tree_of(l.outside.path()), outside);
  }
}

// The indexer takes only a path: it is handed the checked real path, and its
// text is answered only while that path still names the file checked.
TEST(WriteOutcomes, TheIndexerReadsOnlyWhatWasChecked) {
  struct Case {
    const char* name;
    const char* mdls;  // the stand-in, given the path as $4
    const char* reply;
  };
  const Case cases[] = {
      {"the name kept", "cat \"$4\"", "inside report"},
      {"the name swapped for a link while it ran",
       "mv \"$4\" \"$4.moved\"; ln -s \"$OUTSIDE/report.pdf\" \"$4\"; cat \"$4\"",
       "read document d2: path escapes library: {}/Film/assets/report.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Library l;
    TempDir tools;
    write_file(tools / "mdls", std::string("#!/bin/sh\n") + c.mdls + "\n");
    fs::permissions(tools / "mdls", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", (tools.path().string() + ":" + path).c_str(), 1);
    ::setenv("OUTSIDE", l.outside.path().c_str(), 1);
    const ToolResult r = l.call("read_document", R"({"project": "Film", "docId": "d2"})");
    ::setenv("PATH", path.c_str(), 1);
    ::unsetenv("OUTSIDE");
    std::string reply = c.reply;
    if (const auto at = reply.find("{}"); at != std::string::npos) reply.replace(at, 2, l.lib.path().string());
    EXPECT_EQ(r.text, reply);
  }
}

}  // namespace
}  // namespace vemba_connector
