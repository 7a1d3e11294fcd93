#pragma once

#include <cstddef>

namespace linesieve {

// What FindLineEvents() tells of the span it scanned besides its events,
// in one place so that the scan takes one pointer for it. A header of its
// own, with no code, so that the AVX2 unit can see it.
struct LineScanEnd {
  std::size_t scanned = 0;      // how far it looked, at least the span's size
  std::size_t marked_from = 0;  // LFs are marked in the words from here on
  bool bare_lf_seen = false;    // an LF without its CR stands there
};

}  // namespace linesieve
