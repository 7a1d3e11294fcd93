#include "filter/match/fragment_set_matcher.h"

#include <algorithm>
#include <cstring>

namespace linesieve {

FragmentSetMatcher::FragmentSetMatcher(std::vector<std::string> fragments) {
  for (std::string& fragment : fragments) {
    longest_ = std::max(longest_, fragment.size());
    if (fragment.size() == 1) {
      single_bytes_[static_cast<unsigned char>(fragment[0])] = true;
    } else {
      fragments_.push_back(std::move(fragment));
    }
  }
  std::sort(fragments_.begin(), fragments_.end(), [](const std::string& a, const std::string& b) {
    return PairAt(a.data()) < PairAt(b.data());
  });
  pair_begin_.assign(65537, 0);
  for (const std::string& fragment : fragments_) {
    pairs_.set(PairAt(fragment.data()));
    ++pair_begin_[PairAt(fragment.data()) + 1];
  }
  for (std::size_t pair = 1; pair < pair_begin_.size(); ++pair) {
    pair_begin_[pair] += pair_begin_[pair - 1];
  }
}

const char* FragmentSetMatcher::NextOccurrence(const char* from, const char* end) const {
  for (const char* at = from; at < end; ++at) {
    if (single_bytes_[static_cast<unsigned char>(*at)]) return at;
    if (end - at < 2) break;
    const std::uint16_t pair = PairAt(at);
    if (!pairs_.test(pair)) continue;
    const std::size_t room = end - at;
    for (std::uint32_t i = pair_begin_[pair]; i < pair_begin_[pair + 1]; ++i) {
      const std::string& fragment = fragments_[i];
      if (fragment.size() <= room && std::memcmp(at, fragment.data(), fragment.size()) == 0) {
        return at;
      }
    }
  }
  return end;
}

}  // namespace linesieve
