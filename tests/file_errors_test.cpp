// Every way a run fails on real files: the exact number and message, which
// files exist afterwards, that the input is untouched and that the run
// released what it had opened.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "filter/file/in_out_error.h"
#include "filter/line_filter.h"
#include "filter/text/text_line_reader.h"
#include "filter/text/text_line_writer.h"
#include "front_end/message_text.h"
#include "test_files.h"
#include "unprivileged.h"

namespace linesieve {
namespace {

using testing::ErrorNumberWithoutPrivileges;
using testing::FileExists;
using testing::OpenDescriptorCount;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr char kInput[] = "keep me\r\nremove x\r\n";

// The error of a run that must fail, after checking it released its files.
EInOutError FailedRun(const std::string& input, std::string_view fragment = "x") {
  const int open_before = OpenDescriptorCount();
  try {
    RunLineFilter(input, fragment);
  } catch (const EInOutError& error) {
    EXPECT_EQ(OpenDescriptorCount(), open_before) << "the failed run left files open";
    return error;
  }
  ADD_FAILURE() << "the run did not fail";
  return EInOutError(IoErrorNumber{0});
}

TEST(InOutErrorTest, MessagesComeFromTheTable) {
  const std::pair<InOutErrorRow, const char*> rows[] = {
      {InOutErrorRow::kFileNotFound, "File not found"},
      {InOutErrorRow::kInvalidFilename, "Invalid filename"},
      {InOutErrorRow::kTooManyOpenFiles, "Too many open files"},
      {InOutErrorRow::kFileAccessDenied, "File access denied"},
      {InOutErrorRow::kReadBeyondEndOfFile, "Read beyond end of file"},
      {InOutErrorRow::kDiskFull, "Disk full"},
      {InOutErrorRow::kInvalidNumericInput, "Invalid numeric input"},
  };
  for (const auto& [row, message] : rows) {
    const EInOutError error(row, "file", "detail");
    EXPECT_EQ(error.ErrorCode(), static_cast<int>(row));
    EXPECT_STREQ(error.what(), message);
    EXPECT_EQ(error.Path(), "file");
    EXPECT_EQ(error.Detail(), "detail");
  }
  // Any other number reads as itself, the numbers of the rows included.
  for (const int number : {32, 28, 0, 2, 3, 4, 5, 100, 101, 106, -1}) {
    const EInOutError error(IoErrorNumber{number});
    EXPECT_EQ(error.ErrorCode(), number);
    EXPECT_EQ(error.what(), "I/O error " + std::to_string(number));
  }
}

TEST(InOutErrorTest, FullStopIsAddedAfterLettersAndDigitsOnly) {
  const std::pair<const char*, const char*> table[] = {
      {"File not found", "File not found."},
      {"I/O error 32", "I/O error 32."},
      {"Done.", "Done."},
      {"Why?", "Why?."},
      {"Wait!", "Wait!"},
      {"", ""},
      {"list:", "list:."},
      {"Файл", "Файл."},
      {"a)", "a)"},
  };
  for (const auto& [message, shown] : table) EXPECT_EQ(WithFullStop(message), shown);
}

TEST(FileErrorsTest, MissingInputFailsWithFileNotFoundAndCreatesNothing) {
  TempDir dir;
  const EInOutError error = FailedRun(dir / "missing.txt");
  EXPECT_EQ(error.ErrorCode(), 2);
  EXPECT_STREQ(error.what(), "File not found");
  EXPECT_FALSE(FileExists(dir / "missing.txtedit.txt"));
  EXPECT_FALSE(FileExists(dir / "missing.txt$del.txt"));
}

TEST(FileErrorsTest, MissingFolderFailsWithInvalidFilename) {
  TempDir dir;
  for (const std::string& path : {dir / "no/such/folder/list.txt", dir / "no/list.txt"}) {
    const EInOutError error = FailedRun(path);
    EXPECT_EQ(error.ErrorCode(), 3);
    EXPECT_STREQ(error.what(), "Invalid filename");
  }
  WriteFile(dir / "file", "");
  EXPECT_EQ(FailedRun(dir / "file/list.txt").ErrorCode(), 3) << "a file used as a folder";
  EXPECT_EQ(FailedRun(dir / std::string("a\0b", 3)).ErrorCode(), 3) << "a NUL in the path";
}

TEST(FileErrorsTest, OutputNameTooLongFailsAtItsCreate) {
  TempDir dir;
  const std::string input = dir / std::string(250, 'n');  // the keep file's name is 258 bytes
  WriteFile(input, kInput);
  const EInOutError error = FailedRun(input);
  EXPECT_EQ(error.ErrorCode(), 3);
  EXPECT_EQ(ReadFile(input), kInput);
}

TEST(FileErrorsTest, FolderAsInputIsAccessDenied) {
  TempDir dir;
  ::mkdir((dir / "folder").c_str(), 0755);
  EXPECT_EQ(FailedRun(dir / "folder").ErrorCode(), 5);
  EXPECT_FALSE(FileExists(dir / "folderedit.txt"));
}

TEST(FileErrorsTest, PermissionsAreRefusedWithFileAccessDenied) {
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

TEST(FileErrorsTest, TooManyOpenFiles) {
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

TEST(FileErrorsTest, FullDiskFailsWithItsOwnNumberAndKeepsTheInput) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  ASSERT_EQ(::symlink("/dev/full", (dir / "inedit.txt").c_str()), 0);
  const EInOutError error = FailedRun(dir / "in");
  EXPECT_EQ(error.ErrorCode(), 28);
  EXPECT_STREQ(error.what(), "I/O error 28");
  EXPECT_EQ(ReadFile(dir / "in"), kInput);
  EXPECT_EQ(ReadFile(dir / "in$del.txt"), "remove x\r\n") << "the removal file was closed first";
}

TEST(FileErrorsTest, FileHeldByAnotherRunIsASharingViolation) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  {
    // Another run writes the file we want to read.
    TextLineWriter other(dir / "in");
    const EInOutError error = FailedRun(dir / "in");
    EXPECT_EQ(error.ErrorCode(), 32);
    EXPECT_STREQ(error.what(), "I/O error 32");
    EXPECT_FALSE(FileExists(dir / "inedit.txt"));
  }
  WriteFile(dir / "in", kInput);
  WriteFile(dir / "inedit.txt", "read by another run");
  {
    // Another run reads the file we want as keep file: it is not emptied.
    TextLineReader other(dir / "inedit.txt");
    EXPECT_EQ(FailedRun(dir / "in").ErrorCode(), 32);
    EXPECT_EQ(ReadFile(dir / "inedit.txt"), "read by another run");
    EXPECT_FALSE(FileExists(dir / "in$del.txt"));
  }
  {
    TextLineWriter other(dir / "in$del.txt");
    EXPECT_EQ(FailedRun(dir / "in").ErrorCode(), 32);
    EXPECT_EQ(ReadFile(dir / "inedit.txt"), "") << "the keep file was created before";
  }
  RunLineFilter(dir / "in", "x");  // all free again
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), "keep me\r\n");
}

