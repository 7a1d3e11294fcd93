#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace linesieve::test_support {

// The text rules written as plainly as possible, one byte at a time with one
// byte of put-back, with nothing in common with the real reader: the oracle
// of the differential tests.
std::vector<std::string> ReferenceLines(std::string_view input);

struct ReferenceOutputs {
  std::string keep;
  std::string removal;
};

// What a run writes: each line with CR LF to the removal file when it
// contains the (non-empty) fragment, else to the keep file.
ReferenceOutputs ReferenceRun(std::string_view input, std::string_view fragment);

// The same with a line going to the removal file when any of `fragments`
// occurs in it.
ReferenceOutputs ReferenceRun(std::string_view input, const std::vector<std::string>& fragments);

}  // namespace linesieve::test_support
