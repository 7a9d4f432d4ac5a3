#include "vemba_connector/tools/text_file.h"

#include "project_io/json/json.h"
#include "project_io/json/text.h"

#include <gtest/gtest.h>

namespace vemba_connector {
namespace {

using vemba_core::project_io::is_valid_utf8;
using vemba_core::project_io::take_chars;
using vemba_util::ByteSource;

// Read in pieces of every small size, so that each sequence is split at each
// of its places, the answer is what the whole text read at once gives.
TEST(ReadUtf8Prefix, PiecesAnswerAsTheWholeText) {
  const std::string texts[] = {
      "",
      "plain",
      "\xC3\xA9t\xC3\xA9 \xE2\x80\xA6 \xF0\x9F\x8E\xAC end",  // two-, three- and four-byte characters
      "ends cut \xE2\x80",
      "a lone continuation \x80 here",
      "overlong \xC0\x80 nul",
      "surrogate \xED\xA0\x80 half",
      "past U+10FFFF \xF4\x90\x80\x80",
      "\xF0\x9F\x8E\xAC\xF0\x9F\x8E\xAC\xF0\x9F\x8E\xAC bad only far past the cap \xFF",
  };
  for (const std::string& text : texts) {
    for (std::size_t cap : {0, 1, 2, 5, 1000}) {
      for (std::size_t piece = 1; piece <= 9; ++piece) {
        SCOPED_TRACE(testing::Message() << '"' << text << "\" cap " << cap << " piece " << piece);
        ByteSource source = ByteSource::bytes(text);
        const auto got = read_utf8_prefix(source, cap, piece);
        if (!is_valid_utf8(text)) {
          EXPECT_FALSE(got);
          continue;
        }
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, take_chars(text, cap));
        EXPECT_EQ(source.left(), 0u);  // read whole, whatever the cap
      }
    }
  }
}

}  // namespace
}  // namespace vemba_connector
