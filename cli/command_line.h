#pragma once

#include <string>
#include <vector>

namespace linesieve::cli {

// What the command line asks for.
struct CommandLine {
  enum class Action { kSplit, kHelp, kVersion, kUsageError };

  Action action = Action::kSplit;
  std::string problem;                      // for kUsageError: what is wrong, in a few words
  std::vector<std::string> fragments;       // from -e, and from the first operand without -e or -f
  std::vector<std::string> fragment_files;  // from -f, in their order
  std::vector<std::string> files;
  bool progress = false;
  bool summary = false;
};

// Reads the arguments after the program's name, the GNU way: options may
// stand anywhere before "--", a short option's value may follow it at once
// (-eFRAGMENT) or as the next argument.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The fragments of a fragment file's bytes: one a line, a line ending at LF
// and a CR right before that LF not part of it; empty lines count for
// nothing; every other byte is used as it is.
std::vector<std::string> FragmentsOfFile(const std::string& bytes);

}  // namespace linesieve::cli
