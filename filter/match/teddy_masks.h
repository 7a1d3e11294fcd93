#pragma once

#include <cstddef>

namespace linesieve {

// The masks of a Teddy filter: the fragments in 8 buckets, and for each of
// the first `width` bytes of a fragment, which buckets may hold a byte with
// a given low nibble and a given high nibble. A place passes when one bucket
// takes each of its `width` bytes by both nibbles. Plain data, so that the
// kernels of every vector width can share it.
struct TeddyMasks {
  static constexpr std::size_t kMostWidth = 3;
  std::size_t width = 0;
  // Each table twice over, for the two 16-byte lanes of a 32-byte vector.
  alignas(32) unsigned char low[kMostWidth][32] = {};
  alignas(32) unsigned char high[kMostWidth][32] = {};
  // The same per byte: low and high nibble's buckets in one.
  unsigned char buckets[kMostWidth][256] = {};
};

}  // namespace linesieve
