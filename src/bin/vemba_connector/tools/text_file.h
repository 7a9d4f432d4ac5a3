#pragma once
// A text file read whole in pieces: its UTF-8 checked as it goes, only the
// characters a reply can hold kept, so memory does not follow its size.

#include "util/byte_source.h"

#include <cstddef>
#include <optional>
#include <string>

namespace vemba_connector {

/// The first `max_chars` characters of everything `source` holds, when all
/// of it is valid UTF-8 (a sequence may be split between pieces); none when
/// it is not, or when a read fails. Holds one piece of `piece` bytes and the
/// characters kept.
std::optional<std::string> read_utf8_prefix(vemba_util::ByteSource& source, std::size_t max_chars,
                                            std::size_t piece = 64u << 10);

}  // namespace vemba_connector
