#include "cli/command_line.h"

#include <string_view>

namespace linesieve::cli {
namespace {

CommandLine UsageError(std::string problem) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.problem = std::move(problem);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::vector<std::string> operands;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options_end || argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_end = true;
    } else if (argument == "--help" || argument == "-h") {
      line.action = CommandLine::Action::kHelp;
      return line;
    } else if (argument == "--version") {
      line.action = CommandLine::Action::kVersion;
      return line;
    } else if (argument == "--progress") {
      line.progress = true;
    } else if (argument == "--summary") {
      line.summary = true;
    } else if (argument[1] == 'e' || argument[1] == 'f') {
      std::string value;
      if (argument.size() > 2) {
        value = argument.substr(2);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      } else {
        return UsageError("option requires an argument -- '" + argument.substr(1, 1) + "'");
      }
      (argument[1] == 'e' ? line.fragments : line.fragment_files).push_back(std::move(value));
    } else if (argument.rfind("--", 0) == 0) {
      return UsageError("unrecognized option '" + argument + "'");
    } else {
      return UsageError("invalid option -- '" + argument.substr(1, 1) + "'");
    }
  }
  std::size_t first_file = 0;
  if (line.fragments.empty() && line.fragment_files.empty()) {
    if (operands.empty()) return UsageError("missing FRAGMENT");
    line.fragments.push_back(operands.front());
    first_file = 1;
  }
  if (operands.size() <= first_file) return UsageError("missing FILE");
  line.files.assign(operands.begin() + first_file, operands.end());
  return line;
}

std::vector<std::string> FragmentsOfFile(const std::string& bytes) {
  std::vector<std::string> fragments;
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    std::string_view fragment = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    if (lf != std::string_view::npos && !fragment.empty() && fragment.back() == '\r') {
      fragment.remove_suffix(1);
    }
    if (!fragment.empty()) fragments.emplace_back(fragment);
  }
  return fragments;
}

}  // namespace linesieve::cli
