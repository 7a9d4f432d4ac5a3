#include "vemba_connector/tools/text_file.h"

#include "project_io/json/json.h"
#include "project_io/json/text.h"

#include <algorithm>
#include <cstring>

namespace vemba_connector {
namespace {

using vemba_core::project_io::char_count;
using vemba_core::project_io::is_valid_utf8;
using vemba_core::project_io::take_chars;

// The longest UTF-8 sequence less one: what a piece may end with that the
// next one completes.
constexpr std::size_t kMaxCarried = 3;

// The length of `text` without a sequence cut short at its end.
std::size_t complete_length(std::string_view text) {
  const std::size_t n = text.size();
  for (std::size_t back = 1; back <= std::min(kMaxCarried, n); ++back) {
    const auto c = static_cast<unsigned char>(text[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: its lead is further back
    if (c < 0xC0) return n;
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    return length > back ? n - back : n;
  }
  return n;
}

}  // namespace

std::optional<std::string> read_utf8_prefix(vemba_util::ByteSource& source, std::size_t max_chars, std::size_t piece) {
  std::string buffer(kMaxCarried + piece, '\0');
  std::string kept;
  std::size_t kept_chars = 0, carried = 0;
  for (;;) {
    const std::size_t got = source.read(buffer.data() + carried, piece);
    if (!source.error().empty()) return std::nullopt;
    const std::string_view text(buffer.data(), carried + got);
    // At the end whatever was carried must stand on its own.
    const std::size_t whole = got == 0 ? text.size() : complete_length(text);
    // Each check ends where a sequence starts, so the checks together are
    // the check of the whole text.
    if (!is_valid_utf8(text.substr(0, whole))) return std::nullopt;
    if (kept_chars < max_chars) {
      const std::string_view taken = take_chars(text.substr(0, whole), max_chars - kept_chars);
      kept += taken;
      kept_chars += char_count(taken);
    }
    if (got == 0) return kept;
    carried = text.size() - whole;
    std::memmove(buffer.data(), buffer.data() + whole, carried);
  }
}

}  // namespace vemba_connector
