#pragma once

#include <functional>

#include "filter/file/in_out_error.h"

namespace linesieve::test_support {

// The failure of `run`, which must fail, after checking that it left no file
// open; a run that does not fail is a test failure.
EInOutError FailureOf(const std::function<void()>& run);

}  // namespace linesieve::test_support
