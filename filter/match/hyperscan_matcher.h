#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "filter/match/line_matcher.h"

struct hs_database;
struct hs_scratch;

namespace linesieve {

// Finds any of a set of fragments with Hyperscan, which compiles them into
// one automaton made for many literals at once.
class HyperscanMatcher final : public LineMatcher {
 public:
  // Null where Hyperscan cannot run on this processor, cannot take the
  // fragments or is known to miss one of them; the caller then uses another
  // matcher. The fragments must all
  // be able to occur (CanOccur), and be different.
  static std::unique_ptr<HyperscanMatcher> Make(const std::vector<std::string>& fragments);
  ~HyperscanMatcher() override;

  bool OccursIn(std::string_view text) const override {
    return NextOccurrence(text.data(), text.data() + text.size()) != text.data() + text.size();
  }
  const char* NextOccurrence(const char* from, const char* end) const override;
  std::size_t LongestLength() const override { return longest_; }

 private:
  HyperscanMatcher() = default;

  hs_database* database_ = nullptr;
  hs_scratch* scratch_ = nullptr;  // used by one scan at a time: the run has one thread
  std::vector<std::size_t> lengths_;
  std::size_t longest_ = 0;
};

}  // namespace linesieve
