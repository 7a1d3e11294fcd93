#include "filter/match/make_line_matcher.h"

#include <algorithm>

#include "filter/match/can_occur.h"
#include "filter/match/fragment_matcher.h"
#include "filter/match/fragment_set_matcher.h"
#if defined(LINESIEVE_HYPERSCAN)
#include "filter/match/hyperscan_matcher.h"
#endif

namespace linesieve {
namespace {

#if defined(LINESIEVE_HYPERSCAN)
// Whether Hyperscan scans `fragments` faster than the portable matcher, by
// more than its compile costs. The portable vector filter is the faster on
// a few fragments. Hyperscan's compile grows faster than the set: about
// 20-30 ms for 2,000 fragments or 32 KiB of them, which a scan of some
// hundred MiB wins back, but 0.1-0.5 s for 10,000 and seconds to minutes
// beyond, where the portable matcher does the whole job in less.
bool HyperscanPaysOff(const std::vector<std::string>& fragments) {
  constexpr std::size_t kMostFragments = 2000;
  constexpr std::size_t kMostBytes = 32 * 1024;
  if (FragmentSetMatcher::VectorFilterSuits(fragments) || fragments.size() > kMostFragments) {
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
