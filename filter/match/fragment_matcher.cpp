/*
 * Searches text for one fixed fragment, deciding once, at construction, whether it can occur at
 * all, so that later searches for an impossible one end at once.
 */
#include "filter/match/fragment_matcher.h"

#include "filter/match/can_occur.h"
#include "filter/scan/byte_scan.h"

namespace linesieve {

FragmentMatcher::FragmentMatcher(std::string_view fragment)
    : fragment_(fragment), can_occur_(CanOccur(fragment)) {
  // Also keeps front() and back() from being called on an empty fragment.
  if (can_occur_) {
    ends_ = {static_cast<unsigned char>(fragment.front()),
             static_cast<unsigned char>(fragment.back()), fragment.size(), fragment_.data()};
  }
}

std::size_t FragmentMatcher::Find(std::string_view text) const {
  return can_occur_ ? FindFragment(text.data(), text.size(), fragment_) : npos;
}

const char* FragmentMatcher::NextOccurrence(const char* from, const char* end) const {
  const std::size_t found = Find(std::string_view(from, end - from));
  // Find() counts from `from`, so an occurrence at offset 3 is from + 3.
  return found == npos ? end : from + found;
}

}  // namespace linesieve
