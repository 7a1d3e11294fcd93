#include "filter/match/teddy_filter.h"

#include <algorithm>
#include <cstdint>

#include "filter/scan/byte_scan.h"

namespace linesieve {

#if defined(LINESIEVE_SET_KERNELS)
// Built for their instruction sets in teddy_filter_avx2.cpp and
// teddy_filter_ssse3.cpp.
const unsigned char* TeddyFindAvx2(const TeddyMasks& masks, const unsigned char* p,
                                   const unsigned char* end);
const unsigned char* TeddyFindSsse3(const TeddyMasks& masks, const unsigned char* p,
                                    const unsigned char* end);
#endif

namespace {

constexpr std::size_t kBucketsPerSet = 8;

}  // namespace

TeddyFilter::TeddyFilter(const std::vector<std::string>& fragments) {
#if defined(LINESIEVE_SET_KERNELS)
  has_ssse3_ = __builtin_cpu_supports("ssse3");
#endif
  // More than 16 fragments take two sets of masks, 16 buckets, and a fourth
  // byte where they all have one: with some 6 fragments to a bucket, three
  // bytes' nibbles let through most places of text with letters.
  masks_.sets = fragments.size() > 2 * kBucketsPerSet ? 2 : 1;
  std::size_t shortest = masks_.sets == 2 ? TeddyMasks::kMostWidth : TeddyMasks::kMostWidth - 1;
  for (const std::string& fragment : fragments) shortest = std::min(shortest, fragment.size());
  masks_.width = shortest;
  masks_.below_0x80 = std::all_of(fragments.begin(), fragments.end(), [&](const std::string& f) {
    return std::all_of(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(shortest),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
  });
  // Neighbours in sorted order share their first bytes most: a run of them
  // per bucket lets the fewest places through.
  const std::size_t buckets = kBucketsPerSet * masks_.sets;
  for (std::size_t i = 0; i < fragments.size(); ++i) {
    const std::size_t bucket = i * buckets / fragments.size();
    const std::size_t set = bucket / kBucketsPerSet;
    const auto bit = static_cast<unsigned char>(1u << (bucket % kBucketsPerSet));
    for (std::size_t k = 0; k < masks_.width; ++k) {
      const auto byte = static_cast<unsigned char>(fragments[i][k]);
      masks_.low[set][k][byte & 0x0F] |= bit;
      masks_.low[set][k][16 + (byte & 0x0F)] |= bit;
      masks_.high[set][k][byte >> 4] |= bit;
      masks_.high[set][k][16 + (byte >> 4)] |= bit;
    }
  }
  // One byte needs no confirming: the kernel answers each place it finds.
  const auto confirm_hash = [&](const char* bytes) {
    switch (masks_.width) {
      case 2:
        return TeddyConfirmHash<2>(bytes);
      case 3:
        return TeddyConfirmHash<3>(bytes);
      default:
        return TeddyConfirmHash<4>(bytes);
    }
  };
  if (masks_.width >= 2) {
    for (const std::string& fragment : fragments) {
      const std::uint32_t hash = confirm_hash(fragment.data());
      masks_.confirm[hash >> 5] |= std::uint32_t{1} << (hash & 31);
    }
  }
  for (std::size_t set = 0; set < masks_.sets; ++set) {
    for (std::size_t k = 0; k < masks_.width; ++k) {
      for (unsigned byte = 0; byte < 256; ++byte) {
        const unsigned in_set = masks_.low[set][k][byte & 0x0F] & masks_.high[set][k][byte >> 4];
        masks_.buckets[k][byte] |= static_cast<std::uint16_t>(in_set << (kBucketsPerSet * set));
      }
    }
  }
  if (masks_.sets == 2 && masks_.width == TeddyMasks::kMostWidth) {
    for (std::size_t k = TeddyMasks::kOneSetFrom; k < masks_.width; ++k) {
      for (std::size_t i = 0; i < 32; ++i) {
        masks_.low[0][k][i] |= masks_.low[1][k][i];
        masks_.high[0][k][i] |= masks_.high[1][k][i];
      }
    }
  }
}

const char* TeddyFilter::Find(const char* from, const char* end) const {
  const auto* p = reinterpret_cast<const unsigned char*>(from);
  const auto* const stop = reinterpret_cast<const unsigned char*>(end);
  // The widest kernel the processor has takes what it can, the narrower
  // ones what is left; the last few places are looked up byte by byte.
#if defined(LINESIEVE_SET_KERNELS)
  // A kernel that stops with a whole vector of places ahead found one.
  const auto found = [&](std::size_t width) {
    return stop - p >= static_cast<std::ptrdiff_t>(width + masks_.width - 1);
  };
  if (WideScansEnabled()) {
    p = TeddyFindAvx2(masks_, p, stop);
    if (found(32)) return reinterpret_cast<const char*>(p);
  }
  if (has_ssse3_) {
    p = TeddyFindSsse3(masks_, p, stop);
    if (found(16)) return reinterpret_cast<const char*>(p);
  }
#endif
  const std::size_t width = masks_.width;
  for (; stop - p >= static_cast<std::ptrdiff_t>(width); ++p) {
    unsigned buckets = masks_.buckets[0][p[0]];
    for (std::size_t k = 1; k < width; ++k) buckets &= masks_.buckets[k][p[k]];
    if (buckets != 0) return reinterpret_cast<const char*>(p);
  }
  return end;
}

}  // namespace linesieve
