/*
 * Chooses, on each call, the widest scan that the build and the processor offer: AVX2, then SSE2,
 * then a portable fallback. Both search functions consult one shared flag, set at start-up from
 * the processor's features and changed through SetWideScanEnabled.
 */
#include "byte_scan.h"

#include <cstring>

#if defined(__SSE2__)
#include "vector_scan.h"
#endif

namespace linesieve {

#if defined(LINESIEVE_AVX2_SCAN)
// Built for AVX2 in byte_scan_avx2.cpp.
std::size_t VerbatimLinesLengthAvx2(const char* text, std::size_t size);
std::size_t FindFragmentAvx2(const char* text, std::size_t size, const char* needle,
                             std::size_t length);
#endif

namespace {

bool WideScanAvailable() {
#if defined(LINESIEVE_AVX2_SCAN)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// A plain bool without locking, so it should not be switched while other threads scan.
bool wide_scan = WideScanAvailable();

bool HasAvx2() {
  return wide_scan;
}

}  // namespace

bool SetWideScanEnabled(bool enabled) {
  // Asking for the wide scan cannot force it on where it is unavailable; the answer is the state
  // now in force.
  wide_scan = enabled && WideScanAvailable();
  return wide_scan;
}

std::size_t VerbatimLinesLength(const char* text, std::size_t size) {
#if defined(LINESIEVE_AVX2_SCAN)
  if (HasAvx2()) return VerbatimLinesLengthAvx2(text, size);
#endif
#if defined(__SSE2__)
  return VerbatimLinesLengthWith<Sse2>(reinterpret_cast<const unsigned char*>(text), size);
#else
  return 0;  // no fast path here: every line takes the reader's line by line path
#endif
}

std::size_t FindFragment(const char* text, std::size_t size, std::string_view needle) {
  // Settles this case for all paths below, so the scans get a needle no longer than the text.
  if (needle.size() > size) return std::string_view::npos;
#if defined(LINESIEVE_AVX2_SCAN)
  if (HasAvx2()) return FindFragmentAvx2(text, size, needle.data(), needle.size());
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
