#include "filter/match/make_line_matcher.h"

#include <algorithm>

#include "filter/match/can_occur.h"
#include "filter/match/fragment_matcher.h"
#include "filter/match/fragment_set_matcher.h"
#include "filter/match/prefix_hash_filter.h"
#if defined(LINESIEVE_HYPERSCAN)
#include "filter/match/hyperscan_matcher.h"
#endif

namespace linesieve {
namespace {

#if defined(LINESIEVE_HYPERSCAN)
// Whether Hyperscan scans `fragments` faster than the portable matcher, by
// more than its compile costs. Measured on 256 MiB of text: the portable
// matcher is the faster where its vector filter takes the set (up to 16
// fragments; up to 150 where each has 4 bytes or more: 0.48 s against 0.67
// for 100 fragments of 5-10 bytes, and, on 64 MiB, 0.14-0.18 s against
// 0.17-0.19 for 50 and 100 fragments a fifth of which have 4 bytes) and where
// its hash filter looks at every second or fourth place only (every
// fragment of 5 bytes or more): 2.0 x cp against 2.3 for 1,000. Hyperscan
// is the faster where short fragments make the hash filter look at every
// place. Its compile grows faster than the set: 12 ms for 1,000 fragments,
// 20-30 ms for 2,000 or 32 KiB of them, which such a scan wins back, but
// 0.1-0.5 s for 10,000 and seconds to minutes beyond, where the portable
// matcher does the whole job in less.
bool HyperscanPaysOff(const std::vector<std::string>& fragments) {
  constexpr std::size_t kMostFragments = 2000;
  constexpr std::size_t kMostBytes = 32 * 1024;
  if (FragmentSetMatcher::VectorFilterSuits(fragments) ||
      PrefixHashFilter::StrideFor(fragments) > 1 || fragments.size() > kMostFragments) {
    return false;
  }
  std::size_t bytes = 0;
  for (const std::string& fragment : fragments) bytes += fragment.size();
  return bytes <= kMostBytes;
}
#endif

}  // namespace

std::vector<std::string> UsableFragments(const std::vector<std::string>& fragments) {
  std::vector<std::string> usable;
  for (const std::string& fragment : fragments) {
    if (CanOccur(fragment)) usable.push_back(fragment);
  }
  std::sort(usable.begin(), usable.end());
  usable.erase(std::unique(usable.begin(), usable.end()), usable.end());
  return usable;
}

std::unique_ptr<LineMatcher> MakeLineMatcher(const std::vector<std::string>& fragments) {
  std::vector<std::string> usable = UsableFragments(fragments);
  if (usable.size() <= 1) {
    return std::make_unique<FragmentMatcher>(usable.empty() ? std::string() : usable.front());
  }
#if defined(LINESIEVE_HYPERSCAN)
  if (HyperscanPaysOff(usable)) {
    if (auto matcher = HyperscanMatcher::Make(usable)) return matcher;
  }
#endif
  return std::make_unique<FragmentSetMatcher>(usable);
}

}  // namespace linesieve
