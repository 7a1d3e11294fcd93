#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "filter/match/prefix_hash_tables.h"

namespace linesieve {

// Finds the places where one of a large set of fragments may begin: four
// bytes of the text are hashed into a table of bits that holds the hashes
// of the fragments' first four bytes. Where every fragment has stride + 3
// bytes or more, only every stride-th place of the text is hashed, and the
// table holds the four bytes at each of the fragment's first `stride`
// places: one of them lies on the places looked at. Fragments of two or
// three bytes have hashes of their own in the same table; one of one byte
// stands for every pair that it begins, and at the very end of the text is
// known by its byte alone.
class PrefixHashFilter {
 public:
  // The fragments: different and at least one byte each.
  explicit PrefixHashFilter(const std::vector<std::string>& fragments);

  // The first place in [from, end) that may begin a fragment, or end.
  const char* Find(const char* from, const char* end) const;

  // How far apart the places are that the filter looks at for `fragments`:
  // 4 where each has 7 bytes or more, 2 for 5 or more, else 1.
  static unsigned StrideFor(const std::vector<std::string>& fragments);

 private:
  // From p on, where [from, p) holds no place that passes.
  template <bool kShort, unsigned kStride>
  const char* FindWith(const char* from, const char* p, const char* end) const;

  std::vector<std::uint32_t> bits_;
  std::vector<std::uint32_t> singles_;  // 256 bits: the fragments of one byte
  PrefixHashTables tables_{};
  // Whether the processor has the 32-place kernel's AVX2 and BMI2 (x86-64
  // only).
  [[maybe_unused]] bool has_kernel_ = false;
};

}  // namespace linesieve
