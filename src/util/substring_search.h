#pragma once
// The first place of one needle in texts, found in time linear in the text
// and the needle (Knuth-Morris-Pratt): a text and a needle chosen together,
// such as a run of one letter searched for that letter's run and one other,
// cost no more than any other pair. The search of the standard library may
// compare each place of the text with most of the needle.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vemba_util {

class SubstringSearch {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  /// Costs time and memory linear in the needle, once for every text.
  explicit SubstringSearch(std::string_view needle);

  /// The byte offset of the needle's first occurrence in `text`, or npos; 0
  /// for an empty needle. `equal` compares a byte of the text with one of
  /// the needle; it is called at most twice as many times as the text has
  /// bytes.
  template <class Equal = std::equal_to<char>>
  std::size_t find(std::string_view text, Equal&& equal = {}) const;

 private:
  std::string needle_;
  // border_[i]: the length of the longest proper prefix of the needle's
  // first i + 1 bytes that is also their suffix.
  std::vector<std::size_t> border_;
};

template <class Equal>
std::size_t SubstringSearch::find(std::string_view text, Equal&& equal) const {
  const std::size_t m = needle_.size();
  if (m == 0) return 0;
  // Each comparison either moves on in the text or shortens the match by at
  // least one, and a match never grows by more than the text moves on.
  const char* const t = text.data();
  const char* const p = needle_.data();
  const std::size_t* const border = border_.data();
  std::size_t matched = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    while (matched > 0 && !equal(t[i], p[matched])) matched = border[matched - 1];
    if (matched > 0 || equal(t[i], p[0])) ++matched;
    if (matched == m) return i + 1 - m;
  }
  return npos;
}

}  // namespace vemba_util
