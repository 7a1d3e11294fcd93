#pragma once

#include <functional>
#include <string>

#include "filter/file/in_out_error.h"

namespace linesieve::test_support {

// The failure of `run`, which must fail, after checking that it left no file
// open; a run that does not fail is a test failure.
EInOutError FailureOf(const std::function<void()>& run);

// A line to keep and a line with the fragment "x", and the failure of a run
// on `input` with that fragment.
inline constexpr char kInput[] = "keep me\r\nremove x\r\n";
EInOutError FailedRun(const std::string& input);

}  // namespace linesieve::test_support
