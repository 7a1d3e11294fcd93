#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "filter/match/teddy_masks.h"

namespace linesieve {

// Finds the places where one of a small set of fragments may begin, 32 or 16
// bytes at a time by their first bytes' nibbles (Teddy): in 8 buckets for up
// to 16 fragments, in 16 buckets for more, by their first four bytes where
// all have four, with a hash of those behind it. A place it finds still has
// to be checked whole.
class TeddyFilter {
 public:
  // The fragments: sorted, different, at least one byte each, and few (the
  // more there are, the more places pass).
  explicit TeddyFilter(const std::vector<std::string>& fragments);

  // The first place in [from, end) that may begin a fragment, or end.
  const char* Find(const char* from, const char* end) const;

 private:
  TeddyMasks masks_;
  // Whether the processor has the 16-byte kernel's shuffle (x86-64 only).
  [[maybe_unused]] bool has_ssse3_ = false;
};

}  // namespace linesieve
