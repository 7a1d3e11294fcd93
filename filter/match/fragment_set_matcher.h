#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filter/match/line_matcher.h"

namespace linesieve {

// Finds any of a set of fragments, on every platform. Each place is first
// told by its first two bytes, looked up in a table of bits that fits in the
// cache; only where a fragment begins with them are the fragments of that
// pair compared whole. Fragments of one byte have a table of their own.
class FragmentSetMatcher final : public LineMatcher {
 public:
  // The fragments must all be able to occur (CanOccur), and be different.
  explicit FragmentSetMatcher(std::vector<std::string> fragments);

  bool OccursIn(std::string_view text) const override {
    return NextOccurrence(text.data(), text.data() + text.size()) != text.data() + text.size();
  }
  const char* NextOccurrence(const char* from, const char* end) const override;
  std::size_t LongestLength() const override { return longest_; }

 private:
  static std::uint16_t PairAt(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) |
                                      static_cast<unsigned char>(p[1]) << 8);
  }

  std::vector<std::string> fragments_;     // of two bytes or more, sorted by their first pair
  std::vector<std::uint32_t> pair_begin_;  // where the fragments of each pair begin: 65537 entries
  std::bitset<65536> pairs_;               // the pairs that begin a fragment
  std::array<bool, 256> single_bytes_{};   // the fragments of one byte
  std::size_t longest_ = 0;
};

}  // namespace linesieve
