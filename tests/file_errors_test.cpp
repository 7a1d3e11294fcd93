// Every way a run fails on real files that every platform shares: the exact
// number and message, which files exist afterwards, that the input is
// untouched and that the run released what it had opened.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "failed_run.h"
#include "filter/file/device_name.h"
#include "filter/file/in_out_error.h"
#include "filter/line_filter.h"
#include "filter/text/text_line_reader.h"
#include "filter/text/text_line_writer.h"
#include "front_end/message_text.h"
#include "test_files.h"

namespace linesieve {
namespace {

using test_support::FailedRun;
using test_support::FileExists;
using test_support::kInput;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

// The error can be built in two ways. A table row brings a fixed message and carries the path and
// detail it is given, while a bare number has its message put together from the number.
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
    // The row's numeric value is the error code itself, so renumbering the enum changes what a run
    // reports: kFileNotFound has to stay 2, which the missing-input test below expects as well.
    EXPECT_EQ(error.ErrorCode(), static_cast<int>(row));
    EXPECT_STREQ(error.what(), message);
    EXPECT_EQ(error.Path(), "file");
    EXPECT_EQ(error.Detail(), "detail");
  }
  // Any other number reads as itself, the numbers of the rows included.
  for (const int number : {32, 28, 0, 2, 3, 4, 5, 100, 101, 106, -1}) {
    // Wrapping the number in IoErrorNumber selects the constructor that bypasses the table. 2
    // passed this way reads "I/O error 2", although the row kFileNotFound has the same code and
    // reads "File not found".
    const EInOutError error(IoErrorNumber{number});
    EXPECT_EQ(error.ErrorCode(), number);
    EXPECT_EQ(error.what(), "I/O error " + std::to_string(number));
  }
}

TEST(InOutErrorTest, FullStopIsAddedAfterLettersAndDigitsOnly) {
  // The last character decides: ".", "!" and ")" stay as they are, "?" and ":" still get a stop,
  // and an empty message stays empty. The Cyrillic row ends in a letter outside ASCII, which must
  // count as a letter too.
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

// The names Windows takes for its devices wherever they stand, whatever
// follows them; every platform decides alike (only Windows refuses them).
TEST(DeviceNameTest, ReservedNamesWithAnyExtensionAreDevices) {
  // Only the last part of the path counts, in either case and after either slash or a drive
  // letter. A dot, a colon or trailing blanks end the name, so "nul .txt" is still NUL. The
  // superscript digits U+00B9 and U+00B3 count as port numbers just as 1 and 3 do.
  const std::u16string_view devices[] = {u"NUL",
                                         u"nul.txt",
                                         u"C:\\x\\NUL.tar.gz",
                                         u"x/Aux",
                                         u"CON",
                                         u"prn.log",
                                         u"COM1.txt",
                                         u"com9",
                                         u"LPT1",
                                         u"lpt9.x",
                                         u"COM\u00B9.txt",
                                         u"LPT\u00B3",
                                         u"CONIN$",
                                         u"conout$",
                                         u"NUL ",
                                         u"nul .txt",
                                         u"C:\\x\\com1 .log",
                                         u"NUL:",
                                         u"NUL:s",
                                         u"C:NUL",
                                         u"AUX."};
  for (const std::u16string_view path : devices) {
    // The narrowing to char serves the failure text only; the check itself gets the full UTF-16
    // path.
    EXPECT_TRUE(NamesReservedDevice(path)) << std::string(path.begin(), path.end());
  }
  // Near misses: a leading blank, an extra letter or digit, port 0 or 10, or a device name used as
  // a folder. "NULedit.txt" and "AUX$del.txt" are the forms an output name takes when its suffix
  // is glued to a device name, and they are ordinary files.
  const std::u16string_view files[] = {u"NULL",   u"nul1",        u"xNUL.txt",    u"COM0",
                                       u"COM10",  u"LPT",         u"COM\u00B4",   u" NUL",
                                       u"NUL\\x", u"NULedit.txt", u"AUX$del.txt", u"CONIN",
                                       u"",       u"C:\\",        u"folder\\",    u"CON_.txt"};
  for (const std::u16string_view path : files) {
    EXPECT_FALSE(NamesReservedDevice(path)) << std::string(path.begin(), path.end());
  }
}

TEST(FileErrorsTest, MissingInputFailsWithFileNotFoundAndCreatesNothing) {
  TempDir dir;
  const EInOutError error = FailedRun(dir / "missing.txt");
  EXPECT_EQ(error.ErrorCode(), 2);
  EXPECT_STREQ(error.what(), "File not found");
  EXPECT_EQ(error.Path(), dir / "missing.txt");
  // Neither output may appear, which holds only while the input is opened before any output is
  // created.
  EXPECT_FALSE(FileExists(dir / "missing.txtedit.txt"));
  EXPECT_FALSE(FileExists(dir / "missing.txt$del.txt"));
}

TEST(FileErrorsTest, MissingFolderFailsWithInvalidFilename) {
  TempDir dir;
  WriteFile(dir / "file", "");
  // In each case the path itself cannot lead to a file, so the number is 3 and not the 2 of a file
  // missing from an existing folder. The last path is built with an explicit length because a
  // plain C string would end at the NUL and name "a" instead.
  const std::pair<std::string, const char*> cases[] = {
      {dir / "no/such/folder/list.txt", "a missing folder in a missing folder"},
      {dir / "no/list.txt", "a missing folder"},
      {dir / "file/list.txt", "a file used as a folder"},
      {dir / std::string("a\0b", 3), "a NUL in the path"},
  };
  for (const auto& [path, what] : cases) {
    SCOPED_TRACE(what);
    const EInOutError error = FailedRun(path);
    EXPECT_EQ(error.ErrorCode(), 3);
    EXPECT_STREQ(error.what(), "Invalid filename");
    EXPECT_EQ(error.Path(), path);
    // The wording differs between systems, so only its presence is checked.
    EXPECT_FALSE(error.Detail().empty()) << "the system's words, or what was refused";
  }
}

// A create that cannot be made there fails with Invalid filename, never with
// File not found, whatever the system answers (wine: "not found").
TEST(FileErrorsTest, OutputNameTooLongFailsAtItsCreate) {
  TempDir dir;
  // Common file systems allow 255 bytes for a name. The input's 250 fit, so it can be written and
  // opened, and the 8 bytes of "edit.txt" take the keep file over the limit.
  const std::string input = dir / std::string(250, 'n');  // the keep file's name is 258 bytes
  WriteFile(input, kInput);
  const EInOutError error = FailedRun(input);
  EXPECT_EQ(error.ErrorCode(), 3);
  EXPECT_STREQ(error.what(), "Invalid filename");
  // The removal file's suffix is also 8 bytes long and would fail the same way; the keep file is
  // the one reported because it is opened first.
  EXPECT_EQ(error.Path(), input + "edit.txt");
  EXPECT_FALSE(error.Detail().empty()) << "the system's words";
  EXPECT_EQ(ReadFile(input), kInput);
}

TEST(FileErrorsTest, FolderAsInputIsAccessDenied) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  // The folder exists, so this must not read as a missing file, and the run must stop before it
  // creates an output beside the folder.
  const EInOutError error = FailedRun(dir / "folder");
  EXPECT_EQ(error.ErrorCode(), 5);
  EXPECT_STREQ(error.what(), "File access denied");
  EXPECT_EQ(error.Path(), dir / "folder");
  EXPECT_FALSE(FileExists(dir / "folderedit.txt"));
}

