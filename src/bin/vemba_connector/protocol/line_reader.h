#pragma once
// The request lines from the host. A thread of its own reads them as they
// come in and stamps each with its arrival, so that a call's bounds count
// from when the host sent it, even while the calls before it are served.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace vemba_connector {

class LineReader {
 public:
  struct Line {
    std::string text;  // with its "\n"; the last line may lack it
    std::chrono::steady_clock::time_point arrived;
  };

  /// How far the reading runs ahead of the loop. The rule: the lines read
  /// and not yet taken, each counted by its text's whole buffer (which
  /// growing by appends may have made up to twice the text) and its slot (so
  /// that many short lines count too), together with the buffer of the line
  /// being read, stay under `kBytes`. There the reading waits until the loop
  /// takes a line, and a faster host waits at the pipe; a line read after
  /// such a wait is stamped when it was read, not when the host wrote it.
  /// The line being read passes the bound only once no other line waits to
  /// be taken: a line has no length limit.
  class Budget {
   public:
    static constexpr std::size_t kBytes = std::size_t{4} << 20;

    void queued(const Line& line) { held_ += charge(line); }
    void taken(const Line& line) { held_ -= charge(line); }
    /// Whether the lines held and the `reading` bytes of the line being
    /// read are at the bound.
    bool reached(std::size_t reading) const { return held_ + reading >= kBytes; }
    /// Whether the reading may go on.
    bool has_room(std::size_t reading, bool lines_waiting) const { return !lines_waiting || !reached(reading); }

   private:
    static std::size_t charge(const Line& line) { return line.text.capacity() + sizeof(Line); }
    std::size_t held_ = 0;
  };

  /// When a burst of input reached the bound, a pause this long once the
  /// loop has taken every line tells that the burst is over.
  static constexpr std::chrono::milliseconds kBurstOver{100};

  /// Starts reading `fd`, which stays the caller's; the system's text when no
  /// reading thread can be started. Once `stop` (when not -1) is readable,
  /// the reading ends: the lines read stay to be taken, a line not yet whole
  /// is dropped.
  static std::expected<std::unique_ptr<LineReader>, std::string> start(int fd, int stop = -1);
  /// Stops the reading; what was not taken is dropped.
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  /// The next line, waiting for it; none at the end of the input or on a
  /// read error, at once when `fd` is not open for reading.
  std::optional<Line> next();
  /// Whether a burst that reached the bound is over: after one, waits up to
  /// `kBurstOver` for the next line, and true when none came (the loop then
  /// gives the memory the burst took back); at once false otherwise.
  bool paused_after_burst();

 private:
  LineReader(int fd, int stop, const int (&wake)[2]) : fd_(fd), stop_(stop), wake_{wake[0], wake[1]} {}
  // The reading thread: reads until the input ends or the reading is stopped.
  void read_all();
  // Waits while the bound is reached; false once the reading is stopped.
  bool wait_for_room();
  // One wait and one read; false once the input ended or the reading was
  // stopped.
  bool read_once(std::string& piece);
  // Appends a piece of input, queueing each line it completes.
  void take_in(std::string_view piece, std::chrono::steady_clock::time_point at);
  // Under the lock: queues the line read so far.
  void queue_partial(std::chrono::steady_clock::time_point at);
  // The input ended: the line read so far is queued when `keep_partial`.
  void end(bool keep_partial = true);
  // Under the lock: whether a line waits to be taken or the input ended.
  bool line_or_end() const { return !lines_.empty() || ended_; }

  const int fd_;
  const int stop_;
  const int wake_[2];    // written to stop the reading
  std::string partial_;  // the reading thread's: a line not yet whole
  std::mutex mutex_;
  std::condition_variable ready_;  // a line queued, or the input ended
  std::condition_variable room_;   // a line taken, or the reading stopped
  std::deque<Line> lines_;
  Budget budget_;  // what lines_ holds
  bool ended_ = false;
  bool stopping_ = false;
  bool burst_ = false;  // the bound was reached since a burst was last over
  std::thread reading_;
};

}  // namespace vemba_connector
