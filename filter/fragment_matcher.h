#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace linesieve {

// Finds a fragment as one contiguous run of bytes, byte for byte: nothing is
// folded. An empty fragment occurs nowhere, and so does one that holds CR, LF
// or the end mark 0x1A, since no line can hold those; so a search over many
// whole lines at once finds exactly the lines that contain the fragment.
class FragmentMatcher {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  explicit FragmentMatcher(std::string_view fragment);

  // Where the fragment first begins in `text`, or npos.
  std::size_t Find(std::string_view text) const;

  bool OccursIn(std::string_view line) const { return Find(line) != npos; }

 private:
  std::string fragment_;
  bool can_occur_;
};

}  // namespace linesieve