// Each block holds one of the three files through a reader or writer that lives until the block
// ends. The order follows the run's own: input, keep file, removal file.
TEST(FileErrorsTest, FileHeldByAnotherRunIsASharingViolation) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  {
    // Another run writes the file we want to read.
    TextLineWriter other(dir / "in");
    const EInOutError error = FailedRun(dir / "in");
    EXPECT_EQ(error.ErrorCode(), 32);
    EXPECT_STREQ(error.what(), "I/O error 32");
    EXPECT_EQ(error.Path(), dir / "in");
    EXPECT_FALSE(FileExists(dir / "inedit.txt"));
  }
  // The input is written afresh so that the next steps do not depend on what the writer above left
  // in it.
  WriteFile(dir / "in", kInput);
  WriteFile(dir / "inedit.txt", "read by another run");
  {
    // Another run reads the file we want as keep file: it is not emptied.
    TextLineReader other(dir / "inedit.txt");
    // The input is free this time, so the run gets as far as the keep file. Its old text must
    // survive the refused open, which rules out emptying a file before it is known to be free.
    const EInOutError error = FailedRun(dir / "in");
    EXPECT_EQ(error.ErrorCode(), 32);
    EXPECT_EQ(error.Path(), dir / "inedit.txt");
    EXPECT_EQ(ReadFile(dir / "inedit.txt"), "read by another run");
    EXPECT_FALSE(FileExists(dir / "in$del.txt"));
  }
  {
    TextLineWriter other(dir / "in$del.txt");
    // Here the keep file has already been opened successfully when the removal file turns out to
    // be held. Emptying has to wait until both are open, or a failed run would destroy the earlier
    // results.
    EXPECT_EQ(FailedRun(dir / "in").ErrorCode(), 32);
    EXPECT_EQ(ReadFile(dir / "inedit.txt"), "read by another run")
        << "no output is emptied before both are known to be free";
  }
  // This also shows that the three failed runs let go of their files. The old keep text has 19
  // bytes and the new one 9, so a file that was not emptied would show a leftover tail.
  RunLineFilter(dir / "in", "x");  // all free again
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), "keep me\r\n");
}

// The names differ but the file is the same, so comparing paths would not notice it. Emptying such
// an output would wipe the input, hence the check that its contents are intact after each refusal.
TEST(FileErrorsTest, OutputThatIsAHardLinkOfTheInputIsRefused) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  for (const char* output : {"inedit.txt", "in$del.txt"}) {
    SCOPED_TRACE(output);
    std::filesystem::create_hard_link(dir / "in", dir / output);
    const EInOutError error = FailedRun(dir / "in");
    EXPECT_EQ(error.ErrorCode(), 32);
    EXPECT_EQ(error.Path(), dir / output);
    EXPECT_EQ(ReadFile(dir / "in"), kInput);
    // Without this the keep file would still be a link in the second round, and the run would stop
    // there and report the wrong path.
    std::filesystem::remove(dir / output);
  }
}

}  // namespace
}  // namespace linesieve
