#include "filter/match/fragment_matcher.h"

#include <cstring>

#include "filter/match/can_occur.h"
#include "filter/scan/byte_scan.h"

namespace linesieve {

FragmentMatcher::FragmentMatcher(std::string_view fragment)
    : fragment_(fragment), can_occur_(CanOccur(fragment)) {
  if (can_occur_) {
    ends_ = {static_cast<unsigned char>(fragment.front()),
             static_cast<unsigned char>(fragment.back()), fragment.size()};
  }
}

std::size_t FragmentMatcher::Find(std::string_view text) const {
  const std::size_t size = fragment_.size();
  if (!can_occur_ || size > text.size()) return npos;
  const char* const data = text.data();
  if (size == 1) {
    const void* found = std::memchr(data, fragment_[0], text.size());
    return found ? static_cast<const char*>(found) - data : npos;
  }
  return FindFragment(data, text.size(), fragment_);
}

const char* FragmentMatcher::NextOccurrence(const char* from, const char* end) const {
  const std::size_t found = Find(std::string_view(from, end - from));
  return found == npos ? end : from + found;
}

}  // namespace linesieve
