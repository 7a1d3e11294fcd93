#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "filter/match/fragment_automaton.h"
#include "filter/match/line_matcher.h"
#include "filter/match/prefix_hash_filter.h"
#include "filter/match/teddy_filter.h"

namespace linesieve {

// Finds any of a set of fragments, on every platform. A filter skips the
// places where no fragment can begin, by vectors (Teddy) for a small or
// mid-size set and by a hash of the first four bytes for a large one; from
// a place it lets through, an Aho-Corasick automaton reads on until it finds
// an occurrence or no fragment is under way any more. The automaton reads
// each byte of the text at most twice, so the time is bounded by the text
// whatever the set.
class FragmentSetMatcher final : public LineMatcher {
 public:
  // The most fragments the vector filter takes in 8 buckets, and in 16
  // buckets over four bytes (each fragment having four or more); more go to
  // the hash. Measured on text with 1% of lines holding a fragment
  // (make_data short): by the filters' search alone, in ns per byte, 100
  // fragments 0.40 in 16 buckets against 0.61 by the hash (0.50 against
  // 0.61 on C headers and text documents), 120 0.72 against 0.60, 150 0.80
  // against 0.62: the more fragments to a bucket, the more places pass it
  // and are asked of the hash behind it. Whole runs on 64 MiB, where the
  // hash's table competes for the caches with the text, put the turn later:
  // 120 fragments 0.144 s against 0.162, 150 0.130 against 0.164, 200 0.135
  // and 0.181 against 0.166 in two rounds.
  static constexpr std::size_t kMostForVectorFilter = 16;
  static constexpr std::size_t kMostForWideVectorFilter = 150;

  // Which filter: the one that suits the set, or one named (for tests).
  enum class Filter { kChosen, kVector, kHash };

  // The fragments must all be able to occur (CanOccur), be different, and be
  // sorted.
  explicit FragmentSetMatcher(const std::vector<std::string>& fragments,
                              Filter filter = Filter::kChosen);

  // Whether the vector filter suits `fragments`: few, none of one byte (it
  // would pass every place with that byte's nibbles; the hash filter knows
  // such bytes exactly), and none under 4 bytes where it needs 16 buckets.
  static bool VectorFilterSuits(const std::vector<std::string>& fragments);

  bool OccursIn(std::string_view text) const override {
    return NextOccurrence(text.data(), text.data() + text.size()) != text.data() + text.size();
  }
  const char* NextOccurrence(const char* from, const char* end) const override;
  std::size_t LongestLength() const override { return longest_; }

 private:
  const char* NextPlace(const char* from, const char* end) const {
    return vector_filter_ ? vector_filter_->Find(from, end) : hash_filter_->Find(from, end);
  }

  FragmentAutomaton automaton_;
  std::optional<TeddyFilter> vector_filter_;
  std::optional<PrefixHashFilter> hash_filter_;
  std::size_t longest_ = 0;
};

}  // namespace linesieve
