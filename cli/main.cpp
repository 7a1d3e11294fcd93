// linesieve-cli: the line filter for scripts.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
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
#define LINESIEVE_VERSION "0"
#endif

namespace {

using linesieve::cli::CommandLine;
using linesieve::cli::PrintText;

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
    "\n"
    "  -e FRAGMENT  remove the lines that contain FRAGMENT; may be given more than\n"
    "               once, and a line that contains any of them is removed\n"
    "  -f FILE      take fragments from FILE, one a line (a CR before the line's\n"
    "               LF is not part of it; empty lines are ignored)\n"
    "  --progress   show how far each FILE has got, when stderr is a terminal\n"
    "  --summary    after each FILE, print how many lines went to each output\n"
    "  -h, --help   show this help and exit"
#if defined(_WIN32)
    " (so does /? alone)"
#endif
    "\n"
    "  --version    show the version and exit\n"
    "\n"
    "Without -e or -f the first operand is the fragment; one that begins with '-'\n"
    "goes after \"--\".\n"
    "\n"
    "Exit status: 0 when every FILE was split, 1 when any failed (with a message\n"
    "for each on stderr), 2 for a usage error or a fragment file that cannot be read.\n";

int UsageError(const std::string& problem) {
  PrintText(stderr,
            "linesieve-cli: %s\n"
            "Try 'linesieve-cli --help' for more information.\n",
            problem.c_str());
  return 2;
}

// Standard output, once written, must have reached its file or pipe.
bool StandardOutputFlushed() {
  if (std::fflush(stdout) == 0 && !linesieve::cli::WriteFailed(stdout)) return true;
  PrintText(stderr, "linesieve-cli: write error: %s\n", std::strerror(errno));
  return false;
}

int PrintAndExit(const char* text) {
  linesieve::cli::WriteText(stdout, text);
  return StandardOutputFlushed() ? 0 : 2;
}

void ReportFailure(const std::string& file, std::string_view message) {
  PrintText(stderr, "linesieve-cli: %s: %s\n", file.c_str(),
            linesieve::WithFullStop(message).c_str());
}

// Names the file whose operation failed, and adds the system's own words
// where the table's text does not already say them.
void ReportFailure(const std::string& input, const linesieve::EInOutError& error) {
  const std::string& file = error.Path().empty() ? input : error.Path();
  const std::string message = error.what();
  if (error.Detail().empty() || error.Detail() == message) {
    ReportFailure(file, message);
  } else {
    PrintText(stderr, "linesieve-cli: %s: %s (%s).\n", file.c_str(), message.c_str(),
              error.Detail().c_str());
  }
}

// The whole of a fragment file, or nothing with errno set.
std::optional<std::string> ReadWholeFile(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             std::fclose);
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
    bytes.append(chunk, got);
  }
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

int Split(const CommandLine& line) {
  std::vector<std::string> fragments = line.fragments;
  for (const std::string& path : line.fragment_files) {
    errno = 0;
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) {
      PrintText(stderr, "linesieve-cli: %s: cannot read the fragments (%s).\n", path.c_str(),
                std::strerror(errno != 0 ? errno : EIO));
      return 2;
    }
    for (std::string& fragment : linesieve::cli::FragmentsOfFile(*bytes)) {
      fragments.push_back(std::move(fragment));
    }
  }
  const std::unique_ptr<linesieve::LineMatcher> matcher = linesieve::MakeLineMatcher(fragments);
  const bool show_progress = line.progress && ::isatty(STDERR_FILENO);

  int status = 0;
  for (const std::string& file : line.files) {
    try {
      std::optional<linesieve::cli::ProgressDisplay> progress;
      linesieve::RunOptions options;
      options.count_lines = line.summary;
      if (show_progress) {
        progress.emplace(stderr, file);
        options.progress = [&](std::uint64_t done, std::uint64_t size) {
          progress->Update(done, size);
        };
      }
      const std::optional<linesieve::LineCounts> counts =
          linesieve::RunLineFilter(file, *matcher, options);
      progress.reset();
      if (counts) {
        PrintText(stdout, "%s: %llu kept, %llu removed\n", file.c_str(),
                  static_cast<unsigned long long>(counts->kept),
                  static_cast<unsigned long long>(counts->removed));
      }
    } catch (const linesieve::EInOutError& error) {
      ReportFailure(file, error);
      status = 1;
    } catch (...) {
      ReportFailure(file, linesieve::FailureMessage(std::current_exception()));
      status = 1;
    }
  }
  if (!StandardOutputFlushed()) status = 1;
  return status;
}

int Run(const std::vector<std::string>& arguments) {
  CommandLine line = linesieve::cli::ParseCommandLine(arguments);
#if defined(_WIN32)
  // No shell expands them on Windows: the program does.
  if (line.action == CommandLine::Action::kSplit) {
    if (const auto problem = linesieve::cli::windows::ExpandFileWildcards(line.files)) {
      return UsageError(*problem);
    }
  }
#endif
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
  linesieve::ReportWriteFailuresAsErrors();
  std::vector<std::string> arguments;
  if (const auto problem = linesieve::cli::windows::AnsiArguments(argc, argv, arguments)) {
    return UsageError(*problem);
  }
  if (arguments.size() == 1 && arguments[0] == "/?") return PrintAndExit(kHelp);
  return Run(arguments);
}
#else
int main(int argc, char** argv) {
  linesieve::ReportWriteFailuresAsErrors();
  // Arguments are bytes, with their lengths: nothing is converted.
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
#endif
