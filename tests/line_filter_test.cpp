// Which output each line goes to, and what the run does with its files.
#include "filter/line_filter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "filter/match/fragment_matcher.h"
#include "filter/match/make_line_matcher.h"
#include "test_files.h"

namespace linesieve {
namespace {

using test_support::FileExists;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

// The text mixes CRLF and LF, has a blank line, a lone CR inside a line and a last line without an
// end. It reads as seven lines: the blank one is dropped, "ab\rc" becomes "abc", and each line is
// written with CRLF whatever ended it here.
constexpr char kInput[] =
    "alpha beta\r\n"
    "  abc\r\n"
    "x abc\r\n"
    "ABC\n"
    "\t\tgamma abd\n"
    "\r\n"
    "ab\rc\n"
    "delta abc";

// The cases below are filled in by position, so the removal text must stay before the keep text.
struct FragmentCase {
  const char* fragment;
  const char* removal;
  const char* keep;
};

TEST(LineFilterTest, EachLineGoesToOneOutputByTheFragment) {
  // An empty fragment matches nothing, so all lines are kept. Matching is by exact bytes: "ABC"
  // takes one line and "abc" four, among them the one that was "ab\rc". A fragment holding a
  // leading tab, a CR or a line end finds nothing, since those bytes are gone before the
  // comparison.
  const FragmentCase cases[] = {
      {"abc", "abc\r\nx abc\r\nabc\r\ndelta abc\r\n", "alpha beta\r\nABC\r\ngamma abd\r\n"},
      // Leading blanks are gone before matching, so " abc" misses "  abc".
      {" abc", "x abc\r\ndelta abc\r\n", "alpha beta\r\nabc\r\nABC\r\ngamma abd\r\nabc\r\n"},
      {"", "", "alpha beta\r\nabc\r\nx abc\r\nABC\r\ngamma abd\r\nabc\r\ndelta abc\r\n"},
      {"ABC", "ABC\r\n", "alpha beta\r\nabc\r\nx abc\r\ngamma abd\r\nabc\r\ndelta abc\r\n"},
      {"alpha beta", "alpha beta\r\n", "abc\r\nx abc\r\nABC\r\ngamma abd\r\nabc\r\ndelta abc\r\n"},
      {"a", "alpha beta\r\nabc\r\nx abc\r\ngamma abd\r\nabc\r\ndelta abc\r\n", "ABC\r\n"},
      {"\tgamma", "", "alpha beta\r\nabc\r\nx abc\r\nABC\r\ngamma abd\r\nabc\r\ndelta abc\r\n"},
      // Line ends and end marks never belong to a line.
      {"c\r\n", "", "alpha beta\r\nabc\r\nx abc\r\nABC\r\ngamma abd\r\nabc\r\ndelta abc\r\n"},
      {"ab\rc", "", "alpha beta\r\nabc\r\nx abc\r\nABC\r\ngamma abd\r\nabc\r\ndelta abc\r\n"},
  };
  TempDir dir;
  WriteFile(dir / "list.txt", kInput);
  for (const FragmentCase& c : cases) {
    SCOPED_TRACE(test_support::Escaped(c.fragment));
    // A size of 1 parts every CRLF and every longer fragment between blocks. With 7 the first
    // block ends at "alpha b", so the line has to be joined across blocks. The outputs must not
    // depend on the size.
    for (const std::size_t block_size : {std::size_t{1}, std::size_t{7}, kDefaultBlockSize}) {
      RunLineFilter(dir / "list.txt", c.fragment, block_size);
      EXPECT_EQ(ReadFile(dir / "list.txt$del.txt"), c.removal);
      EXPECT_EQ(ReadFile(dir / "list.txtedit.txt"), c.keep);
    }
  }
  // Checked once, after all 27 runs over the same input.
  EXPECT_EQ(ReadFile(dir / "list.txt"), kInput);
}

// Most lines go to the outputs in bulk, where they are counted only when
// asked for: a run answers counts then, and no counts otherwise, never
// figures short by the lines written in bulk.
TEST(LineFilterTest, LineCountsAreRightWhenAskedForAndAbsentOtherwise) {
  std::string input;
  for (int i = 0; i < 900; ++i) {
    // Every third number from 0 to 899 gets the fragment, which gives the 300 removed and 600 kept
    // lines expected below. The line ends alternate separately, so both kinds occur in both
    // groups.
    input += i % 3 == 0 ? "line with drop " : "line without ";
    input += std::to_string(i);
    input += i % 2 == 0 ? "\r\n" : "\n";
  }
  TempDir dir;
  WriteFile(dir / "in", input);
  const FragmentMatcher one("drop");
  // "no such" occurs in no line, so the set must split the input exactly as the single fragment
  // does while going through the matcher made for several.
  const std::unique_ptr<LineMatcher> set = MakeLineMatcher({"drop", "no such"});
  const LineMatcher* const matchers[] = {&one, set.get()};
  for (const LineMatcher* matcher : matchers) {
    for (const std::size_t block_size : {std::size_t{1}, std::size_t{7}, kDefaultBlockSize}) {
      RunOptions options;
      options.block_size = block_size;
      // The options are new in each round, so this run has not asked for counts and must return
      // none, not zeros.
      EXPECT_FALSE(RunLineFilter(dir / "in", *matcher, options).has_value());
      options.count_lines = true;
      const std::optional<LineCounts> counts = RunLineFilter(dir / "in", *matcher, options);
      ASSERT_TRUE(counts.has_value());
      EXPECT_EQ(counts->kept, 600u);
      EXPECT_EQ(counts->removed, 300u);
    }
  }
}

TEST(LineFilterTest, FragmentMayHoldAnyByte) {
  TempDir dir;
  // The explicit length keeps the bytes after the first NUL; a plain C string would stop at "a".
  const std::string input = std::string("a\0b\r\n\xD0\xB4\xD0\xB0 ok\r\nplain\r\n", 22);
  WriteFile(dir / "in", input);
  // The length matters here as well: "\0" as a C string is the empty fragment, which would remove
  // nothing.
  RunLineFilter(dir / "in", std::string("\0", 1));
  EXPECT_EQ(ReadFile(dir / "in$del.txt"), std::string("a\0b\r\n", 5));
  RunLineFilter(dir / "in", "\xD0\xB4\xD0\xB0");
  EXPECT_EQ(ReadFile(dir / "in$del.txt"), "\xD0\xB4\xD0\xB0 ok\r\n");
  // The second run has replaced the first one's outputs, so the line with the NUL is now kept. A
  // NUL inside a line stays in it.
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), std::string("a\0b\r\nplain\r\n", 12));
}

