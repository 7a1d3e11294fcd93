#include "filter/match/fragment_automaton.h"

#include <algorithm>
#include <utility>

namespace linesieve {

FragmentAutomaton::FragmentAutomaton(const std::vector<std::string>& fragments) {
  // The trie, a level at a time: the fragments that pass through a node are
  // a run of the sorted list, and its children split that run by the byte
  // at the node's depth. Ids are given in the order the nodes are made.
  std::vector<std::pair<std::size_t, std::size_t>> runs{{0, fragments.size()}};
  byte_.push_back(0);
  match_length_.push_back(0);
  std::size_t depth = 0;
  for (State level_begin = 0, level_end = 1; level_begin < level_end; ++depth) {
    for (State node = level_begin; node < level_end; ++node) {
      first_child_.push_back(static_cast<State>(byte_.size()));
      auto [i, run_end] = runs[node];
      // A fragment that ends here sorts first in its run.
      if (i < run_end && fragments[i].size() == depth) {
        match_length_[node] = static_cast<std::uint32_t>(depth);
        ++i;
      }
      while (i < run_end) {
        const char byte = fragments[i][depth];
        std::size_t j = i + 1;
        while (j < run_end && fragments[j][depth] == byte) ++j;
        byte_.push_back(static_cast<unsigned char>(byte));
        match_length_.push_back(0);
        runs.emplace_back(i, j);
        i = j;
      }
    }
    level_begin = level_end;
    level_end = static_cast<State>(byte_.size());
  }
  first_child_.push_back(static_cast<State>(byte_.size()));
  runs.clear();
  runs.shrink_to_fit();

  const State states = static_cast<State>(byte_.size());
  root_children_ = first_child_[1] - first_child_[0];
  for (State child = first_child_[kRoot]; child < first_child_[kRoot + 1]; ++child) {
    root_next_[byte_[child]] = child;
  }
  // The failure links in id order, so each parent's is known before its
  // children's; a state that is no fragment's end still ends the fragment of
  // its failure state, if any.
  fail_.assign(states, kRoot);
  for (State parent = kRoot; parent < states; ++parent) {
    for (State child = first_child_[parent]; child < first_child_[parent + 1]; ++child) {
      if (parent != kRoot) fail_[child] = Next(fail_[parent], byte_[child]);
      if (match_length_[child] == 0) match_length_[child] = match_length_[fail_[child]];
    }
  }
  FillSteps();
}

void FragmentAutomaton::FillSteps() {
  // Up to 128 KiB of steps (some 10 fragments of 10 bytes take 15 KiB):
  // more would compete with the text for the caches.
  constexpr std::size_t kMostSteps = std::size_t{1} << 15;
  // No more classes than states: where the cast below wraps (past 255),
  // the steps take 256 * 256 entries or more, and are not made.
  std::size_t classes = 1;
  for (State state = 1; state < byte_.size(); ++state) {
    if (class_of_[byte_[state]] == 0)
      class_of_[byte_[state]] = static_cast<unsigned char>(classes++);
  }
  if (byte_.size() * classes > kMostSteps) {
    class_of_ = {};
    return;
  }
  classes_ = classes;
  std::vector<State> steps(byte_.size() * classes, kRoot);
  for (unsigned byte = 0; byte < 256; ++byte) steps[class_of_[byte]] = root_next_[byte];
  // A state's failure state comes before it in id order, so its steps are
  // known: those without a child of the state's own are the same.
  for (State state = 1; state < byte_.size(); ++state) {
    std::copy_n(steps.begin() + fail_[state] * classes, classes, steps.begin() + state * classes);
    for (State child = first_child_[state]; child < first_child_[state + 1]; ++child) {
      steps[state * classes + class_of_[byte_[child]]] = child;
    }
  }
  steps_ = std::move(steps);
}

FragmentAutomaton::State FragmentAutomaton::Child(State state, unsigned char byte) const {
  const unsigned char* const begin = byte_.data() + first_child_[state];
  const unsigned char* const end = byte_.data() + first_child_[state + 1];
  const unsigned char* found;
  if (end - begin <= 8) {
    found = std::find(begin, end, byte);
  } else {
    found = std::lower_bound(begin, end, byte);
    if (found != end && *found != byte) found = end;
  }
  return found == end ? kRoot : static_cast<State>(found - byte_.data());
}

}  // namespace linesieve
