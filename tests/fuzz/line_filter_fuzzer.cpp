// libFuzzer target: the reader and the whole run must agree with the plain
// reference reader on any input, fragment and block size.
//
// Input layout: byte 0 picks the block size (its low six bits, modulo the
// number of sizes), whether the scans are held to the plain C++ kernels of
// other processors (bit 6) and whether they may use their widest vectors
// (its high bit). Byte 1 below 8 picks the fragment's length (0, 1, 2, 4,
// 6, 8, 13 or 16: each way the splitter compares a fragment), then the
// fragment, then the file's contents. Byte 1 from 8 on asks for several
// fragments: 1 + byte1 / 8 of them, each a length byte (modulo 40) and its
// bytes, then the file's contents; its low three bits pick the set matcher:
// the one chosen for the set, the portable one with its vector filter or its
// hash filter, or Hyperscan where it is built in. A run of an input of odd size
// counts the lines it writes, which takes the writers' other path, and the
// counts are checked too.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "filter/line_filter.h"
#include "filter/match/fragment_matcher.h"
#include "filter/match/fragment_set_matcher.h"
#include "filter/match/make_line_matcher.h"
#include "filter/scan/byte_scan.h"
#if defined(LINESIEVE_HYPERSCAN)
#include "filter/match/hyperscan_matcher.h"
#endif
#include "tests/reference_reader.h"
#include "tests/test_files.h"

namespace {

using linesieve::test_support::Escaped;
using linesieve::test_support::ReadFile;
using linesieve::test_support::WriteFile;

void Check(bool agrees, const char* what, const std::string& input,
           const std::vector<std::string>& fragments) {
  if (agrees) return;
  std::fprintf(stderr, "%s differs\ninput: %s\n", what, Escaped(input).c_str());
  for (const std::string& fragment : fragments) {
    std::fprintf(stderr, "fragment: %s\n", Escaped(fragment).c_str());
  }
  std::abort();
}

// The run's output files and, where it counted them, its line counts.
void CheckRun(const std::string& path, const std::optional<linesieve::LineCounts>& counts,
              const linesieve::test_support::ReferenceOutputs& expected, const std::string& input,
              const std::vector<std::string>& fragments) {
  Check(ReadFile(path + "edit.txt") == expected.keep, "keep file", input, fragments);
  Check(ReadFile(path + "$del.txt") == expected.removal, "removal file", input, fragments);
  if (!counts) return;
  const auto lines = [](const std::string& text) {
    return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  };
  Check(counts->kept == lines(expected.keep), "kept line count", input, fragments);
  Check(counts->removed == lines(expected.removal), "removed line count", input, fragments);
}

std::unique_ptr<linesieve::LineMatcher> MakeSetMatcher(unsigned kind,
                                                       const std::vector<std::string>& all) {
  using linesieve::FragmentSetMatcher;
  const std::vector<std::string> usable = linesieve::UsableFragments(all);
  if (usable.size() >= 2) {
    switch (kind / 2) {
      case 1:
        return std::make_unique<FragmentSetMatcher>(usable, FragmentSetMatcher::Filter::kVector);
      case 2:
        return std::make_unique<FragmentSetMatcher>(usable, FragmentSetMatcher::Filter::kHash);
#if defined(LINESIEVE_HYPERSCAN)
      case 3:
        if (auto matcher = linesieve::HyperscanMatcher::Make(usable)) return matcher;
        break;
#endif
    }
  }
  return linesieve::MakeLineMatcher(all);
}

// Several fragments and the file's contents after them, as byte 1 asks.
void CheckSet(const std::uint8_t* data, std::size_t size, std::size_t block_size,
              const std::string& path) {
  std::vector<std::string> fragments;
  std::size_t at = 2;
  for (unsigned count = 1 + data[1] / 8; count > 0 && at < size; --count) {
    const std::size_t length = std::min<std::size_t>(data[at] % 40, size - at - 1);
    fragments.emplace_back(reinterpret_cast<const char*>(data) + at + 1, length);
    at += 1 + length;
  }
  const std::string input(reinterpret_cast<const char*>(data) + at, size - at);
  WriteFile(path, input);
  const std::unique_ptr<linesieve::LineMatcher> matcher = MakeSetMatcher(data[1] % 8, fragments);
  linesieve::RunOptions options;
  options.block_size = block_size;
  options.count_lines = size % 2 == 1;
  const auto counts = linesieve::RunLineFilter(path, *matcher, options);
  CheckRun(path, counts, linesieve::test_support::ReferenceRun(input, fragments), input, fragments);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const linesieve::test_support::TempDir dir;
  static const std::string path = dir / "in";
  if (size < 2) return 0;
  // Tiny sizes read every line alone; at 5 and 13 short lines also go in
  // bulk, several to a block.
  static const std::size_t block_sizes[] = {1, 2, 3, 127, 128, 129, 4096, 65536, 5, 13};
  const std::size_t block_size = block_sizes[(data[0] & 0x3F) % std::size(block_sizes)];
  const bool plain = (data[0] & 0x40) != 0;
  linesieve::SetPlainScans(plain);
  if (!plain) linesieve::SetWideScanEnabled((data[0] & 0x80) == 0);
  if (data[1] >= 8) {
    CheckSet(data, size, block_size, path);
    return 0;
  }
  static constexpr std::size_t kFragmentSizes[] = {0, 1, 2, 4, 6, 8, 13, 16};
  const std::size_t fragment_size = std::min<std::size_t>(kFragmentSizes[data[1]], size - 2);
  const std::string fragment(reinterpret_cast<const char*>(data) + 2, fragment_size);
  const std::string input(reinterpret_cast<const char*>(data) + 2 + fragment_size,
                          size - 2 - fragment_size);
  WriteFile(path, input);

  const std::vector<std::string> lines = linesieve::test_support::ReadLines(path, block_size);
  Check(lines == linesieve::test_support::ReferenceLines(input), "reader", input, {fragment});

  linesieve::RunOptions options;
  options.block_size = block_size;
  options.count_lines = size % 2 == 1;
  const auto counts = linesieve::RunLineFilter(path, linesieve::FragmentMatcher(fragment), options);
  CheckRun(path, counts, linesieve::test_support::ReferenceRun(input, fragment), input, {fragment});
  return 0;
}
