#pragma once

// The scan kernels of byte_scan.cpp, written once over a vector width and
// built twice: with SSE2 for every x86-64 processor and, in a file of its own
// compiled for AVX2, 32 bytes at a time where the processor has it. Everything
// here has internal linkage and nothing uses a library header's inline
// code, so the AVX2 build cannot stand in for the other one.
#include <immintrin.h>
#include <string.h>

#include <cstddef>
#include <cstdint>

namespace linesieve {
namespace {

constexpr unsigned char kEndMarkByte = 0x1A;
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

struct Sse2 {
  using Vector = __m128i;
  static constexpr std::size_t kWidth = 16;
  static Vector Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static Vector Splat(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static Vector Equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector AndNot(Vector a, Vector b) { return _mm_andnot_si128(a, b); }  // ~a & b
  static Vector Min(Vector a, Vector b) { return _mm_min_epu8(a, b); }
  static std::uint32_t Mask(Vector v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
};

#if defined(__AVX2__)
struct Avx2 {
  using Vector = __m256i;
  static constexpr std::size_t kWidth = 32;
  static Vector Load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static Vector Splat(unsigned char byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  static Vector Equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector AndNot(Vector a, Vector b) { return _mm256_andnot_si256(a, b); }
  static Vector Min(Vector a, Vector b) { return _mm256_min_epu8(a, b); }
  static std::uint32_t Mask(Vector v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  }
};
#endif

enum class Stop { kNone, kBeforeLine, kAfterLineEnd };

// Whether the byte at i ends a run of verbatim lines: an end mark, a CR that
// does not start CR LF, or an LF without its CR cut the run before their
// line; an LF followed by a blank ends it after that LF.
Stop StopAt(const unsigned char* p, std::size_t i, std::size_t size) {
  switch (p[i]) {
    case kEndMarkByte:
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

template <class V>
std::size_t VerbatimLinesLengthWith(const unsigned char* p, std::size_t size) {
  if (size == 0 || p[0] <= 0x20) return 0;
  std::size_t i = 1;
  const auto end_mark = V::Splat(kEndMarkByte), cr = V::Splat('\r'), lf = V::Splat('\n'),
             space = V::Splat(0x20), all = V::Equal(cr, cr);
  // A chunk at a time, each byte looked at with its neighbours on both sides.
  for (; i + V::kWidth + 1 <= size; i += V::kWidth) {
    const auto cur = V::Load(p + i);
    const auto is_cr = V::Equal(cur, cr), is_lf = V::Equal(cur, lf);
    const auto is_mark = V::Equal(cur, end_mark);
    // Most chunks hold no CR, LF or end mark: they need no closer look.
    if (V::Mask(V::Or(V::Or(is_cr, is_lf), is_mark)) == 0) continue;
    const auto prev = V::Load(p + i - 1), next = V::Load(p + i + 1);
    const auto lone_cr = V::AndNot(V::Equal(next, lf), is_cr);
    const auto odd_lf = V::And(
        is_lf, V::Or(V::AndNot(V::Equal(prev, cr), all), V::Equal(V::Min(next, space), next)));
    if (const std::uint32_t mask = V::Mask(V::Or(V::Or(is_mark, lone_cr), odd_lf))) {
      i += __builtin_ctz(mask);  // the scalar loop below tells what stops here
      break;
    }
  }
  Stop stop = Stop::kNone;
  for (; i < size; ++i) {
    stop = StopAt(p, i, size);
    if (stop != Stop::kNone) break;
  }
  if (stop == Stop::kAfterLineEnd) return i + 1;
  const std::size_t limit = stop == Stop::kNone ? size : i;
  const void* last_lf = ::memrchr(p, '\n', limit);
  return last_lf ? static_cast<const unsigned char*>(last_lf) - p + 1 : 0;
}

// Where the needle (two bytes or more, no longer than the text) first begins.
// A chunk of places is tested at once by the needle's first and last bytes,
// and the whole needle is compared only where both agree.
template <class V>
std::size_t FindFragmentWith(const unsigned char* data, std::size_t size,
                             const unsigned char* bytes, std::size_t length) {
  const std::size_t starts = size - length + 1;  // places the needle could begin
  std::size_t at = 0;
  if (starts >= V::kWidth) {
    const auto first = V::Splat(bytes[0]), last = V::Splat(bytes[length - 1]);
    for (;;) {
      const bool final_chunk = at + V::kWidth >= starts;
      if (final_chunk) at = starts - V::kWidth;  // overlaps places already tested
      for (std::uint32_t mask = V::Mask(V::And(V::Equal(V::Load(data + at), first),
                                               V::Equal(V::Load(data + at + length - 1), last)));
           mask != 0; mask &= mask - 1) {
        const std::size_t place = at + __builtin_ctz(mask);
        if (::memcmp(data + place + 1, bytes + 1, length - 2) == 0) return place;
      }
      if (final_chunk) return kNotFound;
      at += V::kWidth;
    }
  }
  if constexpr (V::kWidth > Sse2::kWidth) {
    if (starts >= Sse2::kWidth) return FindFragmentWith<Sse2>(data, size, bytes, length);
  }
  for (; at < starts; ++at) {
    if (data[at] == bytes[0] && data[at + length - 1] == bytes[length - 1] &&
        ::memcmp(data + at + 1, bytes + 1, length - 2) == 0) {
      return at;
    }
  }
  return kNotFound;
}

}  // namespace
}  // namespace linesieve
