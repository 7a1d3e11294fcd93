#pragma once

#include <cstddef>
#include <cstdint>

#include "filter/match/prefix_hash_tables.h"

namespace linesieve {

// The masks of a Teddy filter: the fragments in 8 buckets per set of masks
// (one set, or two for 16 buckets), and for each of the first `width` bytes
// of a fragment, which buckets of a set may hold a byte with a given low
// nibble and a given high nibble. A place passes when one bucket takes each
// of its `width` bytes by both nibbles; the kernels look at some bytes by
// fewer tables (TeddyCandidates()) and let a few more places through.
// Plain data, so that the kernels of every vector width can share it.
struct TeddyMasks {
  static constexpr std::size_t kMostWidth = 4;
  static constexpr std::size_t kMostSets = 2;
  // With two sets and four bytes, the fourth byte has one set of tables,
  // those of set 0: bucket b there takes the nibbles of bucket b of either
  // set. Two shuffles fewer a vector of places; in 16 buckets the first
  // three bytes already stop nearly every place that four would (on the
  // benchmark's text a place in 8,500 bytes passes against one in 9,300).
  static constexpr std::size_t kOneSetFrom = 3;
  std::size_t width = 0;
  std::size_t sets = 1;
  // Whether each fragment's first `width` bytes are below 0x80: the byte
  // shuffle then takes a text byte as it is for its low nibble, as one of
  // 0x80 or more finds no bucket there anyway.
  bool below_0x80 = false;
  // Each table twice over, for the two 16-byte lanes of a 32-byte vector.
  alignas(32) unsigned char low[kMostSets][kMostWidth][32] = {};
  alignas(32) unsigned char high[kMostSets][kMostWidth][32] = {};
  // The same per byte, for all sets: bucket b of set s is bit 8 s + b.
  std::uint16_t buckets[kMostWidth][256] = {};
  // In the kernels, where `width` is 2 or more, a place passes only if the
  // hash of its first `width` bytes (TeddyConfirmHash(), to kConfirmBits
  // bits) is set here too: the kernel goes on past the others without
  // returning. One byte needs no such look, and the last few places, looked
  // up byte by byte in `buckets`, are not given one. The nibbles alone let
  // through every mix of the bytes that share a bucket (in text with
  // letters, three or four times as many places as begin with a fragment's
  // first three bytes).
  static constexpr unsigned kConfirmBits = 16;
  std::uint32_t confirm[(std::size_t{1} << kConfirmBits) / 32] = {};
};

// The bit of `confirm` that the first kBytes bytes at p hash to (2 to 4;
// two bytes are their own hash), for the masks and the kernels alike. Of
// internal linkage: the kernels built for other processors include it too.
template <std::size_t kBytes>
static inline std::uint32_t TeddyConfirmHash(const void* p) {
  static_assert(kBytes >= 2 && kBytes <= TeddyMasks::kMostWidth);
  // Byte by byte, as the bytes beyond kBytes may not be readable, and in
  // the same order on every processor (compilers make one load of it).
  const auto* const bytes = static_cast<const unsigned char*>(p);
  std::uint32_t word = 0;
  for (std::size_t k = 0; k < kBytes; ++k) word |= std::uint32_t{bytes[k]} << 8 * k;
  if constexpr (kBytes == 2) {
    return word;
  } else {
    return (word * kPrefixHashFactor[kBytes]) >> (32 - TeddyMasks::kConfirmBits);
  }
}

}  // namespace linesieve
