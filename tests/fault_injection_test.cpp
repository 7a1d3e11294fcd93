// Faults that real files rarely show on demand, injected through the file
// layer's system-call seam so that the same code path as a real failure runs:
// a disk that fills part way, short and interrupted writes and reads, a read
// or close that fails; and, with real processes, two runs at once on one
// input and an input truncated while it is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "failed_run.h"
#include "filter/file/in_out_error.h"
#include "filter/file/unix/system_calls.h"
#include "filter/line_filter.h"
#include "filter/text/block_size.h"
#include "reference_reader.h"
#include "test_files.h"

namespace linesieve {
namespace {

using test_support::FileExists;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

// A file by its device and inode, so that a fault hits one file whatever
// descriptor it has.
struct FileKey {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileKey&) const = default;
};

FileKey KeyOfPath(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? FileKey{info.st_dev, info.st_ino} : FileKey{};
}

FileKey KeyOfDescriptor(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 ? FileKey{info.st_dev, info.st_ino} : FileKey{};
}

// The real calls with faults on top, set by each test.
class FaultyCalls : public SystemCalls {
 public:
  std::size_t bytes_until_disk_full = SIZE_MAX;
  std::size_t largest_write = SIZE_MAX;
  std::size_t largest_read = SIZE_MAX;
  int reads_until_failure = -1;
  bool interrupt_every_other_call = false;

  // One call on one file fails with `error`: the file is named by its path
  // and, once it exists, by its identity.
  enum class Call { kNone, kOpen, kStatus, kSetFlags, kRead, kWrite, kLock, kTruncate, kClose };
  Call failing_call = Call::kNone;
  std::string failing_path;
  int error = EIO;

  int Open(const char* path, int flags, mode_t mode) override {
    if (Interrupted()) return -1;
    if (failing_call == Call::kOpen && path == failing_path) return Fail();
    return SystemCalls::Open(path, flags, mode);
  }
  int Status(int fd, struct stat* info) override {
    return Hits(Call::kStatus, fd) ? Fail() : SystemCalls::Status(fd, info);
  }
  int SetStatusFlags(int fd, int flags) override {
    return Hits(Call::kSetFlags, fd) ? Fail() : SystemCalls::SetStatusFlags(fd, flags);
  }
  ssize_t Read(int fd, void* buffer, size_t size) override {
    if (Interrupted()) return -1;
    if (reads_until_failure == 0 || Hits(Call::kRead, fd)) return Fail();
    if (reads_until_failure > 0) --reads_until_failure;
    return SystemCalls::Read(fd, buffer, std::min(size, largest_read));
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    const iovec piece{const_cast<void*>(data), size};
    return WriteWithFaults(fd, &piece, 1, /*gathered=*/false);
  }
  ssize_t WriteGathered(int fd, const struct iovec* pieces, int count) override {
    return WriteWithFaults(fd, pieces, count, /*gathered=*/true);
  }
  int gathered_writes = 0;
  int SetLock(int fd, struct flock* lock) override {
    if (Interrupted()) return -1;
    return Hits(Call::kLock, fd) ? Fail() : SystemCalls::SetLock(fd, lock);
  }
  int Truncate(int fd, off_t size) override {
    if (Interrupted()) return -1;
    return Hits(Call::kTruncate, fd) ? Fail() : SystemCalls::Truncate(fd, size);
  }
  int Close(int fd) override {
    const bool hit = Hits(Call::kClose, fd);
    const FileKey key = KeyOfDescriptor(fd);
    const int result = SystemCalls::Close(fd);  // released all the same, as the system does
    if (result == 0) closed.push_back(key);
    if (interrupt_closes && result == 0) {
      errno = EINTR;  // as Linux may answer a close that a signal cut short
      return -1;
    }
    return hit ? Fail() : result;
  }

  bool interrupt_closes = false;
  std::vector<FileKey> closed;  // each file a close released

 private:
  bool Interrupted() {
    if (interrupt_every_other_call && ++calls_ % 2 == 1) {
      errno = EINTR;
      return true;
    }
    return false;
  }
  // A write of either kind with the faults set: the pieces cut to the bytes
  // that one call may write.
  ssize_t WriteWithFaults(int fd, const iovec* pieces, int count, bool gathered) {
    if (Interrupted()) return -1;
    if (Hits(Call::kWrite, fd)) return Fail();
    if (bytes_until_disk_full == 0) {
      errno = ENOSPC;
      return -1;
    }
    std::size_t room = std::min(largest_write, bytes_until_disk_full);
    std::vector<iovec> cut;
    for (int i = 0; i < count && room > 0; ++i) {
      cut.push_back({pieces[i].iov_base, std::min(pieces[i].iov_len, room)});
      room -= cut.back().iov_len;
    }
    ssize_t put;
    if (gathered) {
      ++gathered_writes;
      put = SystemCalls::WriteGathered(fd, cut.data(), static_cast<int>(cut.size()));
    } else {
      put = SystemCalls::Write(fd, cut[0].iov_base, cut[0].iov_len);
    }
    if (put > 0 && bytes_until_disk_full != SIZE_MAX) bytes_until_disk_full -= put;
    return put;
  }
  bool Hits(Call call, int fd) const {
    return failing_call == call && KeyOfDescriptor(fd) == KeyOfPath(failing_path);
  }
  int Fail() const {
    errno = error;
    return -1;
  }

