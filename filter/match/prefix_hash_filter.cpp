/*
 * Screens text for places worth checking whole: a pass may be a hash collision, but a fragment
 * that lies in the range is not passed over. The constructor fills one bit table and records in
 * `tables_` how to read it. Find() lets the AVX2 kernel skip ahead where it can, then FindWith()
 * pins down the place, in blocks of eight, then singly, then in the last bytes.
 */
#include "filter/match/prefix_hash_filter.h"

#include <algorithm>
#include <cstring>

#include "filter/scan/byte_scan.h"

namespace linesieve {

#if defined(LINESIEVE_SET_KERNELS)
// Built for AVX2 in prefix_hash_filter_avx2.cpp.
const char* PrefixHashSkipAvx2(const PrefixHashTables& tables, const char* p, const char* end);
#endif

namespace {

std::uint32_t Load32(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The hash of the first `length` bytes of `word`, little-endian.
template <unsigned kLength>
std::uint32_t Hash(std::uint32_t word, unsigned shift) {
  // The product wraps at 32 bits and its top 32 - shift bits are kept, so the result stays within
  // a table of that many index bits.
  return ((word & kPrefixMask[kLength]) * kPrefixHashFactor[kLength]) >> shift;
}

// `length` must be 2 to 4. Only that many bytes are read, so this also serves where four would run
// past the end.
std::uint32_t HashOf(const char* p, std::size_t length, unsigned shift) {
  std::uint32_t word = 0;
  std::memcpy(&word, p, length);
  switch (length) {
    case 2:
      return Hash<2>(word, shift);
    case 3:
      return Hash<3>(word, shift);
    default:
      return Hash<4>(word, shift);
  }
}

// Bit 70, for example, is bit 6 of word 2.
bool Test(const std::uint32_t* bits, std::uint32_t at) {
  return (bits[at >> 5] >> (at & 31)) & 1;
}

void Set(std::vector<std::uint32_t>& bits, std::uint32_t at) {
  bits[at >> 5] |= std::uint32_t{1} << (at & 31);
}

}  // namespace

PrefixHashFilter::PrefixHashFilter(const std::vector<std::string>& fragments) : singles_(256 / 32) {
#if defined(LINESIEVE_SET_KERNELS)
  has_kernel_ = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
#endif
  // About 4096 bits per fragment, and no more than 16 MiB: text repeats its
  // words, so a prefix that passes by chance passes again and again.
  unsigned bits = 16;
  while (bits < 27 && (std::size_t{1} << bits) < 4096 * fragments.size()) ++bits;
  // The table, shift and stride must be set before the loop below hashes anything. 1,000 fragments
  // give 22 bits: 512 KiB and a shift of 10.
  bits_.assign((std::size_t{1} << bits) / 32, 0);
  tables_.shift = 32 - bits;
  tables_.stride = StrideFor(fragments);
  for (const std::string& fragment : fragments) {
    switch (fragment.size()) {
      case 1:
        Set(singles_, static_cast<unsigned char>(fragment[0]));
        for (unsigned next = 0; next < 256; ++next) {
          const char pair[2] = {fragment[0], static_cast<char>(next)};
          Set(bits_, HashOf(pair, 2, tables_.shift));
        }
        tables_.pairs = true;
        break;
      case 2:
        Set(bits_, HashOf(fragment.data(), 2, tables_.shift));
        tables_.pairs = true;
        break;
      case 3:
        Set(bits_, HashOf(fragment.data(), 3, tables_.shift));
        tables_.triples = true;
        break;
      default:
        // With stride 4, "abcdefg" enters abcd, bcde, cdef and defg. If it begins at place 5 of a
        // text looked at from 0, place 8 meets defg.
        for (unsigned at = 0; at < tables_.stride; ++at) {
          Set(bits_, HashOf(fragment.data() + at, 4, tables_.shift));
        }
    }
  }
  // `bits_` must not be resized after this, as the pointer is to its storage.
  tables_.bits = bits_.data();
}

unsigned PrefixHashFilter::StrideFor(const std::vector<std::string>& fragments) {
  std::size_t shortest = static_cast<std::size_t>(-1);
  for (const std::string& fragment : fragments) shortest = std::min(shortest, fragment.size());
  // The last window begins at stride - 1 and takes four bytes, hence 7 and 5.
  return shortest >= 7 ? 4 : shortest >= 5 ? 2 : 1;
}

const char* PrefixHashFilter::Find(const char* from, const char* end) const {
  const char* p = from;
#if defined(LINESIEVE_SET_KERNELS)
  // 32 places at a time up to a vector that holds one that passes.
  if (WideScansEnabled() && has_kernel_) p = PrefixHashSkipAvx2(tables_, p, end);
#endif
  switch (tables_.stride) {
    case 4:
      return FindWith<false, 4>(from, p, end);
    case 2:
      return FindWith<false, 2>(from, p, end);
    default:
      return tables_.pairs || tables_.triples ? FindWith<true, 1>(from, p, end)
                                              : FindWith<false, 1>(from, p, end);
  }
}

template <bool kShort, unsigned kStride>
const char* PrefixHashFilter::FindWith(const char* from, const char* p, const char* end) const {
  const unsigned shift = tables_.shift;
  // Reads four bytes, so callers make sure that `at` has them before `end`.
  const auto passes = [&](const char* at) {
    const std::uint32_t word = Load32(at);
    bool pass = Test(tables_.bits, Hash<4>(word, shift));
    if constexpr (kShort) {
      pass |= tables_.triples && Test(tables_.bits, Hash<3>(word, shift));
      pass |= tables_.pairs && Test(tables_.bits, Hash<2>(word, shift));
    }
    return pass;
  };
  // A fragment may begin up to kStride - 1 places before the place that
  // passes, but not before `from`.
  const auto place = [&](const char* at) { return std::max(from, at - (kStride - 1)); };
  // Eight places at a time with one branch: few pass.
  for (; end - p >= static_cast<std::ptrdiff_t>(7 * kStride + 4); p += 8 * kStride) {
    unsigned passed = 0;
    // Bit k stands for place p + k * kStride, so the lowest set bit is the earliest: with stride
    // 2, bit 3 means p + 6, answered as p + 5.
    for (unsigned k = 0; k < 8; ++k) passed |= unsigned{passes(p + k * kStride)} << k;
    if (passed != 0) return place(p + __builtin_ctz(passed) * kStride);
  }
  for (; end - p >= 4; p += kStride) {
    if (passes(p)) return place(p);
  }
  if constexpr (kShort) {
    // The last three places: only what fits.
    for (; p < end; ++p) {
      const std::size_t room = end - p;
      if ((room >= 3 && tables_.triples && Test(tables_.bits, HashOf(p, 3, shift))) ||
          (room >= 2 && tables_.pairs && Test(tables_.bits, HashOf(p, 2, shift))) ||
          Test(singles_.data(), static_cast<unsigned char>(*p))) {
        return p;
      }
    }
  }
  // Without short fragments, the up to three bytes left over need no look: any fragment reaching
  // into them has had a window hashed already.
  return end;
}

}  // namespace linesieve
