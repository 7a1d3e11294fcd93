/*
 * Splits the lines of one input between a keep output and a removal output. The shorter overloads
 * build a RunFiles and RunOptions and end in the last one, which does the work. It opens the input
 * first, then both outputs checked against the files already held, and only then empties them. The
 * loop moves lines from the reader's buffer in bulk through the splitter, or singly through the
 * reader, until the input ends.
 */
#include "filter/line_filter.h"

#include <algorithm>
#include <optional>
#include <span>

#include "filter/line_splitter.h"
#include "filter/match/fragment_matcher.h"
#include "filter/text/text_line_reader.h"
#include "filter/text/text_line_writer.h"

namespace linesieve {

void RunLineFilter(std::string_view input_path, std::string_view fragment, std::size_t block_size) {
  RunOptions options;
  options.block_size = block_size;
  RunLineFilter(input_path, FragmentMatcher(fragment), options);
}

std::optional<LineCounts> RunLineFilter(std::string_view input_path, const LineMatcher& matcher,
                                        const RunOptions& options) {
  return RunLineFilter(FilesBeside(input_path), matcher, options).lines;
}

// The suffix follows the whole name, extension included: "a.txt" gives "a.txtedit.txt" and
// "a.txt$del.txt".
RunFiles FilesBeside(std::string_view input_path) {
  const std::string path(input_path);
  return {{RunFile::Kind::kPath, path},
          {RunFile::Kind::kPath, path + std::string(kKeepFileSuffix)},
          {RunFile::Kind::kPath, path + std::string(kRemovalFileSuffix)}};
}

namespace {

TextLineReader OpenInput(const RunFile& file, std::size_t block_size) {
  if (file.kind == RunFile::Kind::kStandardStream) {
    return TextLineReader(SystemFile::StandardInput(), block_size);
  }
  return TextLineReader(file.path, block_size);
}

// An output opened and checked, not emptied yet; none when it is dropped.
std::optional<SystemFile> OpenOutput(const RunFile& file, const HeldFiles& held) {
  switch (file.kind) {
    case RunFile::Kind::kStandardStream:
      return SystemFile::StandardOutput(held);
    case RunFile::Kind::kNone:
      return std::nullopt;
    case RunFile::Kind::kPath:
      break;
  }
  return SystemFile::OpenForWriting(file.path, held);
}

// Takes over the file; without one the writer discards, so the caller's loop needs no case for a
// dropped output.
TextLineWriter WriterOf(std::optional<SystemFile> file, std::size_t block_size) {
  if (!file) return TextLineWriter::Discarding();
  return TextLineWriter(std::move(*file), block_size);
}

}  // namespace

RunResult RunLineFilter(const RunFiles& files, const LineMatcher& matcher,
                        const RunOptions& options) {
  const std::size_t block_size = options.block_size;
  TextLineReader input = OpenInput(files.input, block_size);
  std::optional<FileIdentity> report;
  if (files.report_on_standard_output) {
    // Only the identity is kept, for the checks of both outputs below.
    report = SystemFile::StandardOutput({&input.Identity(), {}}, /*lock=*/false).Identity();
  }
  const FileIdentity* const report_identity = report ? &*report : nullptr;
  // Both outputs are opened and checked before either is emptied, so that
  // one refused leaves the other as it was.
  std::optional<SystemFile> keep_file =
      OpenOutput(files.keep, {&input.Identity(), {}, report_identity});
  // Points into `keep_file`, so it must be used before that file is moved into its writer.
  const std::span<const FileIdentity> keep_identity =
      keep_file ? std::span<const FileIdentity>(&keep_file->Identity(), 1)
                : std::span<const FileIdentity>();
  std::optional<SystemFile> removal_file =
      OpenOutput(files.removal, {&input.Identity(), keep_identity, report_identity});
  // Standard output is never emptied: whoever opened it chose how.
  if (keep_file && files.keep.kind == RunFile::Kind::kPath) keep_file->Empty();
  if (removal_file && files.removal.kind == RunFile::Kind::kPath) removal_file->Empty();
  TextLineWriter keep = WriterOf(std::move(keep_file), block_size);
  TextLineWriter removal = WriterOf(std::move(removal_file), block_size);
  if (options.count_lines) {
    keep.EnableLineCount();
    removal.EnableLineCount();
  }

  LineSplitter splitter(matcher, keep, removal);
  std::uint64_t reported = 0;
  while (!input.SkipBlanks()) {
    // Several passes may work on one block; the byte count changes only when more has been read,
    // so each count is reported once.
    if (options.progress && input.BytesRead() != reported) {
      reported = input.BytesRead();
      options.progress(reported, input.SizeWhenOpened());
    }
    // Whole lines in the buffer go in bulk; the line the splitter leaves, or
    // one that is not whole in the buffer yet, goes through the reader.
    if (const std::string_view lines = input.BufferedLines(); !lines.empty()) {
      // The splitter has handed back the bytes it lent to the outputs before it returns, so the
      // buffer may move on. A result of 0 falls through to the reader, since continuing would
      // offer the same bytes again.
      if (const std::size_t consumed = splitter.Split(lines); consumed > 0) {
        input.Consume(consumed);
        continue;
      }
    }
    bool occurs = false;
    // The reader does the matching while it gathers the line, and `occurs` then picks the output.
    const std::string_view line = input.ReadLineText(matcher, occurs);
    input.SkipLineEnd();
    (occurs ? removal : keep).WriteLineCrLf(line);
  }
  RunResult result;
  if (input.EndedAtMark()) {
    result.ended_at_mark = true;
    result.end_mark_offset = input.EndMarkOffset();
    if (input.Identity().kind == FileIdentity::Kind::kRegular) {
      const std::uint64_t through_mark = result.end_mark_offset + 1;
      // A file may grow while it is read, so the larger figure is used and the subtraction cannot
      // wrap. A mark at offset 99 in 120 bytes leaves 20 after it.
      const std::uint64_t size = std::max(input.SizeWhenOpened(), input.BytesRead());
      result.bytes_after_end_mark = size - through_mark;
    }
  }
  // Closed before the result is returned, so a failure raised by a close reaches the caller
  // instead of a result.
  removal.Close();
  input.Close();
  keep.Close();
  if (options.count_lines) result.lines = LineCounts{keep.LinesWritten(), removal.LinesWritten()};
  return result;
}

}  // namespace linesieve
