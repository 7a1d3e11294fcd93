// The scan kernels 32 bytes at a time; this file alone is compiled for AVX2
// and is called only where the processor has it.
#include "vector_scan.h"

namespace linesieve {

std::size_t VerbatimLinesLengthAvx2(const char* text, std::size_t size) {
  return VerbatimLinesLengthWith<Avx2>(reinterpret_cast<const unsigned char*>(text), size);
}

std::size_t FindFragmentAvx2(const char* text, std::size_t size, const char* needle,
                             std::size_t length) {
  return FindFragmentWith<Avx2>(reinterpret_cast<const unsigned char*>(text), size,
                                reinterpret_cast<const unsigned char*>(needle), length);
}

}  // namespace linesieve
