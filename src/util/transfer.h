#pragma once
// The most one read or write asks for.

#include <algorithm>
#include <cstddef>

namespace vemba_util {

/// macOS fails a read or write of more than INT_MAX bytes with EINVAL, where
/// Linux transfers part of it: every loop of reads or writes asks for at most
/// this much a call and goes on with the rest.
inline constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

/// `size`, or kMaxTransfer when that is less.
constexpr std::size_t transfer_size(std::size_t size) { return std::min(size, kMaxTransfer); }

}  // namespace vemba_util
