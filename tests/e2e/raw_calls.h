#pragma once
// For tests that act while a call runs: a call sent as a raw line, the text
// of its reply line, and the exclusive lock another server would hold on a
// folder.

#include "project_io/json/json.h"
#include "support/session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

namespace vemba_test {

/// A "tools/call" with id 7 as one line, without its line end.
inline std::string call_line(std::string_view tool, const json::object& arguments) {
  return vemba_core::project_io::to_compact(
      json::object{{"jsonrpc", "2.0"},
                   {"id", 7},
                   {"method", "tools/call"},
                   {"params", json::object{{"name", tool}, {"arguments", arguments}}}});
}

/// The text of a reply line's first content item; "(no reply)" for none.
inline std::string reply_text(const std::optional<std::string>& line) {
  if (!line) return "(no reply)";
  return std::string(parse(*line).at("result").at("content").at(0).at("text").as_string());
}

/// The exclusive lock another server would hold on a folder, until let go.
class HeldByOther {
 public:
  explicit HeldByOther(const fs::path& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0) << folder;
  }
  ~HeldByOther() { let_go(); }
  HeldByOther(const HeldByOther&) = delete;
  HeldByOther& operator=(const HeldByOther&) = delete;
  void let_go() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace vemba_test
