// The fast reader and the whole run against the plain reference reader, on
// generated inputs at many block sizes. The seed is fixed, so a failure
// reproduces; the failing input is printed escaped.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

using testing::Escaped;
using testing::ReadFile;
using testing::ReferenceLines;
using testing::ReferenceRun;
using testing::TempDir;
using testing::WriteFile;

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
    ASSERT_EQ(testing::ReadLines(path, block_size), ReferenceLines(input)) << context();
    RunLineFilter(path, fragment, block_size);
    const auto expected = ReferenceRun(input, fragment);
    ASSERT_EQ(Escaped(ReadFile(path + "edit.txt")), Escaped(expected.keep)) << context();
    ASSERT_EQ(Escaped(ReadFile(path + "$del.txt")), Escaped(expected.removal)) << context();
  }
}

TEST_P(DifferentialTest, ReaderAndRunAgreeWithTheReference) {
  CompareWithTheReference(GetParam(), RandomInput, 1500);
}

TEST_P(DifferentialTest, RunAgreesOnTextLikeInputs) {
  CompareWithTheReference(GetParam(), TextLikeInput, 600);
}

// The same with the scans held to 16 bytes at a time, where they would use 32.
TEST_P(DifferentialTest, AgreeWithNarrowScans) {
  if (!SetWideScanEnabled(true)) GTEST_SKIP() << "the processor has no wider scans";
  SetWideScanEnabled(false);
  CompareWithTheReference(GetParam(), RandomInput, 1500);
  CompareWithTheReference(GetParam(), TextLikeInput, 600);
  SetWideScanEnabled(true);
}

// Sets of fragments: pieces of the input, many of which overlap or hold one
// another, pieces that run across a line end or the end of a block (which
// can occur nowhere, or only in part), bytes that occur nowhere, and empty
// ones.
std::vector<std::string> FragmentsFrom(const std::string& input, std::size_t count,
                                       std::mt19937& random) {
  std::vector<std::string> fragments;
  while (fragments.size() < count) {
    switch (random() % 8) {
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
      default:
        if (input.empty()) {
          fragments.push_back("a");
        } else {
          const std::size_t at = random() % input.size();
          fragments.push_back(input.substr(at, 1 + random() % 12));
        }
    }
  }
  return fragments;
}

enum class SetMatcher { kChosen, kPortable, kHyperscan };

std::unique_ptr<LineMatcher> MakeSetMatcher(SetMatcher kind, const std::vector<std::string>& all) {
  if (kind == SetMatcher::kChosen) return MakeLineMatcher(all);
  const std::vector<std::string> usable = UsableFragments(all);
  if (usable.empty()) return MakeLineMatcher({});
  if (kind == SetMatcher::kPortable) return std::make_unique<FragmentSetMatcher>(usable);
#if defined(LINESIEVE_HYPERSCAN)
  return HyperscanMatcher::Make(usable);
#else
  return nullptr;
#endif
}

std::string MatcherName(SetMatcher kind) {
  switch (kind) {
    case SetMatcher::kChosen:
      return "chosen";
    case SetMatcher::kPortable:
      return "portable";
    case SetMatcher::kHyperscan:
      return "hyperscan";
  }
  return "";
}

class ManyFragmentsTest : public ::testing::TestWithParam<SetMatcher> {};

TEST_P(ManyFragmentsTest, RunAgreesWithTheReferenceForAnyOfTheFragments) {
  std::mt19937 random(20261219);
  TempDir dir;
  const std::string path = dir / "in";
  // A plain pair, not a structured binding: clang 14 cannot capture those.
  for (const std::pair<int, int>& set : {std::pair{1, 150}, {2, 150}, {50, 100}, {5000, 6}}) {
    const int count = set.first;
    const int rounds = set.second;
    for (int round = 0; round < std::max(rounds / kRoundsDivisor, 2); ++round) {
      const std::string input = round % 2 ? RandomInput(random) : TextLikeInput(random);
      const std::vector<std::string> fragments = FragmentsFrom(input, count, random);
      const std::unique_ptr<LineMatcher> matcher = MakeSetMatcher(GetParam(), fragments);
      if (matcher == nullptr) GTEST_SKIP() << "built without Hyperscan";
      const std::size_t block_sizes[] = {1, 3, 128, 4096, kDefaultBlockSize};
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

INSTANTIATE_TEST_SUITE_P(Matchers, ManyFragmentsTest,
                         ::testing::Values(SetMatcher::kChosen, SetMatcher::kPortable,
                                           SetMatcher::kHyperscan),
                         [](const auto& info) { return MatcherName(info.param); });

INSTANTIATE_TEST_SUITE_P(BlockSizes, DifferentialTest,
                         ::testing::Values(1, 2, 3, 5, 13, 127, 128, 129, 4096, kDefaultBlockSize),
                         [](const auto& info) { return "block" + std::to_string(info.param); });

}  // namespace
}  // namespace linesieve