TEST(FileErrorsTest, OutputThatIsTheInputIsRefusedBeforeAnythingIsEmptied) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  ASSERT_EQ(::symlink("in", (dir / "inedit.txt").c_str()), 0);
  EXPECT_EQ(FailedRun(dir / "in").ErrorCode(), 32);
  EXPECT_EQ(ReadFile(dir / "in"), kInput);
  EXPECT_FALSE(FileExists(dir / "in$del.txt"));

  ::unlink((dir / "inedit.txt").c_str());
  ASSERT_EQ(::link((dir / "in").c_str(), (dir / "in$del.txt").c_str()), 0);
  EXPECT_EQ(FailedRun(dir / "in").ErrorCode(), 32) << "a hard link as removal file";
  EXPECT_EQ(ReadFile(dir / "in"), kInput);

  ::unlink((dir / "in$del.txt").c_str());
  ASSERT_EQ(::symlink("inedit.txt", (dir / "in$del.txt").c_str()), 0);
  EXPECT_EQ(FailedRun(dir / "in").ErrorCode(), 32) << "the removal file is the keep file";
  EXPECT_EQ(ReadFile(dir / "in"), kInput);
}

TEST(FileErrorsTest, PipeAsInputIsReadToTheWritersEnd) {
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

TEST(FileErrorsTest, DevicesAsOutputsAreNotLockedOrEmptied) {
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
