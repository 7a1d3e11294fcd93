#pragma once

#include <memory>
#include <string>
#include <vector>

#include "filter/match/line_matcher.h"

namespace linesieve {

// The fastest matcher at hand for `fragments` (duplicates and fragments that
// can occur nowhere count for nothing): the one of a single fragment for one,
// a set matcher for more.
std::unique_ptr<LineMatcher> MakeLineMatcher(const std::vector<std::string>& fragments);

// The fragments that can occur, each once, sorted: what a set matcher takes.
std::vector<std::string> UsableFragments(const std::vector<std::string>& fragments);

}  // namespace linesieve
