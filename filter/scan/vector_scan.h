#pragma once

// The scan kernels of byte_scan.cpp, written once over a vector width and
// built for each processor: on x86-64 with SSE2 for every processor and, in a
// file of its own compiled for AVX2, 32 bytes at a time where the processor
// has it; elsewhere with plain C++ over 16 bytes, which the compiler may
// turn into the processor's own vectors. Everything here has internal
// linkage and nothing uses a library header's inline code, so the AVX2
// build cannot stand in for the other one.
#if defined(__SSE2__)
#include <immintrin.h>
#endif
#include <string.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "filter/scan/fragment_ends.h"
#include "filter/scan/line_scan_end.h"

namespace linesieve {
namespace {

constexpr unsigned char kEndMarkByte = 0x1A;

// For a lookup by the low half of a byte (0x80 and above look up zero):
// the CR and the end mark stand at their own low halves, every other entry
// holds a byte that no byte below 0x80 with that low half equals.
constexpr unsigned char kCrOrEndMarkTable[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF,         0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, kEndMarkByte, 0xFF,
                                                 0xFF, '\r', 0xFF, 0xFF};

// Each width names the narrower one that takes what is too short for it
// (void: the bytes one at a time).
struct Plain {
  struct Vector {
    unsigned char bytes[16];
  };
  using Narrower = void;
  static constexpr std::size_t kWidth = 16;
  static constexpr bool kHasLookup = false;
  static Vector TableOfLowHalf(const unsigned char (&)[16]) { return Vector{}; }
  static Vector Load(const unsigned char* p) {
    Vector v;
    ::memcpy(v.bytes, p, kWidth);
    return v;
  }
  static void Store(unsigned char* p, Vector v) { ::memcpy(p, v.bytes, kWidth); }
  static Vector Splat(unsigned char byte) {
    Vector v;
    for (unsigned char& b : v.bytes) b = byte;
    return v;
  }
  template <class Op>
  static Vector Each(Vector a, Vector b, Op op) {
    for (std::size_t i = 0; i < kWidth; ++i) a.bytes[i] = op(a.bytes[i], b.bytes[i]);
    return a;
  }
  static Vector Equal(Vector a, Vector b) {
    return Each(
        a, b, [](unsigned char x, unsigned char y) -> unsigned char { return x == y ? 0xFF : 0; });
  }
  static Vector Or(Vector a, Vector b) {
    return Each(a, b, [](unsigned char x, unsigned char y) -> unsigned char { return x | y; });
  }
  static Vector And(Vector a, Vector b) {
    return Each(a, b, [](unsigned char x, unsigned char y) -> unsigned char { return x & y; });
  }
  static Vector Xor(Vector a, Vector b) {
    return Each(a, b, [](unsigned char x, unsigned char y) -> unsigned char { return x ^ y; });
  }
  static Vector AndNot(Vector a, Vector b) {  // ~a & b
    return Each(a, b, [](unsigned char x, unsigned char y) -> unsigned char { return ~x & y; });
  }
  static Vector Min(Vector a, Vector b) {
    return Each(a, b,
                [](unsigned char x, unsigned char y) -> unsigned char { return x < y ? x : y; });
  }
  static Vector AddSaturated(Vector a, Vector b) {
    return Each(a, b, [](unsigned char x, unsigned char y) -> unsigned char {
      return x + y > 0xFF ? 0xFF : x + y;
    });
  }
  static bool Any(Vector v) {
    unsigned char any = 0;
    for (unsigned char b : v.bytes) any |= b;
    return any != 0;
  }
  static std::uint32_t Mask(Vector v) {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < kWidth; ++i)
      mask |= static_cast<std::uint32_t>(v.bytes[i] >> 7) << i;
    return mask;
  }
};

#if defined(__SSE2__)
struct Sse2 {
  using Vector = __m128i;
  using Narrower = void;
  static constexpr std::size_t kWidth = 16;
  static constexpr bool kHasLookup = false;
  static Vector TableOfLowHalf(const unsigned char (&)[16]) { return _mm_setzero_si128(); }
  static Vector Load(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static void Store(unsigned char* p, Vector v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
  static Vector Splat(unsigned char byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static Vector Equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
  static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
  static Vector Xor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
  static Vector AndNot(Vector a, Vector b) { return _mm_andnot_si128(a, b); }  // ~a & b
  static Vector Min(Vector a, Vector b) { return _mm_min_epu8(a, b); }
  static Vector AddSaturated(Vector a, Vector b) { return _mm_adds_epu8(a, b); }
  static bool Any(Vector v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0xFFFF;
  }
  static std::uint32_t Mask(Vector v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
};
#endif

#if defined(__AVX2__)
struct Avx2 {
  using Vector = __m256i;
  using Narrower = Sse2;
  static constexpr std::size_t kWidth = 32;
  static constexpr bool kHasLookup = true;
  // The 16 bytes in both halves, as Lookup() takes them.
  static Vector TableOfLowHalf(const unsigned char (&table)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
  }
  // Each byte of `v` replaced by the entry of `table` at its low half, or
  // by zero from 0x80 on.
  static Vector Lookup(Vector table, Vector v) { return _mm256_shuffle_epi8(table, v); }
  static Vector Load(const unsigned char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static void Store(unsigned char* p, Vector v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }
  static Vector Splat(unsigned char byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  static Vector Equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
  static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
  static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
  static Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
  static Vector AndNot(Vector a, Vector b) { return _mm256_andnot_si256(a, b); }
  static Vector Min(Vector a, Vector b) { return _mm256_min_epu8(a, b); }
  static Vector AddSaturated(Vector a, Vector b) { return _mm256_adds_epu8(a, b); }
  static bool Any(Vector v) { return !_mm256_testz_si256(v, v); }
  static std::uint32_t Mask(Vector v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  }
};
#endif

// The first byte in [p, end) that equals a, b or c, or end: lines are found
// by one scan for their stop bytes, a vector at a time, a long line with the
// widest vectors.
template <class V>
const unsigned char* FindFirstOfWith(const unsigned char* p, const unsigned char* end,
                                     unsigned char a, unsigned char b, unsigned char c) {
  if (static_cast<std::size_t>(end - p) >= V::kWidth) {
    const auto va = V::Splat(a), vb = V::Splat(b), vc = V::Splat(c);
    const auto hits_at = [&](const unsigned char* chunk_at) {
      const auto chunk = V::Load(chunk_at);
      return V::Mask(V::Or(V::Or(V::Equal(chunk, va), V::Equal(chunk, vb)), V::Equal(chunk, vc)));
    };
    for (; static_cast<std::size_t>(end - p) > V::kWidth; p += V::kWidth) {
      if (const std::uint32_t mask = hits_at(p)) return p + __builtin_ctz(mask);
    }
    // The last bytes, overlapping bytes already found clean.
    const std::uint32_t mask = hits_at(end - V::kWidth);
    return mask ? end - V::kWidth + __builtin_ctz(mask) : end;
  }
  if constexpr (!std::is_void_v<typename V::Narrower>) {
    return FindFirstOfWith<typename V::Narrower>(p, end, a, b, c);
  }
  for (; p < end; ++p) {
    if (*p == a || *p == b || *p == c) return p;
  }
  return end;
}

// How many bytes in [p, end) equal `byte`: a vector's matches at a time.
template <class V>
std::size_t CountByteWith(const unsigned char* p, const unsigned char* end, unsigned char byte) {
  const auto wanted = V::Splat(byte);
  std::size_t count = 0;
  for (; static_cast<std::size_t>(end - p) >= V::kWidth; p += V::kWidth) {
    count += __builtin_popcount(V::Mask(V::Equal(V::Load(p), wanted)));
  }
  for (; p < end; ++p) count += *p == byte;
  return count;
}

// The first byte in [p, end) above 0x20 or equal to the end mark, or end:
// where blanks stop. Gigabytes of NUL bytes pass a vector at a time.
template <class V>
const unsigned char* SkipBlankBytesWith(const unsigned char* p, const unsigned char* end) {
  const auto space = V::Splat(0x20), end_mark = V::Splat(kEndMarkByte);
  for (; static_cast<std::size_t>(end - p) >= V::kWidth; p += V::kWidth) {
    const auto chunk = V::Load(p);
    const auto blank = V::AndNot(V::Equal(chunk, end_mark), V::Equal(V::Min(chunk, space), chunk));
    const std::uint32_t stops = ~V::Mask(blank) & ((std::uint64_t{1} << V::kWidth) - 1);
    if (stops != 0) return p + __builtin_ctz(stops);
  }
  for (; p < end; ++p) {
    if (*p > 0x20 || *p == kEndMarkByte) return p;
  }
  return end;
}

// Whether the byte at i is an event of FindLineEvents(), looked at alone.
inline bool LineEventAt(const unsigned char* p, std::size_t i, std::size_t size,
                        const FragmentEnds* ends) {
  switch (p[i]) {
    case kEndMarkByte:
      return true;
    case '\r':
      return i + 1 == size || p[i + 1] != '\n';
    case '\n':
      return i + 1 == size || p[i + 1] <= 0x20;
    default:
      return ends != nullptr && p[i] == ends->first && i + ends->length <= size &&
             p[i + ends->length - 1] == ends->last;
  }
}

// The events among the kWidth bytes at p, as a bit mask: each byte looked at
// with the one after it and with the byte where the fragment would end. LFs
// without their CR are gathered in `bare_lf`.
template <class V, bool kWithFragment>
std::uint32_t LineEventMask(const unsigned char* p, std::size_t last_offset,
                            const typename V::Vector (&splats)[7], typename V::Vector& bare_lf,
                            std::uint32_t& lfs) {
  const auto cur = V::Load(p), next = V::Load(p + 1);
  const auto& [end_mark, cr, lf, space, first, last, above_blank] = splats;
  const auto is_lf = V::Equal(cur, lf);
  lfs = V::Mask(is_lf);
  bare_lf = V::Or(bare_lf, V::AndNot(V::Equal(V::Load(p - 1), cr), is_lf));
  const auto lone_cr = V::AndNot(V::Equal(next, lf), V::Equal(cur, cr));
  const auto lf_before_blank = V::And(is_lf, V::Equal(V::Min(next, space), next));
  auto found = V::Or(V::Or(V::Equal(cur, end_mark), lone_cr), lf_before_blank);
  if constexpr (kWithFragment) {
    found = V::Or(found, V::And(V::Equal(cur, first), V::Equal(V::Load(p + last_offset), last)));
  }
  return V::Mask(found);
}

// Passes the blocks of 64 bytes of LF text from p + i on, while i < stop,
// as long as they hold nothing that may be an event, by fewer compares than
// LineEventMask() takes, and answers where it stopped. Any CR is suspect
// there. An LF followed by a blank is not: the copy of LF text drops the
// blanks itself (CopyEndingLinesWithCrLfWith()), so indented lines need no
// event. Their LFs are not marked: the lines of LF text are found in the
// bytes, at the few events there are. A loop of its own, so that it keeps
// all it needs in registers.
template <class V, bool kWithFragment>
[[gnu::noinline]] std::size_t PassLfBlocks(const unsigned char* p, std::size_t i, std::size_t stop,
                                           std::size_t last_offset,
                                           const typename V::Vector (&splats)[7]) {
  const auto& [end_mark, cr, lf, space, first, last, above_blank] = splats;
  // The CR and the end mark by one lookup of the low half of each byte
  // where the vectors have one: only they equal what stands there for it.
  [[maybe_unused]] const auto cr_or_end_mark = V::TableOfLowHalf(kCrOrEndMarkTable);
  for (; i < stop; i += 64) {
    auto suspect = V::Splat(0);
    for (std::size_t k = 0; k < 64; k += V::kWidth) {
      const auto cur = V::Load(p + i + k);
      if constexpr (V::kHasLookup) {
        suspect = V::Or(suspect, V::Equal(V::Lookup(cr_or_end_mark, cur), cur));
      } else {
        suspect = V::Or(suspect, V::Or(V::Equal(cur, end_mark), V::Equal(cur, cr)));
      }
      if constexpr (kWithFragment) {
        suspect = V::Or(suspect, V::And(V::Equal(cur, first),
                                        V::Equal(V::Load(p + i + k + last_offset), last)));
      }
    }
    if (V::Any(suspect)) break;
  }
  return i;
}

// The kWidth bytes of CR LF text at p tested for anything but the places
// where the fragment may begin, by still fewer operations: answers a vector
// that is zero unless they hold an end mark, a CR and an LF that do not
// stand as the pair CR LF, or an LF followed by a blank; all but for an LF
// at p[0], which the caller knows. The places where the fragment may begin
// go to `fragment`, the LFs of p[1] on to `lfs_after`.
template <class V, bool kWithFragment>
typename V::Vector OddInCrLfText(const unsigned char* p, std::size_t last_offset,
                                 const typename V::Vector (&splats)[7],
                                 typename V::Vector& fragment, std::uint32_t& lfs_after) {
  const auto cur = V::Load(p);
  const auto& [end_mark, cr, lf, space, first, last, above_blank] = splats;
  const auto next_lf = V::Equal(V::Load(p + 1), lf);
  lfs_after = V::Mask(next_lf);
  // One test of "CR here" against "LF next" and the byte after that LF:
  // the sum saturates to 0xFF from 0x21 on, and stays at 0xDE or more
  // below it, so "CR here" (0xFF) XOR it where an LF is next (else 0) is
  // zero only at CR LF before a byte that is not a blank, and where neither
  // stands.
  const auto after_lf = V::And(V::AddSaturated(V::Load(p + 2), above_blank), next_lf);
  const auto odd = V::Or(V::Xor(V::Equal(cur, cr), after_lf), V::Equal(cur, end_mark));
  if constexpr (kWithFragment) {
    fragment = V::And(V::Equal(cur, first), V::Equal(V::Load(p + last_offset), last));
  }
  return odd;
}

// Passes the blocks of 64 bytes of CR LF text from p + i on, while i <
// stop, as long as OddInCrLfText() finds nothing in them, places of the
// fragment included, and answers where it stopped. Their LFs are not
// marked: where events are rare, the few lines wanted are found in the
// bytes, as in LF text, and each block passed costs less. Four blocks a
// step, one test and one branch for them; the first few one at a time, as
// where something stands every few blocks a step of four would mostly test
// blocks for nothing. A loop of its own, so that it keeps all it needs in
// registers.
template <class V, bool kWithFragment>
[[gnu::noinline]] std::size_t PassCrLfBlocks(const unsigned char* p, std::size_t i,
                                             std::size_t stop, std::size_t last_offset,
                                             const typename V::Vector (&splats)[7]) {
  // What is odd in the block at `at`, places of the fragment too.
  const auto odd_in = [&](const unsigned char* at) {
    auto odd = V::Splat(0);
    for (std::size_t k = 0; k < 64; k += V::kWidth) {
      typename V::Vector fragment;
      std::uint32_t lfs_after;
      odd = V::Or(
          odd, OddInCrLfText<V, kWithFragment>(at + k, last_offset, splats, fragment, lfs_after));
      if constexpr (kWithFragment) odd = V::Or(odd, fragment);
    }
    return odd;
  };
  const unsigned char* at = p + i;
  const unsigned char* const end = p + stop;
  const unsigned char* const singles_end = end - at > 4 * 64 ? at + 4 * 64 : end;
  for (; at != singles_end; at += 64) {
    if (V::Any(odd_in(at))) return at - p;
  }
  const unsigned char* const quads_end = at + (end - at) / 256 * 256;
  for (; at != quads_end; at += 256) {
    const auto odd0 = odd_in(at), odd1 = odd_in(at + 64), odd2 = odd_in(at + 128),
               odd3 = odd_in(at + 192);
    if (V::Any(V::Or(V::Or(odd0, odd1), V::Or(odd2, odd3)))) {
      // It stops at the first of them that holds something.
      if (V::Any(odd0)) return at - p;
      if (V::Any(odd1)) return at + 64 - p;
      return at + (V::Any(odd2) ? 128 : 192) - p;
    }
  }
  for (; at != end; at += 64) {
    if (V::Any(odd_in(at))) break;
  }
  return at - p;
}

// What the passes of dense CR LF blocks below ask of the 64 bytes at `at`:
// a vector that is zero unless they hold something odd, their LFs after
// the first byte (`after`) and their places of the fragment.
template <class V, bool kWithFragment>
[[gnu::always_inline]] inline typename V::Vector LookAtDenseBlock(
    const unsigned char* at, std::size_t last_offset, const typename V::Vector (&splats)[7],
    std::uint64_t& after, std::uint64_t& places) {
  auto odd = V::Splat(0);
  after = places = 0;
  for (std::size_t k = 0; k < 64; k += V::kWidth) {
    typename V::Vector fragment;
    std::uint32_t after_here;
    odd = V::Or(odd,
                OddInCrLfText<V, kWithFragment>(at + k, last_offset, splats, fragment, after_here));
    after |= std::uint64_t{after_here} << k;
    if constexpr (kWithFragment) places |= std::uint64_t{V::Mask(fragment)} << k;
  }
  return odd;
}

// Marks the LFs of the block at `offset` in `*lf_out`, from `after` and
// `lf_in` (whether it begins with an LF, which it sets for the next), and
// writes its places as events from events[n] on, moving n past them.
[[gnu::always_inline]] inline void PassDenseBlock(std::uint32_t offset, std::uint64_t* lf_out,
                                                  std::uint64_t& lf_in, std::uint32_t* events,
                                                  std::size_t& n, std::uint64_t after,
                                                  std::uint64_t places) {
  constexpr std::uint64_t kNoEvent = std::uint64_t{1} << 63;  // keeps ctz defined; written over
  *lf_out = after << 1 | lf_in;
  lf_in = after >> 63;
  // The first is written whether it is there or not (the slack of
  // `events` takes it): most blocks hold one or none, few two.
  const std::size_t found = __builtin_popcountll(places);
  events[n] = offset + static_cast<std::uint32_t>(__builtin_ctzll(places | kNoEvent));
  places &= places - 1;
  for (std::size_t k = n + 1; places != 0; places &= places - 1) {
    events[k++] = offset + static_cast<std::uint32_t>(__builtin_ctzll(places));
  }
  n += found;
}

// PassCrLfBlocks() where events are dense: marks the LFs of the blocks it
// passes, as their lines are found in them, and writes the places of the
// fragment as events (in `events` from `count` on, as FindLineEvents()
// does). The first block begins with no LF, as the caller knows.
template <class V, bool kWithFragment>
[[gnu::noinline]] std::size_t PassDenseCrLfBlocks(const unsigned char* p, std::size_t i,
                                                  std::size_t stop, std::size_t last_offset,
                                                  const typename V::Vector (&splats)[7],
                                                  std::uint64_t* lf_bits, std::uint32_t* events,
                                                  std::size_t& count) {
  std::uint64_t lf_in = 0;
  std::size_t n = count;
  std::uint64_t* lf_out = lf_bits + i / 64;  // a pointer, not an index: fewer operations
  for (; i < stop; i += 64, ++lf_out) {
    std::uint64_t after, places;
    if (V::Any(LookAtDenseBlock<V, kWithFragment>(p + i, last_offset, splats, after, places)))
      break;
    PassDenseBlock(static_cast<std::uint32_t>(i), lf_out, lf_in, events, n, after, places);
  }
  count = n;
  return i;
}

// PassDenseCrLfBlocks() two blocks a step, one test and one branch for
// both: the first pass of a span's dense blocks, which mostly takes the
// whole span where odd bytes are rare. Later passes, which begin after
// odd bytes, take PassDenseCrLfBlocks(), which looks at no block beyond
// the one that stops it.
template <class V, bool kWithFragment>
[[gnu::noinline]] std::size_t PassDenseCrLfPairs(const unsigned char* p, std::size_t i,
                                                 std::size_t stop, std::size_t last_offset,
                                                 const typename V::Vector (&splats)[7],
                                                 std::uint64_t* lf_bits, std::uint32_t* events,
                                                 std::size_t& count) {
  std::uint64_t lf_in = 0;
  std::size_t n = count;
  std::uint64_t* lf_out = lf_bits + i / 64;
  const auto pass = [&](std::uint64_t after, std::uint64_t places) {
    PassDenseBlock(static_cast<std::uint32_t>(i), lf_out++, lf_in, events, n, after, places);
    i += 64;
  };
  while (stop - i >= 128) {
    std::uint64_t after0, places0, after1, places1;
    const auto odd0 =
        LookAtDenseBlock<V, kWithFragment>(p + i, last_offset, splats, after0, places0);
    const auto odd1 =
        LookAtDenseBlock<V, kWithFragment>(p + i + 64, last_offset, splats, after1, places1);
    if (V::Any(V::Or(odd0, odd1))) {
      if (!V::Any(odd0)) pass(after0, places0);
      count = n;
      return i;
    }
    pass(after0, places0);
    pass(after1, places1);
  }
  if (i < stop) {  // one block left
    std::uint64_t after, places;
    if (!V::Any(LookAtDenseBlock<V, kWithFragment>(p + i, last_offset, splats, after, places)))
      pass(after, places);
  }
  count = n;
  return i;
}

// FindLineEvents() 64 bytes at a time. In CR LF text the blocks are first
// passed by PassCrLfBlocks(); only a block where it finds something, and
// every block of LF text where PassLfBlocks() finds something,
// is looked at exactly. Where events are rare, a block with places of the
// fragment is looked at exactly as well; once events turn out dense (more
// than about one block in 16), the places are written as they are found
// (PassDenseCrLfBlocks(), which marks the LFs that those lines are found by),
// and LF text is looked at exactly block by block: there the cheaper test
// would only add work and a branch that goes either way.
template <class V, bool kWithFragment>
std::size_t FindLineEventsWith(const unsigned char* p, std::size_t size, std::size_t avail,
                               const FragmentEnds* ends, std::uint32_t* events,
                               std::uint64_t* lf_bits, LineScanEnd* scan_end) {
  static_assert(64 % V::kWidth == 0);
  constexpr std::uint64_t kNoEvent = std::uint64_t{1} << 63;  // keeps ctz defined; written over
  std::size_t i = 0, count = 0;
  const std::size_t last_offset = kWithFragment ? ends->length - 1 : 0;
  // Read beyond the 64 bytes: the fragment's end, two bytes after an LF.
  const std::size_t reach = last_offset > 2 ? last_offset : 2;
  // The blocks of 64 bytes looked at a vector at a time end before it.
  const std::size_t blocks_end =
      avail < 64 + reach ? 0 : std::min((size + 63) / 64 * 64, (avail - 64 - reach) / 64 * 64 + 64);
  const typename V::Vector splats[7] = {V::Splat(kEndMarkByte),
                                        V::Splat('\r'),
                                        V::Splat('\n'),
                                        V::Splat(0x20),
                                        V::Splat(kWithFragment ? ends->first : 0),
                                        V::Splat(kWithFragment ? ends->last : 0),
                                        V::Splat(0xFF - 0x21)};
  auto bare_lf = V::Splat(0);
  // The events of the block at i, written to `events`; its LFs without
  // their CR gathered in `bare`.
  const auto exact_block = [&](typename V::Vector& bare) {
    std::uint64_t mask = 0, lfs = 0;
    for (std::size_t k = 0; k < 64; k += V::kWidth) {
      std::uint32_t lfs_here;
      mask |= std::uint64_t{LineEventMask<V, kWithFragment>(p + i + k, last_offset, splats, bare,
                                                            lfs_here)}
              << k;
      lfs |= std::uint64_t{lfs_here} << k;
    }
    lf_bits[i / 64] = lfs;
    // The first two events of the 64 bytes are written whether they are
    // there or not (the slack of `events` takes them), so that a block of
    // one or two events takes no branch that depends on how many it holds.
    const std::size_t found = __builtin_popcountll(mask);
    events[count] = static_cast<std::uint32_t>(i + __builtin_ctzll(mask | kNoEvent));
    mask &= mask - 1;
    events[count + 1] = static_cast<std::uint32_t>(i + __builtin_ctzll(mask | kNoEvent));
    mask &= mask - 1;
    for (std::size_t k = count + 2; mask != 0; mask &= mask - 1) {
      events[k++] = static_cast<std::uint32_t>(i + __builtin_ctzll(mask));
    }
    count += found;
  };
  // The line ends the cheaper test is made for. LF text is tested only
  // after an LF without its CR was found, so the LFs it passes, none with a
  // CR, need not be noted as such.
  bool lf_text = false;
  // The words before it may hold anything: the passes for rare events mark
  // no LFs.
  std::size_t unmarked_to = 0;
  while (i < blocks_end && count * 16 <= i / 64 + 32) {
    if (!lf_text) {
      // Blocks of CR LF text are passed from i on only where the first does
      // not begin with an LF: a pass knows such an LF when it passed the
      // block before; one after a block looked at otherwise is looked at
      // exactly. The same in the dense loop below.
      if (p[i] != '\n') i = PassCrLfBlocks<V, kWithFragment>(p, i, blocks_end, last_offset, splats);
    } else {
      i = PassLfBlocks<V, kWithFragment>(p, i, blocks_end, last_offset, splats);
    }
    unmarked_to = i;
    if (i >= blocks_end) break;
    auto bare_here = V::Splat(0);
    exact_block(bare_here);
    bare_lf = V::Or(bare_lf, bare_here);
    // The test is made for LF text after an LF without its CR, for CR LF
    // text after a CR without one.
    if (V::Mask(bare_here) != 0) {
      lf_text = true;
    } else if (lf_text) {
      std::uint32_t crs = 0;
      for (std::size_t k = 0; k < 64; k += V::kWidth) {
        crs |= V::Mask(V::Equal(V::Load(p + i + k), splats[1]));
      }
      lf_text = crs == 0;
    }
    i += 64;
  }
  // The first pass of the dense blocks two at a time, the later ones,
  // after odd bytes, one at a time.
  if (i < blocks_end && !lf_text && p[i] != '\n') {
    i = PassDenseCrLfPairs<V, kWithFragment>(p, i, blocks_end, last_offset, splats, lf_bits, events,
                                             count);
  }
  while (i < blocks_end) {
    if (!lf_text) {
      if (p[i] != '\n') {
        i = PassDenseCrLfBlocks<V, kWithFragment>(p, i, blocks_end, last_offset, splats, lf_bits,
                                                  events, count);
      }
      if (i >= blocks_end) break;
    }
    auto bare_here = V::Splat(0);
    exact_block(bare_here);
    bare_lf = V::Or(bare_lf, bare_here);
    lf_text = lf_text || V::Mask(bare_here) != 0;
    i += 64;
  }
  bool bare = V::Mask(bare_lf) != 0;
  for (; i < size; ++i) {
    if (LineEventAt(p, i, avail, kWithFragment ? ends : nullptr)) {
      events[count++] = static_cast<std::uint32_t>(i);
    }
    if (i % 64 == 0) lf_bits[i / 64] = 0;
    lf_bits[i / 64] |= std::uint64_t{p[i] == '\n'} << i % 64;
    bare |= p[i] == '\n' && *(p + i - 1) != '\r';  // p[-1] at i = 0
  }
  scan_end->scanned = i;
  scan_end->bare_lf_seen = bare;
  scan_end->marked_from = unmarked_to;
  return count;
}

// Copies the lines [p, p + size) to `out` with a CR put before every LF
// that has none and the blanks that begin each line dropped (and so blank
// lines), and answers the end of what it wrote. Bytes up to p + readable
// (readable >= size) may be read. Writes up to 4 * kWidth bytes beyond the
// end of the copy.
template <class V>
unsigned char* CopyEndingLinesWithCrLfWith(const unsigned char* p, std::size_t size,
                                           std::size_t readable, unsigned char* out) {
  const unsigned char* const end = p + size;
  std::size_t i = SkipBlankBytesWith<V>(p, end) - p;
  if (i == size) return out;
  *out++ = p[i++];  // the steps look one byte back
  const auto lf = V::Splat('\n');
  constexpr std::size_t kWidth = V::kWidth, kStep = 2 * kWidth;
  const auto first_bits = [](std::size_t n) {
    return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
  };
  // Lines longer than a step (two vectors) hold at most one LF in it, and
  // such a step takes no branch of its own: its bytes are stored, then once
  // more from its LF on one byte further on where the LF has no CR, and the
  // CR goes into the byte between. What lands beyond the step's end is
  // written over by the next one. Whether the LF has its CR and whether a
  // blank follows it are asked of the two bytes around it alone, which
  // costs less than a vector test of every byte. A step with two LFs, or
  // with an LF followed by a blank, takes its LFs one at a time, each run of
  // text after one stored from where it begins; where the blanks go on
  // beyond the step, the next one begins at the text after them. The last
  // step may reach beyond `size` where the bytes there can be read: it
  // takes only the `wanted` bytes before it.
  const auto step = [&](std::size_t wanted, std::uint64_t keep) {
    std::uint64_t lfs = 0;
    for (std::size_t k = 0; k < kStep; k += kWidth) {
      const auto cur = V::Load(p + i + k);
      lfs |= std::uint64_t{V::Mask(V::Equal(cur, lf))} << k;
      V::Store(out + k, cur);
    }
    lfs &= keep;
    // Without an LF, the step's end stands for it (or its last byte, where
    // the count of zero bits could not be 64 without a test, or the step is
    // shorter than 64 bytes): the CR put there is written over by the bytes
    // stored again from there on, unmoved.
#if defined(__BMI__)
    const std::size_t at =
        kStep == 64 ? _tzcnt_u64(lfs) : __builtin_ctzll(lfs | std::uint64_t{1} << (kStep - 1));
#else
    const std::size_t at = __builtin_ctzll(lfs | std::uint64_t{1} << (kStep - 1));
#endif
    const std::size_t has_cr = p[i + at - 1] == '\r';
    const unsigned char after = p[i + at + 1];
    // One branch, not one a test: with no LF in the step, `after` is any
    // byte.
    const std::uint64_t blank_after = (lfs != 0) & (after <= 0x20);
    if (((lfs & (lfs - 1)) | blank_after) != 0) {
      // Each LF in turn: the bytes from `text` on stand at `out`.
      std::size_t text = 0, lf_at = at, cr = has_cr;
      for (;;) {
        ::memcpy(out + lf_at - text - cr, "\r\n", 2);
        out += lf_at - text + 2 - cr;
        text = lf_at + 1;
        if (p[i + text] <= 0x20) text = SkipBlankBytesWith<V>(p + i + text, end) - (p + i);
        // Text beyond the step: the next one starts there.
        if (text >= wanted) break;
        for (std::size_t k = 0; k < kStep; k += kWidth) {
          V::Store(out + k, V::Load(p + i + text + k));
        }
        const std::uint64_t rest = lfs >> text;
        if (rest == 0) {
          out += wanted - text;
          text = wanted;
          break;
        }
        lf_at = text + __builtin_ctzll(rest);
        cr = p[i + lf_at - 1] == '\r';
      }
      i += text;
      return;
    }
    const std::size_t moved = (lfs != 0) & (has_cr ^ 1);
    out[at] = '\r';
    for (std::size_t k = 0; k < kStep; k += kWidth) {
      V::Store(out + at + moved + k, V::Load(p + i + at + k));
    }
    out += wanted + moved;
    i += wanted;
  };
  // The whole steps first, which need not cut their mask at `size`; then the
  // last one, which may. Each reads 2 * kStep bytes at most.
  const std::size_t whole_end =
      size >= kStep && readable >= 2 * kStep ? std::min(size - kStep, readable - 2 * kStep) + 1 : 0;
  while (i < whole_end) step(kStep, first_bits(kStep));
  while (i < size && i + 2 * kStep <= readable) {
    const std::size_t wanted = size - i < kStep ? size - i : kStep;
    step(wanted, first_bits(wanted));
  }
  // The last bytes, where fewer can be read: a line at a time.
  while (i < size) {
    const void* const found = ::memchr(p + i, '\n', size - i);
    const std::size_t n = (found ? static_cast<const unsigned char*>(found) - p : size) - i;
    ::memcpy(out, p + i, n);
    out += n;
    i += n;
    if (found == nullptr) break;
    if (p[i - 1] != '\r') *out++ = '\r';
    *out++ = '\n';
    i = SkipBlankBytesWith<V>(p + i + 1, end) - p;
  }
  return out;
}

// How many lines of [p, p + size) CopyEndingLinesWithCrLfWith() writes: the
// lines with a byte above 0x20, counted where their text begins. The blanks
// that follow an LF are found by a carry: the sum of the blanks (LFs among
// them) and the LFs carries from each LF through the blanks after it into
// the first text, and on into the next vector.
template <class V>
std::size_t CountTextLinesWith(const unsigned char* p, std::size_t size) {
  const auto lf = V::Splat('\n'), space = V::Splat(0x20);
  constexpr std::uint64_t kAll = (std::uint64_t{1} << V::kWidth) - 1;
  std::size_t count = 0, i = 0;
  std::uint64_t after_lf = 1;  // the start is that of a line
  // 64 bytes a step where there are, one sum for all: its carry out of the
  // top bit is the one into the next step.
  for (; i + 64 <= size; i += 64) {
    std::uint64_t blanks = 0, lfs = 0;
    for (std::size_t k = 0; k < 64; k += V::kWidth) {
      const auto cur = V::Load(p + i + k);
      blanks |= std::uint64_t{V::Mask(V::Equal(V::Min(cur, space), cur))} << k;
      lfs |= std::uint64_t{V::Mask(V::Equal(cur, lf))} << k;
    }
    std::uint64_t sum;
    const bool carried = __builtin_add_overflow(blanks, lfs, &sum);
    // Never both: a sum that carried is at most 2^64 - 2.
    const bool carried_on = __builtin_add_overflow(sum, after_lf, &sum);
    count += __builtin_popcountll(sum & ~blanks);
    after_lf = carried | carried_on;
  }
  for (; i + V::kWidth <= size; i += V::kWidth) {
    const auto cur = V::Load(p + i);
    const std::uint64_t blanks = V::Mask(V::Equal(V::Min(cur, space), cur));
    const std::uint64_t sum = blanks + V::Mask(V::Equal(cur, lf)) + after_lf;
    count += __builtin_popcountll(sum & ~blanks & kAll);
    after_lf = sum >> V::kWidth;
  }
  for (; i < size; ++i) {
    if (p[i] == '\n') {
      after_lf = 1;
    } else if (p[i] > 0x20) {
      count += after_lf;
      after_lf = 0;
    }
  }
  return count;
}

template <class V>
std::size_t FindLineEventsIn(const unsigned char* p, std::size_t size, std::size_t avail,
                             const FragmentEnds* ends, std::uint32_t* events,
                             std::uint64_t* lf_bits, LineScanEnd* scan_end) {
  return ends != nullptr
             ? FindLineEventsWith<V, true>(p, size, avail, ends, events, lf_bits, scan_end)
             : FindLineEventsWith<V, false>(p, size, avail, ends, events, lf_bits, scan_end);
}

// Where the needle (two bytes or more, no longer than the text) first begins.
// A chunk of places is tested at once by the needle's first and last bytes,
// and the whole needle is compared only where both agree.
template <class V>
std::size_t FindFragmentWith(const unsigned char* data, std::size_t size,
                             const unsigned char* bytes, std::size_t length) {
  const std::size_t starts = size - length + 1;  // places the needle could begin
  std::size_t at = 0;
  if (starts >= V::kWidth) {
    const auto first = V::Splat(bytes[0]), last = V::Splat(bytes[length - 1]);
    for (;;) {
      const bool final_chunk = at + V::kWidth >= starts;
      if (final_chunk) at = starts - V::kWidth;  // overlaps places already tested
      for (std::uint32_t mask = V::Mask(V::And(V::Equal(V::Load(data + at), first),
                                               V::Equal(V::Load(data + at + length - 1), last)));
           mask != 0; mask &= mask - 1) {
        const std::size_t place = at + __builtin_ctz(mask);
        if (::memcmp(data + place + 1, bytes + 1, length - 2) == 0) return place;
      }
      if (final_chunk) return std::string_view::npos;
      at += V::kWidth;
    }
  }
  if constexpr (!std::is_void_v<typename V::Narrower>) {
    using Narrower = typename V::Narrower;
    if (starts >= Narrower::kWidth) return FindFragmentWith<Narrower>(data, size, bytes, length);
  }
  for (; at < starts; ++at) {
    if (data[at] == bytes[0] && data[at + length - 1] == bytes[length - 1] &&
        ::memcmp(data + at + 1, bytes + 1, length - 2) == 0) {
      return at;
    }
  }
  return std::string_view::npos;
}

// The vector of the bytes at `at` that stop a line's text: LF and the end
// mark are the bytes that OR 0x10 makes 0x1A, so two compares for three.
template <class V>
typename V::Vector LineStopsAt(const unsigned char* at, typename V::Vector to_mark,
                               typename V::Vector lf_or_mark, typename V::Vector cr) {
  const auto chunk = V::Load(at);
  return V::Or(V::Equal(V::Or(chunk, to_mark), lf_or_mark), V::Equal(chunk, cr));
}

// The first byte in [p, end) that stops a line's text (an LF, a CR or the
// end mark), or end: FindFirstOfWith() for those three, two vectors a step,
// for the reader's scan of a long line.
template <class V>
const unsigned char* FindLineStopWith(const unsigned char* p, const unsigned char* end) {
  constexpr std::size_t kStep = 2 * V::kWidth;
  if (static_cast<std::size_t>(end - p) < kStep) {
    return FindFirstOfWith<V>(p, end, '\n', '\r', kEndMarkByte);
  }
  const auto to_mark = V::Splat(0x10), lf_or_mark = V::Splat(kEndMarkByte), cr = V::Splat('\r');
  const auto stop_in_step = [&](const unsigned char* at) -> const unsigned char* {
    const auto low = LineStopsAt<V>(at, to_mark, lf_or_mark, cr);
    const auto high = LineStopsAt<V>(at + V::kWidth, to_mark, lf_or_mark, cr);
    if (!V::Any(V::Or(low, high))) return nullptr;
    return at + __builtin_ctzll(V::Mask(low) | std::uint64_t{V::Mask(high)} << V::kWidth);
  };
  for (; static_cast<std::size_t>(end - p) > kStep; p += kStep) {
    if (const unsigned char* const stop = stop_in_step(p)) return stop;
  }
  // The last step, overlapping bytes already found clean.
  const unsigned char* const stop = stop_in_step(end - kStep);
  return stop != nullptr ? stop : end;
}

// What FindLineStopOrFragmentWith() compares each byte with, and the vector
// of those among the kWidth bytes at `at` that stop a line's text or where
// the fragment's first byte stands and its last `last_offset` bytes on.
template <class V>
struct LineStopSplats {
  explicit LineStopSplats(const FragmentEnds& ends)
      : first(V::Splat(ends.first)), last(V::Splat(ends.last)), last_offset(ends.length - 1) {}

  typename V::Vector Hits(const unsigned char* at) const {
    return V::Or(LineStopsAt<V>(at, to_mark, lf_or_mark, cr),
                 V::And(V::Equal(V::Load(at), first), V::Equal(V::Load(at + last_offset), last)));
  }

  typename V::Vector lf_or_mark = V::Splat(kEndMarkByte), to_mark = V::Splat(0x10),
                     cr = V::Splat('\r');
  typename V::Vector first, last;
  std::size_t last_offset;
};

// Passes the steps of two vectors from p on, while p <= last_step, where
// LineStopSplats::Hits() finds nothing, and answers where it stopped. A
// loop of its own, so that it keeps all it needs in registers.
template <class V>
[[gnu::noinline]] const unsigned char* PassLineStopSteps(const unsigned char* p,
                                                         const unsigned char* last_step,
                                                         const LineStopSplats<V>& splats_in) {
  const LineStopSplats<V> splats = splats_in;
  for (; p <= last_step; p += 2 * V::kWidth) {
    if (V::Any(V::Or(splats.Hits(p), splats.Hits(p + V::kWidth)))) break;
  }
  return p;
}

// The first byte in [p, end) that stops a line's text (an LF, a CR or the
// end mark), or an earlier place where the fragment of `ends` begins and
// ends by `end`; or end. The fragment holds none of those bytes: the steps
// compare it at any place, the last bytes only before their stop. One look
// at each byte for both, two vectors at a time: the reader's scan of a long
// line, which so finds the fragment in each block while it is in the cache,
// rather than in a second pass.
template <class V>
const unsigned char* FindLineStopOrFragmentWith(const unsigned char* p, const unsigned char* end,
                                                const FragmentEnds& ends) {
  const std::size_t length = ends.length;
  const auto* const bytes = reinterpret_cast<const unsigned char*>(ends.bytes);
  constexpr std::size_t kStep = 2 * V::kWidth;
  if (static_cast<std::size_t>(end - p) >= kStep + length - 1) {
    // Every place tested in a step has the whole fragment before `end`.
    const unsigned char* const last_step = end - (kStep + length - 1);
    const LineStopSplats<V> splats(ends);
    for (;;) {
      p = PassLineStopSteps<V>(p, last_step, splats);
      if (p > last_step) break;
      std::uint64_t mask =
          V::Mask(splats.Hits(p)) | std::uint64_t{V::Mask(splats.Hits(p + V::kWidth))} << V::kWidth;
      for (; mask != 0; mask &= mask - 1) {
        const unsigned char* const at = p + __builtin_ctzll(mask);
        if (*at == '\n' || *at == '\r' || *at == kEndMarkByte || ::memcmp(at, bytes, length) == 0) {
          return at;
        }
      }
      p += kStep;
    }
  }
  // The last bytes: their stop, then the fragment before it.
  const unsigned char* const stop = FindFirstOfWith<V>(p, end, '\n', '\r', kEndMarkByte);
  const std::size_t size = stop - p;
  if (size < length) return stop;
  if (length == 1) {
    const void* const found = ::memchr(p, bytes[0], size);
    return found != nullptr ? static_cast<const unsigned char*>(found) : stop;
  }
  const std::size_t found = FindFragmentWith<V>(p, size, bytes, length);
  return found != std::string_view::npos ? p + found : stop;
}

}  // namespace
}  // namespace linesieve
