#pragma once

#include <cstdint>

namespace linesieve {

// The table of a prefix hash filter, as plain data for its kernels. Only
// every `stride`-th place is looked at: it passes when the hash of its
// first four bytes has its bit in `bits`, or, where some fragments are
// shorter, the hash of its first three bytes or of its first two (the
// stride is then 1). Each length has its own hash, Hash() below.
struct PrefixHashTables {
  const std::uint32_t* bits;
  unsigned shift;   // 32 less the bits of a hash
  unsigned stride;  // 1, 2 or 4
  bool triples;     // whether some fragments have three bytes
  bool pairs;       // whether some have two, or one (which stands for all pairs it begins)
};

// The multipliers of the hash of the first two, three and four bytes.
inline constexpr std::uint32_t kPrefixHashFactor[5] = {0, 0, 0xC2B2AE3Du, 0x85EBCA77u, 0x9E3779B1u};
inline constexpr std::uint32_t kPrefixMask[5] = {0, 0, 0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu};

}  // namespace linesieve
