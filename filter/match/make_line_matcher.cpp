#include "filter/match/make_line_matcher.h"

#include <algorithm>

#include "filter/match/can_occur.h"
#include "filter/match/fragment_matcher.h"
#include "filter/match/fragment_set_matcher.h"
#if defined(LINESIEVE_HYPERSCAN)
#include "filter/match/hyperscan_matcher.h"
#endif

namespace linesieve {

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
  if (auto matcher = HyperscanMatcher::Make(usable)) return matcher;
#endif
  return std::make_unique<FragmentSetMatcher>(std::move(usable));
}

}  // namespace linesieve
