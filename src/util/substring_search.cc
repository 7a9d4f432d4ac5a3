/*
 * Builds the needle's border table once, so each later search of a text can fall back without
 * reading text bytes again.
 */
#include "util/substring_search.h"

namespace vemba_util {

SubstringSearch::SubstringSearch(std::string_view needle) : needle_(needle), border_(needle.size(), 0) {
  std::size_t k = 0;
  for (std::size_t i = 1; i < needle_.size(); ++i) {
    while (k > 0 && needle_[i] != needle_[k]) k = border_[k - 1];
    if (needle_[i] == needle_[k]) ++k;
    border_[i] = k;
  }
}

}  // namespace vemba_util
