// Inputs past what 32-bit offsets and small buffers reach.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "filter/line_filter.h"
#include "test_files.h"

namespace linesieve {
namespace {

using test_support::ReadFile;
using test_support::TempDir;

void WriteAt(int fd, const std::string& bytes, off_t offset) {
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
}

// A sparse file: gigabytes of NUL bytes, which are blanks, between a few lines.
TEST(LargeInputTest, InputOverFourGibibytesIsReadToItsEnd) {
  TempDir dir;
  const std::string path = dir / "big";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  constexpr off_t kGiB = off_t{1} << 30;
  WriteAt(fd, "first\r\n", 0);
  WriteAt(fd, "  past 4 GiB x\r\n", 4 * kGiB + 123);
  WriteAt(fd, "\tlast", 4 * kGiB + kGiB / 2);
  ASSERT_EQ(::close(fd), 0);
  RunLineFilter(path, "x");
  EXPECT_EQ(ReadFile(path + "edit.txt"), "first\r\nlast\r\n");
  EXPECT_EQ(ReadFile(path + "$del.txt"), "past 4 GiB x\r\n");
}

}  // namespace
}  // namespace linesieve
