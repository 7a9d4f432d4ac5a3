// SIGTERM, SIGINT and SIGHUP sent to the real server, as a host closing a
// session sends them: a write under way is answered, with its "done" record
// and no temporary left, before the server ends; a wait for a lock or a
// helper ends at once, unanswered, with nothing written and no helper left;
// and the host sees the server end by that very signal. A signal the host
// left ignored stays ignored, and helpers start with the host's signal state.

#include "e2e/document_fixtures.h"
#include "e2e/project_fixture.h"
#include "e2e/raw_calls.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

namespace vemba_test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kState =
    R"({"name": "Film", "nodes": [{"id": "n1", "type": "vemba", "title": "A", "x": 0, "y": 0}],
        "documents": [{"id": "pdf", "src": "scene.pdf"}]})";
const json::object kMove{{"project", "Film"}, {"nodeId", "n1"}, {"x", 40}, {"y", 0}};

// A project of about 40 MB, whose write takes a while.
std::string large_state() {
  std::string state = R"({"name": "Film", "nodes": [)";
  const std::string title(300, 'x');
  for (int i = 0; i < 100'000; ++i) {
    if (i > 0) state += ',';
    state += R"({"id": "n)" + std::to_string(i + 1) + R"(", "type": "vemba", "title": ")" + title + R"(", "x": )" +
             std::to_string(i % 1000 * 10) + R"(, "y": )" + std::to_string(i / 1000 * 10) + "}";
  }
  return state + "]}";
}

// How the server ended, as a host sees it.
std::string ended(const std::optional<int>& status) {
  if (!status) return "still running";
  if (WIFSIGNALED(*status)) return std::string("ended by ") + strsignal(WTERMSIG(*status));
  return "exited with " + std::to_string(WEXITSTATUS(*status));
}

std::string ended_by(int signal) { return std::string("ended by ") + strsignal(signal); }

// Whether the file came to hold `text` within 30 s.
bool comes_to_hold(const fs::path& file, std::string_view text) {
  for (const auto until = Clock::now() + 30s; Clock::now() < until; std::this_thread::sleep_for(1ms))
    if (slurp(file).find(text) != std::string::npos) return true;
  return false;
}

// The server's temporaries anywhere in the library.
std::vector<std::string> temporaries(const fs::path& library) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(library))
    if (entry.path().filename().string().starts_with(".vemba-tmp-")) found.push_back(entry.path().string());
  return found;
}

// The signal comes while the project's write is under way (after its
// "writing" record; the write of 40 MB takes a while): the call runs to its
// end and is answered, the signal file ends at "done", no temporary stays,
// and then the server ends by the signal. Should the write be over before
// the signal lands, all of that holds as well.
TEST(Signals, AWriteUnderWayIsAnsweredBeforeTheServerEnds) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    Session s;
    const fs::path folder = fs::canonical(s.make_project("Film", large_state()));
    const fs::path signal_file = s.library() / ".vemba-sync.json";
    s.server().send(call_line("move_node", kMove));
    ASSERT_TRUE(comes_to_hold(signal_file, R"("status":"writing")"));
    s.server().signal(signal);
    EXPECT_EQ(reply_text(s.server().read_line(60s)), "Done. Node moved.");
    EXPECT_EQ(ended(s.server().wait_status(30s)), ended_by(signal));
    EXPECT_NE(slurp(signal_file).find(R"("status":"done")"), std::string::npos) << slurp(signal_file);
    EXPECT_EQ(temporaries(s.library()), std::vector<std::string>{});
    EXPECT_EQ(list_names(folder / ".vemba-history").size(), 1u);
    EXPECT_EQ(s.state("Film").at("nodes").at(0).at("x").to_number<double>(), 40);
  }
}

// The signal comes while a write waits for a lock another server holds: the
// server ends by it at once, with no reply and nothing written, not even the
// signal file. A server that waited the lock out instead would end no sooner
// than 20 s after the line was sent: the wait counts from its arrival.
TEST(Signals, AWaitForALockEndsAtOnceWithNothingWritten) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    Session s;
    const fs::path folder = fs::canonical(s.make_project("Film", kState));
    const auto before = tree_of(s.library());
    HeldByOther project(folder);
    const auto sent = Clock::now();
    s.server().send(call_line("move_node", kMove));
    std::this_thread::sleep_for(500ms);  // the call takes the line and waits
    s.server().signal(signal);
    EXPECT_EQ(ended(s.server().wait_status(30s)), ended_by(signal));
    EXPECT_LT(Clock::now() - sent, 20s) << "waited the lock out";
    EXPECT_EQ(s.server().read_line(1s), std::nullopt);
    EXPECT_EQ(tree_of(s.library()), before);
  }
}

