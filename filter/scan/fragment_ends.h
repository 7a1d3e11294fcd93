#pragma once

#include <cstddef>

namespace linesieve {

// What the line scan looks for of a fragment: the places where its first
// byte stands and its last byte `length - 1` bytes further on; an
// occurrence is a place where the `length` bytes are those at `bytes`. A
// header of its own, with no code, so that the AVX2 unit can see it.
struct FragmentEnds {
  unsigned char first;
  unsigned char last;
  std::size_t length;
  const char* bytes;
};

}  // namespace linesieve
