/*
 * Searches a text for one fixed run of bytes and answers the offset of its first occurrence. The
 * constructor settles once whether the fragment can occur at all. Find() then uses memchr for a
 * single byte, a vector test where the build and the number of places allow it, and a plain loop
 * otherwise.
 */
#include "fragment_matcher.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linesieve {

FragmentMatcher::FragmentMatcher(std::string_view fragment)
    : fragment_(fragment),
      can_occur_(!fragment.empty() && fragment.find_first_of("\r\n\x1a") == npos) {}

std::size_t FragmentMatcher::Find(std::string_view text) const {
  const std::size_t size = fragment_.size();
  // Also keeps the subtraction for `starts` from wrapping.
  if (!can_occur_ || size > text.size()) return npos;
  const char* const data = text.data();
  if (size == 1) {
    const void* found = std::memchr(data, fragment_[0], text.size());
    return found ? static_cast<const char*>(found) - data : npos;
  }
  const char* const needle = fragment_.data();
  // A text of 10 bytes and a fragment of 3 give 8 places, 0 to 7.
  const std::size_t starts = text.size() - size + 1;  // places the fragment could begin
  std::size_t at = 0;
#if defined(__SSE2__)
  // Test 16 places at once by the fragment's first and last bytes, and
  // compare the whole fragment only where both agree.
  if (starts >= 16) {
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[size - 1]);
    for (;;) {
      const bool final_chunk = at + 16 >= starts;
      // With 20 places the second chunk begins at 4, not 16, so neither load passes the end of the
      // text.
      if (final_chunk) at = starts - 16;  // overlaps places already tested
      const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + size - 1));
      for (int mask = _mm_movemask_epi8(
               _mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last)));
           mask != 0; mask &= mask - 1) {
        const std::size_t place = at + __builtin_ctz(mask);
        // The lowest set bit is tried first, so the earliest place wins. One-byte fragments
        // returned above, so size - 2 cannot wrap.
        if (std::memcmp(data + place + 1, needle + 1, size - 2) == 0) return place;
      }
      if (final_chunk) return npos;
      at += 16;
    }
  }
#endif
  for (; at < starts; ++at) {
    if (data[at] == needle[0] && data[at + size - 1] == needle[size - 1] &&
        std::memcmp(data + at + 1, needle + 1, size - 2) == 0) {
      return at;
    }
  }
  return npos;
}

}  // namespace linesieve
