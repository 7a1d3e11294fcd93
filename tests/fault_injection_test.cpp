// Faults that real files rarely show on demand, injected through the file
// layer's system-call seam so that the same code path as a real failure runs:
// a disk that fills part way, short and interrupted writes and reads, a read
// or close that fails; and, with real processes, two runs at once on one
// input and an input truncated while it is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "filter/in_out_error.h"
#include "filter/line_filter.h"
#include "filter/system_calls.h"
#include "reference_reader.h"
#include "test_files.h"

namespace linesieve {
namespace {

using testing::FileExists;
using testing::OpenDescriptorCount;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Puts the real system calls back when a test ends.
class SystemCallsGuard {
 public:
  SystemCallsGuard() : saved_(ActiveSystemCalls()) {}
  ~SystemCallsGuard() { ActiveSystemCalls() = saved_; }

 private:
  SystemCalls saved_;
};

// What the faulty calls do, set by each test.
struct Faults {
  std::size_t bytes_until_disk_full = SIZE_MAX;
  std::size_t largest_write = SIZE_MAX;
  std::size_t largest_read = SIZE_MAX;
  int reads_until_failure = -1;
  int fail_close_of_fd = -1;
  bool interrupt_every_other_call = false;
  int calls = 0;
};
Faults faults;

bool Interrupted() {
  if (faults.interrupt_every_other_call && ++faults.calls % 2 == 1) {
    errno = EINTR;
    return true;
  }
  return false;
}

ssize_t FaultyWrite(int fd, const void* data, size_t size) {
  if (Interrupted()) return -1;
  if (faults.bytes_until_disk_full == 0) {
    errno = ENOSPC;
    return -1;
  }
  size = std::min({size, faults.largest_write, faults.bytes_until_disk_full});
  const ssize_t put = ::write(fd, data, size);
  if (put > 0 && faults.bytes_until_disk_full != SIZE_MAX) faults.bytes_until_disk_full -= put;
  return put;
}

ssize_t FaultyRead(int fd, void* buffer, size_t size) {
  if (Interrupted()) return -1;
  if (faults.reads_until_failure == 0) {
    errno = EIO;
    return -1;
  }
  if (faults.reads_until_failure > 0) --faults.reads_until_failure;
  return ::read(fd, buffer, std::min(size, faults.largest_read));
}

int FaultyClose(int fd) {
  const int result = ::close(fd);  // released all the same, as the system does
  if (fd == faults.fail_close_of_fd) {
    errno = EIO;
    return -1;
  }
  return result;
}

class FaultInjectionTest : public ::testing::Test {
 protected:
  FaultInjectionTest() {
    faults = Faults();
    ActiveSystemCalls() = {FaultyRead, FaultyWrite, FaultyClose};
    for (int i = 0; i < 20'000; ++i) {
      input_ += "line " + std::to_string(i) + (i % 3 == 0 ? " drop\r\n" : "\r\n");
      (i % 3 == 0 ? removal_ : keep_) +=
          "line " + std::to_string(i) + (i % 3 == 0 ? " drop\r\n" : "\r\n");
    }
    WriteFile(dir_ / "in", input_);
  }

  SystemCallsGuard guard_;
  TempDir dir_;
  std::string input_, keep_, removal_;
};

TEST_F(FaultInjectionTest, ShortAndInterruptedCallsLoseNothing) {
  faults.largest_write = 7;
  faults.largest_read = 13;
  faults.interrupt_every_other_call = true;
  RunLineFilter(dir_ / "in", "drop", 4096);
  EXPECT_EQ(ReadFile(dir_ / "inedit.txt"), keep_);
  EXPECT_EQ(ReadFile(dir_ / "in$del.txt"), removal_);
}

TEST_F(FaultInjectionTest, DiskFillingPartWayKeepsWhatReachedTheOutputs) {
  faults.bytes_until_disk_full = 50'000;
  const int open_before = OpenDescriptorCount();
  try {
    RunLineFilter(dir_ / "in", "drop", 4096);
    FAIL() << "the run did not fail";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), 28);
    EXPECT_STREQ(error.what(), "I/O error 28");
  }
  EXPECT_EQ(OpenDescriptorCount(), open_before);
  const std::string keep = ReadFile(dir_ / "inedit.txt");
  const std::string removal = ReadFile(dir_ / "in$del.txt");
  EXPECT_EQ(keep.size() + removal.size(), 50'000u);
  EXPECT_EQ(keep, keep_.substr(0, keep.size())) << "the keep file holds a prefix of its lines";
  EXPECT_EQ(removal, removal_.substr(0, removal.size()));
  EXPECT_EQ(ReadFile(dir_ / "in"), input_);
}

TEST_F(FaultInjectionTest, ReadFailingPartWayStopsTheRun) {
  faults.reads_until_failure = 5;
  const int open_before = OpenDescriptorCount();
  try {
    RunLineFilter(dir_ / "in", "drop", 4096);
    FAIL() << "the run did not fail";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), EIO);
  }
  EXPECT_EQ(OpenDescriptorCount(), open_before);
  EXPECT_EQ(ReadFile(dir_ / "in"), input_);
}

