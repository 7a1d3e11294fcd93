/*
 * Turns the exception of a failing run into a return value that tests can inspect.
 */
#include "failed_run.h"

#include <gtest/gtest.h>

#include "filter/line_filter.h"
#include "test_files.h"

namespace linesieve::test_support {

EInOutError FailureOf(const std::function<void()>& run) {
  const int open_before = OpenFileCount();
  try {
    run();
  } catch (const EInOutError& error) {
    // Unwinding has already destroyed the run's locals when this counts.
    EXPECT_EQ(OpenFileCount(), open_before) << "the failed run left files open";
    return error;
  }
  ADD_FAILURE() << "the run did not fail";
  // ADD_FAILURE records the failure without throwing by default, so callers still need a value.
  return EInOutError(IoErrorNumber{0});
}

EInOutError FailedRun(const std::string& input) {
  return FailureOf([&] { RunLineFilter(input, "x"); });
}

}  // namespace linesieve::test_support
