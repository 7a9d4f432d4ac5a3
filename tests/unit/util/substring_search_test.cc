#include "util/substring_search.h"

#include <gtest/gtest.h>

#include <random>

namespace vemba_util {
namespace {

TEST(SubstringSearch, FindsTheFirstPlaceAsTheStandardSearchDoes) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 20000; ++trial) {
    // Two letters, so that near misses and overlaps are common.
    auto word = [&](std::size_t most) {
      std::string w(random() % (most + 1), 'a');
      for (char& c : w) c = "ab"[random() % 2];
      return w;
    };
    const std::string text = word(14), needle = word(5);
    SCOPED_TRACE(testing::Message() << '"' << needle << "\" in \"" << text << '"');
    EXPECT_EQ(SubstringSearch(needle).find(text), std::string_view(text).find(needle));
  }
}

// Pairs that drive a naive search to compare nearly the whole needle at every
// place of the text; counted, the comparisons stay within twice the text.
TEST(SubstringSearch, ComparesAtMostTwiceTheText) {
  const std::string a_run(200'000, 'a'), ab_run = [] {
    std::string s;
    for (int i = 0; i < 100'000; ++i) s += "ab";
    return s;
  }();
  struct Case {
    const char* name;
    std::string text, needle;
    std::size_t at;
  };
  const Case cases[] = {
      {"a run and one other letter", a_run, std::string(20'000, 'a') + "b", SubstringSearch::npos},
      {"found at the very end", a_run + "b", std::string(20'000, 'a') + "b", 180'000},
      {"a repeated pair", ab_run, ab_run.substr(0, 40'000) + "b", SubstringSearch::npos},
      {"a needle longer than the text", "aaa", "aaaa", SubstringSearch::npos},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t comparisons = 0;
    const std::size_t at = SubstringSearch(c.needle).find(c.text, [&](char x, char y) {
      ++comparisons;
      return x == y;
    });
    EXPECT_EQ(at, c.at);
    EXPECT_LE(comparisons, 2 * c.text.size());
  }
}

}  // namespace
}  // namespace vemba_util
