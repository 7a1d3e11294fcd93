#pragma once

#include <cstddef>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linesieve {

// The end mark: where the reader meets it between lines, the input ends.
inline constexpr char kEndMark = 0x1A;

// The first byte in [p, end) that equals a, b or c, or end. The reader's hot
// loop: lines are found by one scan for their stop bytes, 16 bytes at a time.
inline const char* FindFirstOf(const char* p, const char* end, char a, char b, char c) {
#if defined(__SSE2__)
  if (end - p >= 16) {
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
    const auto hits_at = [&](const char* chunk_at) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk_at));
      return _mm_movemask_epi8(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)),
                       _mm_cmpeq_epi8(chunk, vc)));
    };
    for (; end - p > 16; p += 16) {
      if (const int mask = hits_at(p)) return p + __builtin_ctz(mask);
    }
    // The last 16 bytes, overlapping bytes already found clean.
    const int mask = hits_at(end - 16);
    return mask ? end - 16 + __builtin_ctz(mask) : end;
  }
#endif
  for (; p < end; ++p) {
    if (*p == a || *p == b || *p == c) return p;
  }
  return end;
}

}  // namespace linesieve

namespace linesieve {

// The first byte in [p, end) above 0x20 or equal to the end mark 0x1A, or end:
// where blanks stop. Gigabytes of NUL bytes pass 16 at a time.
inline const char* SkipBlankBytes(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(0x20), end_mark = _mm_set1_epi8(kEndMark);
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const int blanks = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, space), chunk));
    const int marks = _mm_movemask_epi8(_mm_cmpeq_epi8(chunk, end_mark));
    if (const int stops = (~blanks & 0xFFFF) | marks) return p + __builtin_ctz(stops);
  }
#endif
  for (; p < end; ++p) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte > 0x20 || byte == kEndMark) return p;
  }
  return end;
}

// The length of the longest run of whole lines at the start of [p, p + size)
// that the reader would deliver unchanged, each followed by CR LF: every line
// begins with a byte above 0x20 and holds no CR, LF or end mark, and a line
// that begins with a blank ends the run. Zero when p[0] is a blank.
std::size_t VerbatimLinesLength(const char* p, std::size_t size);

// Whether the two scans above may use 32-byte vectors where the processor has
// them (the default); answers whether they now do. For tests, so that the
// 16-byte kernels are checked on such processors too.
bool SetWideScanEnabled(bool enabled);

// Where `needle`, of two bytes or more, first begins in [text, text + size),
// or std::string_view::npos.
std::size_t FindFragment(const char* text, std::size_t size, std::string_view needle);

}  // namespace linesieve
