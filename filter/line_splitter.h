#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "filter/match/line_matcher.h"
#include "filter/scan/byte_scan.h"
#include "filter/text/text_line_writer.h"

namespace linesieve {

// Splits many whole lines at once, straight from the reader's buffer: one
// scan finds the few places where the output differs from the input (a line
// that begins with blanks, an LF without its CR, a lone CR, an end mark) and
// where the fragment may begin, and the bytes between them go to the outputs
// in bulk. A line whose text is not its own bytes (a lone CR in it, an end
// mark) is made by the reader's rules, at a cost that grows with the line
// alone.
class LineSplitter {
 public:
  LineSplitter(const LineMatcher& matcher, TextLineWriter& keep, TextLineWriter& removal)
      : matcher_(matcher), keep_(keep), removal_(removal) {}

  // Writes the lines at the start of `lines`, which begins with a byte above
  // 0x20 and ends with an LF, each to its output, skipping blanks between
  // them. Answers how many bytes it consumed: all, or fewer where an end
  // mark between lines, or after the end mark that ended a line, ends the
  // input.
  // When it returns, the outputs hold nothing that points into `lines`.
  std::size_t Split(std::string_view lines);

 private:
  // Writes the line at `line`, which holds a lone CR or an end mark, as the
  // reader would read it: lone CRs dropped, its text cut at an end mark and
  // the rest of that physical line skipped. Answers the LF that ends what it
  // consumed, or the end mark where the input ends.
  const char* WriteLineByRules(const char* line, const char* end);

  // The events of the lines being split, found a span at a time ahead of
  // their use, so that the scan is not started again at every line.
  class Events {
   public:
    static constexpr std::size_t kSpan = 32768;
    static constexpr std::uint32_t kNoMoreEvents = UINT32_MAX;