TEST(LineFilterTest, EmptyOrBlankInputGivesTwoEmptyOutputs) {
  TempDir dir;
  // The second input has three lines made only of blanks or nothing, and such lines go to neither
  // output.
  for (const char* input : {"", " \r\n\t\n\n"}) {
    WriteFile(dir / "in", input);
    RunLineFilter(dir / "in", "x");
    EXPECT_EQ(ReadFile(dir / "inedit.txt"), "");
    EXPECT_EQ(ReadFile(dir / "in$del.txt"), "");
  }
}

TEST(LineFilterTest, SecondRunReplacesBothOutputs) {
  TempDir dir;
  WriteFile(dir / "in", "one x\r\ntwo\r\nthree x\r\nfour\r\n");
  RunLineFilter(dir / "in", "x");
  // The first run leaves two lines in each output. The second has one short line to keep and none
  // to remove, so any bytes left over from before would show.
  WriteFile(dir / "in", "five\r\n");
  RunLineFilter(dir / "in", "x");
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), "five\r\n");
  EXPECT_EQ(ReadFile(dir / "in$del.txt"), "");
}

TEST(LineFilterTest, KeepFileOfAnEarlierRunIsAnInputLikeAnyOther) {
  TempDir dir;
  WriteFile(dir / "list.txt", "a1\nb1\na2\n");
  RunLineFilter(dir / "list.txt", "b");
  // The suffix is added again to a name that already has one, so this run's outputs do not collide
  // with its input, which the last check finds unchanged.
  RunLineFilter(dir / "list.txtedit.txt", "2");
  EXPECT_EQ(ReadFile(dir / "list.txtedit.txtedit.txt"), "a1\r\n");
  EXPECT_EQ(ReadFile(dir / "list.txtedit.txt$del.txt"), "a2\r\n");
  EXPECT_EQ(ReadFile(dir / "list.txtedit.txt"), "a1\r\na2\r\n");
}

