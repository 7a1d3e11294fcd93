#include "filter/scan/byte_scan.h"

#include <cstring>

#include "filter/scan/vector_scan.h"

// The AVX2 unit cannot include byte_scan.h; its copy of the end mark must agree.
static_assert(linesieve::kEndMarkByte == static_cast<unsigned char>(linesieve::kEndMark));

namespace linesieve {

#if defined(LINESIEVE_AVX2_SCAN)
// Built for AVX2 in byte_scan_avx2.cpp.
std::size_t FindLineEventsAvx2(const unsigned char* p, std::size_t size, std::size_t avail,
                               const FragmentEnds* ends, std::uint32_t* events,
                               std::uint64_t* lf_bits, std::size_t* scanned, bool* bare_lf_seen);
unsigned char* CopyEndingLinesWithCrLfAvx2(const unsigned char* p, std::size_t size,
                                           unsigned char* out);
std::size_t FindFragmentAvx2(const char* text, std::size_t size, const char* needle,
                             std::size_t length);
#endif

namespace {

// Whether the processor can run the 32-byte scans at all.
bool ProcessorHasAvx2() {
#if defined(LINESIEVE_AVX2_SCAN)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// Whether the scans use 32 bytes at a time now (tests may hold them to 16).
bool wide_scans = ProcessorHasAvx2();

}  // namespace

bool SetWideScanEnabled(bool enabled) {
  wide_scans = enabled && ProcessorHasAvx2();
  return wide_scans;
}

bool WideScansEnabled() {
  return wide_scans;
}

std::size_t FindLineEvents(const char* p, std::size_t size, const char* end,
                           const FragmentEnds* ends, std::uint32_t* events, std::uint64_t* lf_bits,
                           std::size_t* scanned, bool* bare_lf_seen) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(p);
#if defined(LINESIEVE_AVX2_SCAN)
  if (wide_scans)
    return FindLineEventsAvx2(bytes, size, end - p, ends, events, lf_bits, scanned, bare_lf_seen);
#endif
  return FindLineEventsIn<Sse2>(bytes, size, end - p, ends, events, lf_bits, scanned, bare_lf_seen);
}

char* CopyEndingLinesWithCrLf(const char* p, std::size_t size, char* out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(p);
  auto* to = reinterpret_cast<unsigned char*>(out);
#if defined(LINESIEVE_AVX2_SCAN)
  if (wide_scans) return reinterpret_cast<char*>(CopyEndingLinesWithCrLfAvx2(bytes, size, to));
#endif
  return reinterpret_cast<char*>(CopyEndingLinesWithCrLfWith<Sse2>(bytes, size, to));
}

std::size_t FindFragment(const char* text, std::size_t size, std::string_view needle) {
  if (needle.size() > size) return std::string_view::npos;
#if defined(LINESIEVE_AVX2_SCAN)
  if (wide_scans) return FindFragmentAvx2(text, size, needle.data(), needle.size());
#endif
#if defined(__SSE2__)
  return FindFragmentWith<Sse2>(reinterpret_cast<const unsigned char*>(text), size,
                                reinterpret_cast<const unsigned char*>(needle.data()),
                                needle.size());
#else
  const void* found = ::memmem(text, size, needle.data(), needle.size());
  return found ? static_cast<const char*>(found) - text : std::string_view::npos;
#endif
}

}  // namespace linesieve
