#include "vemba_connector/protocol/ready.h"

#include <poll.h>
#include <sys/select.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vemba_connector {
namespace {

// poll() for descriptors beyond what select() can hold.
Ready poll_ready(int fd, Direction direction, std::initializer_list<int> wakes) {
  std::vector<pollfd> fds{{fd, static_cast<short>(direction == Direction::kRead ? POLLIN : POLLOUT), 0}};
  for (const int wake : wakes) fds.push_back({wake, POLLIN, 0});  // poll skips a negative one
  for (;;) {
    const int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), -1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (fds[0].revents & POLLNVAL)) return Ready::kFailed;
    if (std::any_of(fds.begin() + 1, fds.end(), [](const pollfd& p) { return p.revents != 0; })) return Ready::kWake;
    return Ready::kFd;
  }
}

}  // namespace

// select(), not poll(): macOS's poll() takes no terminal, which a user
// trying the server by hand may have on standard input.
Ready wait_ready(int fd, Direction direction, std::initializer_list<int> wakes) {
  int highest = fd;
  for (const int wake : wakes) highest = std::max(highest, wake);
  if (fd < 0 || highest >= FD_SETSIZE) return poll_ready(fd, direction, wakes);
  for (;;) {
    fd_set readable, writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_SET(fd, direction == Direction::kRead ? &readable : &writable);
    for (const int wake : wakes)
      if (wake >= 0) FD_SET(wake, &readable);
    const int n = ::select(highest + 1, &readable, &writable, nullptr, nullptr);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Ready::kFailed;
    for (const int wake : wakes)
      if (wake >= 0 && FD_ISSET(wake, &readable)) return Ready::kWake;
    return Ready::kFd;
  }
}

}  // namespace vemba_connector
