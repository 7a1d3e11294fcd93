// linesieve-cli as Windows users meet it: arguments typed in UTF-16, the
// ANSI code page, a console, wildcards that no shell expands, /?.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "test_files.h"

namespace linesieve {
namespace {

using test_support::FileExists;
using test_support::Outcome;
using test_support::ProcessOptions;
using test_support::ReadFile;
using test_support::RunCli;
using test_support::TempDir;
using test_support::WriteFile;

// The ANSI code page's bytes as UTF-16. One unit for each byte is room enough, since no character
// takes more units than bytes; an empty string stays empty, because the call then returns 0.
std::wstring Wide(const std::string& ansi) {
  std::wstring wide(ansi.size(), L'\0');
  // The call returns the units it wrote, fewer than the bytes under a multibyte code page; without
  // the cut the string would keep NULs at its end.
  wide.resize(static_cast<std::size_t>(
      ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                            static_cast<int>(wide.size()))));
  return wide;
}

// The arguments stay UTF-16 all the way, so a test can pass characters the code page lacks, which
// the std::string arguments of RunCli could not carry.
Outcome RunCliWide(const std::vector<std::wstring>& args, const ProcessOptions& options = {}) {
  return test_support::RunProgramWide(Wide(LINESIEVE_CLI), args, options);
}

// The names in a folder, whatever the code page.
std::vector<std::wstring> Names(const TempDir& dir) {
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(Wide(dir.path()))) {
    names.push_back(entry.path().filename().wstring());
  }
  // A directory iterator promises no order; sorted, two listings can be compared with ==.
  std::sort(names.begin(), names.end());
  return names;
}

// Goes through the wide API because the name may hold a character the code page lacks. A failed
// assertion returns from this helper only, and the calling test runs on.
void WriteWide(const TempDir& dir, const std::wstring& name, const std::string& bytes) {
  const HANDLE file = ::CreateFileW((Wide(dir.path()) + L"\\" + name).c_str(), GENERIC_WRITE, 0,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
}

// A character the code page lacks is refused, never taken for a look-alike
// ("ä" for "a") or '?': with a usage error naming the argument, and
// nothing opened or written. wine takes a program's code page from its
// locale: the suite runs once under code page 1251 and once under 1252.
TEST(CliWindowsTest, ArgumentsTheCodePageCannotHoldAreRefused) {
  struct Case {
    unsigned code_page;
    std::vector<std::wstring> args;  // names of files in the folder below
    // The part of the message that differs between cases; the check below adds the program's name
    // before it and the code page after it.
    std::string problem;
  };
  const Case cases[] = {
      {1251, {L"x", L"\u00e4.txt"}, "argument 2 holds a character (U+00E4)"},
      {1251, {L"\u00e4", L"a.txt"}, "argument 1 holds a character (U+00E4)"},
      {1251,
       {L"--summary", L"-e", L"x", L"-e\u00e4", L"a.txt"},
       "argument 4 holds a character (U+00E4)"},
      {1251, {L"x", L"a.txt", L"\U0001F600.txt"}, "argument 3 holds a character (U+1F600)"},
      {1252,
       {L"\u0441\u0442\u0440\u043e\u043a\u0430", L"what.txt"},
       "argument 1 holds a character (U+0441)"},
      {1252, {L"x", L"\u0441.txt", L"a.txt"}, "argument 2 holds a character (U+0441)"},
  };
  int run = 0;
  for (const Case& c : cases) {
    if (c.code_page != ::GetACP()) continue;
    ++run;
    TempDir dir;
    WriteWide(dir, L"a.txt", "a\nb\n");
    WriteWide(dir, L"what.txt", "what??????\nwhat\n");
    // The file really exists under its exact name, so the refusal cannot come from a missing file.
    WriteWide(dir, c.code_page == 1251 ? L"\u00e4.txt" : L"\u0441.txt", "a\nb\n");
    const std::vector<std::wstring> before = Names(dir);
    std::vector<std::wstring> args = c.args;
    for (std::wstring& arg : args) {
      // Only file names get the folder; fragments and options stay as they are, and the argument
      // numbers do not shift.
      if (arg.find(L".txt") != std::wstring::npos) arg = Wide(dir.path()) + L"\\" + arg;
    }
    const Outcome outcome = RunCliWide(args);
    EXPECT_EQ(outcome.status, 2) << c.problem;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "linesieve-cli: " + c.problem + " that code page " +
                               std::to_string(c.code_page) +
                               " cannot hold\nTry 'linesieve-cli --help' for more information.\n");
    EXPECT_EQ(Names(dir), before) << c.problem << ": an output was written";
  }
  // A code page without cases shows up as a skip, not as a pass that checked nothing.
  if (run == 0) GTEST_SKIP() << "no cases for code page " << ::GetACP();
}

