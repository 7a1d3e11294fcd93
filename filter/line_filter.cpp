#include "line_filter.h"

#include "fragment_matcher.h"
#include "text_line_reader.h"
#include "text_line_writer.h"

namespace linesieve {
namespace {

// Sends each of many whole lines, CR LF included, to its output: the fragment
// is searched over all of them at once, and the lines between two lines that
// hold it go to the keep file as one run.
void SplitVerbatimLines(std::string_view lines, const FragmentMatcher& matcher,
                        TextLineWriter& keep, TextLineWriter& removal) {
  while (!lines.empty()) {
    const std::size_t found = matcher.Find(lines);
    if (found == FragmentMatcher::npos) break;
    const std::size_t line_begin = lines.rfind('\n', found) + 1;  // npos + 1 is 0
    const std::size_t line_end = lines.find('\n', found) + 1;
    keep.WriteLines(lines.substr(0, line_begin));
    removal.WriteLines(lines.substr(line_begin, line_end - line_begin));
    lines.remove_prefix(line_end);
  }
  keep.WriteLines(lines);
}

}  // namespace

void RunLineFilter(std::string_view input_path, std::string_view fragment, std::size_t block_size) {
  const std::string path(input_path);
  TextLineReader input(path, block_size);
  TextLineWriter keep(path + std::string(kKeepFileSuffix), {&input.Identity(), {}}, block_size);
  const FileIdentity keep_identity[] = {keep.Identity()};
  TextLineWriter removal(path + std::string(kRemovalFileSuffix), {&input.Identity(), keep_identity},
                         block_size);

  const FragmentMatcher matcher(fragment);
  while (!input.SkipBlanks()) {
    if (const std::string_view lines = input.TakeVerbatimLines(); !lines.empty()) {
      SplitVerbatimLines(lines, matcher, keep, removal);
      continue;
    }
    const std::string_view line = input.ReadLineText();
    input.SkipLineEnd();
    (matcher.OccursIn(line) ? removal : keep).WriteLineCrLf(line);
  }
  removal.Close();
  input.Close();
  keep.Close();
}

}  // namespace linesieve
