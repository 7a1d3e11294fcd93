// The prefix hash filter 32 places at a time; this file alone is compiled
// for AVX2 and is called only where the processor has it.
#include <immintrin.h>

#include "filter/match/prefix_hash_tables.h"

namespace linesieve {
namespace {

// The bits of `bits` at the hashes of the first kLength bytes of `words`.
template <unsigned kLength>
__m256i Lookup(const int* bits, __m256i words, __m128i shift) {
  const __m256i prefix = _mm256_and_si256(words, _mm256_set1_epi32(kPrefixMask[kLength]));
  const __m256i hash = _mm256_srl_epi32(
      _mm256_mullo_epi32(prefix, _mm256_set1_epi32(kPrefixHashFactor[kLength])), shift);
  const __m256i got = _mm256_i32gather_epi32(bits, _mm256_srli_epi32(hash, 5), 4);
  return _mm256_srlv_epi32(got, _mm256_and_si256(hash, _mm256_set1_epi32(31)));
}

}  // namespace

// The start of the first run of 32 places from p that holds one that
// passes (of those looked at, every stride-th), or where fewer than 32
// places with four bytes each are left.
const char* PrefixHashSkipAvx2(const PrefixHashTables& tables, const char* p, const char* end) {
  const __m128i shift = _mm_cvtsi32_si128(static_cast<int>(tables.shift));
  const auto* const bits = reinterpret_cast<const int*>(tables.bits);
  for (; end - p >= 35; p += 32) {
    // Lane j of the k-th load holds the four bytes at 4j + k.
    __m256i hits = _mm256_setzero_si256();
    for (unsigned k = 0; k < 4; k += tables.stride) {
      const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
      hits = _mm256_or_si256(hits, Lookup<4>(bits, words, shift));
      if (tables.triples) hits = _mm256_or_si256(hits, Lookup<3>(bits, words, shift));
      if (tables.pairs) hits = _mm256_or_si256(hits, Lookup<2>(bits, words, shift));
    }
    if (!_mm256_testz_si256(hits, _mm256_set1_epi32(1))) return p;
  }
  return p;
}

}  // namespace linesieve
