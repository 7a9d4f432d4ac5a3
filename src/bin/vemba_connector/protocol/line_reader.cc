#include "vemba_connector/protocol/line_reader.h"

#include "util/time_source.h"
#include "util/transfer.h"
#include "vemba_connector/protocol/ready.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

namespace vemba_connector {
namespace {

constexpr std::size_t kPiece = 1 << 16;

// The write end of a pipe is never ready to be read, so a wait on it would
// never end; a file open for writing only fails its first read anyway.
bool readable(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_WRONLY;
}

}  // namespace

std::expected<std::unique_ptr<LineReader>, std::string> LineReader::start(int fd, int stop) {
  int wake[2];
  if (::pipe(wake) != 0) return std::unexpected(std::string("read the input: ") + std::strerror(errno));
  for (const int end : wake) ::fcntl(end, F_SETFD, FD_CLOEXEC);
  std::unique_ptr<LineReader> reader(new LineReader(fd, stop, wake));
  try {
    reader->reading_ = std::thread([r = reader.get()] { r->read_all(); });
  } catch (const std::exception& e) {
    return std::unexpected(std::string("read the input: ") + e.what());
  }
  return reader;
}

LineReader::~LineReader() {
  if (reading_.joinable()) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stopping_ = true;
    }
    room_.notify_one();
    const char stop = 0;
    while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    reading_.join();
  }
  for (const int end : wake_) ::close(end);
}

void LineReader::read_all() {
  if (!readable(fd_)) return end();
  std::string piece(kPiece, '\0');
  while (wait_for_room() && read_once(piece)) {
  }
}

bool LineReader::wait_for_room() {
  std::unique_lock<std::mutex> hold(mutex_);
  if (budget_.reached(partial_.capacity())) burst_ = true;
  room_.wait(hold, [this] { return stopping_ || budget_.has_room(partial_.capacity(), !lines_.empty()); });
  return !stopping_;
}

void LineReader::queue_partial(std::chrono::steady_clock::time_point at) {
  lines_.push_back({std::move(partial_), at});
  budget_.queued(lines_.back());
  partial_.clear();
}

void LineReader::take_in(std::string_view piece, std::chrono::steady_clock::time_point at) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (std::size_t line_end; (line_end = piece.find('\n')) != std::string_view::npos;) {
    partial_.append(piece.substr(0, line_end + 1));
    queue_partial(at);
    piece.remove_prefix(line_end + 1);
  }
  partial_.append(piece);
  ready_.notify_one();
}

void LineReader::end(bool keep_partial) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (keep_partial && !partial_.empty()) queue_partial(vemba_util::time_source().now());
  ended_ = true;
  ready_.notify_one();
}

bool LineReader::read_once(std::string& piece) {
  // A host may hand down a non-blocking descriptor: the wait covers it. A
  // stop ends the input there: a line cut short by it is no request.
  const Ready ready = wait_ready(fd_, Direction::kRead, {wake_[0], stop_});
  if (ready == Ready::kWake) {
    end(false);
    return false;
  }
  const ssize_t n = ::read(fd_, piece.data(), vemba_util::transfer_size(piece.size()));
  if (n > 0) {
    take_in(std::string_view(piece.data(), static_cast<std::size_t>(n)), vemba_util::time_source().now());
    return true;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) && ready != Ready::kFailed) return true;
  end();
  return false;
}

std::optional<LineReader::Line> LineReader::next() {
  std::unique_lock<std::mutex> hold(mutex_);
  ready_.wait(hold, [this] { return line_or_end(); });
  if (lines_.empty()) return std::nullopt;
  budget_.taken(lines_.front());
  Line line = std::move(lines_.front());
  lines_.pop_front();
  room_.notify_one();
  return line;
}

bool LineReader::paused_after_burst() {
  std::unique_lock<std::mutex> hold(mutex_);
  if (!burst_) return false;
  // The loop comes back for more only once the line before is served and
  // gone; nothing queued for a while then means the burst is over, not that
  // the reading is a moment behind.
  if (vemba_util::time_source().wait_for(ready_, hold, kBurstOver, [this] { return line_or_end(); })) return false;
  burst_ = false;
  return true;
}

}  // namespace vemba_connector
