// libFuzzer target: the reader and the whole run must agree with the plain
// reference reader on any input, fragment and block size.
//
// Input layout: byte 0 picks the block size (its low seven bits, modulo the
// number of sizes) and whether the scans may use their widest vectors (its
// high bit), byte 1 the fragment's length (0-7), then the fragment, then the
// file's contents.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "filter/line_filter.h"
#include "filter/scan/byte_scan.h"
#include "tests/reference_reader.h"
#include "tests/test_files.h"

namespace {

using linesieve::test_support::Escaped;
using linesieve::test_support::ReadFile;
using linesieve::test_support::WriteFile;

void Check(bool agrees, const char* what, const std::string& input, const std::string& fragment) {
  if (agrees) return;
  std::fprintf(stderr, "%s differs\ninput: %s\nfragment: %s\n", what, Escaped(input).c_str(),
               Escaped(fragment).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const linesieve::test_support::TempDir dir;
  static const std::string path = dir / "in";
  if (size < 2) return 0;
  // Tiny sizes read every line alone; at 5 and 13 short lines also go in
  // bulk, several to a block.
  static const std::size_t block_sizes[] = {1, 2, 3, 127, 128, 129, 4096, 65536, 5, 13};
  const std::size_t block_size = block_sizes[(data[0] & 0x7F) % std::size(block_sizes)];
  linesieve::SetWideScanEnabled((data[0] & 0x80) == 0);
  const std::size_t fragment_size = std::min<std::size_t>(data[1] % 8, size - 2);
  const std::string fragment(reinterpret_cast<const char*>(data) + 2, fragment_size);
  const std::string input(reinterpret_cast<const char*>(data) + 2 + fragment_size,
                          size - 2 - fragment_size);
  WriteFile(path, input);

  const std::vector<std::string> lines = linesieve::test_support::ReadLines(path, block_size);
  Check(lines == linesieve::test_support::ReferenceLines(input), "reader", input, fragment);

  linesieve::RunLineFilter(path, fragment, block_size);
  const auto expected = linesieve::test_support::ReferenceRun(input, fragment);
  Check(ReadFile(path + "edit.txt") == expected.keep, "keep file", input, fragment);
  Check(ReadFile(path + "$del.txt") == expected.removal, "removal file", input, fragment);
  return 0;
}