TEST_F(FaultInjectionTest, CloseFailingIsReportedAndTheOutputStays) {
  // The keep file is closed last: the descriptor after the input's.
  const int next_fd = ::dup(0);
  ::close(next_fd);
  faults.fail_close_of_fd = next_fd + 1;
  try {
    RunLineFilter(dir_ / "in", "drop");
    FAIL() << "the run did not fail";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), EIO);
  }
  EXPECT_EQ(ReadFile(dir_ / "inedit.txt"), keep_) << "written before the close failed";
  EXPECT_EQ(ReadFile(dir_ / "in$del.txt"), removal_);
}

// Two processes: the first holds its run open in the middle of reading, the
// second starts on the same input and must fail without emptying anything.
TEST(TwoRunsTest, SecondRunOnTheSameInputFailsAndTheFirstCompletes) {
  TempDir dir;
  std::string input, keep;
  for (int i = 0; i < 200'000; ++i) {
    input += "row " + std::to_string(i) + "\r\n";
  }
  keep = input;
  WriteFile(dir / "in", input);
  int paused[2], resume[2];
  ASSERT_EQ(::pipe(paused), 0);
  ASSERT_EQ(::pipe(resume), 0);
  const pid_t first = ::fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    static int paused_fd = paused[1], resume_fd = resume[0];
    static int reads = 0;
    ActiveSystemCalls().read = [](int fd, void* buffer, size_t size) -> ssize_t {
      if (++reads == 3) {  // in the middle of the input: tell the parent, wait
        char byte = 0;
        if (::write(paused_fd, &byte, 1) != 1 || ::read(resume_fd, &byte, 1) != 1) ::_exit(3);
      }
      return ::read(fd, buffer, size);
    };
    try {
      RunLineFilter(dir / "in", "no such fragment", 4096);
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(paused[0], &byte, 1), 1);
  try {
    RunLineFilter(dir / "in", "x");
    ADD_FAILURE() << "the second run did not fail";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), 32);
  }
  ASSERT_EQ(::write(resume[1], &byte, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(first, &status, 0), first);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), keep) << "the first run's keep file is complete";
  EXPECT_EQ(ReadFile(dir / "in$del.txt"), "");
  EXPECT_EQ(ReadFile(dir / "in"), input);
}

TEST(TruncatedInputTest, RunEndsCleanlyWithWhatItRead) {
  SystemCallsGuard guard;
  TempDir dir;
  std::string input;
  for (int i = 0; i < 100'000; ++i) input += "entry " + std::to_string(i) + "\r\n";
  WriteFile(dir / "in", input);
  static std::string path;
  path = dir / "in";
  static int reads;
  reads = 0;
  ActiveSystemCalls().read = [](int fd, void* buffer, size_t size) -> ssize_t {
    if (++reads == 2) {
      // Another process cuts the file to 1000 bytes while it is being read.
      const pid_t cutter = ::fork();
      if (cutter == 0) ::_exit(::truncate(path.c_str(), 1000) == 0 ? 0 : 1);
      int status = 0;
      ::waitpid(cutter, &status, 0);
    }
    return ::read(fd, buffer, size);
  };
  RunLineFilter(dir / "in", "x", 4096);
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), testing::ReferenceRun(input.substr(0, 4096), "x").keep)
      << "the lines of the first block, the cut one ended by CR LF";
}

}  // namespace
}  // namespace linesieve
