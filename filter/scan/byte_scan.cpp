#include "filter/scan/byte_scan.h"

#include <cstring>

#include "filter/scan/vector_scan.h"

// The AVX2 unit cannot include byte_scan.h; its copy of the end mark must agree.
static_assert(linesieve::kEndMarkByte == static_cast<unsigned char>(linesieve::kEndMark));

namespace linesieve {

#if defined(LINESIEVE_AVX2_SCAN)
// Built for AVX2 in byte_scan_avx2.cpp.
const unsigned char* FindFirstOfAvx2(const unsigned char* p, const unsigned char* end,
                                     unsigned char a, unsigned char b, unsigned char c);
const unsigned char* SkipBlankBytesAvx2(const unsigned char* p, const unsigned char* end);
std::size_t CountByteAvx2(const unsigned char* p, const unsigned char* end, unsigned char byte);
std::size_t FindLineEventsAvx2(const unsigned char* p, std::size_t size, std::size_t avail,
                               const FragmentEnds* ends, std::uint32_t* events,
                               std::uint64_t* lf_bits, LineScanEnd* scan_end);
unsigned char* CopyEndingLinesWithCrLfAvx2(const unsigned char* p, std::size_t size,
                                           std::size_t readable, unsigned char* out);
std::size_t CountTextLinesAvx2(const unsigned char* p, std::size_t size);
std::size_t FindFragmentAvx2(const char* text, std::size_t size, const char* needle,
                             std::size_t length);
const unsigned char* FindLineStopAvx2(const unsigned char* p, const unsigned char* end);
const unsigned char* FindLineStopOrFragmentAvx2(const unsigned char* p, const unsigned char* end,
                                                const FragmentEnds& ends);
#endif

namespace {

// The kernels every processor of the build runs.
#if defined(__SSE2__)
using Narrow = Sse2;
#else
using Narrow = Plain;
#endif

// Whether the processor can run the 32-byte scans at all (every one with
// AVX2 has BMI too, but it is checked all the same).
bool ProcessorHasAvx2() {
#if defined(LINESIEVE_AVX2_SCAN)
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
#else
  return false;
#endif
}

// Whether the scans use 32 bytes at a time now (tests may hold them to 16),
// and whether tests hold them to the plain C++ kernels of other processors.
bool wide_scans = ProcessorHasAvx2();
bool plain_scans = false;

// Runs `kernel` at the narrow width of the build, or the plain one.
template <class Kernel>
auto Narrowly(Kernel kernel) {
  return plain_scans ? kernel(Plain{}) : kernel(Narrow{});
}

const unsigned char* Bytes(const char* p) {
  return reinterpret_cast<const unsigned char*>(p);
}

const char* Chars(const unsigned char* p) {
  return reinterpret_cast<const char*>(p);
}

// Short stretches are not worth the call into the wide kernel.
constexpr std::ptrdiff_t kWideFrom = 256;

}  // namespace

bool SetWideScanEnabled(bool enabled) {
  wide_scans = enabled && ProcessorHasAvx2();
  return wide_scans;
}

bool WideScansEnabled() {
  return wide_scans;
}

void SetPlainScans(bool plain) {
  plain_scans = plain;
  if (plain) wide_scans = false;
}

const char* FindFirstOf(const char* p, const char* end, char a, char b, char c) {
  const auto ua = static_cast<unsigned char>(a), ub = static_cast<unsigned char>(b),
             uc = static_cast<unsigned char>(c);
#if defined(LINESIEVE_AVX2_SCAN)
  if (wide_scans && end - p >= kWideFrom)
    return Chars(FindFirstOfAvx2(Bytes(p), Bytes(end), ua, ub, uc));
#endif
  return Chars(Narrowly(
      [&](auto v) { return FindFirstOfWith<decltype(v)>(Bytes(p), Bytes(end), ua, ub, uc); }));
}

const char* FindLineStop(const char* p, const char* end) {
#if defined(LINESIEVE_AVX2_SCAN)
  if (wide_scans && end - p >= kWideFrom) return Chars(FindLineStopAvx2(Bytes(p), Bytes(end)));
#endif
  return Chars(
      Narrowly([&](auto v) { return FindLineStopWith<decltype(v)>(Bytes(p), Bytes(end)); }));
}

const char* FindLineStopOrFragment(const char* p, const char* end, const FragmentEnds& ends) {
#if defined(LINESIEVE_AVX2_SCAN)
  if (wide_scans && end - p >= kWideFrom)
    return Chars(FindLineStopOrFragmentAvx2(Bytes(p), Bytes(end), ends));
#endif
  return Chars(Narrowly(
      [&](auto v) { return FindLineStopOrFragmentWith<decltype(v)>(Bytes(p), Bytes(end), ends); }));
}

const char* SkipBlankBytes(const char* p, const char* end) {
#if defined(LINESIEVE_AVX2_SCAN)
  if (wide_scans && end - p >= kWideFrom) return Chars(SkipBlankBytesAvx2(Bytes(p), Bytes(end)));
#endif
  return Chars(
      Narrowly([&](auto v) { return SkipBlankBytesWith<decltype(v)>(Bytes(p), Bytes(end)); }));
}

std::size_t CountByte(const char* p, const char* end, char byte) {
  const auto wanted = static_cast<unsigned char>(byte);
#if defined(LINESIEVE_AVX2_SCAN)
  if (wide_scans && end - p >= kWideFrom) return CountByteAvx2(Bytes(p), Bytes(end), wanted);
#endif
  return Narrowly([&](auto v) { return CountByteWith<decltype(v)>(Bytes(p), Bytes(end), wanted); });
}

std::size_t FindLineEvents(const char* p, std::size_t size, const char* end,
                           const FragmentEnds* ends, std::uint32_t* events, std::uint64_t* lf_bits,
                           LineScanEnd* scan_end) {
#if defined(LINESIEVE_AVX2_SCAN)
  if (wide_scans) {
    return FindLineEventsAvx2(Bytes(p), size, end - p, ends, events, lf_bits, scan_end);
  }
#endif
  return Narrowly([&](auto v) {
    return FindLineEventsIn<decltype(v)>(Bytes(p), size, end - p, ends, events, lf_bits, scan_end);
  });
}

namespace {

// Kept out of the function that chooses the kernel: it is called for each
// run of lines, often a line or two, and the narrow kernels inlined there
// would make every call save their registers first.
[[gnu::noinline]] unsigned char* CopyEndingLinesWithCrLfNarrowly(const unsigned char* p,
                                                                 std::size_t size,
                                                                 std::size_t readable,
                                                                 unsigned char* out) {
  return Narrowly(
      [&](auto v) { return CopyEndingLinesWithCrLfWith<decltype(v)>(p, size, readable, out); });
}

}  // namespace

char* CopyEndingLinesWithCrLf(const char* p, std::size_t size, std::size_t readable, char* out) {
  auto* to = reinterpret_cast<unsigned char*>(out);
#if defined(LINESIEVE_AVX2_SCAN)
  if (wide_scans)
    return reinterpret_cast<char*>(CopyEndingLinesWithCrLfAvx2(Bytes(p), size, readable, to));
#endif
  return reinterpret_cast<char*>(CopyEndingLinesWithCrLfNarrowly(Bytes(p), size, readable, to));
}

std::size_t CountTextLines(const char* p, std::size_t size) {
#if defined(LINESIEVE_AVX2_SCAN)
  if (wide_scans && static_cast<std::ptrdiff_t>(size) >= kWideFrom)
    return CountTextLinesAvx2(Bytes(p), size);
#endif
  return Narrowly([&](auto v) { return CountTextLinesWith<decltype(v)>(Bytes(p), size); });
}

std::size_t FindFragment(const char* text, std::size_t size, std::string_view needle) {
  if (needle.size() > size) return std::string_view::npos;
  if (needle.size() == 1) {
    const void* const found = std::memchr(text, needle[0], size);
    return found != nullptr ? static_cast<const char*>(found) - text : std::string_view::npos;
  }
#if defined(LINESIEVE_AVX2_SCAN)
  if (wide_scans) return FindFragmentAvx2(text, size, needle.data(), needle.size());
#endif
  return Narrowly([&](auto v) {
    return FindFragmentWith<decltype(v)>(Bytes(text), size, Bytes(needle.data()), needle.size());
  });
}

}  // namespace linesieve
