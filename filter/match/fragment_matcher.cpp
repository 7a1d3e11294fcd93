#include "filter/match/fragment_matcher.h"

#include <cstdint>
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
  return can_occur_ ? FindFragment(text.data(), text.size(), fragment_) : npos;
}

namespace {

template <class Word>
Word WordAt(const char* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whether the `size` bytes at a and b agree; from 4 to 16 bytes by two
// loads that overlap, without a call: the splitter asks at every place
// where the fragment's first and last bytes stand.
bool SameBytes(const char* a, const char* b, std::size_t size) {
  if (size >= 8 && size <= 16) {
    return WordAt<std::uint64_t>(a) == WordAt<std::uint64_t>(b) &&
           WordAt<std::uint64_t>(a + size - 8) == WordAt<std::uint64_t>(b + size - 8);
  }
  if (size >= 4 && size < 8) {
    return WordAt<std::uint32_t>(a) == WordAt<std::uint32_t>(b) &&
           WordAt<std::uint32_t>(a + size - 4) == WordAt<std::uint32_t>(b + size - 4);
  }
  return std::memcmp(a, b, size) == 0;
}

}  // namespace

bool FragmentMatcher::BeginsAt(const char* at, const char* end) const {
  return can_occur_ && static_cast<std::size_t>(end - at) >= fragment_.size() &&
         SameBytes(at, fragment_.data(), fragment_.size());
}

const char* FragmentMatcher::NextOccurrence(const char* from, const char* end) const {
  const std::size_t found = Find(std::string_view(from, end - from));
  return found == npos ? end : from + found;
}

}  // namespace linesieve
