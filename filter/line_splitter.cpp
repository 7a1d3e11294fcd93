#include "filter/line_splitter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "filter/scan/byte_scan.h"

namespace linesieve {
namespace {

bool IsBlank(char byte) {
  return static_cast<unsigned char>(byte) <= 0x20;
}

// How many of the 8 bytes at p are blanks (0x00-0x20) before one that is
// not or is the end mark: 8 where all are. Without a branch that depends on
// the bytes, as indentation of differing widths would make one go either
// way.
std::size_t BlankBytesAhead(const char* p) {
  if constexpr (std::endian::native != std::endian::little) {
    std::size_t n = 0;
    while (n < 8 && IsBlank(p[n]) && p[n] != kEndMark) ++n;
    return n;
  }
  constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7F, kHigh = 0x8080808080808080;
  std::uint64_t bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  // The top bit of each byte: set where the byte is above 0x20 (adding 0x5F
  // to its low 7 bits carries into the top one from 0x21 on, and never
  // into the next byte), or where it is the end mark (its XOR is zero).
  const std::uint64_t above = ((bytes & kLow) + 0x5F5F5F5F5F5F5F5F) | bytes;
  const std::uint64_t marks = bytes ^ 0x1A1A1A1A1A1A1A1A;
  const std::uint64_t stops = (above | ~(((marks & kLow) + kLow) | marks)) & kHigh;
  return static_cast<std::size_t>(__builtin_ctzll(stops >> 7 | std::uint64_t{1} << 63) + 1) / 8;
}

template <class Word>
Word WordAt(const char* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whether the fragment of `hint` begins at `at` and ends by `end`: from 4
// to 16 bytes by two loads that overlap, without a call, as this is asked
// at every place where its first and last bytes stand.
[[gnu::always_inline]] inline bool FragmentAt(const FragmentEnds& hint, const char* at,
                                              const char* end) {
  const std::size_t size = hint.length;
  if (static_cast<std::size_t>(end - at) < size) return false;
  const char* const bytes = hint.bytes;
  if (size >= 8 && size <= 16) {
    return WordAt<std::uint64_t>(at) == WordAt<std::uint64_t>(bytes) &&
           WordAt<std::uint64_t>(at + size - 8) == WordAt<std::uint64_t>(bytes + size - 8);
  }
  if (size >= 4 && size < 8) {
    return WordAt<std::uint32_t>(at) == WordAt<std::uint32_t>(bytes) &&
           WordAt<std::uint32_t>(at + size - 4) == WordAt<std::uint32_t>(bytes + size - 4);
  }
  return std::memcmp(at, bytes, size) == 0;
}

// FragmentAt() for the loops that take fragments of other lengths rarely:
// a call, so that the code of the common length keeps its registers.
[[gnu::noinline]] bool FragmentAtOutOfLine(const FragmentEnds& hint, const char* at,
                                           const char* end) {
  return FragmentAt(hint, at, end);
}

// The first byte from `line` on that is not a blank, or end: the line's
// text. Mostly a few bytes of indentation, passed here; longer blanks by the
// vector scan.
const char* PastBlanks(const char* line, const char* end) {
  if (line == end || !IsBlank(*line)) return line;
  const std::size_t stop = end - line >= 8 ? BlankBytesAhead(line) : 8;
  return stop < 8 ? line + stop : SkipBlankBytes(line, end);
}

}  // namespace

void LineSplitter::Events::Start(const char* begin, const char* end, const FragmentEnds* ends) {
  end_ = end;
  ends_ = ends;
  base_ = scanned_ = begin + 1;  // the scan looks one byte back
  clean_from_ = begin;           // which is above 0x20, not an LF
  words_from_ = base_;
  count_ = next_ = 0;
}

const char* LineSplitter::Events::ScanFrom(const char* from) {
  for (;;) {
    if (scanned_ >= end_) return end_;
    // Bytes between the spans are not looked at.
    if (from > scanned_) clean_from_ = from;
    base_ = std::max(from, scanned_);
    LineScanEnd scan_end;
    count_ = FindLineEvents(base_, std::min<std::size_t>(kSpan, end_ - base_), end_, ends_,
                            offsets_, lf_bits_, &scan_end);
    next_ = 0;
    scanned_ = base_ + scan_end.scanned;
    offsets_[count_] = kNoMoreEvents;
    inner_words_ = scan_end.scanned / 64 > 2 ? scan_end.scanned / 64 - 2 : 0;
    if (scan_end.bare_lf_seen) clean_from_ = scanned_;
    words_from_ = base_ + scan_end.marked_from;
    for (; next_ < count_; ++next_) {
      const char* const event = base_ + offsets_[next_];
      if (event >= from) return event;
    }
  }
}

// Most removed lines of dense CR LF text are found here, in a loop of their
// own that keeps what it needs in registers; the caller writes the runs.
[[gnu::noinline]] std::size_t LineSplitter::Events::PassPlainLinesFrom(const char*& line,
                                                                       const FragmentEnds& ends,
                                                                       const char* end,
                                                                       RemovedRun* runs) {
  const std::size_t length = ends.length;
  if (length >= 8 && length <= 16) {
    // The most common fragments, compared by two words without a call. A
    // place stands where the scan read the fragment's last byte, before
    // `end`, so the words are there.
    const std::uint64_t head = WordAt<std::uint64_t>(ends.bytes);
    const std::uint64_t tail = WordAt<std::uint64_t>(ends.bytes + length - 8);
    return PassPlainLinesWith(line, ends.first, runs, [=](const char* place) {
      return WordAt<std::uint64_t>(place) == head &&
             WordAt<std::uint64_t>(place + length - 8) == tail;
    });
  }
  // Its own copy, which the runs written cannot change.
  const FragmentEnds hint = ends;
  return PassPlainLinesWith(line, hint.first, runs, [&hint, end](const char* place) {
    return FragmentAtOutOfLine(hint, place, end);
  });
}

template <class Occurs>
[[gnu::always_inline]] inline std::size_t LineSplitter::Events::PassPlainLinesWith(
    const char*& line, unsigned char first, RemovedRun* runs, Occurs occurs) {
  // Copies, which the runs written cannot change.
  const char* const base = base_;
  const std::uint32_t* const offsets = offsets_;
  const std::size_t inner_words = inner_words_;
  std::size_t next = next_;
  std::size_t known = line - base;  // a line start: the lines before it are passed
  RemovedRun* out = runs;
  // The removed lines being gathered end at `known`: [run_from, known), none
  // while equal.
  std::size_t run_from = known;
  while (out != runs + kMostRuns) {
    const std::size_t place = offsets[next];
    // Not the first word, and the next one whole (nor the mark past the
    // last event): one test for all.
    if (place / 64 - 1 >= inner_words) break;
    const char* const event = base + place;
    // Any other event stands on a CR, an LF or an end mark, which the
    // fragment does not begin with: the caller takes it.
    if (static_cast<unsigned char>(*event) != first) break;
    if (!occurs(event)) {
      ++next;  // a place in a line that may be kept
      continue;
    }
    const LfsAround around(lf_bits_, place);
    std::size_t lf;
    if (!around.LfAfter(lf_bits_, inner_words, lf)) break;
    // Other places in the line may be passed; any other event before its LF
    // or at it (an LF before blanks) leaves the line to the caller.
    std::size_t past = next + 1;
    while (offsets[past] < lf && static_cast<unsigned char>(base[offsets[past]]) == first) ++past;
    if (offsets[past] <= lf) break;
    const std::size_t start = around.LineStart(lf_bits_, known);
    if (static_cast<unsigned char>(base[start]) <= 0x20) break;
    // A line that does not follow the last one ends the run before it, if
    // any, and begins one: without a branch, which would go either way (the
    // slot is written over where no run ends).
    const bool apart = start != known;
    *out = RemovedRun{base + run_from, base + known};
    out += apart & (run_from != known);
    run_from = apart ? start : run_from;
    known = lf + 1;
    next = past;
  }
  if (run_from != known) *out++ = RemovedRun{base + run_from, base + known};
  next_ = next;
  line = base + known;
  return out - runs;
}

// Out of line, so that Split() keeps its registers for the lines it
// takes itself.
[[gnu::noinline]] LineSplitter::Events::RemovedRun LineSplitter::WritePassedRuns(
    const Events::RemovedRun* runs, std::size_t count, const char* out, Events::RemovedRun held,
    const char* end) {
  // The kept lines before the first run, as Split() writes them.
  if (runs[0].from != out) WriteKeptLines(out, runs[0].from, end);
  if (runs[0].from != held.to) {
    if (held.to != held.from) {
      removal_.WriteLentLines(std::string_view(held.from, held.to - held.from));
    }
    held.from = runs[0].from;
  }
  held.to = runs[0].to;
  // The later runs stand apart, with CR LF lines between them that are
  // kept as they are: the pass looks at no others.
  for (std::size_t k = 1; k < count; ++k) {
    removal_.WriteLentLines(std::string_view(held.from, held.to - held.from));
    keep_.WriteLentLines(std::string_view(held.to, runs[k].from - held.to));
    held = runs[k];
  }
  return held;
}

const char* LineSplitter::WriteLineByRules(const char* line, const char* end) {
  // The line's text gathered in one buffer, kept from line to line: such
  // lines may be every line of a file.
  line_text_.clear();
  for (const char* p = line;;) {
    // Whole lines end with an LF, so a stop byte is found before the end.
    const char* const stop = FindFirstOf(p, end, '\n', '\r', kEndMark);
    line_text_.append(p, stop);
    p = stop + 1;
    if (*stop == '\r' && *p != '\n') continue;  // a lone CR is dropped
    if (*stop == '\r') ++p;
    const std::string_view text = line_text_;
    (matcher_.OccursIn(text) ? removal_ : keep_).WriteLineCrLf(text);
    if (*stop != kEndMark) return p - 1;
    // The line ends at the end mark; the rest of that physical line is
    // skipped up to its LF, and an end mark there ends the input.
    return FindFirstOf(p, end, '\n', kEndMark, kEndMark);
  }
}

// Lines are mostly found in the LFs of the span, a word of 64 bytes at a
// time; only a line that reaches out of it is searched in the bytes.
const char* LineSplitter::Events::SearchLineStart(const char* known, const char* at) const {
  const char* const low = std::max(known, words_from_);
  if (at > low && at <= scanned_) {
    const std::size_t from = low - base_, to = at - base_;
    std::size_t word = to / 64;
    std::uint64_t bits = to % 64 != 0 ? lf_bits_[word] & ((std::uint64_t{1} << to % 64) - 1) : 0;
    for (;;) {
      if (bits != 0) {
        const std::size_t lf = word * 64 + 63 - __builtin_clzll(bits);
        if (lf >= from) return base_ + lf + 1;
        break;
      }
      if (word * 64 <= from) break;
      bits = lf_bits_[--word];
    }
    if (known >= words_from_) return known;
    at = words_from_;  // the bytes before its LF words are searched below
  }
  const char* const lf = FindLastByte(known, at, '\n');
  return lf == nullptr ? known : lf + 1;
}

// Asked where LineStop() found no LF in the span from `from` on, or could
// not look at its LF words.
const char* LineSplitter::Events::SearchLineStop(const char* from) const {
  if (from >= base_ && from < scanned_) {
    const char* lf = nullptr;
    if (from < words_from_) lf = static_cast<const char*>(std::memchr(from, '\n', scanned_ - from));
    const char* const stop = lf != nullptr ? lf : scanned_;
    // A lone CR or an end mark before it is an event.
    for (std::size_t k = next_; k < count_; ++k) {
      const char* const event = base_ + offsets_[k];
      if (event >= stop) break;
      if (event >= from && (*event == '\r' || *event == kEndMark)) return event;
    }
    if (lf != nullptr) return lf;
    from = scanned_;
  }
  // Whole lines end with an LF, so one is found before the end.
  const char* const stop = FindFirstOf(from, end_, '\n', '\r', kEndMark);
  return *stop == '\r' && stop[1] == '\n' ? stop + 1 : stop;
}

std::size_t LineSplitter::Split(std::string_view lines) {
  const char* const begin = lines.data();
  const char* const end = begin + lines.size();
  // A matcher with a scan hint (one fragment) is looked for by the line scan
  // itself; one without (a set) by its own search, a line with an occurrence
  // at a time.
  const FragmentEnds* const hint = matcher_.ScanHint();
  // The set is searched only up to the next line event: no occurrence holds
  // the CR, LF or end mark there, so none that begins before it ends after
  // it. Known: the first occurrence from where it was searched, or that there
  // is none before `searched_to`.
  const char* occurrence = nullptr;
  const char* searched_to = begin;
  const auto next_event = [&](const char* from, const char* events_from) {
    const char* const event = events_.NextFrom(events_from);
    if (hint != nullptr) return event;
    if (occurrence != nullptr && occurrence >= from) return std::min(event, occurrence);
    const char* const search_from = occurrence == nullptr ? std::max(from, searched_to) : from;
    occurrence = nullptr;
    if (search_from < event) {
      const char* const found = matcher_.NextOccurrence(search_from, event);
      if (found != event) occurrence = found;
      searched_to = event;
    }
    return occurrence != nullptr ? occurrence : event;
  };
  const char* out = begin;   // bytes before it have been written
  const char* line = begin;  // a line start at or before the current line's
  const auto keep_up_to = [&](const char* to) {
    if (to == out) return;  // the line before went to the removal file
    WriteKeptLines(out, to, end);
    out = to;
  };
  // Removed CR LF lines are their own bytes, and those that follow each
  // other go to the removal file in one piece: [removed_from, removed_to).
  const char* removed_from = begin;
  const char* removed_to = begin;
  const auto write_removed = [&] {
    if (removed_to != removed_from) {
      removal_.WriteLentLines(std::string_view(removed_from, removed_to - removed_from));
    }
    removed_from = removed_to;
  };
  // Every return passes what is still held to the removal file, and what
  // the outputs hold of `lines` to the files, before the reader reuses it.
  const auto consumed = [&](const char* to) {
    write_removed();
    keep_.ReturnLentLines();
    removal_.ReturnLentLines();
    return static_cast<std::size_t>(to - begin);
  };

  events_.Start(begin, end, hint);
  // The scan looks one byte back, so it begins after the first byte.
  const char* event =
      hint != nullptr && FragmentAt(*hint, begin, end) ? begin : next_event(begin, begin + 1);
  for (;;) {
    const char* line_end;  // the LF of a line that has been written
    switch (*event) {
      case '\n':  // followed by a blank, or the last
        keep_up_to(event + 1);
        line_end = event;
        break;
      case '\r':
      case kEndMark:
        // A lone CR or an end mark: the reader's rules make this line's text.
        line = PastBlanks(events_.LineStart(line, event), end);
        // The blanks that begin the line, which the scan does not show in
        // LF text (the copy drops them there), are not its text: an event
        // among them is none, and an end mark after them ends the input.
        if (line == end || *line == kEndMark) {
          keep_up_to(line);
          return consumed(line);
        }
        if (line > event) {
          event = next_event(line, line);
          continue;
        }
        keep_up_to(line);
        write_removed();
        line_end = WriteLineByRules(line, end);
        if (*line_end != '\n') return consumed(line_end);  // an end mark ends the input
        out = line_end + 1;
        break;
      default: {
        // A place of the hint where an occurrence may begin, or an occurrence
        // found by the matcher's own search.
        if (hint != nullptr && !FragmentAt(*hint, event, end)) {
          event = next_event(event + 1, event + 1);
          continue;
        }
        if (hint != nullptr) {
          Events::RemovedRun runs[Events::kMostRuns + 1];
          const char* const was = line;
          const std::size_t count = events_.PassPlainLines(line, event, *hint, end, runs);
          if (count > 0) {
            const Events::RemovedRun held =
                WritePassedRuns(runs, count, out, {removed_from, removed_to}, end);
            removed_from = held.from;
            removed_to = out = held.to;
          }
          if (line != was) {
            event = next_event(line, line);
            continue;
          }
        }
        if (const char* start; events_.PlainLineAround(line, event, start, line_end)) {
          keep_up_to(start);
          if (start != removed_to) {
            write_removed();
            removed_from = start;
          }
          removed_to = out = line_end + 1;
          break;
        }
        line = PastBlanks(events_.LineStart(line, event), end);
        if (line == end || *line == kEndMark) {
          keep_up_to(line);
          return consumed(line);
        }
        if (line > event) {  // an occurrence that begins among the blanks
          event = next_event(line, line);
          continue;
        }
        // The rest of the line: its end, or a lone CR or end mark, where the
        // reader's rules make its text.
        line_end = events_.LineStop(event);
        keep_up_to(line);
        if (*line_end != '\n') {
          write_removed();
          line_end = WriteLineByRules(line, end);
          if (*line_end != '\n') return consumed(line_end);
        } else if (line_end[-1] == '\r') {
          // Its text and its CR LF, after the removed line before it or on
          // their own.
          if (line != removed_to) {
            write_removed();
            removed_from = line;
          }
          removed_to = line_end + 1;
        } else {
          write_removed();
          removal_.WriteLineCrLf(std::string_view(line, line_end - line));
        }
        out = line_end + 1;
        break;
      }
    }
    // After a line end: blanks and blank lines before the next line go.
    line = line_end + 1;
    if (line == end) return consumed(end);
    if (IsBlank(*line)) {
      line = PastBlanks(line, end);
      out = line;
      if (line == end || *line == kEndMark) return consumed(line);
    }
    event = next_event(line, line);
  }
}

}  // namespace linesieve