TEST(Signals, ASignalTheHostIgnoredStaysIgnored) {
  Session s(std::nullopt, {}, HostState::kTerminationIgnored);
  s.make_project("Film", kState);
  EXPECT_EQ(s.request("ping", json::object(), 2).at("id"), 2);  // the server is past its start
  s.server().signal(SIGTERM);
  std::this_thread::sleep_for(200ms);  // time for a watched signal to stop the server
  EXPECT_EQ(s.request("ping", json::object(), 3).at("id"), 3);
  EXPECT_EQ(s.call("move_node", kMove).text(), "Done. Node moved.");
  EXPECT_EQ(s.server().wait(), 0);
}

// Stand-ins for the text-extraction helpers, first on the server's PATH.
struct FirstOnPath {
  TempDir tools_;
};

class Helpers : protected FirstOnPath, public FilmProject {
 protected:
  explicit Helpers(HostState host = HostState::kClean)
      : FilmProject(kState, {"PATH=" + tools_.path().string() + ":/usr/bin:/bin"}, host) {
    asset("scene.pdf", "%PDF-1.4");
  }
};

// A helper that hangs when the signal comes is killed before the server
// ends, which it does at once, unanswered. A server that let the helper run
// out its 20 s would end no sooner than 20 s after the line was sent.
TEST_F(Helpers, AHelperRunningAtTheSignalIsKilled) {
  write_script(tools_ / "mdls", R"sh(#!/bin/sh
echo $$ >>"$(dirname "$0")/started"
exec sleep 1000
)sh");
  write_script(tools_ / "mdimport", "#!/bin/sh\n");
  const auto sent = Clock::now();
  s_.server().send(call_line("read_document", {{"project", "Film"}, {"docId", "pdf"}}));
  ASSERT_TRUE(comes_to_hold(tools_ / "started", "\n")) << "the helper never started";
  const pid_t pid = std::atoi(slurp(tools_ / "started").c_str());
  ASSERT_GT(pid, 0);
  s_.server().signal(SIGTERM);
  EXPECT_EQ(ended(s_.server().wait_status(30s)), ended_by(SIGTERM));
  EXPECT_LT(Clock::now() - sent, 20s) << "let the helper run out its time";
  EXPECT_EQ(s_.server().read_line(1s), std::nullopt);
  const int signalled = ::kill(pid, 0);
  EXPECT_EQ(signalled == -1 ? errno : 0, ESRCH) << "the helper still runs";
}

// A helper that signals itself lives on where the host blocked the signal
// (SIGALRM here), and ends at once where the host did not, although the
// server blocks it (SIGTERM) or ignores it (SIGPIPE) for itself: then there
// is no text.
struct SelfSignal {
  const char* name;
  HostState host;
  const char* signal;
  bool lives;
};
void PrintTo(const SelfSignal& c, std::ostream* out) { *out << c.name; }

class HostsSignals : public Helpers, public ::testing::WithParamInterface<SelfSignal> {
 protected:
  HostsSignals() : Helpers(GetParam().host) {}
};

TEST_P(HostsSignals, HelpersStartWithTheHostsSignalState) {
  write_script(tools_ / "mdls", std::string("#!/bin/sh\nkill -") + GetParam().signal + " $$\necho lived\n");
  write_script(tools_ / "mdimport", "#!/bin/sh\n");
  EXPECT_EQ(call("read_document", {{"docId", "pdf"}}).text(), GetParam().lives ? "lived" : could_not("pdf"));
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostsSignals,
                         ::testing::Values(SelfSignal{"Term", HostState::kClean, "TERM", false},
                                           SelfSignal{"Pipe", HostState::kClean, "PIPE", false},
                                           SelfSignal{"AlarmBlocked", HostState::kAlarmBlockedChildIgnored, "ALRM",
                                                      true}),
                         [](const ::testing::TestParamInfo<SelfSignal>& c) { return c.param.name; });

}  // namespace
}  // namespace vemba_test
