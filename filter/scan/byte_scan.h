#pragma once

#include <string.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "filter/scan/fragment_ends.h"
#include "filter/scan/line_scan_end.h"

namespace linesieve {

// The end mark: where the reader meets it between lines, the input ends.
inline constexpr char kEndMark = 0x1A;

// The first byte in [p, end) that equals a, b or c, or end. The reader's hot
// loop: lines are found by one scan for their stop bytes.
const char* FindFirstOf(const char* p, const char* end, char a, char b, char c);

// FindFirstOf(p, end, '\n', '\r', kEndMark) by fewer operations a byte: the
// reader's scan of a long line for the byte that stops its text.
const char* FindLineStop(const char* p, const char* end);

// The first byte in [p, end) that stops a line's text (an LF, a CR or the
// end mark), or an earlier place where the fragment of `ends` begins and
// ends by `end`; or end. The fragment holds none of those bytes, as a scan
// hint's never does: one that did could be answered across a stop byte.
// The scan for the stop bytes of a long line, which so finds the fragment
// in each part as it is read, in the same look.
const char* FindLineStopOrFragment(const char* p, const char* end, const FragmentEnds& ends);

// The first byte in [p, end) above 0x20 or equal to the end mark 0x1A, or end:
// where blanks stop.
const char* SkipBlankBytes(const char* p, const char* end);

// How many bytes in [p, end) equal `byte`: the lines of text written in
// bulk, counted at the speed of reading them.
std::size_t CountByte(const char* p, const char* end, char byte);

// The last byte equal to `byte` in [p, end), or nullptr.
inline const char* FindLastByte(const char* p, const char* end, char byte) {
#if defined(__GLIBC__)
  return static_cast<const char*>(::memrchr(p, byte, end - p));
#else
  while (end != p) {
    if (*--end == byte) return end;
  }
  return nullptr;
#endif
}

// The places in [p, p + size) where whole lines written with CR LF would
// be more than their own bytes with a CR before a lone LF, or where the
// fragment may begin (when `ends` is not null): an end mark, a CR that does
// not start CR LF, an LF followed by a blank (0x00-0x20) or by `end`; but
// where an LF without its CR is seen, not every LF followed by a blank:
// such lines go through CopyEndingLinesWithCrLf(), which drops the blanks
// itself. Each is a property of the bytes around it alone, so they can be
// found ahead of their use.
// Writes their offsets from p to `events`, which has room for
// size + kLineEventSlack, and answers how many; `scan_end` tells how far it
// looked (at least size) and whether an LF without its CR stands there.
// Every LF in what it looked at is marked in `lf_bits`, one bit a byte from
// p on (bit k of word w for p[64 * w + k]), which has room for
// (size + kLineEventSlack) / 64 + 1 words, from scan_end->marked_from (a
// multiple of 64) on: the words before it, of blocks without an event where
// events are rare, may be left as they were. Reads p[-1] and bytes up to `end`.
inline constexpr std::size_t kLineEventSlack = 64;
std::size_t FindLineEvents(const char* p, std::size_t size, const char* end,
                           const FragmentEnds* ends, std::uint32_t* events, std::uint64_t* lf_bits,
                           LineScanEnd* scan_end);

// Copies whole lines [p, p + size), each ended by LF or CR LF, to `out`,
// each ended by CR LF, with the blanks (0x00-0x20) that begin each line
// dropped, and so blank lines; answers the end of what it wrote. The lines
// hold no end mark, and no CR but those before an LF and those among the
// blanks that begin a line; blanks may follow the last one. The bytes up to
// p + readable (readable >= size) may be read, so that the copy's last bytes
// are taken as fast as the others. `out` has room for the copy and
// kCopySlack bytes more, which it may write.
inline constexpr std::size_t kCopySlack = 128;
char* CopyEndingLinesWithCrLf(const char* p, std::size_t size, std::size_t readable, char* out);

// How many lines CopyEndingLinesWithCrLf() writes of [p, p + size).
std::size_t CountTextLines(const char* p, std::size_t size);

// Whether the scans of this header may use 32-byte vectors where the
// processor has them (the default); answers whether they now do. For tests,
// so that the 16-byte kernels are checked on such processors too.
bool SetWideScanEnabled(bool enabled);
// Whether they use them now.
bool WideScansEnabled();
// Holds the scans to the plain C++ kernels that processors without SSE2
// run (and lets them go back), so that tests check those here too; the
// 32-byte scans are off while they are held.
void SetPlainScans(bool plain);

// Where `needle`, of one byte or more, first begins in [text, text + size),
// or std::string_view::npos.
std::size_t FindFragment(const char* text, std::size_t size, std::string_view needle);

}  // namespace linesieve
