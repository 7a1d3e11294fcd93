#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace linesieve::cli {

// Whether `stream` is a terminal, and how many columns it has (0 where it
// cannot tell).
bool IsTerminal(std::FILE* stream);
int TerminalColumns(std::FILE* stream);

// A one-line display of how far the split of a file has got, on a terminal:
// the bytes done of the file's size, the rate and the time left. It is drawn
// at most four times a second, so that it costs the run nothing to speak of,
// always within the terminal's width (the file's name is shortened, never
// the figures), so that a redraw replaces it in place. It is cleared when
// the file is done or has failed, and when the program is ended by SIGINT,
// SIGTERM or SIGHUP while it shows: then the line is cleared and the program
// ends by that signal all the same.
class ProgressDisplay {
 public:
  ProgressDisplay(std::FILE* terminal, std::string file);
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;
  ~ProgressDisplay();  // clears the line

  void Update(std::uint64_t done, std::uint64_t size);

 private:
  using Clock = std::chrono::steady_clock;

  std::FILE* terminal_;
  std::string file_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point next_draw_ = start_;
};

}  // namespace linesieve::cli
