#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "filter/match/line_matcher.h"

namespace linesieve {

// Finds one fragment as one contiguous run of bytes, byte for byte: nothing
// is folded.
class FragmentMatcher final : public LineMatcher {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  explicit FragmentMatcher(std::string_view fragment);
  // Its hint points into its own copy of the fragment.
  FragmentMatcher(const FragmentMatcher&) = delete;
  FragmentMatcher& operator=(const FragmentMatcher&) = delete;

  // Where the fragment first begins in `text`, or npos.
  std::size_t Find(std::string_view text) const;

  bool OccursIn(std::string_view line) const override { return Find(line) != npos; }
  const char* NextOccurrence(const char* from, const char* end) const override;
  std::size_t LongestLength() const override { return fragment_.size(); }

  // The fragment's first and last bytes and itself; null when it can occur
  // nowhere.
  const FragmentEnds* ScanHint() const override { return can_occur_ ? &ends_ : nullptr; }

 private:
  std::string fragment_;
  bool can_occur_;
  FragmentEnds ends_{};
};

}  // namespace linesieve
