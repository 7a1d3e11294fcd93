#pragma once

#include <cstddef>
#include <string_view>

#include "filter/scan/fragment_ends.h"

namespace linesieve {

// Decides which lines hold a fragment: one of a set, byte for byte. An empty
// fragment occurs nowhere, and so does one that holds CR, LF or the end mark
// 0x1A, since no line can hold those; so a search over many whole lines at
// once finds exactly the lines that hold a fragment, and no occurrence
// crosses a line end.
class LineMatcher {
 public:
  virtual ~LineMatcher() = default;

  // Whether a fragment occurs in `text`.
  virtual bool OccursIn(std::string_view text) const = 0;

  // Where an occurrence in [from, end) begins, or end: the first one by its
  // start or by its end (no occurrence crosses a line end, so either lies in
  // the first line that holds one).
  virtual const char* NextOccurrence(const char* from, const char* end) const = 0;

  // The length of the longest fragment: an occurrence may straddle two parts
  // of a text that is searched a part at a time by this many bytes less one.
  virtual std::size_t LongestLength() const = 0;

  // What a scan of many lines at once can look for by itself to find every
  // place where an occurrence may begin: the first and last bytes that all
  // occurrences share, and their length; and, where there is one fragment,
  // its bytes, so that the scan can tell an occurrence at a place itself.
  // Null where the matcher has no such hint (a set); the scan then asks
  // NextOccurrence() instead.
  virtual const FragmentEnds* ScanHint() const { return nullptr; }
};

}  // namespace linesieve