    void Start(const char* begin, const char* end, const FragmentEnds* ends);
    // The first event at or after `from` (after the first byte), or end.
    const char* NextFrom(const char* from) {
      // Its own index, stored once: the loop then takes fewer operations.
      for (std::size_t k = next_; k < count_; ++k) {
        const char* const event = base_ + offsets_[k];
        if (event >= from) {
          next_ = k;
          return event;
        }
      }
      next_ = count_;
      return ScanFrom(from);
    }
    // Whether [from, to) is known to hold no LF without its CR.
    bool NoBareLfIn(const char* from, const char* to) const {
      return from >= clean_from_ && to <= scanned_;
    }
    // The start of the line that holds `at`: after the last LF before it,
    // and not before `known`, a line start already known. Found in the LFs
    // marked in the span where both are in it: mostly in the word of `at`
    // or the one before, as often in either, so both are taken at once
    // without a branch that would go either way.
    const char* LineStart(const char* known, const char* at) const {
      if (known < words_from_ || at <= known || at > scanned_) return SearchLineStart(known, at);
      const std::size_t from = known - base_, to = at - base_;
      const std::size_t word = to / 64;
      const std::uint64_t here = lf_bits_[word] & ~(~std::uint64_t{0} << to % 64);
      const std::uint64_t before = word > 0 ? lf_bits_[word - 1] : 0;
      // Masks, not a choice, so that the compiler makes no branch of it.
      const std::uint64_t none_here = std::uint64_t{0} - (here == 0);
      const std::uint64_t lfs = here | (before & none_here);
      if (lfs == 0) {
        if (word < 1 || (word - 1) * 64 <= from) return known;
        return SearchLineStart(known, at);  // a long line
      }
      const std::size_t lead = __builtin_clzll(lfs) + (none_here & 64);
      return std::max(known, base_ + (word * 64 + 63 - lead) + 1);
    }
    // The line that holds `at`, the next event, a place of the fragment:
    // where it is a CR LF line whose start (not before `known`, a line start
    // already known) and LF stand in the LF words of the span around it, and
    // it holds no other event, answers true with its first byte `start` and
    // its LF `stop`, and passes the event. The one look that most removed
    // lines take; the others take LineStart() and LineStop().
    bool PlainLineAround(const char* known, const char* at, const char*& start, const char*& stop) {
      // From `known` on, no LF without its CR, so the LF found ends a CR LF
      // line, and the LF words are marked (words_from_ is not before base_).
      if (known < words_from_ || known < clean_from_ || next_ >= count_ ||
          base_ + offsets_[next_] != at)
        return false;
      const std::size_t place = at - base_;
      // Not the first word, and the next one whole: one test for both.
      if (place / 64 - 1 >= inner_words_) return false;
      const LfsAround around(lf_bits_, place);
      std::size_t lf;
      // The event after it, or the mark past the last one.
      if (!around.LfAfter(lf_bits_, inner_words_, lf) || offsets_[next_ + 1] < lf) return false;
      start = base_ + around.LineStart(lf_bits_, known - base_);
      if (static_cast<unsigned char>(*start) <= 0x20) return false;
      stop = base_ + lf;
      ++next_;
      return true;
    }
    // Lines of the removal file that follow each other: [from, to).
    struct RemovedRun {
      const char* from;
      const char* to;
    };
    static constexpr std::size_t kMostRuns = 64;
    // From `line`, a line start (or where its text begins) whose next event
    // `at` is an occurrence of the fragment of `hint`: where the span's LF
    // words are marked and hold no LF without its CR from `line` on, passes
    // the lines up to the first event that is not a place of the fragment,
    // a removed line whose LF is an event or that begins with a blank, the
    // span's inner words or kMostRuns runs of removed lines, and writes
    // the runs to `runs`, which has room for kMostRuns + 1 (the lines
    // between them are kept). Answers how many, and moves `line` to the
    // line start where it stopped; leaves it where it passed nothing.
    std::size_t PassPlainLines(const char*& line, const char* at, const FragmentEnds& hint,
                               const char* end, RemovedRun* runs) {
      // Where events are rare, most places stop here, without a call.
      if (line < words_from_ || line < clean_from_ || next_ >= count_ ||
          base_ + offsets_[next_] != at)
        return 0;
      return PassPlainLinesFrom(line, hint, end, runs);
    }
    // Where the line that holds `from` stops: at its LF, or at a lone CR or
    // an end mark before it. Found in the LFs marked in the span where its
    // LF is in it: mostly in the word of `from` or the next, both taken at
    // once as above.
    const char* LineStop(const char* from) const {
      if (from >= words_from_ && from < scanned_) {
        const std::size_t at = from - base_, scanned = scanned_ - base_;
        std::size_t word = at / 64;
        std::uint64_t bits = lf_bits_[word] & (~std::uint64_t{0} << at % 64);
        const std::uint64_t next = (word + 1) * 64 < scanned ? lf_bits_[word + 1] : 0;
        const std::uint64_t none_here = std::uint64_t{0} - (bits == 0);
        const std::uint64_t lfs = bits | (next & none_here);
        std::size_t found =
            word * 64 + __builtin_ctzll(lfs | std::uint64_t{1} << 63) + (none_here & 64);
        if (lfs == 0) {
          // A long line: its LF further on, a word at a time.
          ++word;
          while (bits == 0 && (word + 1) * 64 < scanned) bits = lf_bits_[++word];
          found = word * 64 + std::countr_zero(bits);
        }
        if (found < scanned) {
          const char* const lf = base_ + found;
          // A lone CR or an end mark before it is an event; not the one at
          // `from` where there is one: a place of the fragment, which holds
          // neither.
          for (std::size_t k = next_ + (next_ < count_ && base_ + offsets_[next_] == from);
               k < count_; ++k) {
            const char* const event = base_ + offsets_[k];
            if (event >= lf) break;
            if (event >= from && (*event == '\r' || *event == kEndMark)) return event;
          }
          return lf;
        }
      }
      return SearchLineStop(from);
    }

