// A lock whose every try the system interrupts (EINTR, as a FUSE file system
// may answer) is waited for no longer than a held one: the call answers the
// lock's step and the system's text at the end of its wait, having changed
// nothing.

#include "project_io/store/folder_lock.h"
#include "support/failing_disk.h"
#include "support/fake_time.h"
#include "support/temp_dir.h"
#include "vemba_connector/tools/tools.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace vemba_connector {
namespace {

using vemba_test::DiskCall;
using vemba_test::FailingDisk;
using vemba_test::FakeTime;
using vemba_test::TempDir;
using vemba_test::tree_of;
using vemba_test::write_file;
namespace io = vemba_core::project_io;
namespace fs = std::filesystem;

TEST(InterruptedLock, TheWaitEndsAtItsBoundWithTheSystemText) {
  struct Case {
    const char* name;
    const char* tool;
    const char* arguments;
    bool library;  // the library root stands before the call
    const char* reply;
  };
  const Case cases[] = {
      {"an edit", "move_node", R"({"project": "Film", "nodeId": "n1", "x": 5, "y": 5})", true,
       "lock project: Interrupted system call"},
      {"a restore", "undo_last", R"({"project": "Film"})", true, "lock project: Interrupted system call"},
      {"a new project", "create_project", R"({"name": "Pilot"})", true, "lock library: Interrupted system call"},
      {"a new project in a new library", "create_project", R"({"name": "Pilot"})", false,
       "lock library: Interrupted system call"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path root = dir / "library";
    if (c.library) {
      write_file(root / "Film" / ".vemba", "1\n");
      write_file(root / "Film" / "project.json", R"({"nodes": [{"id": "n1", "type": "vemba", "x": 0, "y": 0}]})");
      write_file(root / "Film" / ".vemba-history" / "snap-1.json", R"({"nodes": []})");
    }
    const auto before = tree_of(dir.path());
    FakeTime time;
    FailingDisk disk;
    // Free after many tries: a wait that retried without pausing takes it
    // then, and fails here instead of running on.
    disk.fail(DiskCall::kFlock, EINTR, "", 1, 100'000);
    const auto start = time.now();
    const json::value params = json::object{{"name", c.tool}, {"arguments", io::parse_json(c.arguments).value()}};
    const ToolResult r = handle_call(params, {"vemba_connector", "--library", root.string()});
    EXPECT_EQ(r.kind, ToolResult::Kind::kError);
    EXPECT_EQ(r.text, c.reply);
    EXPECT_EQ(time.now() - start, io::kLockWait) << "the wait did not end at its bound";
    EXPECT_EQ(tree_of(dir.path()), before);
  }
}

}  // namespace
}  // namespace vemba_connector
