#pragma once

// The Teddy kernel, written once over a vector width and built in a file of
// its own for each instruction set it needs (SSSE3's byte shuffle, AVX2), so
// that code for one processor cannot stand in for the other. Internal
// linkage only.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "filter/match/teddy_masks.h"

namespace linesieve {
namespace {

#if defined(__SSSE3__)
struct Ssse3 {
  using Vector = __m128i;
  static constexpr std::size_t kWidth = 16;
  static Vector Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static Vector LoadTable(const unsigned char* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  }
  static Vector Splat(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector HighNibbles(Vector v, Vector nibble) {
    return _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
  }
  static Vector Shuffle(Vector table, Vector index) { return _mm_shuffle_epi8(table, index); }
  static std::uint32_t NonZero(Vector v) {
    return ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) &
           0xFFFF;
  }
  static bool Any(Vector v) { return NonZero(v) != 0; }
};
#endif

#if defined(__AVX2__)
struct Avx2 {
  using Vector = __m256i;
  static constexpr std::size_t kWidth = 32;
  static Vector Load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static Vector LoadTable(const unsigned char* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
  }
  static Vector Splat(unsigned char byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector HighNibbles(Vector v, Vector nibble) {
    return _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  }
  static Vector Shuffle(Vector table, Vector index) { return _mm256_shuffle_epi8(table, index); }
  static std::uint32_t NonZero(Vector v) {
    return ~static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
  }
  static bool Any(Vector v) { return !_mm256_testz_si256(v, v); }
};
#endif

// The buckets that may begin at each of the kWidth places from p (a byte
// that is not zero where one may), for the first kBytes bytes of the
// fragments, in any of kSets (1 or 2) sets of masks: reads p[0] to
// p[kWidth + kBytes - 2]. The sets share the nibbles; bytes from
// TeddyMasks::kOneSetFrom on have one set for both (two sets, four bytes).
// kBelow0x80: each fragment's first kBytes bytes are below 0x80
// (TeddyMasks::below_0x80).
template <class V, std::size_t kBytes, std::size_t kSets, bool kBelow0x80>
typename V::Vector TeddyCandidates(const TeddyMasks& masks, const unsigned char* p,
                                   typename V::Vector nibble) {
  constexpr std::size_t kSetsUpTo =
      kSets == 2 && kBytes == TeddyMasks::kMostWidth ? TeddyMasks::kOneSetFrom : kBytes;
  // The last byte's high nibble is not looked at where the shuffle of the
  // byte as it is already stops every byte of 0x80 or more: of the bytes
  // below, it would stop few that the bytes before have let through, and
  // the places it lets through are checked against `confirm`. One byte
  // alone has no such check.
  constexpr bool kLastByLowNibble = kBelow0x80 && kBytes >= 2;
  // Unrolled by packs rather than loops, which compilers may leave rolled
  // with the vectors in memory.
  const auto candidates = [&]<std::size_t... kByte>(std::index_sequence<kByte...>) {
    const typename V::Vector bytes[] = {V::Load(p + kByte)...};
    const typename V::Vector low[] = {
        (kBelow0x80 ? bytes[kByte] : V::And(bytes[kByte], nibble))...};
    const typename V::Vector high[] = {(kLastByLowNibble && kByte == kBytes - 1
                                            ? nibble
                                            : V::HighNibbles(bytes[kByte], nibble))...};
    const auto looked_up = [&](std::size_t set, std::size_t byte) {
      const auto by_low = V::Shuffle(V::LoadTable(masks.low[set][byte]), low[byte]);
      if (kLastByLowNibble && byte == kBytes - 1) return by_low;
      return V::And(by_low, V::Shuffle(V::LoadTable(masks.high[set][byte]), high[byte]));
    };
    const auto in_set = [&](std::size_t set) {
      typename V::Vector buckets = V::Splat(0xFF);
      ((kByte < kSetsUpTo ? buckets = V::And(buckets, looked_up(set, kByte)) : buckets), ...);
      return buckets;
    };
    typename V::Vector buckets = kSets == 1 ? in_set(0) : V::Or(in_set(0), in_set(1));
    ((kByte >= kSetsUpTo ? buckets = V::And(buckets, looked_up(0, kByte)) : buckets), ...);
    return buckets;
  };
  return candidates(std::make_index_sequence<kBytes>{});
}

// The first of the places from p whose byte in `buckets` is not zero that
// `confirm` takes too, or null.
template <class V, std::size_t kBytes>
const unsigned char* TeddyConfirmed(const TeddyMasks& masks, const unsigned char* p,
                                    typename V::Vector buckets) {
  for (std::uint32_t found = V::NonZero(buckets); found != 0; found &= found - 1) {
    const unsigned char* const at = p + __builtin_ctz(found);
    if constexpr (kBytes == 1) {
      return at;
    } else {
      const std::uint32_t hash = TeddyConfirmHash<kBytes>(at);
      if ((masks.confirm[hash >> 5] >> (hash & 31)) & 1) return at;
    }
  }
  return nullptr;
}

// The first place in [p, end) where the filter passes with a whole vector of
// places ahead, or the first place without: where a narrower kernel goes on.
// A place the nibbles let through is looked up in `confirm` before it is
// answered, so that text where they let many through does not leave the
// loop for each. Two vectors a step, with one test for both.
template <class V, std::size_t kBytes, std::size_t kSets, bool kBelow0x80>
const unsigned char* TeddyFindWith(const TeddyMasks& masks, const unsigned char* p,
                                   const unsigned char* end) {
  const auto nibble = V::Splat(0x0F);
  constexpr auto kReach = static_cast<std::ptrdiff_t>(V::kWidth + kBytes - 1);
  for (; end - p >= kReach + static_cast<std::ptrdiff_t>(V::kWidth); p += 2 * V::kWidth) {
    const auto buckets = TeddyCandidates<V, kBytes, kSets, kBelow0x80>(masks, p, nibble);
    const auto next = TeddyCandidates<V, kBytes, kSets, kBelow0x80>(masks, p + V::kWidth, nibble);
    if (!V::Any(V::Or(buckets, next))) continue;
    if (const unsigned char* at = TeddyConfirmed<V, kBytes>(masks, p, buckets)) return at;
    if (const unsigned char* at = TeddyConfirmed<V, kBytes>(masks, p + V::kWidth, next)) {
      return at;
    }
  }
  for (; end - p >= kReach; p += V::kWidth) {
    const auto buckets = TeddyCandidates<V, kBytes, kSets, kBelow0x80>(masks, p, nibble);
    if (const unsigned char* at = TeddyConfirmed<V, kBytes>(masks, p, buckets)) return at;
  }
  return p;
}

template <class V, std::size_t kSets, bool kBelow0x80>
const unsigned char* TeddyFindInSets(const TeddyMasks& masks, const unsigned char* p,
                                     const unsigned char* end) {
  switch (masks.width) {
    case 1:
      return TeddyFindWith<V, 1, kSets, kBelow0x80>(masks, p, end);
    case 2:
      return TeddyFindWith<V, 2, kSets, kBelow0x80>(masks, p, end);
    case 3:
      return TeddyFindWith<V, 3, kSets, kBelow0x80>(masks, p, end);
    default:
      return TeddyFindWith<V, 4, kSets, kBelow0x80>(masks, p, end);
  }
}

template <class V, bool kBelow0x80>
const unsigned char* TeddyFindBelow(const TeddyMasks& masks, const unsigned char* p,
                                    const unsigned char* end) {
  return masks.sets == 1 ? TeddyFindInSets<V, 1, kBelow0x80>(masks, p, end)
                         : TeddyFindInSets<V, 2, kBelow0x80>(masks, p, end);
}

template <class V>
const unsigned char* TeddyFindIn(const TeddyMasks& masks, const unsigned char* p,
                                 const unsigned char* end) {
  return masks.below_0x80 ? TeddyFindBelow<V, true>(masks, p, end)
                          : TeddyFindBelow<V, false>(masks, p, end);
}

}  // namespace
}  // namespace linesieve
