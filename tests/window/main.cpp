// The window's tests run on the program's own start-up: one application for
// them all, a fresh main window for each.
#include <gtest/gtest.h>

#include <memory>

#include "window/program.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::unique_ptr<TApplication> application = MakeApplication();
  return RUN_ALL_TESTS();
}
