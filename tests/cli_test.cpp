// The command-line tool as scripts see it, on every platform: exit status,
// messages, outputs, options.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli_runner.h"
#include "test_files.h"

namespace linesieve {
namespace {

using test_support::FileExists;
using test_support::ProcessOptions;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

using test_support::Outcome;
using test_support::RunCli;

// The C library's words for reading a folder as a file.
#if defined(_WIN32)
const std::string kFolderUnreadable = "Permission denied";
#else
const std::string kFolderUnreadable = "Is a directory";
#endif

TEST(CliTest, SplitsEachFileAndPrintsNothing) {
  TempDir dir;
  WriteFile(dir / "a", "one\n  two -x\n");
  WriteFile(dir / "b", "-x\n");
  // The "--" ends the options, so "-x" is taken as the fragment; without it the run would stop at
  // an invalid option.
  const Outcome outcome = RunCli({"--", "-x", dir / "a", dir / "b"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadFile(dir / "aedit.txt"), "one\r\n");
  // "  two -x" arrives without its leading blanks, and the LF of the input becomes CRLF in both
  // outputs.
  EXPECT_EQ(ReadFile(dir / "a$del.txt"), "two -x\r\n");
  EXPECT_EQ(ReadFile(dir / "b$del.txt"), "-x\r\n");
}

TEST(CliTest, FailureIsReportedAndTheNextFileStillRuns) {
  TempDir dir;
  WriteFile(dir / "b", "x\ny\n");
  // The readable file comes last, so its output shows that the run went on after two failures,
  // while the status still records them.
  const Outcome outcome = RunCli({"x", dir / "missing", dir / "no/such/file", dir / "b"});
  EXPECT_EQ(outcome.status, 1);
  // The system's own words for a missing folder follow the table's text, in
  // the system's language.
  const std::string expected = "linesieve-cli: " + (dir / "missing") + ": File not found.\n" +
                               "linesieve-cli: " + (dir / "no/such/file") + ": Invalid filename (";
  // Only the start and the end are compared here, because the words between the parentheses depend
  // on the system; a plain missing file, the first message, has no parentheses at all.
  EXPECT_EQ(outcome.err.substr(0, expected.size()), expected);
  EXPECT_EQ(outcome.err.substr(outcome.err.size() - 3), ").\n");
#if !defined(_WIN32)
  EXPECT_EQ(outcome.err, expected + "No such file or directory).\n");
#endif
  EXPECT_EQ(ReadFile(dir / "bedit.txt"), "y\r\n");
}

TEST(CliTest, UsageErrorsExitWithTwoAndOneLine) {
  // Long options may be cut to a prefix that fits one name: "--su=" is resolved to --summary, and
  // even its empty value counts as an argument, while "--fragm" fits two names and is refused. In
  // "-hx" the bad letter wins over the help, and in "-ce" the e, being last, finds no argument.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "missing FRAGMENT"},
      {{"fragment"}, "missing FILE"},
      {{"--"}, "missing FRAGMENT"},
      {{"--", "fragment"}, "missing FILE"},
      {{"-x", "file"}, "invalid option -- 'x'"},
      {{"-hx", "file"}, "invalid option -- 'x'"},
      {{"-c:", "file"}, "invalid option -- ':'"},
      {{"--bogus", "a", "b"}, "unrecognized option '--bogus'"},
      {{"--bogus=1", "a", "b"}, "unrecognized option '--bogus=1'"},
      {{"--summary=x", "a", "b"}, "option '--summary' doesn't allow an argument"},
      {{"--su=", "a", "b"}, "option '--summary' doesn't allow an argument"},
      {{"a", "b", "--kee"}, "option '--keep' requires an argument"},
      {{"--fragm", "a", "b"},
       "option '--fragm' is ambiguous; possibilities: '--fragment' "
       "'--fragment-file'"},
      {{"--frag=x", "a", "b"},
       "option '--frag=x' is ambiguous; possibilities: '--fragment' "
       "'--fragment-file'"},
      {{"a", "b", "-e"}, "option requires an argument -- 'e'"},
      {{"-f"}, "option requires an argument -- 'f'"},
      {{"-ce"}, "option requires an argument -- 'e'"},
      {{"-e", "x"}, "missing FILE"},
      {{"--fragment", "x"}, "missing FILE"},
  };
  for (const auto& [args, problem] : cases) {
    const Outcome outcome = RunCli(args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "linesieve-cli: " + problem + "\nTry 'linesieve-cli --help' for more information.\n");
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(CliTest, HelpAndVersion) {
  for (const char* option : {"--help", "-h"}) {
    // A lone operand is otherwise a usage error (missing FILE), so status 0 shows that the help
    // option takes precedence over that check.
    const Outcome help = RunCli({option, "ignored"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start of the text, so this is a
    // test for a prefix.
    EXPECT_EQ(help.out.rfind("Usage: linesieve-cli [OPTION]... FRAGMENT FILE...\n", 0), 0u);
    EXPECT_NE(help.out.find("'FILE$del.txt'"), std::string::npos) << "quoting in a shell";
    EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos);
    EXPECT_EQ(help.err, "");
  }
  const Outcome version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  // Only the name is compared, so that a new version number does not break the test.
  EXPECT_EQ(version.out.rfind("linesieve-cli ", 0), 0u);
}

TEST(CliTest, FragmentsFromOptionsFilesAndTheFirstOperand) {
  TempDir dir;
  const std::string in = dir / "in";
  // The literal is split after the mark because a hex escape takes every hex digit that follows,
  // and "be" would be read as part of it. The list mixes CRLF, LF and an empty line, which adds no
  // fragment.
  WriteFile(dir / "list",
            "\xEF\xBB\xBF"
            "beta\r\n\n-x\n");  // beta and -x, after a UTF-8 mark
  WriteFile(dir / "empty", "");
  struct Case {
    std::vector<std::string> args;
    std::string removal;
  };
  // Once -e or -f gives a fragment, every operand is a FILE, even one that stands before the
  // option, as in the delta case. An empty list or an empty fragment matches no line, so the
  // removal file is expected to be empty.
  const Case cases[] = {
      {{"beta", in}, "beta one\r\n"},
      {{"-e", "beta", in}, "beta one\r\n"},
      {{"-ebeta", in}, "beta one\r\n"},
      {{"-e", "beta", "-e", "-x", in}, "beta one\r\n-x two\r\n"},
      {{in, "-e", "delta"}, "delta four\r\n"},
      {{"-f", dir / "list", in}, "beta one\r\n-x two\r\n"},
      {{"-f" + (dir / "list"), "-e", "delta", in}, "beta one\r\n-x two\r\ndelta four\r\n"},
      {{"-f", dir / "empty", in}, ""},
      {{"-e", "", in}, ""},
      {{"--", "-x", in}, "-x two\r\n"},
      {{"-e", "beta", "--", in}, "beta one\r\n"},
      {{"--fragment=beta", in}, "beta one\r\n"},
      {{"--fragment-file", dir / "list", "--fragment", "delta", in},
       "beta one\r\n-x two\r\ndelta four\r\n"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += " [" + arg + "]";
    SCOPED_TRACE(joined);
    // The cases share one folder, so each run must also replace what the run before left in the
    // removal file.
    WriteFile(in, "beta one\n-x two\ngamma three\ndelta four\n");
    const Outcome outcome = RunCli(c.args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(ReadFile(in + "$del.txt"), c.removal);
  }
}

// A fragment file that cannot be read, or whose fragments could match no
// line as they were meant (UTF-16, lines ended by CR alone), touches no input.
TEST(CliTest, FragmentFileThatCannotBeUsedTouchesNoInput) {
  TempDir dir;
  WriteFile(dir / "in", "x\n");
  std::filesystem::create_directory(dir / "folder");
  // The length is given because the text holds zero bytes, at which a plain literal would be cut
  // short: two bytes of mark, then two each for "x" and the line's end.
  WriteFile(dir / "utf16le", std::string("\xFF\xFEx\0\n\0", 6));
  WriteFile(dir / "utf16be", std::string("\xFE\xFF\0x\0\n", 6));
  WriteFile(dir / "cr-ends", "alpha\rbeta\r");
  WriteFile(dir / "cr-inside", "alpha\nbe\rta\r\n");
  const std::string kUtf16 =
      ": the file is in UTF-16 (it begins with its byte order mark), and fragments are bytes: "
      "convert it first, for example with iconv.\n";
  const std::string kCr =
      ": a fragment cannot hold a CR, since no line holds one (a CR alone does not end a line).\n";
  const std::pair<std::string, std::string> cases[] = {
      {"missing", ": cannot read the fragments (No such file or directory).\n"},
      {"folder", ": cannot read the fragments (" + kFolderUnreadable + ").\n"},
      {"utf16le", kUtf16},
      {"utf16be", kUtf16},
      {"cr-ends", ":1" + kCr},
      {"cr-inside", ":2" + kCr},
  };
  for (const auto& [list, message] : cases) {
    SCOPED_TRACE(list);
    // The fragment from -e is valid and would match the input, so the absent keep file shows that
    // one unusable list stops the whole run before any output is made.
    const Outcome outcome = RunCli({"-e", "x", "-f", dir / list, dir / "in"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "linesieve-cli: " + (dir / list) + message);
    EXPECT_FALSE(test_support::FileExists(dir / "inedit.txt"));
  }
}

TEST(CliTest, SummaryCountsTheLinesOfEachOutput) {
  TempDir dir;
  std::string input;
  // Each tenth round adds a line to remove and an empty line. 100,000 rounds give 10,000 removed
  // and 90,000 kept; the 10,000 empty lines appear in neither count.
  for (int i = 0; i < 100'000; ++i) input += i % 10 == 0 ? " x\r\n\r\n" : "y\n";
  WriteFile(dir / "a", input);
  WriteFile(dir / "b", "");
  // The missing file in the middle sets the status to 1 and gets no summary line, yet the file
  // after it is still counted.
  const Outcome outcome = RunCli({"--summary", "x", dir / "a", dir / "missing", dir / "b"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out,
            (dir / "a") + ": 90000 kept, 10000 removed\n" + (dir / "b") + ": 0 kept, 0 removed\n");
}

// Standard input and output as the file layer of each platform reads and
// writes them: the bytes as they are, in both directions, and -f - and
// counting from standard input. (Every way of naming files, with the
// refusals, is a table of the POSIX suite.)
TEST(CliTest, StandardInputAndOutputCarryTheBytesAsTheyAre) {
  TempDir dir;
  const std::string input = "keep one\n  drop x\n\nkeep two\r\n";
  WriteFile(dir / "in", input);
  WriteFile(dir / "stdout", "");
  ProcessOptions piped;
  piped.stdin_bytes = input;
  // Standard input has no name from which the outputs' names could be formed, so both are given.
  Outcome outcome = RunCli({"x", "--keep=" + (dir / "k"), "--removed=" + (dir / "r"), "-"}, piped);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // "keep two" already ended in CRLF and must not gain a second CR, as it would through a stream
  // that translates line ends.
  EXPECT_EQ(ReadFile(dir / "k"), "keep one\r\nkeep two\r\n");
  EXPECT_EQ(ReadFile(dir / "r"), "drop x\r\n");

  ProcessOptions to_file;
  to_file.stdin_bytes = "x\n";
  to_file.stdout_path = dir / "stdout";
  // Standard input is taken up by the fragment list here, so the lines have to come from a named
  // file.
  outcome = RunCli({"-f", "-", "--keep=/dev/null", "--removed=-", dir / "in"}, to_file);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadFile(dir / "stdout"), "drop x\r\n");

  // Counting writes no outputs, so "-" needs neither --keep nor --removed, and the summary names
  // the input as "-".
  outcome = RunCli({"-c", "x", "-"}, piped);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "-: 2 kept, 1 removed\n");
  EXPECT_EQ(ReadFile(dir / "in"), input);
}

TEST(CliTest, FragmentBytesAreUsedUnchanged) {
  TempDir dir;
  WriteFile(dir / "in", "\xE9t\xE9\r\nete\r\n\xD1\x91\r\n");
  // The byte 0xE9 followed by "t" is not valid UTF-8, so the match works only if neither the
  // argument nor the lines are decoded. "ete" is kept: an unaccented letter does not match.
  EXPECT_EQ(RunCli({"\xE9t", dir / "in"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "in$del.txt"), "\xE9t\xE9\r\n");
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), "ete\r\n\xD1\x91\r\n");
}

}  // namespace
}  // namespace linesieve
