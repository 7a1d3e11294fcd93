#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "filter/match/prefix_hash_tables.h"

namespace linesieve {

// The masks of a Teddy filter: the fragments in 8 buckets per set of masks
// (one set, or two for 16 buckets), and for each of the first `width` bytes
// of a fragment, which buckets of a set may hold a byte with a given low
// nibble and a given high nibble. A place passes when one bucket takes each
// of its `width` bytes by both nibbles. Plain data, so that the kernels of
// every vector width can share it.
struct TeddyMasks {
  static constexpr std::size_t kMostWidth = 4;
  static constexpr std::size_t kMostSets = 2;
  std::size_t width = 0;
  std::size_t sets = 1;
  // Each table twice over, for the two 16-byte lanes of a 32-byte vector.
  alignas(32) unsigned char low[kMostSets][kMostWidth][32] = {};
  alignas(32) unsigned char high[kMostSets][kMostWidth][32] = {};
  // The same per byte, for all sets: bucket b of set s is bit 8 s + b.
  std::uint16_t buckets[kMostWidth][256] = {};
  // Where the filter reads four bytes (in 16 buckets, which let through a
  // place in some tens of bytes of text), a place passes only if the hash
  // of its four bytes (kPrefixHashFactor[4], to kConfirmBits bits) is set
  // here too: the kernel goes on past the others without returning.
  static constexpr unsigned kConfirmBits = 16;
  std::uint32_t confirm[(std::size_t{1} << kConfirmBits) / 32] = {};
};

// The bit of `confirm` that the four bytes at p hash to, for the masks and
// the kernels alike. Of internal linkage: the kernels built for other
// processors include it too.
static inline std::uint32_t TeddyConfirmHash(const void* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return (word * kPrefixHashFactor[4]) >> (32 - TeddyMasks::kConfirmBits);
}

}  // namespace linesieve
