#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "filter/match/line_matcher.h"
#include "filter/text/block_size.h"

namespace linesieve {

// The keep file and the removal file lie beside the input, named by
// appending these to its whole path.
inline constexpr std::string_view kKeepFileSuffix = "edit.txt";
inline constexpr std::string_view kRemovalFileSuffix = "$del.txt";

// Reads the input once and writes every line that contains `fragment` to the
// removal file and every other line to the keep file, each ended by CR LF.
// The input is never changed. A failed step raises EInOutError; whatever the
// run had opened is released.
void RunLineFilter(std::string_view input_path, std::string_view fragment,
                   std::size_t block_size = kDefaultBlockSize);

// How many lines a run wrote to each output.
struct LineCounts {
  std::uint64_t kept = 0;
  std::uint64_t removed = 0;
};

struct RunOptions {
  std::size_t block_size = kDefaultBlockSize;
  // Count the lines of each output (a look at every byte written in bulk,
  // which costs about half as much as the run itself on short lines).
  bool count_lines = false;
  // Called on the run's own thread after each block read: the bytes read so
  // far and the input's size when it was opened (0 where it has none).
  std::function<void(std::uint64_t done, std::uint64_t size)> progress;
};

// The same, with a line going to the removal file when a fragment of
// `matcher` occurs in it. Answers the counts only when they were asked for
// (the lines written in bulk are not counted otherwise).
std::optional<LineCounts> RunLineFilter(std::string_view input_path, const LineMatcher& matcher,
                                        const RunOptions& options = {});

// A file a run reads or writes: by its path, or the program's standard input
// (as the input) or standard output (as an output), which failures name "-";
// or, as an output, none: its lines are counted, when asked, and dropped.
struct RunFile {
  enum class Kind { kPath, kStandardStream, kNone };

  Kind kind = Kind::kPath;
  std::string path;
};

struct RunFiles {
  RunFile input;
  RunFile keep;
  RunFile removal;
  // The caller writes a report to standard output, which no file of the run
  // may then be.
  bool report_on_standard_output = false;
};

// The input at `input_path` and the outputs beside it.
RunFiles FilesBeside(std::string_view input_path);

struct RunResult {
  std::optional<LineCounts> lines;  // when they were asked for
  // Where an end mark ended the input before the end of the file: its offset,
  // and how many bytes of the input followed it, where the input has a size.
  bool ended_at_mark = false;
  std::uint64_t end_mark_offset = 0;
  std::optional<std::uint64_t> bytes_after_end_mark;
};

// The same, with the files named by `files`. Standard output as an output is
// checked and held like a created file, and never emptied.
RunResult RunLineFilter(const RunFiles& files, const LineMatcher& matcher,
                        const RunOptions& options = {});

}  // namespace linesieve
