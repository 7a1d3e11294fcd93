// The ways a run fails on real files that only POSIX shows: permissions,
// descriptor limits, a full device, links, FIFOs and devices.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
using test_support::FailedRun;
using test_support::FileExists;
using test_support::kInput;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

TEST(PosixFileErrorsTest, PermissionsAreRefusedWithFileAccessDenied) {
  TempDir dir;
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

// A device node of the device `major`:`minor` at `path`, where this user
// may make one (root, outside a nodev mount). The outputs follow no link, so
// a device is reached by a node of its own beside the input.
bool MadeDevice(const std::string& path, unsigned major, unsigned minor) {
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0;
}

TEST(PosixFileErrorsTest, FullDiskFailsWithItsOwnNumberAndKeepsTheInput) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  if (!MadeDevice(dir / "inedit.txt", 1, 7)) GTEST_SKIP() << "cannot make a node of /dev/full";
  const EInOutError error = FailedRun(dir / "in");
  EXPECT_EQ(error.ErrorCode(), 28);
  EXPECT_STREQ(error.what(), "I/O error 28");
  EXPECT_EQ(error.Path(), dir / "inedit.txt");
  EXPECT_EQ(ReadFile(dir / "in"), kInput);
  EXPECT_EQ(ReadFile(dir / "in$del.txt"), "remove x\r\n") << "the removal file was closed first";
}

// A link planted as an output, by a user who may write the folder but not
// the file it points to, would have the run write that file (or create one
// elsewhere); it is refused by name, and nothing is written through it.
TEST(PosixFileErrorsTest, OutputThatIsALinkIsRefusedAndNothingIsWrittenThroughIt) {
  TempDir dir;
  ::mkdir((dir / "elsewhere").c_str(), 0755);
  struct Case {
    const char* output;
    const char* target;  // relative to the input's folder
    bool target_exists;
  };
  const Case cases[] = {
      {"inedit.txt", "elsewhere/config", true},
      {"in$del.txt", "elsewhere/config", true},
      {"inedit.txt", "elsewhere/new", false},
      {"in$del.txt", "elsewhere/new", false},
      {"inedit.txt", "in", true},  // the input itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.output) + " -> " + c.target);
    for (const char* name : {"inedit.txt", "in$del.txt", "elsewhere/new"}) {
      ::unlink((dir / name).c_str());
    }
    WriteFile(dir / "in", kInput);
    WriteFile(dir / "elsewhere/config", "precious\n");
    ASSERT_EQ(::symlink(c.target, (dir / c.output).c_str()), 0);
    const EInOutError error = FailedRun(dir / "in");
    EXPECT_EQ(error.ErrorCode(), 5);
    EXPECT_STREQ(error.what(), "File access denied");
    EXPECT_EQ(error.Path(), dir / c.output);
    EXPECT_EQ(error.Detail(), "The output is a link, which is not followed");
    EXPECT_EQ(ReadFile(dir / "in"), kInput);
    EXPECT_EQ(ReadFile(dir / "elsewhere/config"), "precious\n");
    EXPECT_FALSE(FileExists(dir / "elsewhere/new"));
    if (std::string(c.output) == "inedit.txt") {
      EXPECT_FALSE(FileExists(dir / "in$del.txt")) << "nothing created after the keep file";
    }
  }
}

// The input may be reached through a link; only the outputs may not be one.
TEST(PosixFileErrorsTest, InputThroughALinkIsSplitBesideTheLink) {
  TempDir dir;
  ::mkdir((dir / "elsewhere").c_str(), 0755);
  WriteFile(dir / "elsewhere/list", kInput);
  ASSERT_EQ(::symlink("elsewhere/list", (dir / "in").c_str()), 0);
  RunLineFilter(dir / "in", "x");
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), "keep me\r\n");
  EXPECT_EQ(ReadFile(dir / "in$del.txt"), "remove x\r\n");
  EXPECT_EQ(ReadFile(dir / "elsewhere/list"), kInput);
}

TEST(PosixFileErrorsTest, BothOutputsThatAreOneFileAreRefused) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  WriteFile(dir / "inedit.txt", "old");
  ASSERT_EQ(::link((dir / "inedit.txt").c_str(), (dir / "in$del.txt").c_str()), 0);
  const EInOutError error = FailedRun(dir / "in");
  EXPECT_EQ(error.ErrorCode(), 32);
  EXPECT_EQ(error.Path(), dir / "in$del.txt");
  EXPECT_EQ(error.Detail(), "Both outputs would be one file");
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
  if (!MadeDevice(dir / "inedit.txt", 1, 3) || !MadeDevice(dir / "in$del.txt", 1, 3)) {
    GTEST_SKIP() << "cannot make nodes of /dev/null";
  }
  RunLineFilter(dir / "in", "x");
  TextLineWriter held("/dev/null");
  RunLineFilter(dir / "in", "x");  // another writer of the device does not conflict
}

}  // namespace
}  // namespace linesieve
