#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linesieve::cli {

// As a FILE, for -f and for --keep and --removed: standard input or output.
inline constexpr std::string_view kStandardStream = "-";
// As --keep or --removed: that output is dropped.
inline constexpr std::string_view kNullDevice = "/dev/null";

// What the command line asks for.
struct CommandLine {
  enum class Action { kSplit, kHelp, kVersion, kUsageError };

  Action action = Action::kSplit;
  std::string problem;                      // for kUsageError: what is wrong, in a few words
  std::vector<std::string> fragments;       // from -e, and from the first operand without -e or -f
  std::vector<std::string> fragment_files;  // from -f, in their order
  std::vector<std::string> files;
  std::optional<std::string> keep;     // --keep: the keep file's path
  std::optional<std::string> removed;  // --removed: the removal file's path
  bool count = false;                  // -c: count the lines, write no output
  bool progress = false;
  bool summary = false;
};

// Reads the arguments after the program's name the way GNU getopt_long
// reads them, with its wording for errors: options may stand anywhere before
// "--"; short ones may be grouped (-ce X), and a short option's value may
// follow it at once (-eFRAGMENT) or as the next argument; a long option may
// be shortened to any prefix that names one option only, and its value may
// follow "=" or come as the next argument. Then checks that the operands and
// options go together.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace linesieve::cli
