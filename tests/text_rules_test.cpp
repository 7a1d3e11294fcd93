// The text rules, case by case: what the reader delivers and what the run
// writes for each input, with the reader at tiny block sizes as well as the
// real one, so that every rule also holds where a block boundary cuts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/line_filter.h"
#include "filter/text/text_line_reader.h"
#include "filter/text/text_line_writer.h"
#include "test_files.h"

namespace linesieve {
namespace {

using test_support::Escaped;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

using namespace std::string_literals;

// One input and the lines expected from it, without their line ends. The name appears in the
// failure trace.
struct TextCase {
  std::string name;
  std::string input;
  std::vector<std::string> lines;
};

// Builds the fixed cases first, then long lines and end marks at computed offsets. The end mark
// 0x1A has two effects in them: inside a line it ends that line and the rest up to the LF is
// skipped, so "ab\x1Acd\r\nef" gives ab and ef; where a line would begin, or in the skipped rest,
// it ends the whole text.
std::vector<TextCase> TextCases() {
  // Literals are split after \x1A where a hex digit follows, since "\x1Acd" would be read as one
  // long escape. The s suffix keeps the bytes after an embedded NUL.
  std::vector<TextCase> cases = {
      {"worked example", "  first\r\n\r\n\tsecond  \nthird", {"first", "second  ", "third"}},
      {"empty file", "", {}},
      {"only blanks and line ends", " \t\r\n\r\n \f\v\x01\x1f\n  "s + '\0', {}},
      {"last line without line end", "a\r\nlast", {"a", "last"}},
      {"LF and CR LF alike", "a\nb\r\nc\n", {"a", "b", "c"}},
      {"CR inside a line is dropped", "ab\rcd\n", {"abcd"}},
      {"CR as the last byte", "ab\r", {"ab"}},
      {"CRs before CR LF", "a\r\r\r\nb\r\r", {"a", "b"}},
      {"CR alone between lines", "a\r\rb\r\n\r\rc", {"ab", "c"}},
      {"LF CR", "a\n\rb\n\r", {"a", "b"}},
      {"blank bytes between lines", "a\n\f\v\x01\x1f b", {"a", "b"}},
      {"trailing blanks stay", "a \t\r\nb\x01\r\n", {"a \t", "b\x01"}},
      {"control bytes inside a line stay", "a\x01\x1b\x7f b\tc\n", {"a\x01\x1b\x7f b\tc"}},
      {"NUL inside a line stays", "a"s + '\0' + "b\r\n" + '\0' + "c", {"a"s + '\0' + "b", "c"}},
      {"no-break space and DEL begin a line", "\xA0x\r\n\x7F\r\n\xFF", {"\xA0x", "\x7F", "\xFF"}},
      {"end mark inside a line",
       "ab\x1A"
       "cd\r\nef\r\n",
       {"ab", "ef"}},
      {"end mark after a CR",
       "ab\r\x1A"
       "cd\r\nef",
       {"ab", "ef"}},
      {"end mark just before the line end", "ab\x1A\r\nef", {"ab", "ef"}},
      {"second end mark in the skipped rest",
       "ab\x1A"
       "c\x1A"
       "d\r\nef",
       {"ab"}},
      {"end mark at the start of a line",
       "ab\r\n\x1A"
       "cd\r\n",
       {"ab"}},
      {"end mark after blanks",
       "ab\r\n \t\x1A"
       "cd",
       {"ab"}},
      {"end mark as the first byte",
       "\x1A"
       "ab\r\n",
       {}},
      {"end mark as the last byte", "ab\r\ncd\x1A", {"ab", "cd"}},
  };
  for (const std::size_t length : {255u, 256u, 100'000u, 3'000'000u}) {
    std::string line(length, 'x');
    // A changing letter at every 97th byte (a, t, m and so on) makes a piece copied from the wrong
    // place visible. The short line z after it shows that reading goes on at the right byte.
    for (std::size_t i = 0; i < length; i += 97) line[i] = static_cast<char>('a' + i % 26);
    cases.push_back({"line of " + std::to_string(length) + " bytes", line + "\r\nz", {line, "z"}});
  }
  std::string with_crs;
  // Every hundredth byte is a CR, 20 in all, so 1980 bytes remain. The last one stands directly
  // before the CR LF and must be dropped too.
  for (int i = 0; i < 2000; ++i) with_crs += i % 100 == 99 ? '\r' : static_cast<char>('a' + i % 26);
  std::string without_crs = with_crs;
  std::erase(without_crs, '\r');
  cases.push_back({"long line with lone CRs", with_crs + "\r\n", {without_crs}});
  // An end mark at many offsets, around every block size in use.
  for (const std::size_t offset : {5u, 126u, 127u, 128u, 129u, 255u, 256u, 257u, 4095u, 4096u,
                                   4097u, 262143u, 262144u, 262145u}) {
    // Filler, CR LF and "ab" come before the mark, hence the 4. For offset 128, 124 filler bytes
    // are followed by CR LF at 124 and 125 and by ab at 126 and 127, which puts the mark at 128.
    const std::string filler(offset - 4, 'f');
    cases.push_back({"end mark at offset " + std::to_string(offset),
                     filler + "\r\nab\x1A"
                              "cd\r\nef\r\n",
                     {filler, "ab", "ef"}});
  }
  return cases;
}

std::string AsOutput(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The parameter is the block size; each test goes through all the cases with it.
class TextRulesTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(TextRulesTest, ReaderDeliversTheLines) {
  const std::size_t block_size = GetParam();
  TempDir dir;
  for (const TextCase& text : TextCases()) {
    // Only the line of 3,000,000 bytes is over this limit, and only block sizes 1 and 2 leave it
    // out.
    if (block_size < 100 && text.input.size() > 1'000'000) continue;  // a million reads
    SCOPED_TRACE(text.name + ": " + Escaped(text.input.substr(0, 80)));
    WriteFile(dir / "in", text.input);
    TextLineReader reader(dir / "in", block_size);
    std::vector<std::string> lines;
    while (!reader.SkipBlanks()) {
      lines.emplace_back(reader.ReadLineText());
      reader.SkipLineEnd();
    }
    // Asks once more after the loop has seen the end, to show that the answer does not change.
    EXPECT_TRUE(reader.SkipBlanks()) << "the end stays the end";
    reader.Close();
    EXPECT_EQ(lines, text.lines);
  }
}

TEST_P(TextRulesTest, RunWritesTheLinesWithCrLf) {
  const std::size_t block_size = GetParam();
  TempDir dir;
  for (const TextCase& text : TextCases()) {
    if (block_size < 100 && text.input.size() > 1'000'000) continue;
    SCOPED_TRACE(text.name + ": " + Escaped(text.input.substr(0, 80)));
    WriteFile(dir / "in", text.input);
    RunLineFilter(dir / "in", "", block_size);
    // Escaped on both sides, so that a failure prints control bytes legibly.
    EXPECT_EQ(Escaped(ReadFile(dir / "inedit.txt")), Escaped(AsOutput(text.lines)));
    // ReadFile throws for a missing file, so this also shows that the removal file was made.
    EXPECT_EQ(ReadFile(dir / "in$del.txt"), "");
    EXPECT_EQ(ReadFile(dir / "in"), text.input);
  }
}

// The sizes cover single bytes, both sides of 128, and the default. The last argument names each
// instance after its size, such as block128.
INSTANTIATE_TEST_SUITE_P(BlockSizes, TextRulesTest,
                         ::testing::Values(1, 2, 127, 128, 129, 4096, kDefaultBlockSize),
                         [](const auto& info) { return "block" + std::to_string(info.param); });

TEST(TextLineWriterTest, WritesBytesUnchangedThenCrLf) {
  TempDir dir;
  // Every round writes the same file, so each new writer must also replace what the round before
  // left.
  for (const std::size_t block_size : {1u, 3u, 128u, 4096u}) {
    SCOPED_TRACE(block_size);
    TextLineWriter writer(dir / "out", {}, block_size);
    writer.WriteLineCrLf("");
    // A CR LF or NUL inside the line has to pass through as data; only the final CR LF is added.
    writer.WriteLineCrLf("a\r\n\0b"s);
    writer.WriteLineCrLf(std::string(1000, 'z'));
    // This text brings its own line ends, and none is added.
    writer.WriteLines("c\r\nd\r\n");
    writer.Close();
    EXPECT_EQ(ReadFile(dir / "out"),
              "\r\na\r\n\0b\r\n"s + std::string(1000, 'z') + "\r\nc\r\nd\r\n");
  }
}

// Runs written from the caller's memory, among lines copied into the block,
// more of them than one write takes, land in order; once they are returned
// the memory may change.
TEST(TextLineWriterTest, LentRunsLandInOrderAmongCopiedLines) {
  TempDir dir;
  for (const std::size_t block_size :
       {std::size_t{1}, std::size_t{128}, std::size_t{4096}, kDefaultBlockSize}) {
    SCOPED_TRACE(block_size);
    TextLineWriter writer(dir / "out", {}, block_size);
    // Sized once and never grown, so the strings stay in place while the writer holds views into
    // them.
    std::vector<std::string> lent(200);
    std::string expected;
    // Returns the lent memory first, then overwrites it with '#'. A writer that still used the old
    // memory after that would put '#' into the file and fail the comparison.
    const auto give_back = [&](std::size_t up_to) {
      writer.ReturnLentLines();
      for (std::size_t k = 0; k < up_to; ++k) lent[k].assign(lent[k].size(), '#');
    };
    for (std::size_t i = 0; i < lent.size(); ++i) {
      // With the CR LF the runs are 3000 to 3002 bytes long: longer than blocks of 1 and 128
      // bytes, shorter than one of 4096.
      lent[i] = std::string(2998 + i % 3, static_cast<char>('a' + i % 26)) + "\r\n";
      writer.WriteLentLines(lent[i]);
      writer.WriteLineCrLf(std::to_string(i));
      expected += lent[i] + std::to_string(i) + "\r\n";
      if (i % 7 == 0) {
        // Lends the last two bytes of the same string again, a tiny run right after a copied line.
        // In the file it shows as an empty line.
        writer.WriteLentLines(std::string_view(lent[i]).substr(lent[i].size() - 2));
        expected += "\r\n";
      }
      // Happens after i = 49, 99, 149 and 199, so up to 50 long runs are out on loan at a time.
      if (i % 50 == 49) give_back(i + 1);
    }
    give_back(lent.size());
    writer.Close();
    EXPECT_EQ(ReadFile(dir / "out"), expected);
  }
}

TEST(TextLineWriterTest, EmptiesAnExistingFile) {
  TempDir dir;
  // Longer than the new text, so that leftovers would show if the file were only overwritten from
  // its start.
  WriteFile(dir / "out", "old contents, longer than the new\r\n");
  TextLineWriter writer(dir / "out");
  writer.WriteLineCrLf("new");
  writer.Close();
  EXPECT_EQ(ReadFile(dir / "out"), "new\r\n");
}

}  // namespace
}  // namespace linesieve
