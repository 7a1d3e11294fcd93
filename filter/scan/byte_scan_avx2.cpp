// The scan kernels 32 bytes at a time; this file alone is compiled for AVX2
// and is called only where the processor has it.
#include "filter/scan/vector_scan.h"

namespace linesieve {

const unsigned char* FindFirstOfAvx2(const unsigned char* p, const unsigned char* end,
                                     unsigned char a, unsigned char b, unsigned char c) {
  return FindFirstOfWith<Avx2>(p, end, a, b, c);
}

std::size_t CountByteAvx2(const unsigned char* p, const unsigned char* end, unsigned char byte) {
  // Each equal byte gives one mask bit to count; 70 bytes take two vectors, then 6 single bytes.
  return CountByteWith<Avx2>(p, end, byte);
}

const unsigned char* SkipBlankBytesAvx2(const unsigned char* p, const unsigned char* end) {
  return SkipBlankBytesWith<Avx2>(p, end);
}

std::size_t FindLineEventsAvx2(const unsigned char* p, std::size_t size, std::size_t avail,
                               const FragmentEnds* ends, std::uint32_t* events,
                               std::uint64_t* lf_bits, LineScanEnd* scan_end) {
  // A null `ends` picks the variant without fragment tests. Spans too short for a 64-byte block go
  // byte by byte.
  return FindLineEventsIn<Avx2>(p, size, avail, ends, events, lf_bits, scan_end);
}

// May store 4 * 32 = 128 bytes past the copy's end, the whole of kCopySlack.
unsigned char* CopyEndingLinesWithCrLfAvx2(const unsigned char* p, std::size_t size,
                                           std::size_t readable, unsigned char* out) {
  return CopyEndingLinesWithCrLfWith<Avx2>(p, size, readable, out);
}

std::size_t CountTextLinesAvx2(const unsigned char* p, std::size_t size) {
  return CountTextLinesWith<Avx2>(p, size);
}

// `length` must be 2 or more, as the final compare takes length - 2 bytes; FindFragment() answers
// one-byte needles itself.
std::size_t FindFragmentAvx2(const char* text, std::size_t size, const char* needle,
                             std::size_t length) {
  return FindFragmentWith<Avx2>(reinterpret_cast<const unsigned char*>(text), size,
                                reinterpret_cast<const unsigned char*>(needle), length);
}

const unsigned char* FindLineStopAvx2(const unsigned char* p, const unsigned char* end) {
  return FindLineStopWith<Avx2>(p, end);
}

const unsigned char* FindLineStopOrFragmentAvx2(const unsigned char* p, const unsigned char* end,
                                                const FragmentEnds& ends) {
  // Steps of 64 bytes run only while the whole fragment fits before `end`: a length of 5 needs 68
  // bytes left. The rest is searched for its stop, then for the fragment before it.
  return FindLineStopOrFragmentWith<Avx2>(p, end, ends);
}

}  // namespace linesieve