  int calls_ = 0;
};

class FaultInjectionTest : public ::testing::Test {
 protected:
  FaultInjectionTest() {
    // Short runs of lines, which the writers copy into their blocks, then
    // long ones, which they write from where they were read.
    for (int i = 0; i < 20'000; ++i) {
      const bool drop = i < 10'000 ? i % 3 == 0 : i % 500 == 0;
      const std::string line = "line " + std::to_string(i) + (drop ? " drop\r\n" : "\r\n");
      input_ += line;
      (drop ? removal_ : keep_) += line;
    }
    WriteFile(dir_ / "in", input_);
  }

  // The failure of a run that must fail, after checking that it released its
  // files and left the input as it was.
  EInOutError FailedRun(std::size_t block_size = 4096) {
    EInOutError error =
        test_support::FailureOf([&] { RunLineFilter(dir_ / "in", "drop", block_size); });
    EXPECT_EQ(ReadFile(dir_ / "in"), input_);
    return error;
  }

  FaultyCalls calls_;
  ScopedSystemCalls scoped_{calls_};
  TempDir dir_;
  std::string input_, keep_, removal_;
};

// Reads of a few bytes leave the writers short runs only; longer ones let
// them write long runs from the input's block, in pieces.
TEST_F(FaultInjectionTest, ShortAndInterruptedCallsLoseNothing) {
  for (const std::size_t largest_read : {13u, 1531u}) {
    SCOPED_TRACE(largest_read);
    WriteFile(dir_ / "inedit.txt", "old");  // so that emptying it is interrupted too
    calls_.largest_write = 7;
    calls_.largest_read = largest_read;
    calls_.interrupt_every_other_call = true;
    calls_.gathered_writes = 0;
    RunLineFilter(dir_ / "in", "drop", 4096);
    EXPECT_EQ(ReadFile(dir_ / "inedit.txt"), keep_);
    EXPECT_EQ(ReadFile(dir_ / "in$del.txt"), removal_);
    if (largest_read > 1024) {
      EXPECT_GT(calls_.gathered_writes, 0) << "no run was written in place";
    }
  }
}

// Every system error that maps onto no row of the message table shows its own
// number, even where that number equals a row's: the message never tells of
// another cause. The failure names the file whose call failed.
TEST_F(FaultInjectionTest, SystemErrorsShowTheirOwnNumberAndTheFailingFile) {
  using Call = FaultyCalls::Call;
  struct Case {
    Call call;
    const char* file;
    int error;
    const char* message;
  };
  const Case cases[] = {
      {Call::kRead, "in", EIO, "I/O error 5"},
      {Call::kRead, "in", ENETDOWN, "I/O error 100"},
      {Call::kRead, "in", EPIPE, "I/O error 32"},  // a read's EPIPE is no end of input
      {Call::kOpen, "in", ESRCH, "I/O error 3"},
      {Call::kOpen, "inedit.txt", EIO, "I/O error 5"},
      {Call::kStatus, "in", EOVERFLOW, "I/O error 75"},
      {Call::kStatus, "in$del.txt", EIO, "I/O error 5"},
      {Call::kSetFlags, "inedit.txt", EBADF, "I/O error 9"},
      {Call::kLock, "in$del.txt", EIO, "I/O error 5"},
      {Call::kTruncate, "inedit.txt", EIO, "I/O error 5"},
      {Call::kWrite, "inedit.txt", ENETUNREACH, "I/O error 101"},
      {Call::kWrite, "in$del.txt", EFBIG, "I/O error 27"},
      {Call::kWrite, "inedit.txt", EPIPE, "I/O error 32"},
      {Call::kClose, "in", EISCONN, "I/O error 106"},
      {Call::kClose, "inedit.txt", ENOSPC, "I/O error 28"},
      // The errors that do mean a row of the table.
      {Call::kOpen, "in", EACCES, "File access denied"},
      {Call::kOpen, "in$del.txt", EROFS, "File access denied"},
      {Call::kOpen, "inedit.txt", EMFILE, "Too many open files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": " + std::strerror(c.error));
    WriteFile(dir_ / "inedit.txt", "old");
    WriteFile(dir_ / "in$del.txt", "old");
    calls_.failing_call = c.call;
    calls_.failing_path = dir_ / c.file;
    calls_.error = c.error;
    const EInOutError error = FailedRun();
    EXPECT_STREQ(error.what(), c.message);
    EXPECT_EQ(error.Path(), dir_ / c.file);
    EXPECT_EQ(error.Detail(), std::strerror(c.error));
  }
}

// Full among the short runs, and among the long ones written from the
// input's block.
TEST_F(FaultInjectionTest, DiskFillingPartWayKeepsWhatReachedTheOutputs) {
  for (const std::size_t room : {50'000u, 200'000u}) {
    SCOPED_TRACE(room);
    calls_.bytes_until_disk_full = room;
    const EInOutError error = FailedRun();
    EXPECT_EQ(error.ErrorCode(), 28);
    EXPECT_STREQ(error.what(), "I/O error 28");
    const std::string keep = ReadFile(dir_ / "inedit.txt");
    const std::string removal = ReadFile(dir_ / "in$del.txt");
    EXPECT_EQ(keep.size() + removal.size(), room);
    EXPECT_EQ(keep, keep_.substr(0, keep.size())) << "the keep file holds a prefix of its lines";
    EXPECT_EQ(removal, removal_.substr(0, removal.size()));
  }
}

TEST_F(FaultInjectionTest, ReadFailingPartWayStopsTheRun) {
  calls_.reads_until_failure = 5;
  const EInOutError error = FailedRun();
  EXPECT_STREQ(error.what(), "I/O error 5");
  EXPECT_EQ(error.Path(), dir_ / "in");
}

// An interrupted close has released the descriptor all the same: closing it
// again could close another file opened meanwhile, and nothing failed.
TEST_F(FaultInjectionTest, InterruptedCloseIsNeitherRetriedNorReported) {
  WriteFile(dir_ / "inedit.txt", "old");
  calls_.interrupt_closes = true;
  RunLineFilter(dir_ / "in", "drop", 4096);
  EXPECT_EQ(ReadFile(dir_ / "inedit.txt"), keep_);
  EXPECT_EQ(ReadFile(dir_ / "in$del.txt"), removal_);
  ASSERT_EQ(calls_.closed.size(), 3u) << "one close for each file";
  for (const char* name : {"in", "inedit.txt", "in$del.txt"}) {
    EXPECT_EQ(std::count(calls_.closed.begin(), calls_.closed.end(), KeyOfPath(dir_ / name)), 1)
        << name;
  }
}

TEST_F(FaultInjectionTest, CloseFailingIsReportedAndTheOutputStays) {
  WriteFile(dir_ / "inedit.txt", "");
  calls_.failing_call = FaultyCalls::Call::kClose;
  calls_.failing_path = dir_ / "inedit.txt";
  const EInOutError error = FailedRun(kDefaultBlockSize);
  EXPECT_EQ(error.Path(), dir_ / "inedit.txt");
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
    // In the middle of the input: tell the parent, wait.
    struct PausingCalls : SystemCalls {
      int paused_fd, resume_fd, reads = 0;
      ssize_t Read(int fd, void* buffer, size_t size) override {
        if (++reads == 3) {
          char byte = 0;
          if (::write(paused_fd, &byte, 1) != 1 || ::read(resume_fd, &byte, 1) != 1) ::_exit(3);
        }
        return SystemCalls::Read(fd, buffer, size);
      }
    } calls;
    calls.paused_fd = paused[1];
    calls.resume_fd = resume[0];
    const ScopedSystemCalls scoped(calls);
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
  TempDir dir;
  std::string input;
  for (int i = 0; i < 100'000; ++i) input += "entry " + std::to_string(i) + "\r\n";
  WriteFile(dir / "in", input);
  struct CuttingCalls : SystemCalls {
    std::string path;
    int reads = 0;
    ssize_t Read(int fd, void* buffer, size_t size) override {
      if (++reads == 2) {
        // Another process cuts the file to 1000 bytes while it is being read.
        const pid_t cutter = ::fork();
        if (cutter == 0) ::_exit(::truncate(path.c_str(), 1000) == 0 ? 0 : 1);
        int status = 0;
        ::waitpid(cutter, &status, 0);
      }
      return SystemCalls::Read(fd, buffer, size);
    }
  } calls;
  calls.path = dir / "in";
  const ScopedSystemCalls scoped(calls);
  RunLineFilter(dir / "in", "x", 4096);
  EXPECT_EQ(ReadFile(dir / "inedit.txt"),
            test_support::ReferenceRun(input.substr(0, 4096), "x").keep)
      << "the lines of the first block, the cut one ended by CR LF";
}

}  // namespace
}  // namespace linesieve
