#include "filter/match/fragment_set_matcher.h"

#include <algorithm>

namespace linesieve {

bool FragmentSetMatcher::VectorFilterSuits(const std::vector<std::string>& fragments) {
  const std::size_t shortest_needed = fragments.size() <= kMostForVectorFilter       ? 2
                                      : fragments.size() <= kMostForWideVectorFilter ? 4
                                                                                     : 0;
  return shortest_needed != 0 &&
         std::none_of(fragments.begin(), fragments.end(), [&](const std::string& fragment) {
           return fragment.size() < shortest_needed;
         });
}

FragmentSetMatcher::FragmentSetMatcher(const std::vector<std::string>& fragments, Filter filter)
    : automaton_(fragments) {
  for (const std::string& fragment : fragments) longest_ = std::max(longest_, fragment.size());
  if (filter == Filter::kChosen) {
    filter = VectorFilterSuits(fragments) ? Filter::kVector : Filter::kHash;
  }
  if (filter == Filter::kVector) {
    vector_filter_.emplace(fragments);
  } else {
    hash_filter_.emplace(fragments);
  }
}

const char* FragmentSetMatcher::NextOccurrence(const char* from, const char* end) const {
  for (const char* place = from;;) {
    place = NextPlace(place, end);
    if (place == end) return end;
    // The automaton reads from the place on. Where at most one byte of a
    // fragment is under way, the filter takes over again from that byte: it
    // has then read two or more, so no byte is read more than twice.
    FragmentAutomaton::State state = FragmentAutomaton::kRoot;
    const char* at = place;
    for (;;) {
      state = automaton_.Next(state, static_cast<unsigned char>(*at++));
      if (const std::uint32_t length = automaton_.MatchLength(state)) return at - length;
      if (at == end) return end;
      if (automaton_.AtMostOneBytePending(state) &&
          (state == FragmentAutomaton::kRoot || at - place >= 2)) {
        break;
      }
    }
    place = state == FragmentAutomaton::kRoot ? at : at - 1;
  }
}

}  // namespace linesieve
