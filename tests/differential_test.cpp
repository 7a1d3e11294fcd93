// The fast reader and the whole run against the plain reference reader, on
// generated inputs at many block sizes. The seed is fixed, so a failure
// reproduces; the failing input is printed escaped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filter/match/fragment_matcher.h"
#include "filter/match/fragment_set_matcher.h"
#include "filter/scan/byte_scan.h"
#if defined(LINESIEVE_HYPERSCAN)
#include "filter/match/hyperscan_matcher.h"
#endif
#include "filter/line_filter.h"
#include "filter/match/make_line_matcher.h"
#include "filter/text/text_line_reader.h"
#include "reference_reader.h"
#include "test_files.h"

namespace linesieve {
namespace {

using test_support::Escaped;
using test_support::ReadFile;
using test_support::ReferenceLines;
using test_support::ReferenceRun;
using test_support::TempDir;
using test_support::WriteFile;

// Holds the scans to the kernels named, "wide" (the processor's widest),
// "narrow" (16 bytes at a time) or "plain" (the C++ of processors without
// SSE2), while it lives, and gives them back to the widest when it goes,
// however the test ends: a failed assertion returns early.
class HeldScans {
 public:
  explicit HeldScans(std::string_view scans) {
    SetPlainScans(scans == "plain");
    SetWideScanEnabled(scans == "wide");
  }
  ~HeldScans() {
    SetPlainScans(false);
    SetWideScanEnabled(true);
  }
  HeldScans(const HeldScans&) = delete;
  HeldScans& operator=(const HeldScans&) = delete;
};

// Pieces of input with their weights: mostly letters and blanks, often line
// ends, sometimes every byte the rules treat specially.
std::string RandomInput(std::mt19937& random) {
  static const std::vector<std::pair<std::string, int>> pieces = {
      {"a", 30},           {"b", 10},     {"xyz", 8},  {" ", 12},   {"\t", 4},
      {"\r\n", 10},        {"\n", 8},     {"\r", 5},   {"\x1A", 2}, {std::string(1, '\0'), 3},
      {"\x0C", 2},         {"\x7F", 2},   {"\xA0", 2}, {"\xFF", 2}, {"\xD0\xB6", 3},
      {"\xE2\x82\xAC", 2}, {"\r\r\n", 2},
  };
  static const std::discrete_distribution<int> pick = [] {
    std::vector<int> weights;
    for (const auto& piece : pieces) weights.push_back(piece.second);
    return std::discrete_distribution<int>(weights.begin(), weights.end());
  }();
  std::discrete_distribution<int> chooser = pick;
  const int count = std::uniform_int_distribution<int>(0, 400)(random);
  std::string input;
  for (int i = 0; i < count; ++i) {
    if (random() % 200 == 0) {
      // A long line that crosses block boundaries.
      input += std::string(std::uniform_int_distribution<int>(100, 5000)(random), 'L');
    }
    input += pieces[chooser(random)].first;
  }
  return input;
}

// Text as files hold it, for the paths that split many lines at once: lines
// of words with CR LF, LF or both, some indented, some blank, a long one now
// and then; and in rare lines, or in a third of the inputs in many, a lone CR
// within or at the end of the text, CR CR LF, or an end mark within the line
// or before its end.
std::string TextLikeInput(std::mt19937& random) {
  static const char* const words[] = {"alpha", "beta", "ab", "x", "\xD0\xB6\xD0\xB0", "7", "a-b"};
  const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  const int line_ends = random() % 3;  // CR LF, LF, or either
  const int odd_percent = chance(33) ? 40 : 1;
  const int count = std::uniform_int_distribution<int>(0, 300)(random);
  std::string input;
  for (int i = 0; i < count; ++i) {
    if (chance(20)) input += chance(50) ? "  " : "\t ";
    if (chance(1)) input += std::string(std::uniform_int_distribution<int>(300, 3000)(random), 'L');
    const int length = random() % 8;
    for (int w = 0; w < length; ++w) {
      if (w > 0) input += ' ';
      if (chance(odd_percent)) input += chance(70) ? "\r" : "\x1A";
      input += words[random() % std::size(words)];
    }
    if (chance(odd_percent)) input += '\r';
    if (chance(odd_percent) && chance(30)) input += '\x1A';
    const bool crlf = line_ends == 0 || (line_ends == 2 && chance(50));
    input += crlf ? "\r\n" : "\n";
    if (chance(5)) input += crlf ? "\r\n" : "\n";  // a blank line
  }
  if (chance(30) && !input.empty()) input.pop_back();  // no line end at the end
  return input;
}

// Lines of words and of every length that all end alike, CR LF or LF, but
// for one or two that end the other way: the one odd line end of a span,
// wherever it falls among the 64-byte blocks that the line scan tests at a
// time (those of CR LF text and those of LF text are tested apart).
std::string OneOddLineEnd(std::mt19937& random) {
  const bool crlf = random() % 2 == 0;
  const int count = std::uniform_int_distribution<int>(1, 150)(random);
  const int odd = random() % count, other_odd = random() % (2 * count);
  std::string input;
  for (int i = 0; i < count; ++i) {
    const int length = std::uniform_int_distribution<int>(1, 200)(random);
    for (int k = 0; k < length; ++k) {
      input += k > 0 && random() % 6 == 0 ? ' ' : static_cast<char>('a' + random() % 26);
    }
    input += (i == odd || i == other_odd) != crlf ? "\r\n" : "\n";
  }
  return input;
}

// LF text with indentation of every width and of every blank byte (NUL and
// the CR among them), blank lines of blanks, and lines of every length, so
// that indentation falls at each offset of the vectors the copy takes and
// across the blocks the line scan tests and those the run reads; now and
// then a CR LF line, a lone CR in the text, or an end mark after the
// indentation.
std::string IndentedLfText(std::mt19937& random) {
  static const char blanks[] = {' ',  ' ',  ' ',    '\t',   '\t',  '\0',
                                '\r', '\n', '\x0B', '\x01', '\x1F'};
  static const char* const words[] = {"ab", "x", "\xD0\xB6", "7", "a-b", "alpha"};
  const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  const auto blank_run = [&](int longest) {
    std::string run(std::uniform_int_distribution<int>(1, longest)(random), ' ');
    for (char& byte : run) byte = blanks[random() % std::size(blanks)];
    return run;
  };
  const int count = std::uniform_int_distribution<int>(0, 200)(random);
  std::string input;
  for (int i = 0; i < count; ++i) {
    if (chance(40)) input += blank_run(chance(10) ? 300 : 12);
    if (chance(1)) input += '\x1A';
    std::string line;
    const int length = std::uniform_int_distribution<int>(1, 90)(random);
    while (static_cast<int>(line.size()) < length) {
      line += chance(15) ? " " : words[random() % std::size(words)];
    }
    if (chance(2)) line.insert(random() % line.size(), 1, '\r');
    input += line;
    input += chance(3) ? "\r\n" : "\n";
  }
  return input;
}

std::string FragmentFrom(const std::string& input, std::mt19937& random) {
  switch (random() % 7) {
    case 0:
      return "";
    case 1:
      return " a";
    case 2: {
      // A piece of a line as read, which may hold the bytes on both sides
      // of a dropped CR.
      const std::vector<std::string> lines = ReferenceLines(input);
      if (lines.empty()) return "a";
      const std::string& line = lines[random() % lines.size()];
      if (line.empty()) return "a";
      const std::size_t at = random() % line.size();
      return line.substr(at, 1 + random() % 6);
    }
    default: {
      if (input.empty()) return "a";
      const std::size_t at = random() % input.size();
      return input.substr(at, 1 + random() % 4);
    }
  }
}

class DifferentialTest : public ::testing::TestWithParam<std::size_t> {};

// Under wine a file opens a hundred times slower: fewer rounds there.
#if defined(_WIN32)
constexpr int kRoundsDivisor = 10;
#else
constexpr int kRoundsDivisor = 1;
#endif

void CompareWithTheReference(std::size_t block_size, std::string (*make_input)(std::mt19937&),
                             int rounds) {
  std::mt19937 random(20261218);
  TempDir dir;
  const std::string path = dir / "in";
  for (int round = 0; round < rounds / kRoundsDivisor; ++round) {
    const std::string input = make_input(random);
    const std::string fragment = FragmentFrom(input, random);
    const auto context = [&] {
      return "round " + std::to_string(round) + "\ninput: " + Escaped(input) +
             "\nfragment: " + Escaped(fragment);
    };
    WriteFile(path, input);
    ASSERT_EQ(test_support::ReadLines(path, block_size), ReferenceLines(input)) << context();
    // Every other round counts the lines it writes, which takes the writers'
    // other path.
    RunOptions options;
    options.block_size = block_size;
    options.count_lines = round % 2 == 1;
    const std::optional<LineCounts> counts =
        RunLineFilter(path, FragmentMatcher(fragment), options);
    const auto expected = ReferenceRun(input, fragment);
    ASSERT_EQ(Escaped(ReadFile(path + "edit.txt")), Escaped(expected.keep)) << context();
    ASSERT_EQ(Escaped(ReadFile(path + "$del.txt")), Escaped(expected.removal)) << context();
    if (counts.has_value()) {
      ASSERT_EQ(counts->kept, std::count(expected.keep.begin(), expected.keep.end(), '\n'))
          << context();
      ASSERT_EQ(counts->removed, std::count(expected.removal.begin(), expected.removal.end(), '\n'))
          << context();
    }
  }
}

// Runs the filter on `input` and holds both outputs to the reference run.
::testing::AssertionResult RunAgreesWithTheReference(const std::string& path,
                                                     const std::string& input,
                                                     const std::string& fragment,
                                                     std::size_t block_size) {
  WriteFile(path, input);
  RunLineFilter(path, fragment, block_size);
  const auto expected = ReferenceRun(input, fragment);
  const std::string keep = Escaped(ReadFile(path + "edit.txt"));
  const std::string removal = Escaped(ReadFile(path + "$del.txt"));
  if (keep == Escaped(expected.keep) && removal == Escaped(expected.removal)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "keep file: " << keep << "\n  expected: " << Escaped(expected.keep)
         << "\nremoval file: " << removal << "\n  expected: " << Escaped(expected.removal);
}

TEST_P(DifferentialTest, ReaderAndRunAgreeWithTheReference) {
  CompareWithTheReference(GetParam(), RandomInput, 1500);
}

TEST_P(DifferentialTest, RunAgreesOnTextLikeInputs) {
  CompareWithTheReference(GetParam(), TextLikeInput, 600);
}

TEST_P(DifferentialTest, RunAgreesWhereOneLineEndsOtherwise) {
  CompareWithTheReference(GetParam(), OneOddLineEnd, 300);
}

// The one LF without its CR among CR LF lines at each offset of the first
// blocks that the line scan tests, their first bytes among them, in a run
// of lines after a blank line, where nothing else in the text shows it.
TEST_P(DifferentialTest, RunAgreesOnALoneLfAtEachOffset) {
  TempDir dir;
  const std::string path = dir / "in";
  std::string rest;
  for (int i = 0; i < 20; ++i) rest += std::string(50 + i, 'b') + "\r\n";
  for (std::size_t at = 1; at < 200; ++at) {
    const std::string input = "c\r\n\r\n" + std::string(at, 'a') + "\n" + rest;
    ASSERT_TRUE(RunAgreesWithTheReference(path, input, "q", GetParam())) << "LF at " << at;
  }
}

// In CR LF text, each thing that makes a line other than its own bytes at
// each offset of the first blocks that the line scan passes as CR LF text,
// their first and last bytes among them: after a blank line, where events
// are rare, and after lines that all hold the fragment, where they are
// dense. The fragment's first and last bytes are tested apart from its
// middle, so it stands there too, and cut by a line end. Dense too: a
// fragment of 8 to 16 bytes, which the splitter compares by two words, in
// lines that hold it and lines that hold it but for a byte of its second.
void CompareEachOddityAtEachOffsetOfCrLfText(std::size_t block_size) {
  TempDir dir;
  const std::string path = dir / "in";
  const std::string fragment = "q#z";
  std::string dense;
  for (int i = 0; i < 12; ++i) dense += "aq#zb\r\n";
  // Rare events after some lines as well, where the scan takes two blocks
  // a step.
  std::string lines = "c\r\n\r\n";
  for (int i = 0; i < 7; ++i) lines += std::string(60, 'd') + "\r\n";
  const std::string long_fragment = "q#z-4567-9#z";
  std::string dense_long;
  for (int i = 0; i < 12; ++i) dense_long += i % 2 ? "aq#z-4567-9#zb\r\n" : "aq#z-4567+9#zb\r\n";
  const std::pair<std::string, std::string> starts[] = {
      {"c\r\n\r\n", fragment}, {dense, fragment}, {lines, fragment}, {dense_long, long_fragment}};
  const std::string oddities[] = {"\n",     "\r",  "\x1A",    "\r\n ",  "\r\n\r\n",
                                  "\r\n\t", "q#z", "q\r\n#z", "\r\r\n", "\x1A\n"};
  std::string rest;
  for (int i = 0; i < 20; ++i) rest += std::string(50 + i, 'b') + "\r\n";
  for (const auto& [start, sought] : starts) {
    for (const std::string& oddity : oddities) {
      for (std::size_t at = 1; at < 140; at += kRoundsDivisor) {
        const std::string input = start + std::string(at, 'a') + oddity + "a\r\n" + rest;
        ASSERT_TRUE(RunAgreesWithTheReference(path, input, sought, block_size))
            << Escaped(oddity) << " at " << at << " after " << Escaped(start) << ", fragment "
            << sought;
      }
    }
  }
}

TEST_P(DifferentialTest, RunAgreesOnEachOddityAtEachOffsetOfCrLfText) {
  CompareEachOddityAtEachOffsetOfCrLfText(GetParam());
}

// Dense CR LF lines that hold a fragment of 8 to 16 bytes, the lengths
// compared a word at a time, or bytes that differ from it in one byte of
// either word only, its first and last bytes the same, so that they are
// places of it that are no occurrence.
TEST(DenseLinesTest, LongerFragmentsAgreeWithTheReference) {
  TempDir dir;
  const std::string path = dir / "in";
  std::mt19937 random(20261219);
  for (std::size_t length = 8; length <= 16; ++length) {
    std::string fragment;
    for (std::size_t k = 0; k < length; ++k) fragment += static_cast<char>('a' + k);
    for (const std::size_t differs : {std::size_t{1}, length - 2}) {
      std::string near = fragment;
      near[differs] = 'Z';
      std::string input;
      for (int i = 0; i < 600; ++i) {
        // Piece by piece: over a chain of + of temporaries, g++ 12 at -O3
        // warns falsely of overlapping copies (-Wrestrict).
        input.append("x").append(random() % 30, 'y');
        input.append(random() % 2 ? fragment : near).append("w\r\n");
      }
      ASSERT_TRUE(RunAgreesWithTheReference(path, input, fragment, kDefaultBlockSize))
          << "fragment " << fragment << ", differing at " << differs;
    }
  }
}

// LF text that turns into CR LF text at a line that begins with blanks or
// is blank, where a change of the line ends or the fragment stands: the
// line's blanks must still go. The LF text before it ends at offsets across
// a 64-byte step.
TEST(LfTextTest, LineWithBlanksWhereCrLfTextBeginsAgreesWithTheReference) {
  TempDir dir;
  const std::string path = dir / "in";
  std::string lf_text;
  for (int i = 0; i < 200; ++i) lf_text += "line " + std::to_string(100000 + i) + " of LF text\n";
  std::string crlf_text;
  for (int i = 0; i < 50; ++i)
    crlf_text += "line " + std::to_string(100000 + i) + " of CR LF text\r\n";
  const char* const lines[] = {"\r\n",       " \r\n",       "\t\v\r\n",       "  abc\r\n",
                               "  xabc\r\n", "\n  abc\r\n", " \r\n  abc\r\n", "  \x1A\r\n"};
  for (const std::size_t block_size : {std::size_t{4096}, kDefaultBlockSize}) {
    for (const char* const line : lines) {
      for (const std::size_t pad : {0, 1, 2, 7, 20, 31, 32, 33, 47, 62, 63}) {
        std::string input = lf_text;
        input.append(pad, 'y').append("\n").append(line).append(crlf_text);
        ASSERT_TRUE(RunAgreesWithTheReference(path, input, "abc", block_size))
            << "line " << Escaped(line) << " after " << pad << ", block " << block_size;
      }
    }
  }
}

// LF text whose last lines are blank, a step and more of them: they go
// with the blanks after the last line of text, and the run ends there,
// whether the input ends there or goes on in the next block.
TEST(LfTextTest, BlankLinesUpToTheEndOfTheLinesAgreeWithTheReference) {
  TempDir dir;
  const std::string path = dir / "in";
  for (const std::size_t block_size : {std::size_t{4096}, kDefaultBlockSize}) {
    for (const std::size_t lines : {std::size_t{10}, std::size_t{500}}) {
      for (const std::size_t blank : {63, 64, 127, 128, 129, 200, 5000}) {
        for (const char* const after : {"", "more text\n", " \tindented\r\n"}) {
          std::string input;
          for (std::size_t i = 0; i < lines; ++i) input += "abc defgh\n";
          input.append(blank, '\n').append(after);
          ASSERT_TRUE(RunAgreesWithTheReference(path, input, "zz", block_size))
              << lines << " lines, " << blank << " LFs, then " << Escaped(after) << ", block "
              << block_size;
        }
      }
    }
  }
}

TEST_P(DifferentialTest, RunAgreesOnIndentedLfText) {
  CompareWithTheReference(GetParam(), IndentedLfText, 300);
}

// Indentation of each kind after an LF at each offset of the first blocks
// that the line scan tests and of the vectors that the copy takes, in LF
// text, where the scan leaves it to the copy: blanks up to the end of a
// vector and past it, past a block, a CR and NUL bytes among them, a blank
// line of them, an end mark after them; with a fragment that begins among
// them, which is no occurrence, and one that begins where they end.
TEST_P(DifferentialTest, RunAgreesOnIndentationAtEachOffset) {
  TempDir dir;
  const std::string path = dir / "in";
  std::string rest;
  for (int i = 0; i < 20; ++i) rest += (i % 3 ? "" : "  ") + std::string(40 + i, 'b') + "\n";
  const std::string kinds[] = {" ",
                               "\t\t\t\t\t\t\t\t",
                               std::string("\0\x0B \r\x1F\t", 6),
                               std::string(33, ' '),
                               std::string(70, '\0') + "\n \r\n\n ",
                               "  \x1A"};
  for (const std::string& indentation : kinds) {
    for (std::size_t at = 1; at < 200; ++at) {
      const std::string input =
          "c\nd\n" + std::string(at, 'a') + "\n" + indentation + "ba\n" + rest;
      for (const std::string& fragment :
           {indentation.substr(indentation.size() - 1) + "b", std::string("ba")}) {
        ASSERT_TRUE(RunAgreesWithTheReference(path, input, fragment, GetParam()))
            << "LF at " << at << "\ninput: " << Escaped(input)
            << "\nfragment: " << Escaped(fragment);
      }
    }
  }
}

// LF text with a byte that ends its run of plain lines (the fragment, a
// lone CR, a CR LF, an end mark) at each offset of the first blocks and of
// the steps after them, after a line that the fragment removes and after one
// it does not.
TEST_P(DifferentialTest, RunAgreesOnWhatEndsARunOfLfLines) {
  // Runs that reach across 64-byte steps need blocks of some KiB; smaller
  // blocks would take each of these inputs for seconds, and the tests at
  // each offset above already hold them to the rules.
  if (GetParam() < 4096) GTEST_SKIP();
  TempDir dir;
  const std::string path = dir / "in";
  std::string rest;
  for (int i = 0; i < 40; ++i) rest += std::string(30 + i * 7 % 50, 'b') + "\n";
  const std::string kinds[] = {"q#z", "\r", "\r\n", "\x1A"};
  for (const std::string& first : {std::string("c\n"), std::string("cq#z\n")}) {
    for (const std::string& kind : kinds) {
      for (std::size_t at = 0; at < 200; at += kRoundsDivisor) {
        const std::string input = first + std::string(at, 'a') + kind + "d\n" + rest;
        ASSERT_TRUE(RunAgreesWithTheReference(path, input, "q#z", GetParam()))
            << "at " << at << "\ninput: " << Escaped(input);
      }
    }
  }
}

// A line that lone CRs cut into pieces of a few bytes, as old Mac text is
// one line: the fragment within the piece after each CR, or across that CR
// or two, before and after the reader stops looking for one fragment in
// its scan of each block it reads; and a line of such pieces that holds
// none.
TEST_P(DifferentialTest, RunAgreesOnLinesThatLoneCrsCut) {
  TempDir dir;
  const std::string path = dir / "in";
  const std::string pieces[] = {"q#z", "q#\rz", "q\r\r#z", ""};
  for (const std::string& piece : pieces) {
    for (std::size_t at = 0; at < 40; at += piece.empty() ? 40 : kRoundsDivisor) {
      std::string line = "c";
      for (std::size_t part = 0; part < 40; ++part) {
        line += std::string(5 + part % 7, static_cast<char>('a' + part % 26));
        if (part == at) line += piece;
        line += '\r';
      }
      const std::string input = "b\r\n" + line + "\r\nd\r\n";
      ASSERT_TRUE(RunAgreesWithTheReference(path, input, "q#z", GetParam()))
          << Escaped(piece) << " after part " << at;
    }
  }
}

// Lines with text, counted a vector or 64 bytes at a time, held to a count
// byte by byte where the blanks that begin a line run into, through and past
// a step, from each offset, at the start and after an LF, with the wide
// scans, the narrow ones and the plain C++ of other processors: the count
// carries a line's start through them.
TEST(LineCountTest, AgreesByteByByteThroughLongRunsOfBlanks) {
  const auto by_bytes = [](std::string_view text) {
    std::size_t count = 0;
    bool line_start = true;
    for (const char c : text) {
      if (c == '\n') {
        line_start = true;
      } else if (static_cast<unsigned char>(c) > 0x20) {
        count += line_start;
        line_start = false;
      }
    }
    return count;
  };
  for (const std::string_view scans : {"wide", "narrow", "plain"}) {
    const HeldScans held(scans);
    for (std::size_t at = 0; at < 70; ++at) {
      for (std::size_t blanks = 0; blanks < 200; ++blanks) {
        const std::string run(blanks, blanks % 2 ? ' ' : '\0');
        for (const std::string& text : {run + "b\n" + std::string(at, 'a'),
                                        std::string(at, 'a') + "\n" + run + "b\n" + run + "\n c"}) {
          ASSERT_EQ(CountTextLines(text.data(), text.size()), by_bytes(text))
              << "text: " << Escaped(text) << ", " << scans << " scans";
        }
      }
    }
  }
}

// The copy of LF text held to a copy byte by byte, from bytes that end
// where they may be read, in a block of their own, and into room that ends
// at the slack, so that the sanitizer build sees any access beyond either:
// lines of every length up to two steps and more (the longer ones give a step
// without an LF, the shorter two or more LFs), with CR LF and with
// indentation, as a whole and cut at each length.
TEST(CopyTest, AgreesByteByByteAndStaysInItsBytes) {
  const auto by_bytes = [](std::string_view text) {
    std::string out;
    bool line_start = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\n') {
        if (!line_start) out += "\r\n";
        line_start = true;
      } else if (!line_start || static_cast<unsigned char>(c) > 0x20) {
        if (c != '\r' || i + 1 == text.size() || text[i + 1] != '\n') out += c;
        line_start = false;
      }
    }
    return out;
  };
  for (const std::string_view scans : {"wide", "narrow", "plain"}) {
    const HeldScans held(scans);
    for (std::size_t length = 1; length < 140; ++length) {
      const std::string line(length, 'a');
      std::string text;
      for (const char* const ending : {"\n", "\r\n", "\n  \t", "\n\n"}) text += line + ending;
      text += line + "\n";
      for (std::size_t size = 0; size <= text.size(); ++size) {
        const std::string_view whole(text.data(), size);
        // Whole lines, and the blanks after the last, as the copy is given.
        const std::size_t after_lf = whole.rfind('\n') + 1;  // 0 where none
        const std::size_t lines =
            whole.find_first_not_of(" \t", after_lf) == std::string_view::npos ? size : after_lf;
        const std::string_view copied(text.data(), lines);
        const std::unique_ptr<char[]> bytes(new char[size + 1]);
        bytes[0] = 'z';  // the byte before, which the copy may look at
        std::memcpy(bytes.get() + 1, text.data(), size);
        const std::string expected = by_bytes(copied);
        const std::unique_ptr<char[]> out(new char[expected.size() + kCopySlack]);
        char* const end = CopyEndingLinesWithCrLf(bytes.get() + 1, lines, size, out.get());
        ASSERT_EQ(Escaped(std::string(out.get(), end)), Escaped(expected))
            << "text: " << Escaped(copied) << ", " << size - lines << " bytes after it, " << scans
            << " scans";
      }
    }
  }
}

// The same with the scans held to 16 bytes at a time, where they would use 32.
TEST_P(DifferentialTest, AgreeWithNarrowScans) {
  if (!SetWideScanEnabled(true)) GTEST_SKIP() << "the processor has no wider scans";
  const HeldScans held("narrow");
  CompareWithTheReference(GetParam(), RandomInput, 1500);
  CompareWithTheReference(GetParam(), TextLikeInput, 600);
  CompareWithTheReference(GetParam(), OneOddLineEnd, 300);
  CompareWithTheReference(GetParam(), IndentedLfText, 300);
  // The vectors of 16 bytes fall otherwise in the blocks: once, at the
  // program's block size.
  if (GetParam() == kDefaultBlockSize) CompareEachOddityAtEachOffsetOfCrLfText(GetParam());
}

// The same with the plain C++ kernels, which other processors run.
TEST_P(DifferentialTest, AgreeWithPlainScans) {
  const HeldScans held("plain");
  CompareWithTheReference(GetParam(), RandomInput, 1500);
  CompareWithTheReference(GetParam(), TextLikeInput, 600);
  CompareWithTheReference(GetParam(), OneOddLineEnd, 300);
  CompareWithTheReference(GetParam(), IndentedLfText, 300);
  if (GetParam() == kDefaultBlockSize) CompareEachOddityAtEachOffsetOfCrLfText(GetParam());
}

// Sets of fragments: pieces of the input, many of which overlap or hold one
// another, pieces that run across a line end or the end of a block (which
// can occur nowhere, or only in part), families that share a long first
// part and differ after it, single bytes (NUL and 0xFF among them), pieces
// longer than any filter looks at, bytes that occur nowhere, and empty ones;
// or only those of `shortest` bytes or more, for the filters that read four
// bytes of each where a set allows.
std::vector<std::string> FragmentsFrom(const std::string& input, std::size_t count,
                                       std::mt19937& random, std::size_t shortest = 0) {
  const auto piece = [&](std::size_t longest) {
    if (input.empty()) return std::string("a");
    const std::size_t at = random() % input.size();
    return input.substr(at, 1 + random() % longest);
  };
  std::vector<std::string> fragments;
  while (fragments.size() < count) {
    switch (random() % 12) {
      case 0:
        fragments.push_back(random() % 4 == 0 ? "" : "\x01\x02nowhere" + std::to_string(random()));
        break;
      case 1:
        if (!fragments.empty()) {  // a part of another: one holds the other
          const std::string& other = fragments[random() % fragments.size()];
          if (!other.empty()) {
            const std::size_t at = random() % other.size();
            fragments.push_back(other.substr(at, 1 + random() % (other.size() - at)));
          }
        }
        break;
      case 2: {  // a family: one first part, then a byte or two that differ
        const std::string first = piece(8);
        for (int i = 0; i < 6 && fragments.size() < count; ++i) {
          std::string member = first + static_cast<char>(random() % 4 ? 'a' + random() % 3 : 0xFF);
          if (random() % 2) member += static_cast<char>('a' + random() % 3);
          fragments.push_back(member);
        }
        break;
      }
      case 3: {
        const char bytes[] = {'a', 'L', ' ', '\0', '\xFF', '\xD0'};
        fragments.push_back(std::string(1, bytes[random() % std::size(bytes)]));
        break;
      }
      case 4:
        fragments.push_back(piece(40));
        break;
      default:
        fragments.push_back(piece(12));
    }
    std::erase_if(fragments,
                  [&](const std::string& fragment) { return fragment.size() < shortest; });
  }
  return fragments;
}

// The set matchers: the one chosen for the set, the portable one with each
// of its filters whatever the set's size, and Hyperscan where it is built in.
enum class SetMatcher { kChosen, kVectorFilter, kHashFilter, kHyperscan };

std::unique_ptr<LineMatcher> MakeSetMatcher(SetMatcher kind, const std::vector<std::string>& all) {
  if (kind == SetMatcher::kChosen) return MakeLineMatcher(all);
  const std::vector<std::string> usable = UsableFragments(all);
  if (usable.empty()) return MakeLineMatcher({});
  switch (kind) {
    case SetMatcher::kVectorFilter:
      return std::make_unique<FragmentSetMatcher>(usable, FragmentSetMatcher::Filter::kVector);
    case SetMatcher::kHashFilter:
      return std::make_unique<FragmentSetMatcher>(usable, FragmentSetMatcher::Filter::kHash);
    default:
#if defined(LINESIEVE_HYPERSCAN)
      // A set Hyperscan would get wrong is refused; the chosen one stands in.
      if (auto matcher = HyperscanMatcher::Make(usable)) return matcher;
      return MakeLineMatcher(all);
#else
      return nullptr;
#endif
  }
}

std::string MatcherName(SetMatcher kind) {
  switch (kind) {
    case SetMatcher::kChosen:
      return "chosen";
    case SetMatcher::kVectorFilter:
      return "vector_filter";
    case SetMatcher::kHashFilter:
      return "hash_filter";
    case SetMatcher::kHyperscan:
      return "hyperscan";
  }
  return "";
}

// Whether `found` is what NextOccurrence() may answer for [from, end): end
// where no fragment lies whole in it, else the start of the occurrence that
// begins first or of one that ends first. Byte by byte, with nothing shared
// with the matchers.
bool IsFirstOccurrence(const char* found, const char* from, const char* end,
                       const std::vector<std::string>& fragments) {
  const char* first_start = end;
  const char* first_end = nullptr;
  for (const char* at = from; at < end; ++at) {
    for (const std::string& fragment : fragments) {
      if (fragment.empty() || fragment.size() > static_cast<std::size_t>(end - at) ||
          fragment.compare(0, fragment.size(), at, fragment.size()) != 0) {
        continue;
      }
      first_start = std::min(first_start, at);
      if (first_end == nullptr || at + fragment.size() < first_end)
        first_end = at + fragment.size();
    }
  }
  if (found == first_start) return true;
  for (const std::string& fragment : fragments) {
    if (found + fragment.size() == first_end &&
        fragment.compare(0, fragment.size(), found, fragment.size()) == 0) {
      return true;
    }
  }
  return false;
}

class ManyFragmentsTest : public ::testing::TestWithParam<SetMatcher> {};

// The search itself, over any part of a text: from and to every offset, so
// that the vector kernels meet every alignment and every length of tail,
// with wide and narrow scans.
TEST_P(ManyFragmentsTest, SearchFindsTheFirstOccurrenceInAnyPart) {
  std::mt19937 random(20261220);
  for (const std::string_view scans : {"wide", "narrow"}) {
    const HeldScans held(scans);
    for (int round = 0; round < 300 / kRoundsDivisor; ++round) {
      // Line ends and end marks are no part of a searched text.
      std::string text = round % 2 ? RandomInput(random) : TextLikeInput(random);
      text.resize(std::min<std::size_t>(text.size(), 300));
      for (char& byte : text) {
        if (byte == '\r' || byte == '\n' || byte == '\x1A') byte = ' ';
      }
      // How many fragments, and how short the shortest may be.
      const std::pair<std::size_t, std::size_t> sets[] = {{2, 0},   {5, 0},   {16, 0}, {17, 0},
                                                          {60, 0},  {400, 0}, {17, 4}, {100, 4},
                                                          {200, 5}, {60, 7}};
      const auto [count, shortest] = sets[round % std::size(sets)];
      const std::vector<std::string> fragments =
          UsableFragments(FragmentsFrom(text, count, random, shortest));
      if (fragments.size() < 2) continue;
      const std::unique_ptr<LineMatcher> matcher = MakeSetMatcher(GetParam(), fragments);
      if (matcher == nullptr) GTEST_SKIP() << "built without Hyperscan";
      for (int part = 0; part < 40; ++part) {
        const std::size_t from = random() % (text.size() + 1);
        const std::size_t to = from + random() % (text.size() - from + 1);
        const char* const found = matcher->NextOccurrence(text.data() + from, text.data() + to);
        ASSERT_TRUE(IsFirstOccurrence(found, text.data() + from, text.data() + to, fragments))
            << "text: " << Escaped(text) << "\nfrom " << from << " to " << to << ", found at "
            << found - text.data() << ", " << fragments.size()
            << " fragments, the first: " << Escaped(fragments.front()) << ", " << scans << " scans";
      }
    }
  }
}

TEST_P(ManyFragmentsTest, RunAgreesWithTheReferenceForAnyOfTheFragments) {
  std::mt19937 random(20261219);
  TempDir dir;
  const std::string path = dir / "in";
  // How many fragments, in how many rounds, and how short the shortest may
  // be. Plain members, not a structured binding: clang 14 cannot capture
  // those.
  struct Sets {
    int count;
    int rounds;
    std::size_t shortest;
  };
  for (const Sets& set : {Sets{1, 150, 0},
                          {2, 150, 0},
                          {16, 100, 0},
                          {17, 100, 0},
                          {50, 100, 0},
                          {5000, 6, 0},
                          {30, 60, 4},
                          {150, 60, 5},
                          {150, 60, 7}}) {
    const int count = set.count;
    const int rounds = set.rounds;
    for (int round = 0; round < std::max(rounds / kRoundsDivisor, 2); ++round) {
      const std::string input = round % 2 ? RandomInput(random) : TextLikeInput(random);
      const std::vector<std::string> fragments = FragmentsFrom(input, count, random, set.shortest);
      const std::unique_ptr<LineMatcher> matcher = MakeSetMatcher(GetParam(), fragments);
      if (matcher == nullptr) GTEST_SKIP() << "built without Hyperscan";
      const std::size_t block_sizes[] = {1, 2, 3, 5, 127, 4096, kDefaultBlockSize};
      const std::size_t block_size = block_sizes[round % std::size(block_sizes)];
      const auto context = [&] {
        std::string text = std::to_string(count) + " fragments, round " + std::to_string(round) +
                           ", block " + std::to_string(block_size) + "\ninput: " + Escaped(input);
        for (std::size_t i = 0; i < fragments.size() && i < 20; ++i) {
          text += "\nfragment: " + Escaped(fragments[i]);
        }
        return text;
      };
      WriteFile(path, input);
      RunOptions options;
      options.block_size = block_size;
      options.count_lines = true;
      const std::optional<LineCounts> counts = RunLineFilter(path, *matcher, options);
      const auto expected = ReferenceRun(input, fragments);
      ASSERT_EQ(Escaped(ReadFile(path + "edit.txt")), Escaped(expected.keep)) << context();
      ASSERT_EQ(Escaped(ReadFile(path + "$del.txt")), Escaped(expected.removal)) << context();
      ASSERT_TRUE(counts.has_value());
      ASSERT_EQ(counts->kept, std::count(expected.keep.begin(), expected.keep.end(), '\n'));
      ASSERT_EQ(counts->removed,
                std::count(expected.removal.begin(), expected.removal.end(), '\n'));
    }
  }
}

// Hyperscan 5.4 misses a literal that ends in a long run of one byte once
// its set holds another; every matcher, and the one chosen for a set that
// would otherwise go to Hyperscan (17 fragments, one short), finds it.
TEST_P(ManyFragmentsTest, FragmentEndingInALongRunOfOneByteIsFound) {
  for (const std::string& fragment :
       {"abc" + std::string(34, 'u'), "https://host7.example.com/" + std::string(40, '0')}) {
    std::vector<std::string> fragments = {fragment, "zzq", "ab"};
    // Not "w" + number + "q": g++ 12 at -O2 takes that for an overlapping
    // copy (-Wrestrict).
    for (int i = 0; fragments.size() < 17; ++i) {
      std::string filler = std::to_string(i);
      filler.insert(filler.begin(), 'w');
      filler.push_back('q');
      fragments.push_back(filler);
    }
    const std::unique_ptr<LineMatcher> matcher = MakeSetMatcher(GetParam(), fragments);
    if (matcher == nullptr) GTEST_SKIP() << "built without Hyperscan";
    EXPECT_TRUE(matcher->OccursIn(".." + fragment + "..")) << fragment;
    EXPECT_TRUE(matcher->OccursIn(fragment)) << fragment;
  }
}

INSTANTIATE_TEST_SUITE_P(Matchers, ManyFragmentsTest,
                         ::testing::Values(SetMatcher::kChosen, SetMatcher::kVectorFilter,
                                           SetMatcher::kHashFilter, SetMatcher::kHyperscan),
                         [](const auto& info) { return MatcherName(info.param); });

INSTANTIATE_TEST_SUITE_P(BlockSizes, DifferentialTest,
                         ::testing::Values(1, 2, 3, 5, 13, 127, 128, 129, 4096, kDefaultBlockSize),
                         [](const auto& info) { return "block" + std::to_string(info.param); });

}  // namespace
}  // namespace linesieve
