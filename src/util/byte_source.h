#pragma once
// Bytes handed out as a reader asks for them: an open file read from its
// start, never past the size it had when opened, or bytes already in memory.
// What a reader costs then follows what it asks for, not the file's size.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vemba_util {

class ByteSource {
 public:
  /// The file open on `fd` (not taken over: the caller closes it) from its
  /// first byte to `size`, the size it had when opened; bytes it gains later
  /// are never read, so a file that keeps growing cannot hold a reader. One
  /// empty at open is still read once, so that a folder tells its error.
  static ByteSource file(int fd, std::uint64_t size);
  /// Bytes in memory, which must outlive the source.
  static ByteSource bytes(std::string_view bytes);

  /// Fills `out` with the next `n` bytes, or fewer at the end; 0 at the end
  /// or after a failed read (see `error`).
  std::size_t read(void* out, std::size_t n);
  /// Passes over the next `n` bytes without reading them (fewer at the end).
  void skip(std::uint64_t n);
  /// Back to the first byte.
  void rewind() { at_ = 0; }

  /// Bytes from here to the end.
  std::uint64_t left() const { return end_ - at_; }
  /// Where the source ends: the size at open, or where the file turned out
  /// to end when it shrank.
  std::uint64_t size() const { return end_; }
  /// The system's text of the read that failed; empty while none has.
  const std::string& error() const { return error_; }
  /// Bytes that `read` handed out so far: what a reader actually took.
  std::uint64_t handed() const { return handed_; }

 private:
  ByteSource(int fd, std::string_view bytes, std::uint64_t end) : fd_(fd), bytes_(bytes), end_(end) {}

  int fd_;                  // -1 for bytes in memory
  std::string_view bytes_;  // the bytes, when in memory
  std::uint64_t end_;
  std::uint64_t at_ = 0;
  std::uint64_t handed_ = 0;
  std::string error_;
};

}  // namespace vemba_util
