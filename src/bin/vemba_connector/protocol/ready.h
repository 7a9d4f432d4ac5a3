#pragma once
// Waiting for a descriptor of the host's streams to be ready, which a host
// may have made non-blocking.

#include <initializer_list>

namespace vemba_connector {

enum class Direction { kRead, kWrite };
enum class Ready { kFd, kWake, kFailed };

/// Blocks until `fd` can be read or written, as `direction` says, or until
/// one of `wakes` (-1 for none) can be read. kFailed when the system refuses
/// the wait (a descriptor that is not open).
Ready wait_ready(int fd, Direction direction, std::initializer_list<int> wakes = {});

}  // namespace vemba_connector