   private:
    // The LFs around `place`, a place in the span's inner words (not the
    // first word, the next one whole): mostly in its word or the one next
    // to it, as often in either, so both are taken at once by masks, not
    // choices; a longer line a word at a time.
    class LfsAround {
     public:
      [[gnu::always_inline]] LfsAround(const std::uint64_t* lf_bits, std::size_t place)
          : word_(place / 64) {
        const std::uint64_t lfs = lf_bits[word_];
        const std::uint64_t below = ~(~std::uint64_t{0} << place % 64);
        none_before_ = std::uint64_t{0} - ((lfs & below) == 0);
        none_after_ = std::uint64_t{0} - ((lfs & ~below) == 0);
        before_ = (lfs & below) | (lf_bits[word_ - 1] & none_before_);
        after_ = (lfs & ~below) | (lf_bits[word_ + 1] & none_after_);
      }
      // The first LF from the place on, where it stands in the `inner_words`
      // words and the one after them; answers false where it does not.
      [[gnu::always_inline]] bool LfAfter(const std::uint64_t* lf_bits, std::size_t inner_words,
                                          std::size_t& lf) const {
        std::uint64_t after = after_;
        std::size_t after_word = word_ + (none_after_ & 1);
        while (after == 0 && ++after_word < inner_words + 2) after = lf_bits[after_word];
        if (after == 0) return false;
        lf = after_word * 64 + __builtin_ctzll(after);
        return true;
      }
      // The start of its line: after the last LF before the place, and not
      // before `known`, a line start.
      [[gnu::always_inline]] std::size_t LineStart(const std::uint64_t* lf_bits,
                                                   std::size_t known) const {
        std::uint64_t before = before_;
        std::size_t before_word = word_ - (none_before_ & 1);
        while (before == 0 && before_word * 64 > known) before = lf_bits[--before_word];
        return before == 0 ? known
                           : std::max(known, before_word * 64 + 64 - __builtin_clzll(before));
      }

     private:
      std::size_t word_;
      std::uint64_t none_before_, none_after_, before_, after_;
    };
    const char* SearchLineStart(const char* known, const char* at) const;
    const char* SearchLineStop(const char* from) const;
    // PassPlainLines() once it may pass lines.
    std::size_t PassPlainLinesFrom(const char*& line, const FragmentEnds& ends, const char* end,
                                   RemovedRun* runs);
    // Its loop, with `occurs` telling whether the fragment, whose first byte
    // is `first`, begins at a place.
    template <class Occurs>
    std::size_t PassPlainLinesWith(const char*& line, unsigned char first, RemovedRun* runs,
                                   Occurs occurs);
    // Scans the next span, from `from` or where the last one ended, up to
    // its first event at or after `from`.
    const char* ScanFrom(const char* from);

    const char* end_ = nullptr;
    const FragmentEnds* ends_ = nullptr;
    const char* base_ = nullptr;     // where the offsets count from
    const char* scanned_ = nullptr;  // how far the events are known
    std::size_t count_ = 0;          // offsets_[count_] is past all: kNoMoreEvents
    // Of lf_bits_, the words scanned to their end with one such on each side.
    std::size_t inner_words_ = 0;
    std::size_t next_ = 0;
    const char* clean_from_ = nullptr;  // no LF without its CR from here to scanned_
    // Where the span's LF words may be read from, up to scanned_: base_,
    // or later where the scan left the LFs of blocks without an event
    // unmarked before it; the lookups take the bytes there instead.
    const char* words_from_ = nullptr;
    std::uint32_t offsets_[kSpan + kLineEventSlack + 1];
    // The LFs from base_ on. Zero at first: the lookups may read the word
    // before one marked, whose value cannot change their answer, and it is
    // then at least a value.
    std::uint64_t lf_bits_[(kSpan + kLineEventSlack) / 64 + 1] = {};
  };

  // Writes the kept lines [from, to), which end before `end`: as their own
  // bytes where they are CR LF lines, else with CR LF ends and without the
  // blanks that begin them.
  [[gnu::always_inline]] void WriteKeptLines(const char* from, const char* to, const char* end) {
    const std::string_view lines(from, to - from);
    if (events_.NoBareLfIn(from, to)) {
      keep_.WriteLentLines(lines);
    } else {
      keep_.WriteLinesEndingCrLf(lines, end - to);
    }
  }

  // Writes the removed runs of one pass, runs[0] to runs[count - 1], and the
  // kept lines between them, after `out`, where the kept lines written end,
  // and `held`, what is held of the removal file: the lines removed last,
  // which the first run may follow. Answers what it holds then, the last
  // run or more.
  Events::RemovedRun WritePassedRuns(const Events::RemovedRun* runs, std::size_t count,
                                     const char* out, Events::RemovedRun held, const char* end);

  const LineMatcher& matcher_;
  TextLineWriter& keep_;
  TextLineWriter& removal_;
  Events events_;
  std::string line_text_;  // the text of a line made by the rules
};

}  // namespace linesieve
