#include "byte_scan.h"

#include <cstring>

namespace linesieve {
namespace {

enum class Stop { kNone, kBeforeLine, kAfterLineEnd };

// Whether the byte at i ends a run of verbatim lines: an end mark, a CR that
// does not start CR LF, or an LF without its CR cut the run before their
// line; an LF followed by a blank ends it after that LF.
Stop StopAt(const unsigned char* p, std::size_t i, std::size_t size) {
  switch (p[i]) {
    case kEndMark:
      return Stop::kBeforeLine;
    case '\r':
      return i + 1 < size && p[i + 1] == '\n' ? Stop::kNone : Stop::kBeforeLine;
    case '\n':
      if (i == 0 || p[i - 1] != '\r') return Stop::kBeforeLine;
      return i + 1 < size && p[i + 1] <= 0x20 ? Stop::kAfterLineEnd : Stop::kNone;
    default:
      return Stop::kNone;
  }
}

}  // namespace

std::size_t VerbatimLinesLength(const char* text, std::size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  if (size == 0 || p[0] <= 0x20) return 0;
  std::size_t i = 1;
  Stop stop = Stop::kNone;
#if defined(__SSE2__)
  // 16 bytes at a time, each looked at with its neighbours on both sides.
  const __m128i end_mark = _mm_set1_epi8(kEndMark), cr = _mm_set1_epi8('\r'),
                lf = _mm_set1_epi8('\n'), space = _mm_set1_epi8(0x20);
  for (; i + 17 <= size; i += 16) {
    const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i - 1));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const __m128i is_lf = _mm_cmpeq_epi8(cur, lf);
    const __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(next, lf), _mm_cmpeq_epi8(cur, cr));
    const __m128i odd_lf = _mm_and_si128(
        is_lf, _mm_or_si128(_mm_andnot_si128(_mm_cmpeq_epi8(prev, cr), _mm_set1_epi8(-1)),
                            _mm_cmpeq_epi8(_mm_min_epu8(next, space), next)));
    const int mask = _mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(cur, end_mark), lone_cr), odd_lf));
    if (mask != 0) {
      i += __builtin_ctz(mask);  // the scalar loop below tells what stops here
      break;
    }
  }
#endif
  for (; i < size; ++i) {
    stop = StopAt(p, i, size);
    if (stop != Stop::kNone) break;
  }
  if (stop == Stop::kAfterLineEnd) return i + 1;
  const std::size_t limit = stop == Stop::kNone ? size : i;
  const void* last_lf = ::memrchr(p, '\n', limit);
  return last_lf ? static_cast<const unsigned char*>(last_lf) - p + 1 : 0;
}

}  // namespace linesieve