TEST(CliWindowsTest, ArgumentsTheCodePageHoldsAreItsBytes) {
  if (::GetACP() != 1251) GTEST_SKIP() << "needs the tests' code page 1251";
  TempDir dir;
  // These bytes are the fragment's six letters in code page 1251, so the line matches only if the
  // UTF-16 argument reaches the search as the same bytes.
  WriteWide(dir, L"\u0441\u043f\u0438\u0441\u043e\u043a.txt", "\xf1\xf2\xf0\xee\xea\xe0 1\nkeep\n");
  const std::wstring input = Wide(dir.path()) + L"\\\u0441\u043f\u0438\u0441\u043e\u043a.txt";
  const Outcome outcome = RunCliWide({L"\u0441\u0442\u0440\u043e\u043a\u0430", input});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadFile(dir / "\xf1\xef\xe8\xf1\xee\xea.txt$del.txt"),
            "\xf1\xf2\xf0\xee\xea\xe0 1\r\n");
  EXPECT_EQ(ReadFile(dir / "\xf1\xef\xe8\xf1\xee\xea.txtedit.txt"), "keep\r\n");
}

// On a console the code page's bytes are shown as their characters; a file
// or pipe gets the bytes.
TEST(CliWindowsTest, ConsoleShowsTheCharactersAndFilesGetTheBytes) {
  if (::GetACP() != 1251) GTEST_SKIP() << "needs the tests' code page 1251";
  TempDir dir;
  const std::string input = dir / "\xf1\xef\xe8\xf1\xee\xea.txt";  // список.txt
  // "a" and "ab" hold the fragment and "b" does not: 1 kept, 2 removed.
  WriteFile(input, "a\nb\nab\n");
  ProcessOptions console;
  console.on_console = true;
  // The missing file makes the status 1, yet the file before it must still get its summary. Both
  // texts are sought in `out`, hence find() and not equality.
  const Outcome shown = RunCli({"--summary", "a", input, dir / "missing.txt"}, console);
  EXPECT_EQ(shown.status, 1);
  const std::string expected = input + ": 1 kept, 2 removed\n";
  EXPECT_NE(shown.out.find(expected), std::string::npos) << test_support::Escaped(shown.out);
  EXPECT_NE(shown.out.find("linesieve-cli: " + (dir / "missing.txt") + ": File not found."),
            std::string::npos)
      << test_support::Escaped(shown.out);

  const Outcome progress = RunCli({"--progress", "--summary", "a", input}, console);
  // Equality here: nothing that --progress shows may be left beside the summary.
  EXPECT_EQ(progress.out, expected) << test_support::Escaped(progress.out);

  const Outcome piped = RunCli({"--summary", "a", input});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, expected);
}

TEST(CliWindowsTest, SlashQuestionMarkAloneShowsTheHelp) {
  const Outcome help = RunCli({"/?"});
  EXPECT_EQ(help.status, 0);
  // rfind() with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(help.out.rfind("Usage: linesieve-cli [OPTION]... FRAGMENT FILE...\n", 0), 0u);
  EXPECT_NE(help.out.find("in cmd (FILE$del.txt) and single quotes in PowerShell ('FILE$del.txt')"),
            std::string::npos);
  EXPECT_EQ(help.err, "");
  // Anywhere else it is a fragment.
  TempDir dir;
  WriteFile(dir / "in.txt", "what /? means\nkeep\n");
  EXPECT_EQ(RunCli({"--", "/?", dir / "in.txt"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "in.txt$del.txt"), "what /? means\r\n");
}

TEST(CliWindowsTest, WildcardsInFileAreExpandedToFilesInNameOrder) {
  TempDir dir;
  WriteFile(dir / "b.txt", "x\n");
  WriteFile(dir / "A.txt", "x\ny\n");
  WriteFile(dir / "c.log", "x\n");
  // The folder's name fits *.txt too, but it must be neither listed nor filtered.
  std::filesystem::create_directory(dir / "folder.txt");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // The *.txt case has to stay first: outputs are named after their input with "edit.txt" or
  // "$del.txt" added, so those of earlier runs would match the pattern as well. In the second case
  // c.log is named by pattern and by name, and is reported twice.
  const Case cases[] = {
      {{"--summary", "x", dir / "*.txt"},
       0,
       (dir / "A.txt") + ": 1 kept, 1 removed\n" + (dir / "b.txt") + ": 0 kept, 1 removed\n"},
      {{"--summary", "x", dir / "?.log", dir / "c.log"},
       0,
       (dir / "c.log") + ": 0 kept, 1 removed\n" + (dir / "c.log") + ": 0 kept, 1 removed\n"},
      // A pattern that matches nothing fails as the missing file it names.
      {{"--summary", "x", dir / "*.none"}, 1, ""},
      // The fragment is no pattern.
      {{"--summary", "*", dir / "c.log"}, 0, (dir / "c.log") + ": 1 kept, 0 removed\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunCli(c.args);
    // Index 2 is the file argument in each case, after --summary and the fragment.
    EXPECT_EQ(outcome.status, c.status) << c.args[2];
    EXPECT_EQ(outcome.out, c.out) << c.args[2];
  }
  EXPECT_FALSE(FileExists(dir / "folder.txtedit.txt"));
  // The message must name the pattern as typed; the loop above compares only status and output.
  const std::string none = RunCli({"x", dir / "*.none"}).err;
  EXPECT_EQ(none.rfind("linesieve-cli: " + (dir / "*.none") + ": ", 0), 0u) << none;
}

}  // namespace
}  // namespace linesieve
