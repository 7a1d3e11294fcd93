// linesieve-cli: the line filter for scripts.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/fragment_file.h"
#include "cli/progress_display.h"
#include "cli/text_output.h"
#include "filter/file/in_out_error.h"
#include "filter/file/system_file.h"
#include "filter/line_filter.h"
#include "filter/match/make_line_matcher.h"
#include "front_end/message_text.h"

#if defined(_WIN32)
#include "cli/windows/ansi_arguments.h"
#include "cli/windows/file_wildcards.h"
#endif

#ifndef LINESIEVE_VERSION
// Takes effect only when the build defines no version. The value has to be a string literal, since
// Run joins it to the literals beside it: with the default, --version prints "linesieve-cli 0".
#define LINESIEVE_VERSION "0"
#endif

namespace {

using linesieve::cli::CommandLine;
using linesieve::cli::PrintText;

// One literal, joined from pieces across the #if blocks: the line for --help therefore gets its
// newline only after the #endif, so that the Windows text can still be added to it. The exit
// statuses at its end must agree with what UsageError, PrintAndExit and Split return.
constexpr char kHelp[] =
    "Usage: linesieve-cli [OPTION]... FRAGMENT FILE...\n"
    "  or:  linesieve-cli [OPTION]... -e FRAGMENT... [-f FRAGMENTS]... FILE...\n"
    "Writes the lines of each FILE that contain a FRAGMENT to FILE$del.txt and\n"
    "all other lines to FILEedit.txt, beside FILE; both are replaced without\n"
    "asking. Leading blanks and blank lines are dropped and every line is\n"
    "ended by CR LF; FILE itself is not changed. Fragments are matched byte for\n"
    "byte, case and all.\n"
#if defined(_WIN32)
    "FILE may hold the wildcards * and ?. The removal file's name needs no quotes\n"
    "in cmd (FILE$del.txt) and single quotes in PowerShell ('FILE$del.txt').\n"
#else
    "In a shell, quote the removal file's name: 'FILE$del.txt'.\n"
#endif
    "With FILE -, reads standard input.\n"
    "\n"
    "  -e, --fragment=FRAGMENT   remove the lines that contain FRAGMENT; may be\n"
    "                              given more than once: a line that contains any\n"
    "                              of them is removed\n"
    "  -f, --fragment-file=FILE  take fragments from FILE, one a line (a CR before\n"
    "                              the line's LF is not part of it; empty lines\n"
    "                              are ignored); FILE - is standard input\n"
    "      --keep=PATH           write the kept lines to PATH instead (a single\n"
    "                              FILE only): - is standard output, /dev/null\n"
    "                              drops them\n"
    "      --removed=PATH        the same for the removed lines\n"
    "  -c, --count               print how many lines would go to each output,\n"
    "                              and write none\n"
    "      --progress            show how far each FILE has got, when stderr is a\n"
    "                              terminal\n"
    "      --summary             after each FILE, print how many lines went to\n"
    "                              each output\n"
    "  -h, --help                show this help and exit"
#if defined(_WIN32)
    " (so does /? alone)"
#endif
    "\n"
    "      --version             show the version and exit\n"
    "\n"
    "Without -e or -f the first operand is the fragment; one that begins with '-'\n"
    "goes after \"--\". Long options may be shortened to any unambiguous prefix.\n"
    "Standard input as FILE needs both --keep and --removed, at most one of them -.\n"
    "\n"
    "In a pipeline:\n"
    "  zcat app.log.gz | linesieve-cli -e ERROR --keep=rest.log --removed=- - | less\n"
    "\n"
    "A second run of 'linesieve-cli x *.txt' splits the first run's outputs too,\n"
    "since their names end in .txt as well; leave them out by name:\n"
    "  find . -maxdepth 1 -name '*.txt' ! -name '*.txtedit.txt' \\\n"
    "    ! -name '*.txt$del.txt' -exec linesieve-cli x {} +\n"
    "\n"
    "An end mark (0x1A) between lines ends the input, by the text rules; when\n"
    "bytes follow it, a warning on stderr says so.\n"
    "\n"
    "Exit status: 0 when every FILE was split, 1 when any failed (with a message\n"
    "for each on stderr), 2 for a usage error or a fragment file that cannot be read.\n";

// What the program writes to its standard output: help, version and the
// line counts. A failed write shows when the output is flushed.
void PrintOut(std::string_view text) {
  linesieve::cli::WriteText(stdout, text);
}

// Returns the exit status instead of exiting, so that callers can write "return UsageError(...)".
// The message goes to stderr and so stays out of a pipeline's data.
int UsageError(const std::string& problem) {
  PrintText(stderr,
            "linesieve-cli: %s\n"
            "Try 'linesieve-cli --help' for more information.\n",
            problem.c_str());
  return 2;
}

// Standard output, once written, must have reached its file or pipe.
bool StandardOutputFlushed() {
  // Both tests are needed: an earlier write may have failed and left nothing to flush, so that
  // fflush succeeds, while the stream's error mark still tells of the loss.
  if (std::fflush(stdout) == 0 && !linesieve::cli::WriteFailed(stdout)) return true;
  PrintText(stderr, "linesieve-cli: write error: %s\n", std::strerror(errno));
  return false;
}

// Does not exit itself: it hands back the status for main to return. Output that could not be
// delivered gives 2 here, whereas Split answers 1 for the same failure.
int PrintAndExit(std::string_view text) {
  PrintOut(text);
  return StandardOutputFlushed() ? 0 : 2;
}

void ReportFailure(const std::string& file, std::string_view message) {
  PrintText(stderr, "linesieve-cli: %s: %s\n", file.c_str(),
            linesieve::WithFullStop(message).c_str());
}

// Names the file whose operation failed, and adds the system's own words
// where the table's text does not already say them.
void ReportFailure(const std::string& input, const linesieve::EInOutError& error) {
  // An error that carries no path is put down to the input being split; one that does may concern
  // an output instead, and then that name is shown.
  const std::string& file = error.Path().empty() ? input : error.Path();
  const std::string message = error.what();
  // With the message "Disk full" and the detail "No space left", the user sees "Disk full (No
  // space left)."; when the detail is empty or the same text, it is left out.
  if (error.Detail().empty() || error.Detail() == message) {
    ReportFailure(file, message);
  } else {
    PrintText(stderr, "linesieve-cli: %s: %s (%s).\n", file.c_str(), message.c_str(),
              error.Detail().c_str());
  }
}

// Reading stopped at an end mark with bytes after it that the run never
// used: the outputs are right by the text rules, but the user should know.
void WarnOfUnreadBytes(const std::string& file, const linesieve::RunResult& result) {
  // An empty optional does not equal 0, so an unknown number of bytes still warns; only a count
  // known to be zero, a mark at the very end, stays silent.
  if (!result.ended_at_mark || result.bytes_after_end_mark == 0) return;
  // The offset counts from 0 and the message from 1: a mark at offset 0 is reported as byte 1.
  std::string warning = "linesieve-cli: " + file + ": the end mark (0x1A) at byte " +
                        std::to_string(result.end_mark_offset + 1) + " ended the input; ";
  if (const std::optional<std::uint64_t> after = result.bytes_after_end_mark) {
    warning +=
        "the remaining " + std::to_string(*after) + (*after == 1 ? " byte was" : " bytes were");
  } else {
    warning += "anything after it was";
  }
  warning += " not read\n";
  linesieve::cli::WriteText(stderr, warning);
}

// Compares the whole name, so a file that is really called "-" can still be reached as "./-". The
// result does not say whether the file is read or written; that follows from the field FilesOfRun
// puts it in.
linesieve::RunFile NamedFile(const std::string& name) {
  using linesieve::RunFile;
  if (name == linesieve::cli::kStandardStream) return {RunFile::Kind::kStandardStream, name};
  if (name == linesieve::cli::kNullDevice) return {RunFile::Kind::kNone, name};
  return {RunFile::Kind::kPath, name};
}

// The files of the run on `file`: as named on the command line, the rest
// beside the input.
linesieve::RunFiles FilesOfRun(const CommandLine& line, const std::string& file) {
  using linesieve::RunFile;
  // Starts from the names beside the input and replaces only what the command line overrides. With
  // --keep alone, the removed lines still go to their usual file.
  linesieve::RunFiles files = linesieve::FilesBeside(file);
  if (file == linesieve::cli::kStandardStream) files.input = NamedFile(file);
  // Counting wins over --keep and --removed: neither output gets a file, so existing ones are left
  // as they are.
  if (line.count) {
    files.keep = files.removal = {RunFile::Kind::kNone, {}};
  } else {
    if (line.keep) files.keep = NamedFile(*line.keep);
    if (line.removed) files.removal = NamedFile(*line.removed);
  }
  // Set in just the two cases where Split prints a count line after the run, as that line shares
  // standard output with any lines sent there.
  files.report_on_standard_output = line.count || line.summary;
  return files;
}

// Reads all fragment files before the first FILE is touched, so a bad one ends the program with 2
// and no output written. After that a failing FILE only sets the status to 1, and the remaining
// ones are still split.
int Split(const CommandLine& line) {
  // A copy, because the command line is const. Fragments from -e come first, then those of each -f
  // file in the order given; duplicates are not weeded out here.
  std::vector<std::string> fragments = line.fragments;
  try {
    for (const std::string& path : line.fragment_files) {
      for (std::string& fragment : linesieve::cli::ReadFragmentFile(path)) {
        fragments.push_back(std::move(fragment));
      }
    }
  } catch (const linesieve::cli::EFragmentFileError& error) {
    PrintText(stderr, "linesieve-cli: %s: %s.\n", error.Where().c_str(), error.what());
    return 2;
  }
  // Built once and lent by reference to each run, so it has to outlive the loop.
  const std::unique_ptr<linesieve::LineMatcher> matcher = linesieve::MakeLineMatcher(fragments);
  const bool show_progress = line.progress && linesieve::cli::IsTerminal(stderr);

  int status = 0;
  for (const std::string& file : line.files) {
    try {
      // Declared inside the try block so that an exception destroys it, and clears its line,
      // before a handler prints its message. It also comes before the options, whose callback
      // refers to it and must not outlive it.
      std::optional<linesieve::cli::ProgressDisplay> progress;
      linesieve::RunOptions options;
      // The counts are gathered only when something will print them; without them result.lines is
      // expected to be empty and no count line appears.
      options.count_lines = line.summary || line.count;
      if (show_progress) {
        progress.emplace(stderr, file);
        options.progress = [&](std::uint64_t done, std::uint64_t size) {
          progress->Update(done, size);
        };
      }
      const linesieve::RunResult result =
          linesieve::RunLineFilter(FilesOfRun(line, file), *matcher, options);
      // Clears the progress line and restores the signal handlers now, before the counts and the
      // warning are written to what may be the same terminal.
      progress.reset();
      if (const std::optional<linesieve::LineCounts> counts = result.lines) {
        PrintOut(file + ": " + std::to_string(counts->kept) + " kept, " +
                 std::to_string(counts->removed) + " removed\n");
      }
      WarnOfUnreadBytes(file, result);
    } catch (const linesieve::EInOutError& error) {
      ReportFailure(file, error);
      // Never set back to 0, so one failure among many files still shows in the exit status.
      status = 1;
    } catch (...) {
      ReportFailure(file, linesieve::FailureMessage(std::current_exception()));
      status = 1;
    }
  }
  // Lines written to standard output may still sit in its buffer, so a full disk or closed pipe
  // can come to light only here, after each FILE seemed to succeed.
  if (!StandardOutputFlushed()) status = 1;
  return status;
}

int Run(const std::vector<std::string>& arguments) {
  CommandLine line = linesieve::cli::ParseCommandLine(arguments);
#if defined(_WIN32)
  // No shell expands them on Windows: the program does.
  if (line.action == CommandLine::Action::kSplit) {
    // Runs after parsing, so only operands are expanded and not the values of options such as
    // --keep. An error returns before any file is opened for splitting.
    if (const auto problem = linesieve::cli::windows::ExpandFileWildcards(line.files)) {
      return UsageError(*problem);
    }
  }
#endif
  // Only kSplit leaves the switch; the other actions return their own status.
  switch (line.action) {
    case CommandLine::Action::kHelp:
      return PrintAndExit(kHelp);
    case CommandLine::Action::kVersion:
      return PrintAndExit("linesieve-cli " LINESIEVE_VERSION "\n");
    case CommandLine::Action::kUsageError:
      return UsageError(line.problem);
    case CommandLine::Action::kSplit:
      break;
  }
  return Split(line);
}

}  // namespace

#if defined(_WIN32)
// The command line as typed, in UTF-16: the C library's 8-bit one has
// characters the code page lacks replaced by look-alikes or '?', which would
// name another file or match other lines.
int wmain(int argc, wchar_t** argv) {
  // Both calls come before anything is converted or printed, so they already apply to the usage
  // error below.
  linesieve::ReserveClosedStandardStreams();
  linesieve::ReportWriteFailuresAsErrors();
  std::vector<std::string> arguments;
  if (const auto problem = linesieve::cli::windows::AnsiArguments(argc, argv, arguments)) {
    return UsageError(*problem);
  }
  // Tested before parsing, and only when it stands alone: beside other arguments, "/?" goes to the
  // parser like any other.
  if (arguments.size() == 1 && arguments[0] == "/?") return PrintAndExit(kHelp);
  return Run(arguments);
}
#else
// Run gets the arguments without the program's name: three entries in argv give it two strings.
int main(int argc, char** argv) {
  linesieve::ReserveClosedStandardStreams();
  linesieve::ReportWriteFailuresAsErrors();
  // Arguments are bytes, with their lengths: nothing is converted.
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
