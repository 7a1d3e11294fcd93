// The ways a run fails on real files that only POSIX shows: permissions,
// descriptor limits, a full device, links, FIFOs and devices.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "failed_run.h"
#include "filter/file/in_out_error.h"
#include "filter/line_filter.h"
#include "filter/text/text_line_writer.h"
#include "test_files.h"
#include "unprivileged.h"

namespace linesieve {
namespace {

using test_support::ErrorNumberWithoutPrivileges;
using test_support::FailureOf;
using test_support::FileExists;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

constexpr char kInput[] = "keep me\r\nremove x\r\n";

EInOutError FailedRun(const std::string& input) {
  return FailureOf([&] { RunLineFilter(input, "x"); });
}

TEST(PosixFileErrorsTest, PermissionsAreRefusedWithFileAccessDenied) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  WriteFile(dir / "in", kInput);
  ::chmod((dir / "in").c_str(), 0644);

  // A read-only keep file: the run stops after opening the input.
  WriteFile(dir / "inedit.txt", "old");
  ::chmod((dir / "inedit.txt").c_str(), 0444);
  EXPECT_EQ(ErrorNumberWithoutPrivileges([&] { RunLineFilter(dir / "in", "x"); }), 5);
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), "old");
  EXPECT_FALSE(FileExists(dir / "in$del.txt"));

  // An unreadable input.
  WriteFile(dir / "secret", kInput);
  ::chmod((dir / "secret").c_str(), 0000);
  EXPECT_EQ(ErrorNumberWithoutPrivileges([&] { RunLineFilter(dir / "secret", "x"); }), 5);
  EXPECT_FALSE(FileExists(dir / "secretedit.txt"));

  // A folder that refuses writing.
  ::mkdir((dir / "locked").c_str(), 0755);
  WriteFile(dir / "locked/in", kInput);
  ::chmod((dir / "locked").c_str(), 0555);
  EXPECT_EQ(ErrorNumberWithoutPrivileges([&] { RunLineFilter(dir / "locked/in", "x"); }), 5);
  EXPECT_EQ(ReadFile(dir / "locked/in"), kInput);
}

TEST(PosixFileErrorsTest, TooManyOpenFiles) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Room for the input and no more.
    const int lowest_free = ::open("/dev/null", O_RDONLY);
    ::close(lowest_free);
    const rlimit limit{static_cast<rlim_t>(lowest_free + 1), static_cast<rlim_t>(lowest_free + 1)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    try {
      RunLineFilter(dir / "in", "x");
    } catch (const EInOutError& error) {
      ::_exit(std::string(error.what()) == "Too many open files" ? error.ErrorCode() : 100);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
  EXPECT_EQ(ReadFile(dir / "in"), kInput);
  EXPECT_FALSE(FileExists(dir / "in$del.txt"));
}

TEST(PosixFileErrorsTest, FullDiskFailsWithItsOwnNumberAndKeepsTheInput) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  ASSERT_EQ(::symlink("/dev/full", (dir / "inedit.txt").c_str()), 0);
  const EInOutError error = FailedRun(dir / "in");
  EXPECT_EQ(error.ErrorCode(), 28);
  EXPECT_STREQ(error.what(), "I/O error 28");
  EXPECT_EQ(ReadFile(dir / "in"), kInput);
  EXPECT_EQ(ReadFile(dir / "in$del.txt"), "remove x\r\n") << "the removal file was closed first";
}

TEST(PosixFileErrorsTest, OutputThatIsTheInputIsRefusedBeforeAnythingIsEmptied) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  ASSERT_EQ(::symlink("in", (dir / "inedit.txt").c_str()), 0);
  EXPECT_EQ(FailedRun(dir / "in").ErrorCode(), 32);
  EXPECT_EQ(ReadFile(dir / "in"), kInput);
  EXPECT_FALSE(FileExists(dir / "in$del.txt"));

  ::unlink((dir / "inedit.txt").c_str());
  ASSERT_EQ(::symlink("inedit.txt", (dir / "in$del.txt").c_str()), 0);
  EXPECT_EQ(FailedRun(dir / "in").ErrorCode(), 32) << "the removal file is the keep file";
  EXPECT_EQ(ReadFile(dir / "in"), kInput);
}

// An input in a folder where no file can be created: the system answers the
// create with ENOENT, which names no missing file.
TEST(PosixFileErrorsTest, OutputWhereNoFileCanBeCreatedIsAnInvalidFilename) {
  const EInOutError error = FailedRun("/proc/self/maps");
  EXPECT_EQ(error.ErrorCode(), 3);
  EXPECT_STREQ(error.what(), "Invalid filename");
  EXPECT_EQ(error.Path(), "/proc/self/mapsedit.txt");
  EXPECT_EQ(error.Detail(), "No such file or directory");
}

TEST(PosixFileErrorsTest, PipeAsInputIsReadToTheWritersEnd) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::thread writer([&] {
    const int fd = ::open((dir / "pipe").c_str(), O_WRONLY);
    const std::string text = std::string(100'000, 'a') + "\r\nx\r\n  b";
    for (std::size_t at = 0; at < text.size(); at += 4096) {
      const std::size_t size = std::min<std::size_t>(4096, text.size() - at);
      if (::write(fd, text.data() + at, size) != static_cast<ssize_t>(size)) break;
    }
    ::close(fd);
  });
  RunLineFilter(dir / "pipe", "x");
  writer.join();
  EXPECT_EQ(ReadFile(dir / "pipeedit.txt"), std::string(100'000, 'a') + "\r\nb\r\n");
  EXPECT_EQ(ReadFile(dir / "pipe$del.txt"), "x\r\n");
}

TEST(PosixFileErrorsTest, DevicesAsOutputsAreNotLockedOrEmptied) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  ASSERT_EQ(::symlink("/dev/null", (dir / "inedit.txt").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", (dir / "in$del.txt").c_str()), 0);
  RunLineFilter(dir / "in", "x");
  TextLineWriter held("/dev/null");
  RunLineFilter(dir / "in", "x");  // another writer of the device does not conflict
}

}  // namespace
}  // namespace linesieve
