// linesieve-cli: the line filter for scripts.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "filter/in_out_error.h"
#include "filter/line_filter.h"
#include "filter/message_text.h"
#include "filter/system_file.h"

#ifndef LINESIEVE_VERSION
#define LINESIEVE_VERSION "0"
#endif

namespace {

constexpr char kUsage[] =
    "Usage: linesieve-cli [--] FRAGMENT FILE...\n"
    "Writes the lines of each FILE that contain FRAGMENT to FILE$del.txt and\n"
    "all other lines to FILEedit.txt. Leading blanks and blank lines are\n"
    "dropped and every line is ended by CR LF; FILE itself is not changed.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when every FILE was split, 1 when any failed, 2 for a usage error.\n";

int UsageError(const char* problem) {
  std::fprintf(stderr, "linesieve-cli: %s\n%s", problem, kUsage);
  return 2;
}

void ReportFailure(const std::string& file, std::string_view message) {
  std::fprintf(stderr, "linesieve-cli: %s: %s\n", file.c_str(),
               linesieve::WithFullStop(message).c_str());
}

// Names the file whose operation failed, and adds the system's own words
// where the table's text does not already say them.
void ReportFailure(const char* input, const linesieve::EInOutError& error) {
  const std::string file = error.Path().empty() ? input : error.Path();
  const std::string message = error.what();
  if (error.Detail().empty() || error.Detail() == message) {
    ReportFailure(file, message);
  } else {
    std::fprintf(stderr, "linesieve-cli: %s: %s (%s).\n", file.c_str(), message.c_str(),
                 error.Detail().c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  linesieve::ReportWriteFailuresAsErrors();
  int first = 1;
  if (argc > 1) {
    const std::string_view option = argv[1];
    if (option == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (option == "--version") {
      std::puts("linesieve-cli " LINESIEVE_VERSION);
      return 0;
    }
    if (option == "--") {
      first = 2;
    } else if (option.size() > 1 && option[0] == '-') {
      // A fragment that begins with '-' goes after "--".
      return UsageError(("unknown option " + std::string(option)).c_str());
    }
  }
  if (argc - first < 2) return UsageError("a FRAGMENT and at least one FILE are needed");

  // The fragment is the argument's bytes, with their length: nothing is converted.
  const std::string_view fragment(argv[first]);
  int status = 0;
  for (int i = first + 1; i < argc; ++i) {
    try {
      linesieve::RunLineFilter(argv[i], fragment);
    } catch (const linesieve::EInOutError& error) {
      ReportFailure(argv[i], error);
      status = 1;
    } catch (const std::bad_alloc&) {
      ReportFailure(argv[i], "Out of memory");
      status = 1;
    } catch (const std::exception& failure) {
      ReportFailure(argv[i], failure.what());
      status = 1;
    }
  }
  return status;
}
