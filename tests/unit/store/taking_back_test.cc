// A write that fails takes back everything it made, newest first, by the
// folders it holds: the library root and its parents, assets/, the history
// folder, the draft and its contents, a snapshot of a write that did not
// happen, each only while it is still the entry made. What it could not
// remove, or found to be another's, is named, and is exactly what stays.

#include "project_io/store/store.h"

#include "project_io/model/document.h"
#include "project_io/store/temporaries.h"
#include "support/failing_disk.h"
#include "support/fake_time.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include <fmt/format.h>

namespace vemba_core::project_io {
namespace {

using vemba_test::DiskCall;
using vemba_test::FailingDisk;
using vemba_test::FakeTime;
using vemba_test::list_names;
using vemba_test::slurp;
using vemba_test::TempDir;
using vemba_test::tree_of;
using vemba_test::write_file;

using Names = std::vector<std::string>;
using Pick = FailingDisk::Pick;

bool has(const std::string& path, std::string_view part) { return path.find(part) != std::string::npos; }

// create_project on a library root that does not exist yet: whatever step
// fails after the root was made, the root and its new parent go too.
TEST(TakingBack, CreateProjectOnAMissingRootLeavesNoRoot) {
  struct Case {
    const char* name;
    DiskCall call;
    int err;
    Pick pick;
    const char* error;
  };
  const Case cases[] = {
      {"library lock", DiskCall::kFlock, EIO, [](const std::string& p) { return p.ends_with("/lib"); },
       "lock library: Input/output error"},
      {"marker", DiskCall::kOpen, EIO, [](const std::string& p) { return p.ends_with("/.vemba"); },
       "write marker: Input/output error"},
      {"temporary", DiskCall::kWrite, ENOSPC,
       [](const std::string& p) { return fs::path(p).filename().string().starts_with(".vemba-tmp-"); },
       "write temp: No space left on device"},
      {"draft sync", DiskCall::kFsync, EIO,
       [](const std::string& p) { return fs::path(p).parent_path().filename() == "lib" && has(p, ".vemba-tmp-"); },
       "sync folder: Input/output error"},
      {"rename in", DiskCall::kRenameNew, EIO, [](const std::string&) { return true; }, "commit: Input/output error"},
      {"opens from the marker on", DiskCall::kOpen, EMFILE, [](const std::string& p) { return has(p, "/lib/"); },
       "write marker: Too many open files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FakeTime time;
    FailingDisk disk;
    disk.fail_where(c.call, c.err, c.pick);
    const auto r = create_project(dir / "new" / "lib", "Pilot", "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, c.error);
    EXPECT_EQ(r.error().kind, WriteFailure::Kind::kNotWritten);
    EXPECT_TRUE(r.error().left_behind.empty());
    EXPECT_EQ(list_names(dir.path()), Names{});
  }
}

// Where taking back fails too, the failure names the outermost of what
// stays, newest first: from the library root, or whole above it; and that
// is exactly what the disk holds.
TEST(TakingBack, WhatCannotBeRemovedIsNamed) {
  {
    SCOPED_TRACE("assets/ made by a failed asset write");
    TempDir dir;
    write_file(dir / "lib" / "P" / "project.json", "{}");
    FakeTime time;
    FailingDisk disk;
    disk.fail(DiskCall::kWrite, ENOSPC, "/.vemba-tmp-");
    disk.fail_exactly(DiskCall::kUnlink, EIO, (dir / "lib" / "P" / "assets").string());
    const auto r = write_asset_file(dir / "lib", dir / "lib" / "P", "a.png", "png");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "write temp: No space left on device");
    EXPECT_EQ(r.error().left_behind, Names{"P/assets"});
    EXPECT_EQ(list_names(dir / "lib" / "P"), (Names{"assets", "project.json"}));
  }
  {
    SCOPED_TRACE("a new library root and its parent");
    TempDir dir;
    FakeTime time;
    FailingDisk disk;
    disk.fail_where(DiskCall::kOpen, EIO, [](const std::string& p) { return p.ends_with("/.vemba"); });
    disk.fail(DiskCall::kUnlink, EIO, "/.vemba-tmp-");
    disk.fail_exactly(DiskCall::kUnlink, EIO, (dir / "new").string());
    const auto r = create_project(dir / "new" / "lib", "Pilot", "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "write marker: Input/output error");
    // The draft stays, so its root stays; the parent could not be removed.
    EXPECT_EQ(r.error().left_behind, Names{(dir / "new").string()});
    EXPECT_EQ(list_names(dir / "new" / "lib").size(), 1u);
    EXPECT_EQ(list_names(dir / "new" / "lib" / list_names(dir / "new" / "lib")[0]), Names{"assets"});
  }
}

// A folder that another process made, or filled, meanwhile is not this
// call's to take back: it stays, and only what the call made is named.
TEST(TakingBack, AFolderAnotherProcessMadeOrFilledStays) {
  {
    SCOPED_TRACE("the library root made by another during its parent's sync");
    TempDir dir;
    FakeTime time;
    FailingDisk disk;
    const auto top = [&](const std::string& p) { return p == dir.path().string(); };
    disk.before(DiskCall::kFsync, top, [&](const std::string&) { fs::create_directory(dir / "a" / "lib"); });
    disk.fail_where(DiskCall::kFsync, EIO, top, 1, 1);
    const auto r = create_project(dir / "a" / "lib", "Pilot", "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "ensure library: sync folder: Input/output error");
    EXPECT_EQ(r.error().left_behind, Names{(dir / "a").string()});
    EXPECT_TRUE(fs::is_directory(dir / "a" / "lib"));
  }
  {
    SCOPED_TRACE("the library root made by another just before this call makes it");
    TempDir dir;
    FakeTime time;
    FailingDisk disk;
    const auto lib = (dir / "a" / "lib").string();
    disk.before(
        DiskCall::kMkdir, [&](const std::string& p) { return p == lib; },
        [&](const std::string&) { fs::create_directory(lib); });
    disk.fail_where(DiskCall::kOpen, EIO, [&](const std::string& p) { return p.starts_with(lib + "/"); });
    const auto r = create_project(lib, "Pilot", "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().left_behind, Names{(dir / "a").string()});
    EXPECT_TRUE(fs::is_directory(lib));
  }
  {
    SCOPED_TRACE("assets/ filled by the app during the project folder's sync");
    TempDir dir;
    write_file(dir / "P" / "project.json", "{}");
    FakeTime time;
    FailingDisk disk;
    const auto project = [&](const std::string& p) { return p == (dir / "P").string(); };
    disk.before(DiskCall::kFsync, project,
                [&](const std::string&) { write_file(dir / "P" / "assets" / "x.png", "x"); });
    disk.fail_where(DiskCall::kFsync, EIO, project, 1, 1);
    const auto r = write_asset_file(dir.path(), dir / "P", "a.png", "png");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().left_behind, Names{"P/assets"});
    EXPECT_EQ(slurp(dir / "P" / "assets" / "x.png"), "x");
  }
}

// Another process may put its own entry at the name of one the call made,
// moving the call's aside, just before the take-back: the entry there now is
// not the one made, so it stays and is named, whether a folder (which the
// take-back would remove were it empty) or a file.
TEST(TakingBack, AnEntrySwappedAtItsNameIsLeftToItsOwner) {
  struct Case {
    const char* name;
    DiskCall fault;
    int err;
    const char* fault_at;  // a path holding it, from the library root
    Pick made;             // the entry swapped, given the library root
    bool folder;
    std::function<WriteFailure(const fs::path& lib)> run;
  };
  const auto at = [](std::string path) { return [path](const std::string& p) { return p.ends_with(path); }; };
  const auto failure = [](const auto& r) { return r ? WriteFailure{} : r.error(); };
  const Case cases[] = {
      {"assets/ made by the call", DiskCall::kWrite, ENOSPC, "/P/assets/.vemba-tmp-", at("/P/assets"), true,
       [&](const fs::path& lib) { return failure(write_asset_file(lib, lib / "P", "a.png", "png")); }},
      {"a temporary", DiskCall::kWrite, ENOSPC, "/P/assets/.vemba-tmp-",
       [](const std::string& p) { return has(p, "/P/assets/.vemba-tmp-"); }, false,
       [&](const fs::path& lib) {
         fs::create_directory(lib / "P" / "assets");
         return failure(write_asset_file(lib, lib / "P", "a.png", "png"));
       }},
      {"the snapshot of a write not made", DiskCall::kRename, EIO, "/P/.vemba-tmp-",
       at("/P/.vemba-history/snap-7.json"), false,
       [&](const fs::path& lib) {
         fs::create_directory(lib / "P" / ".vemba-history");
         return failure(write_project(lib, lib / "P", new_document("B", ""), 7));
       }},
      {"a draft", DiskCall::kRenameNew, EIO, "/.vemba-tmp-",
       [](const std::string& p) {
         return fs::path(p).filename().string().starts_with(".vemba-tmp-") &&
                fs::path(p).parent_path().filename() == "lib";
       },
       true, [&](const fs::path& lib) { return failure(create_project(lib, "Pilot", "")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path lib = dir / "lib";
    write_file(lib / "P" / "project.json", to_pretty(new_document("A", "")));
    FakeTime time;
    FailingDisk disk;
    // The first look at the entry once the fault struck is the take-back's.
    bool struck = false;
    fs::path swapped;
    const Pick fault_at = [&](const std::string& p) { return has(p, c.fault_at); };
    disk.before(c.fault, fault_at, [&](const std::string&) { struck = true; });
    disk.fail_where(c.fault, c.err, fault_at);
    disk.before(DiskCall::kLook, c.made, [&](const std::string& p) {
      if (!struck || !swapped.empty()) return;
      swapped = p;
      fs::rename(swapped, swapped.string() + ".moved");
      if (c.folder)
        fs::create_directory(swapped);
      else
        write_file(swapped, "another's");
    });
    const WriteFailure r = c.run(lib);
    ASSERT_FALSE(swapped.empty()) << r.text;
    EXPECT_EQ(r.kind, WriteFailure::Kind::kNotWritten);
    EXPECT_EQ(r.left_behind, Names{fs::relative(swapped, lib).string()}) << r.text;
    if (c.folder)
      EXPECT_TRUE(fs::is_directory(swapped) && fs::is_empty(swapped));
    else
      EXPECT_EQ(slurp(swapped), "another's");
  }
}

// Faults from the Nth call on, as a disk gone bad: the history folder, the
// snapshot and every temporary of the write go.
TEST(TakingBack, PersistentFaultsLeaveNoHistoryNorSnapshot) {
  struct Case {
    const char* name;
    DiskCall call;
    const char* where;
    const char* error;
  };
  const Case cases[] = {
      {"every rename", DiskCall::kRename, "/.vemba-tmp-", "commit: Input/output error"},
      {"renames in the project folder", DiskCall::kRename, "/P/.vemba-tmp-", "commit: Input/output error"},
      {"every fsync of a temporary", DiskCall::kFsync, "/.vemba-tmp-", "fsync: Input/output error"},
      {"opens of temporaries", DiskCall::kOpen, "/.vemba-tmp-", "create temp: Input/output error"},
  };
  for (const bool with_history : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (with_history ? ", history there" : ", no history yet"));
      TempDir dir;
      write_file(dir / "P" / "project.json", to_pretty(new_document("A", "")));
      if (with_history) write_file(dir / "P" / ".vemba-history" / "snap-1.json", "{}");
      const auto before = tree_of(dir.path());
      FakeTime time;
      FailingDisk disk;
      disk.fail(c.call, EIO, c.where);
      const WriteResult r = write_project(dir.path(), dir / "P", new_document("B", ""), 7);
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text, c.error);
      EXPECT_TRUE(r.error().left_behind.empty());
      EXPECT_EQ(tree_of(dir.path()), before);
    }
  }
}

// Where the system has no exclusive rename, the look and the plain rename
// follow; anything put at the name in between moves the draft on to the next
// name, as the exclusive rename does.
TEST(TakingBack, TheFallbackRenameMovesOnWhenTheNameIsTaken) {
  struct Case {
    const char* name;
    int not_offered;
    void (*plant)(const fs::path& at);
  };
  const Case cases[] = {
      {"a file", EINVAL, [](const fs::path& at) { write_file(at, "planted"); }},
      {"a full folder", ENOSYS, [](const fs::path& at) { write_file(at / "x", "planted"); }},
      {"a file, not supported", ENOTSUP, [](const fs::path& at) { write_file(at, "planted"); }},
      {"a file, not offered", EOPNOTSUPP, [](const fs::path& at) { write_file(at, "planted"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    FakeTime time;
    FailingDisk disk;
    disk.fail(DiskCall::kRenameNew, c.not_offered);
    bool planted = false;
    disk.before(
        DiskCall::kRename, [&](const std::string& p) { return fs::path(p).parent_path() == dir.path(); },
        [&](const std::string&) {
          if (!std::exchange(planted, true)) c.plant(dir / "Pilot");
        });
    const auto r = create_project(dir.path(), "Pilot", "");
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(*r, "Pilot (2)");
    EXPECT_EQ(disk.count(DiskCall::kLook, (dir / "Pilot").string()), 2);
    EXPECT_EQ(list_names(dir.path()), (Names{"Pilot", "Pilot (2)"}));
    EXPECT_EQ(list_names(dir / "Pilot (2)"), (Names{".vemba", "assets", "project.json"}));
  }
}

// A name the file system finds too long for a folder is the Part's text for
// a folder that cannot be made, with nothing left; the system decides, not
// a count of our own.
TEST(TakingBack, ANameTooLongForAFolder) {
  TempDir dir;
  const auto r = create_project(dir.path(), std::string(256, 'n'), "");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "create assets dir: File name too long");
  EXPECT_EQ(list_names(dir.path()), Names{});
  const std::string longest(253, 'm');
  ASSERT_EQ(create_project(dir.path(), longest, "").value(), longest);
  const auto again = create_project(dir.path(), longest, "");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text, "create assets dir: File name too long");
  EXPECT_EQ(list_names(dir.path()), Names{longest});
}

// Once the draft is renamed in it is the project: a failure after that,
// the open of the root for its sync included, is unconfirmed and keeps it.
TEST(TakingBack, AfterTheRenameInTheProjectStays) {
  for (const DiskCall call : {DiskCall::kOpen, DiskCall::kFsync}) {
    SCOPED_TRACE(call == DiskCall::kOpen ? "open of the root" : "sync of the root");
    TempDir dir;
    FakeTime time;
    FailingDisk disk;
    disk.fail_exactly(call, EIO, dir.path().string(), call == DiskCall::kOpen ? 3 : 1);
    const auto r = create_project(dir.path(), "Pilot", "");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, WriteFailure::Kind::kUnconfirmed);
    EXPECT_EQ(r.error().text, "sync folder: Input/output error");
    EXPECT_EQ(list_names(dir / "Pilot"), (Names{".vemba", "assets", "project.json"}));
  }
}

// The server's own temporary form is no asset's name: the sweep would
// remove it. Files of the older forms are the user's in assets/, and stay.
TEST(TakingBack, AssetsHoldOnlyTheUsersFiles) {
  TempDir dir;
  write_file(dir / "project.json", "{}");
  EXPECT_EQ(write_asset_file(dir.path(), dir.path(), ".vemba-tmp-0123456789abcdef", "x").error().text,
            "invalid asset filename: .vemba-tmp-0123456789abcdef");
  for (const char* name : {"cut.tmp-cut.mov", "take.tmp-0123456789abcdef-take.png", ".vemba-tmp-notatag"})
    ASSERT_TRUE(write_asset_file(dir.path(), dir.path(), name, "x")) << name;
  write_file(dir / "assets" / ".vemba-tmp-00000000000000aa", "dead");
  for (const char* name : {"cut.tmp-cut.mov", "take.tmp-0123456789abcdef-take.png", ".vemba-tmp-00000000000000aa"})
    fs::last_write_time(dir / "assets" / name, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  sweep_again(dir / "assets");
  ASSERT_TRUE(write_asset_file(dir.path(), dir.path(), "a.png", "x"));
  EXPECT_EQ(list_names(dir / "assets"),
            (Names{".vemba-tmp-notatag", "a.png", "cut.tmp-cut.mov", "take.tmp-0123456789abcdef-take.png"}));
}

// Every disk call of a clean create_project, failed in turn, once and from
// that call on: a success made the whole project; an unconfirmed failure
// made it too; any other failure left the library as it was, but for what
// its reply names. The next call without the fault works.
TEST(TakingBack, EachCallOfCreateProjectFailedInTurn) {
  for (const bool root_exists : {true, false}) {
    const auto library = [&](const TempDir& dir) {
      if (root_exists) write_file(dir / "lib" / "Old" / ".vemba", "1\n");
      return dir / "lib";
    };
    std::vector<DiskCall> calls;
    {
      TempDir dir;
      const fs::path lib = library(dir);
      FakeTime time;
      FailingDisk disk;
      ASSERT_TRUE(create_project(lib, "Pilot", ""));
      for (const auto& call : disk.calls()) calls.push_back(call.first);
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const DiskCall call = calls[i];
      const auto nth = static_cast<int>(std::count(calls.begin(), calls.begin() + static_cast<long>(i) + 1, call));
      for (const bool once : {true, false}) {
        SCOPED_TRACE(fmt::format("{}, call {} (kind {}, its {}), {}", root_exists ? "root there" : "no root", i,
                                 static_cast<int>(call), nth, once ? "once" : "from there on"));
        TempDir dir;
        const fs::path lib = library(dir);
        const auto before = tree_of(dir.path());
        WriteOutcome<std::string> r;
        {
          FakeTime time;
          FailingDisk disk;
          disk.fail_where(
              call, EIO, [](const std::string&) { return true; }, nth, once ? 1 : 0);
          r = create_project(lib, "Pilot", "");
        }
        if (r || r.error().kind == WriteFailure::Kind::kUnconfirmed) {
          EXPECT_EQ(list_names(lib / "Pilot"), (Names{".vemba", "assets", "project.json"}));
        } else if (r.error().left_behind.empty()) {
          EXPECT_EQ(tree_of(dir.path()), before) << r.error().text;
        } else {
          for (const std::string& left : r.error().left_behind) {
            const fs::path at = fs::path(left).is_absolute() ? fs::path(left) : lib / left;
            EXPECT_TRUE(fs::exists(fs::symlink_status(at))) << left;
          }
        }
        EXPECT_TRUE(create_project(lib, "Next", "")) << "the next call";
      }
    }
  }
}

}  // namespace
}  // namespace vemba_core::project_io
