#pragma once

#include <string>
#include <vector>

#include "run_program.h"

namespace linesieve::test_support {

// Runs the built linesieve-cli (LINESIEVE_CLI, its path) with `args`.
inline Outcome RunCli(const std::vector<std::string>& args, const ProcessOptions& options = {}) {
  return RunProgram(LINESIEVE_CLI, args, options);
}

}  // namespace linesieve::test_support
