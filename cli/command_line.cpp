/*
 * Turns the arguments into a CommandLine in one pass and then checks the whole. Parse walks the
 * arguments and sends each to Long, to Shorts or to the operands; those two find the option, get
 * its value through Value, which may use up the next argument, and hand both to Apply, which sets
 * the field. The first problem stays in the result and ends the walk. Only after a walk without
 * one does a request for help or the version count, or else CheckOperands tests what only the
 * complete line can show.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cstddef>

namespace linesieve::cli {
namespace {

// An option, by the letter that stands for it (a short option's own; any
// other byte for the long-only ones).
enum Key : char {
  kCount = 'c',
  kFragment = 'e',
  kFragmentFile = 'f',
  kHelp = 'h',
  // From here on the keys are for long options only. Their letters must stay out of kShortOptions,
  // because Shorts turns a letter it finds there straight into a Key.
  kKeep = 'K',
  kProgress = 'P',
  kRemoved = 'R',
  kSummary = 'S',
  kVersion = 'V',
};

struct LongOption {
  std::string_view name;
  bool takes_value;
  Key key;
};

// An ambiguous prefix is reported with its candidates in this order. For an option that also has a
// letter, `takes_value` must agree with the colon in kShortOptions.
constexpr LongOption kLongOptions[] = {
    {"count", false, kCount},
    {"fragment", true, kFragment},
    {"fragment-file", true, kFragmentFile},
    {"help", false, kHelp},
    {"keep", true, kKeep},
    {"progress", false, kProgress},
    {"removed", true, kRemoved},
    {"summary", false, kSummary},
    {"version", false, kVersion},
};

// The short options and whether each takes a value.
constexpr std::string_view kShortOptions = "ce:f:h";

// Takes the options in order and keeps the first error.
class Parser {
 public:
  explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  CommandLine Parse();

 private:
  // Later problems are dropped, so the message is about the first. It returns nothing, which lets
  // the other methods leave with `return Fail(...)`.
  void Fail(std::string problem) {
    if (line_.problem.empty()) line_.problem = std::move(problem);
  }
  void Long(std::string_view option);
  void Shorts(std::string_view group);
  // The value of an option that takes one: `attached` (when `is_attached`),
  // or else the next argument.
  std::optional<std::string> Value(bool is_attached, std::string_view attached);
  void Apply(Key key, std::string value);
  void CheckOperands(std::vector<std::string> operands);

  // Only a reference: the caller's vector must outlive the parser.
  const std::vector<std::string>& arguments_;
  // The next argument not yet taken; Parse moves it on, and so does Value when a value stands
  // apart.
  std::size_t next_ = 0;
  CommandLine line_;
  std::optional<CommandLine::Action> asked_;  // --help or --version, the first given
};

// The next argument is taken whatever it looks like, so `-e --` makes "--" a fragment. Whether a
// value is attached is passed on its own because `--keep=` attaches an empty one, which must not
// make the parser take the next argument.
std::optional<std::string> Parser::Value(bool is_attached, std::string_view attached) {
  if (is_attached) return std::string(attached);
  if (next_ < arguments_.size()) return arguments_[next_++];
  return std::nullopt;
}

void Parser::Long(std::string_view option) {
  const std::size_t equals = option.find('=');
  const std::string_view name = option.substr(0, equals);
  const bool is_attached = equals != std::string_view::npos;
  const std::string_view attached = is_attached ? option.substr(equals + 1) : std::string_view();
  const LongOption* found = nullptr;
  std::vector<const LongOption*> candidates;
  for (const LongOption& candidate : kLongOptions) {
    // An exact name wins over the prefixes: "fragment" is an option although "fragment-file"
    // begins with it too. By contrast "fr" fits both and is ambiguous, and "re" can only be
    // "removed".
    if (candidate.name == name) {
      found = &candidate;
      break;
    }
    if (candidate.name.substr(0, name.size()) == name) candidates.push_back(&candidate);
  }
  if (found == nullptr && candidates.size() == 1) found = candidates.front();
  if (found == nullptr) {
    if (candidates.empty()) return Fail("unrecognized option '--" + std::string(option) + "'");
    // As getopt words it: the argument as given, its value included.
    std::string problem = "option '--" + std::string(option) + "' is ambiguous; possibilities:";
    for (const LongOption* candidate : candidates) {
      problem += " '--" + std::string(candidate->name) + "'";
    }
    return Fail(std::move(problem));
  }
  const std::string full = "--" + std::string(found->name);
  if (!found->takes_value) {
    // `--count=` is refused as well, since the sign alone attaches a value.
    if (is_attached) return Fail("option '" + full + "' doesn't allow an argument");
    return Apply(found->key, {});
  }
  std::optional<std::string> value = Value(is_attached, attached);
  if (!value) return Fail("option '" + full + "' requires an argument");
  Apply(found->key, std::move(*value));
}

// Goes through the letters until one takes a value, which ends the group: `-ce X` counts and takes
// X as the fragment, while `-ec` takes "c" as the fragment.
void Parser::Shorts(std::string_view group) {
  for (std::size_t i = 0; i < group.size(); ++i) {
    const char letter = group[i];
    const std::size_t at = kShortOptions.find(letter);
    // The colon is in kShortOptions only as a mark, so finding it there does not make it an
    // option.
    if (letter == ':' || at == std::string_view::npos) {
      return Fail("invalid option -- '" + std::string(1, letter) + "'");
    }
    // The size is tested first because the last letter, h, has nothing after it to look at.
    if (at + 1 >= kShortOptions.size() || kShortOptions[at + 1] != ':') {
      Apply(static_cast<Key>(letter), {});
      continue;
    }
    // The rest of the group is the value, or else the next argument.
    std::optional<std::string> value = Value(i + 1 < group.size(), group.substr(i + 1));
    if (!value) return Fail("option requires an argument -- '" + std::string(1, letter) + "'");
    return Apply(static_cast<Key>(letter), std::move(*value));
  }
}

// Repeated options differ: fragments and fragment files add up in order, the last --keep or
// --removed replaces those before it, and the first of --help and --version stays.
void Parser::Apply(Key key, std::string value) {
  switch (key) {
    case kCount:
      line_.count = true;
      break;
    case kFragment:
      line_.fragments.push_back(std::move(value));
      break;
    case kFragmentFile:
      line_.fragment_files.push_back(std::move(value));
      break;
    case kHelp:
      if (!asked_) asked_ = CommandLine::Action::kHelp;
      break;
    case kVersion:
      if (!asked_) asked_ = CommandLine::Action::kVersion;
      break;
    case kKeep:
      line_.keep = std::move(value);
      break;
    case kRemoved:
      line_.removed = std::move(value);
      break;
    case kProgress:
      line_.progress = true;
      break;
    case kSummary:
      line_.summary = true;
      break;
  }
}

// Must run after all options are applied, as they decide what the first operand is: in `X a.txt`
// it is the fragment, in `-e X a.txt` both X after -e and the file a.txt are already settled.
void Parser::CheckOperands(std::vector<std::string> operands) {
  std::size_t first_file = 0;
  if (line_.fragments.empty() && line_.fragment_files.empty()) {
    if (operands.empty()) return Fail("missing FRAGMENT");
    line_.fragments.push_back(operands.front());
    first_file = 1;
  }
  if (operands.size() <= first_file) return Fail("missing FILE");
  line_.files.assign(std::make_move_iterator(operands.begin() + first_file),
                     std::make_move_iterator(operands.end()));

  const bool named_outputs = line_.keep || line_.removed;
  const auto is_standard = [](const std::string& name) { return name == kStandardStream; };
  // FILEs and fragment files are counted together, since they would draw on the same stream: `-f -
  // -` asks for it twice.
  const auto reads_of_standard_input =
      std::count_if(line_.files.begin(), line_.files.end(), is_standard) +
      std::count_if(line_.fragment_files.begin(), line_.fragment_files.end(), is_standard);
  const bool input_is_standard = std::any_of(line_.files.begin(), line_.files.end(), is_standard);
  const bool output_is_standard =
      (line_.keep && is_standard(*line_.keep)) || (line_.removed && is_standard(*line_.removed));
  // The order of these tests decides which message appears when several apply, as the first one
  // returns.
  if (line_.count && named_outputs) return Fail("--keep and --removed do not go with --count");
  if (named_outputs && line_.files.size() > 1) {
    return Fail("--keep and --removed name the outputs of a single FILE");
  }
  if (line_.keep && line_.removed && is_standard(*line_.keep) && is_standard(*line_.removed)) {
    return Fail("--keep and --removed cannot both be standard output");
  }
  if (reads_of_standard_input > 1) return Fail("standard input ('-') can be read only once");
  // With --count no output is written, so none has to be named.
  if (input_is_standard && !line_.count && !(line_.keep && line_.removed)) {
    return Fail("standard input as FILE needs both --keep and --removed");
  }
  if (line_.summary && output_is_standard) {
    return Fail("--summary cannot write to standard output, which an output takes");
  }
}

CommandLine Parser::Parse() {
  std::vector<std::string> operands;
  bool options_end = false;
  while (next_ < arguments_.size()) {
    const std::string& argument = arguments_[next_++];
    // The size test comes before the looks at the first and second byte, so an empty argument and
    // a single "-" become operands without a read past their end.
    if (options_end || argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argument);  // "-" alone too: standard input
    } else if (argument == "--") {
      // Only the first "--" ends the options; a later one is an operand, because `options_end` is
      // tested first.
      options_end = true;
    } else if (argument[1] == '-') {
      Long(std::string_view(argument).substr(2));
    } else {
      Shorts(std::string_view(argument).substr(1));
    }
    if (!line_.problem.empty()) break;
  }
  // Help and version skip the check of the operands, so `--help` needs no FILE. The walk has still
  // gone to its end, so a wrong option after `--help` makes a usage error.
  if (line_.problem.empty() && asked_) {
    line_.action = *asked_;
    return line_;
  }
  if (line_.problem.empty()) CheckOperands(std::move(operands));
  if (!line_.problem.empty()) line_.action = CommandLine::Action::kUsageError;
  return line_;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  return Parser(arguments).Parse();
}

}  // namespace linesieve::cli
