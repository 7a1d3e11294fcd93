// The prefix hash filter 32 places at a time; this file alone is compiled
// for AVX2 and is called only where the processor has it.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "filter/match/prefix_hash_tables.h"

namespace linesieve {
namespace {

// The hashes of the first kLength bytes of `words`.
template <unsigned kLength>
__m256i Hashes(__m256i words, __m128i shift) {
  const __m256i prefix = _mm256_and_si256(words, _mm256_set1_epi32(kPrefixMask[kLength]));
  return _mm256_srl_epi32(_mm256_mullo_epi32(prefix, _mm256_set1_epi32(kPrefixHashFactor[kLength])),
                          shift);
}

// Bit 0 set where one of the 8 hashes has its bit in `bits`. The hashes go
// through memory, two to a 64-bit word, and their bits are read by plain
// loads, shifted by BMI2's shrx: a vector gather costs more than 8 of them
// (some 30 cycles here), and so does taking the lanes out one by one. The
// search alone for 1,000 fragments, every second place: 0.97 ns per byte
// of text by gathers, 0.82 by plain loads and shifts by CL, 0.67 by shrx.
std::uint32_t TestBits(const std::uint32_t* bits, __m256i hashes) {
  alignas(32) std::uint64_t pairs[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(pairs), hashes);
  std::uint32_t hits = 0;
  for (const std::uint64_t pair : pairs) {
    const auto low = static_cast<std::uint32_t>(pair);
    const auto high = static_cast<std::uint32_t>(pair >> 32);
    hits |= (bits[low >> 5] >> (low & 31)) | (bits[high >> 5] >> (high & 31));
  }
  return hits;
}

template <unsigned kStride, bool kTriples, bool kPairs>
const char* SkipWith(const PrefixHashTables& tables, const char* p, const char* end) {
  const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(tables.shift));
  const std::uint32_t* const bits = tables.bits;
  for (; end - p >= 35; p += 32) {
    // Lane j of the k-th load holds the four bytes at 4j + k.
    std::uint32_t hits = 0;
    for (unsigned k = 0; k < 4; k += kStride) {
      const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
      hits |= TestBits(bits, Hashes<4>(words, shift));
      if constexpr (kTriples) hits |= TestBits(bits, Hashes<3>(words, shift));
      if constexpr (kPairs) hits |= TestBits(bits, Hashes<2>(words, shift));
    }
    if (hits & 1) return p;
  }
  return p;
}

}  // namespace

// The start of the first run of 32 places from p that holds one that
// passes (of those looked at, every stride-th), or where fewer than 32
// places with four bytes each are left.
const char* PrefixHashSkipAvx2(const PrefixHashTables& tables, const char* p, const char* end) {
  switch (tables.stride) {
    case 4:
      return SkipWith<4, false, false>(tables, p, end);
    case 2:
      return SkipWith<2, false, false>(tables, p, end);
    default:
      if (tables.pairs) {
        return tables.triples ? SkipWith<1, true, true>(tables, p, end)
                              : SkipWith<1, false, true>(tables, p, end);
      }
      return tables.triples ? SkipWith<1, true, false>(tables, p, end)
                            : SkipWith<1, false, false>(tables, p, end);
  }
}

}  // namespace linesieve
