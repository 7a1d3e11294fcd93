#include "filter/line_filter.h"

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
  const std::string path(input_path);
  const std::size_t block_size = options.block_size;
  TextLineReader input(path, block_size);
  TextLineWriter keep(path + std::string(kKeepFileSuffix), {&input.Identity(), {}}, block_size);
  const FileIdentity keep_identity[] = {keep.Identity()};
  TextLineWriter removal(path + std::string(kRemovalFileSuffix), {&input.Identity(), keep_identity},
                         block_size);
  if (options.count_lines) {
    keep.EnableLineCount();
    removal.EnableLineCount();
  }

  LineSplitter splitter(matcher, keep, removal);
  std::uint64_t reported = 0;
  while (!input.SkipBlanks()) {
    if (options.progress && input.BytesRead() != reported) {
      reported = input.BytesRead();
      options.progress(reported, input.SizeWhenOpened());
    }
    // Whole lines in the buffer go in bulk; the line the splitter leaves, or
    // one that is not whole in the buffer yet, goes through the reader.
    if (const std::string_view lines = input.BufferedLines(); !lines.empty()) {
      if (const std::size_t consumed = splitter.Split(lines); consumed > 0) {
        input.Consume(consumed);
        continue;
      }
    }
    bool occurs = false;
    const std::string_view line = input.ReadLineText(matcher, occurs);
    input.SkipLineEnd();
    (occurs ? removal : keep).WriteLineCrLf(line);
  }
  removal.Close();
  input.Close();
  keep.Close();
  if (!options.count_lines) return std::nullopt;
  return LineCounts{keep.LinesWritten(), removal.LinesWritten()};
}

}  // namespace linesieve
