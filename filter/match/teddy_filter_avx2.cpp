// The Teddy kernel 32 bytes at a time; this file alone is compiled for AVX2
// and is called only where the processor has it.
#include "filter/match/teddy_kernels.h"

namespace linesieve {

const unsigned char* TeddyFindAvx2(const TeddyMasks& masks, const unsigned char* p,
                                   const unsigned char* end) {
  return TeddyFindIn<Avx2>(masks, p, end);
}

}  // namespace linesieve
