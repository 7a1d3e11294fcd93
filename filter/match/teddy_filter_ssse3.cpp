// The Teddy kernel 16 bytes at a time; this file alone is compiled for SSSE3
// (for its byte shuffle) and is called only where the processor has it.
#include "filter/match/teddy_kernels.h"

namespace linesieve {

const unsigned char* TeddyFindSsse3(const TeddyMasks& masks, const unsigned char* p,
                                    const unsigned char* end) {
  return TeddyFindIn<Ssse3>(masks, p, end);
}

}  // namespace linesieve