TEST(LineFilterTest, OutputsLieBesideTheInputWithSuffixesOnTheWholeName) {
  TempDir dir;
  WriteFile(dir / "data.tar.gz", "x\n");
  // The empty fragment removes nothing, yet the removal file must still be created. The suffixes
  // follow ".gz" and do not replace it.
  RunLineFilter(dir / "data.tar.gz", "");
  EXPECT_TRUE(FileExists(dir / "data.tar.gzedit.txt"));
  EXPECT_TRUE(FileExists(dir / "data.tar.gz$del.txt"));
}

// Only an end mark between lines ends the input; the run says where, and how
// much of the file it left unread. One inside a line ends only that line.
TEST(LineFilterTest, RunReportsAnEndMarkThatEndedTheInput) {
  struct Case {
    const char* input;
    bool ended;
    std::uint64_t offset;
    std::uint64_t after;
  };
  // In the first case the mark is byte 2 and "\nb x\nc\n" after it makes 7 unread bytes. In the
  // second, the blanks before the mark do not start a line, so it still ends the input, at byte 4
  // with 5 bytes left.
  const Case cases[] = {
      {"a\n\x1a\nb x\nc\n", true, 2, 7},
      {"a\n \t\x1a rest", true, 4, 5},
      {"a\r\n\x1a", true, 3, 0},
      {"\x1a", true, 0, 0},
      {"a\x1a b\nc\n", false, 0, 0},
      {"a\nb\n", false, 0, 0},
      {"", false, 0, 0},
  };
  TempDir dir;
  const FragmentMatcher matcher("x");
  for (const Case& c : cases) {
    SCOPED_TRACE(test_support::Escaped(c.input));
    WriteFile(dir / "in", c.input);
    // Offsets count from the start of the file, not of a block. At size 3 the first case's mark is
    // the last byte of the first block, and the 7 bytes after it must still be counted.
    for (const std::size_t block_size : {std::size_t{1}, std::size_t{3}, kDefaultBlockSize}) {
      RunOptions options;
      options.block_size = block_size;
      const RunResult result = RunLineFilter(FilesBeside(dir / "in"), matcher, options);
      EXPECT_EQ(result.ended_at_mark, c.ended);
      // The zeros in these rows are only fillers; offset and remainder are checked only when a
      // mark ended the input.
      if (!c.ended) continue;
      EXPECT_EQ(result.end_mark_offset, c.offset);
      EXPECT_EQ(result.bytes_after_end_mark, c.after);
    }
  }
}

// Outputs named by the caller, or none: a discarded output is counted and
// nothing is created for it.
TEST(LineFilterTest, OutputsNamedByTheCallerOrDiscarded) {
  TempDir dir;
  WriteFile(dir / "in", "one\n x two\nthree\n");
  const FragmentMatcher matcher("x");
  RunOptions options;
  options.count_lines = true;
  // The order is input, keep file, removal file. An output of kind kNone needs no path.
  RunFiles files{{RunFile::Kind::kPath, dir / "in"},
                 {RunFile::Kind::kPath, dir / "kept"},
                 {RunFile::Kind::kNone, ""}};
  RunResult result = RunLineFilter(files, matcher, options);
  EXPECT_EQ(ReadFile(dir / "kept"), "one\r\nthree\r\n");
  // The counts are present only because count_lines is set above; without it there would be
  // nothing to dereference.
  EXPECT_EQ(result.lines->kept, 2u);
  EXPECT_EQ(result.lines->removed, 1u);

  // With both outputs discarded the run still has to read and match every line, so the counts stay
  // the same.
  files.keep = {RunFile::Kind::kNone, ""};
  result = RunLineFilter(files, matcher, options);
  EXPECT_EQ(result.lines->kept, 2u);
  EXPECT_EQ(result.lines->removed, 1u);
  EXPECT_FALSE(FileExists(dir / "inedit.txt"));
  EXPECT_FALSE(FileExists(dir / "in$del.txt"));
}

}  // namespace
}  // namespace linesieve
