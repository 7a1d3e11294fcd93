// The command-line tool as scripts see it: exit status, messages, outputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "test_files.h"

namespace linesieve {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Drain(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, got);
  ::close(fd);
  return text;
}

struct RunOptions {
  rlim_t address_space = RLIM_INFINITY;
  rlim_t file_size = RLIM_INFINITY;
  // Runs in the test while the program runs, before its output is read.
  std::function<void()> while_running;
  // Files for the standard streams instead of pipes to the test.
  std::string stdout_path;
  std::string stderr_path;
};

// Runs the program with `args`; an alarm ends it if it has not ended within
// 30 seconds, which shows as a status of -1, like any other death by signal.
Outcome RunCli(const std::vector<std::string>& args, const RunOptions& options = {}) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (!options.stdout_path.empty()) ::dup2(::open(options.stdout_path.c_str(), O_WRONLY), 1);
    if (!options.stderr_path.empty()) ::dup2(::open(options.stderr_path.c_str(), O_RDWR), 2);
    ::close(out[0]);
    ::close(err[0]);
    const rlimit address_space{options.address_space, options.address_space};
    if (options.address_space != RLIM_INFINITY) ::setrlimit(RLIMIT_AS, &address_space);
    const rlimit file_size{options.file_size, options.file_size};
    if (options.file_size != RLIM_INFINITY) ::setrlimit(RLIMIT_FSIZE, &file_size);
    ::alarm(30);
    std::vector<char*> argv{const_cast<char*>(LINESIEVE_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (options.while_running) options.while_running();
  Outcome outcome;
  outcome.err = Drain(err[0]);  // the outputs are small: one pipe after the other
  outcome.out = Drain(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(CliTest, SplitsEachFileAndPrintsNothing) {
  TempDir dir;
  WriteFile(dir / "a", "one\n  two -x\n");
  WriteFile(dir / "b", "-x\n");
  const Outcome outcome = RunCli({"--", "-x", dir / "a", dir / "b"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(ReadFile(dir / "aedit.txt"), "one\r\n");
  EXPECT_EQ(ReadFile(dir / "a$del.txt"), "two -x\r\n");
  EXPECT_EQ(ReadFile(dir / "b$del.txt"), "-x\r\n");
}

TEST(CliTest, FailureIsReportedAndTheNextFileStillRuns) {
  TempDir dir;
  WriteFile(dir / "b", "x\ny\n");
  const Outcome outcome = RunCli({"x", dir / "missing", dir / "no/such/file", dir / "b"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "linesieve-cli: " + (dir / "missing") + ": File not found.\n" +
                             "linesieve-cli: " + (dir / "no/such/file") +
                             ": Invalid filename (No such file or directory).\n");
  EXPECT_EQ(ReadFile(dir / "bedit.txt"), "y\r\n");
}

TEST(CliTest, UsageErrorsExitWithTwoAndOneLine) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "missing FRAGMENT"},
      {{"fragment"}, "missing FILE"},
      {{"--"}, "missing FRAGMENT"},
      {{"--", "fragment"}, "missing FILE"},
      {{"-x", "file"}, "invalid option -- 'x'"},
      {{"--bogus", "a", "b"}, "unrecognized option '--bogus'"},
      {{"a", "b", "-e"}, "option requires an argument -- 'e'"},
      {{"-f"}, "option requires an argument -- 'f'"},
      {{"-e", "x"}, "missing FILE"},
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
    const Outcome help = RunCli({option, "ignored"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: linesieve-cli [OPTION]... FRAGMENT FILE...\n", 0), 0u);
    EXPECT_NE(help.out.find("'FILE$del.txt'"), std::string::npos) << "quoting in a shell";
    EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos);
    EXPECT_EQ(help.err, "");
  }
  const Outcome version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("linesieve-cli ", 0), 0u);
}

TEST(CliTest, HelpThatCannotBeWrittenFails) {
  for (const char* option : {"--help", "--version"}) {
    RunOptions options;
    options.stdout_path = "/dev/full";
    const Outcome outcome = RunCli({option}, options);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "linesieve-cli: write error: No space left on device\n");
  }
}

// Which lines each way of giving fragments removes, from one input.
TEST(CliTest, FragmentsFromOptionsFilesAndTheFirstOperand) {
  TempDir dir;
  const std::string in = dir / "in";
  WriteFile(dir / "list", "beta\r\n\n-x\ngam\r\r\n");  // beta, -x and gam\r
  WriteFile(dir / "empty", "");
  struct Case {
    std::vector<std::string> args;
    std::string removal;
  };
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
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += " [" + arg + "]";
    SCOPED_TRACE(joined);
    WriteFile(in, "beta one\n-x two\ngamma three\ndelta four\n");
    const Outcome outcome = RunCli(c.args);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(ReadFile(in + "$del.txt"), c.removal);
  }
}

TEST(CliTest, FragmentFileThatCannotBeReadTouchesNoInput) {
  TempDir dir;
  WriteFile(dir / "in", "x\n");
  ::mkdir((dir / "folder").c_str(), 0755);
  const std::pair<std::string, std::string> cases[] = {
      {dir / "missing", "No such file or directory"},
      {dir / "folder", "Is a directory"},
  };
  for (const auto& [list, reason] : cases) {
    const Outcome outcome = RunCli({"-e", "x", "-f", list, dir / "in"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err,
              "linesieve-cli: " + list + ": cannot read the fragments (" + reason + ").\n");
    EXPECT_FALSE(testing::FileExists(dir / "inedit.txt"));
  }
}

TEST(CliTest, SummaryCountsTheLinesOfEachOutput) {
  TempDir dir;
  std::string input;
  for (int i = 0; i < 100'000; ++i) input += i % 10 == 0 ? " x\r\n\r\n" : "y\n";
  WriteFile(dir / "a", input);
  WriteFile(dir / "b", "");
  const Outcome outcome = RunCli({"--summary", "x", dir / "a", dir / "missing", dir / "b"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out,
            (dir / "a") + ": 90000 kept, 10000 removed\n" + (dir / "b") + ": 0 kept, 0 removed\n");
}

// The progress line is drawn on a terminal and cleared at the end; in a
// pipe nothing is drawn.
TEST(CliTest, ProgressIsShownOnATerminalOnly) {
  TempDir dir;
  WriteFile(dir / "in", std::string(1 << 20, 'x') + "\n");
  const Outcome piped = RunCli({"--progress", "x", dir / "in"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");

  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  RunOptions options;
  options.stderr_path = ::ptsname(terminal);
  const Outcome shown = RunCli({"--progress", "x", dir / "in"}, options);
  EXPECT_EQ(shown.status, 0);
  std::string drawn;
  char chunk[4096];
  ::fcntl(terminal, F_SETFL, O_NONBLOCK);
  for (ssize_t got; (got = ::read(terminal, chunk, sizeof chunk)) > 0;) drawn.append(chunk, got);
  ::close(terminal);
  EXPECT_NE(drawn.find(dir / "in" + ": "), std::string::npos) << drawn;
  EXPECT_NE(drawn.find(" MiB"), std::string::npos) << drawn;
  EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\033[K") << "cleared at the end";
}

TEST(CliTest, FragmentBytesAreUsedUnchanged) {
  TempDir dir;
  WriteFile(dir / "in", "\xE9t\xE9\r\nete\r\n\xD1\x91\r\n");
  EXPECT_EQ(RunCli({"\xE9t", dir / "in"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "in$del.txt"), "\xE9t\xE9\r\n");
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), "ete\r\n\xD1\x91\r\n");
}

// Each failure names the file whose operation failed and, after the table's
// text, what the system said; none ends the program by a signal or leaves it
// waiting, and the input stays as it was.
TEST(CliTest, FailuresNameTheFileAndTheSystemsReason) {
  TempDir dir;
  std::string input;
  for (int i = 0; i < 50'000; ++i) input += "line " + std::to_string(i) + (i % 9 ? "\n" : " x\n");
  const std::string in = dir / "in";
  const auto fresh = [&] {
    for (const char* name : {"in", "inedit.txt", "in$del.txt"}) ::unlink((dir / name).c_str());
    WriteFile(in, input);
  };
  struct Case {
    const char* name;
    std::function<RunOptions()> prepare;
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"over the file size limit",
       [&] {
         RunOptions options;
         options.file_size = 64 * 1024;
         return options;
       },
       in + "edit.txt", "I/O error 27 (File too large)"},
      {"a FIFO without a reader as keep file",
       [&] {
         ::mkfifo((in + "edit.txt").c_str(), 0600);
         return RunOptions{};
       },
       in + "edit.txt", "I/O error 6 (No such device or address)"},
      {"a FIFO whose reader goes away as removal file",
       [&] {
         ::mkfifo((in + "$del.txt").c_str(), 0600);
         static int reader;
         reader = ::open((in + "$del.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         RunOptions options;
         options.while_running = [] {
           // Once the program writes, the reader leaves.
           char byte;
           for (int i = 0; i < 3000 && ::read(reader, &byte, 1) != 1; ++i) ::usleep(10'000);
           ::close(reader);
         };
         return options;
       },
       in + "$del.txt", "I/O error 32 (Broken pipe)"},
      {"a read-only keep file",
       [&] {
         WriteFile(in + "edit.txt", "old");
         ::chmod((in + "edit.txt").c_str(), 0444);
         return RunOptions{};
       },
       in + "edit.txt", ::geteuid() == 0 ? "" : "File access denied (Permission denied)"},
      {"the removal file is the input",
       [&] {
         ::symlink("in", (in + "$del.txt").c_str());
         return RunOptions{};
       },
       in + "$del.txt", "I/O error 32 (The output would be the input itself)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.message.empty()) continue;  // permissions do not hold for root
    fresh();
    const Outcome outcome = RunCli({"x", in}, c.prepare());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "linesieve-cli: " + c.file + ": " + c.message + ".\n");
    EXPECT_EQ(ReadFile(in), input);
  }
}

// A FIFO as input whose keep file is the same FIFO would hold its own
// input's writing end and never see its end; a device that is both is
// refused as well.
TEST(CliTest, OutputThatIsTheInputOfAnyKindIsRefused) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("fifo", (dir / "fifoedit.txt").c_str()), 0);
  // Held open for reading and writing, so that the program's open of its
  // input does not wait for a writer.
  const int held = ::open((dir / "fifo").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  Outcome outcome = RunCli({"x", dir / "fifo"});
  ::close(held);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "linesieve-cli: " + (dir / "fifoedit.txt") +
                             ": I/O error 32 (The output would be the input itself).\n");

  ASSERT_EQ(::symlink("/dev/null", (dir / "null").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", (dir / "null$del.txt").c_str()), 0);
  outcome = RunCli({"x", dir / "null"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "linesieve-cli: " + (dir / "null$del.txt") +
                             ": I/O error 32 (The output would be the input itself).\n");
}

// Needs root: a loop device over an image, as input and as keep file.
TEST(CliTest, BlockDeviceThatIsBothInputAndOutputIsNotWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a loop device needs root";
  TempDir dir;
  const std::string image(64 * 1024, 'i');
  WriteFile(dir / "image", "line x\n" + image);
  std::string device;
  if (FILE* losetup =
          ::popen(("losetup --find --show " + (dir / "image") + " 2>/dev/null").c_str(), "r")) {
    char name[256] = {};
    if (std::fgets(name, sizeof name, losetup) != nullptr) device = name;
    ::pclose(losetup);
  }
  if (device.empty()) GTEST_SKIP() << "no loop device could be made here";
  device.pop_back();  // the line's end
  ASSERT_EQ(::symlink(device.c_str(), (dir / "dev").c_str()), 0);
  ASSERT_EQ(::symlink(device.c_str(), (dir / "devedit.txt").c_str()), 0);
  const Outcome outcome = RunCli({"x", dir / "dev"});
  ::system(("losetup -d " + device).c_str());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "linesieve-cli: " + (dir / "devedit.txt") +
                             ": I/O error 32 (The output would be the input itself).\n");
  EXPECT_EQ(ReadFile(dir / "image"), "line x\n" + image);
}

TEST(CliTest, LineTooLongForTheMemoryFailsWithAClearMessage) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
  TempDir dir;
  {
    std::ofstream out(dir / "in", std::ios::binary);
    out << "short line\r\n";
    const std::string chunk(1 << 20, 'x');
    for (int i = 0; i < 160; ++i) out << chunk;  // one line of 160 MiB
    out << "\r\nafter\r\n";
  }
  const Outcome outcome = [&] {
    RunOptions options;
    options.address_space = rlim_t{200} << 20;
    return RunCli({"x", dir / "in"}, options);
  }();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "linesieve-cli: " + (dir / "in") + ": Out of memory.\n");
  EXPECT_TRUE(testing::FileExists(dir / "inedit.txt"));
  std::ifstream in(dir / "in", std::ios::binary | std::ios::ate);
  EXPECT_EQ(static_cast<std::size_t>(in.tellg()), 12u + (160u << 20) + 9u)
      << "the input is untouched";
}

}  // namespace
}  // namespace linesieve
