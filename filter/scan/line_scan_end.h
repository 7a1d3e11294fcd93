#pragma once

#include <cstddef>
#include <cstdint>

namespace linesieve {

// What FindLineEvents() tells of the span it scanned besides its events,
// in one place so that the scan takes one pointer for it. A header of its
// own, with no code, so that the AVX2 unit can see it.
struct LineScanEnd {
  // Asked of it: where a fragment is sought and LF text is met from this
  // offset on, stop there, so that the copy of its lines tests them for the
  // scan (CopyLfText()); SIZE_MAX: never.
  std::size_t leave_lf_text_from = SIZE_MAX;
  std::size_t scanned = 0;      // how far it looked, at least the span's size
  std::size_t marked_from = 0;  // LFs are marked in the words from here on
  bool bare_lf_seen = false;    // an LF without its CR stands there
  bool left_lf_text = false;    // it stopped short at LF text, as asked
};

// Where CopyLfText() stopped: before the step at `at` (an offset in a line's
// text, or where the text after blanks begins), which holds, where
// `suspect`, a byte the line scan stops at, first at `suspect_at`.
struct LfTextStop {
  std::size_t at = 0;
  bool suspect = false;
  std::size_t suspect_at = 0;
};

}  // namespace linesieve
