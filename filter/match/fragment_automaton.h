#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace linesieve {

// An Aho-Corasick automaton over a set of fragments: one step per byte of the
// text, whatever the fragments share, so a search costs time bounded by the
// text. Its states are the nodes of the fragments' trie, numbered level by
// level, so that the children of a node are consecutive and sorted by byte,
// and the root's children are the states 1 to RootChildren().
class FragmentAutomaton {
 public:
  using State = std::uint32_t;
  static constexpr State kRoot = 0;

  // The fragments must be sorted, different and not empty.
  explicit FragmentAutomaton(const std::vector<std::string>& fragments);

  // The state after `byte` in `state`.
  State Next(State state, unsigned char byte) const {
    if (!steps_.empty()) return steps_[state * classes_ + class_of_[byte]];
    for (;;) {
      if (state == kRoot) return root_next_[byte];
      if (const State child = Child(state, byte); child != kRoot) return child;
      state = fail_[state];
    }
  }

  // The length of a fragment that ends with the last byte that led to
  // `state`, or 0.
  std::uint32_t MatchLength(State state) const { return match_length_[state]; }

  // Whether the bytes that led to `state` can begin a fragment only with the
  // last of them, or with none: at most one byte of text is pending.
  bool AtMostOneBytePending(State state) const { return state <= root_children_; }

 private:
  State Child(State state, unsigned char byte) const;
  void FillSteps();

  std::vector<State> first_child_;   // per state, and one more: the end of the last's children
  std::vector<unsigned char> byte_;  // the byte that leads to each state from its parent
  std::vector<State> fail_;          // the state of the longest proper suffix that is in the trie
  std::vector<std::uint32_t> match_length_;
  std::array<State, 256> root_next_{};
  State root_children_ = 0;
  // For a small automaton, every step worked out in advance: one load per
  // byte instead of a search among the children and along the failure
  // links. The bytes are put in classes, one per byte that the fragments
  // hold and class 0 for all others, which lead to the root from anywhere.
  std::vector<State> steps_;  // state * classes_ + class: the next state; or empty
  std::array<unsigned char, 256> class_of_{};
  std::size_t classes_ = 0;
};

}  // namespace linesieve
