#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filter/match/line_matcher.h"
#include "filter/scan/byte_scan.h"
#include "filter/text/text_line_writer.h"

namespace linesieve {

// Splits many whole lines at once, straight from the reader's buffer: one
// scan finds the few places where the output differs from the input (a line
// that begins with blanks, an LF without its CR, a lone CR, an end mark) and
// where the fragment may begin, and the bytes between them go to the outputs
// in bulk. Lines whose text the reader's own rules must make (a lone CR, an
// end mark) are left to the reader.
class LineSplitter {
 public:
  LineSplitter(const LineMatcher& matcher, TextLineWriter& keep, TextLineWriter& removal)
      : matcher_(matcher), keep_(keep), removal_(removal) {}

  // Writes the lines at the start of `lines`, which begins with a byte above
  // 0x20 and ends with an LF, each to its output, skipping blanks between
  // them. Answers how many bytes it consumed: all, or fewer where it stops at
  // the start of a line left to the reader or at an end mark between lines.
  std::size_t Split(std::string_view lines);

 private:
  // The events of the lines being split, found a span at a time ahead of
  // their use, so that the scan is not started again at every line.
  class Events {
   public:
    static constexpr std::size_t kSpan = 8192;

    void Start(const char* begin, const char* end, const FragmentEnds* ends);
    // The first event at or after `from` (after the first byte), or end.
    const char* NextFrom(const char* from);
    // Whether [from, to) is known to hold no LF without its CR.
    bool NoBareLfIn(const char* from, const char* to) const {
      return from >= clean_from_ && to <= scanned_;
    }

   private:
    const char* end_ = nullptr;
    const FragmentEnds* ends_ = nullptr;
    const char* base_ = nullptr;     // where the offsets count from
    const char* scanned_ = nullptr;  // how far the events are known
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    const char* clean_from_ = nullptr;  // no LF without its CR from here to scanned_
    std::uint32_t offsets_[kSpan + kLineEventSlack];
  };

  const LineMatcher& matcher_;
  TextLineWriter& keep_;
  TextLineWriter& removal_;
  Events events_;
};

}  // namespace linesieve
