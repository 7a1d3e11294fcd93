// The command-line tool as scripts see it: exit status, messages, outputs.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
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

Outcome RunCli(const std::vector<std::string>& args, rlim_t address_space = RLIM_INFINITY) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    const rlimit limit{address_space, address_space};
    if (address_space != RLIM_INFINITY) ::setrlimit(RLIMIT_AS, &limit);
    std::vector<char*> argv{const_cast<char*>(LINESIEVE_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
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
                             "linesieve-cli: " + (dir / "no/such/file") + ": Invalid filename.\n");
  EXPECT_EQ(ReadFile(dir / "bedit.txt"), "y\r\n");
}

TEST(CliTest, UsageErrorsExitWithTwo) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"fragment"}, {"--"}, {"--", "fragment"}, {"-x", "file"}, {"--bogus", "a", "b"}}) {
    const Outcome outcome = RunCli(args);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("Usage: linesieve-cli [--] FRAGMENT FILE..."), std::string::npos);
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(CliTest, HelpAndVersion) {
  const Outcome help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: linesieve-cli [--] FRAGMENT FILE...", 0), 0u);
  const Outcome version = RunCli({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("linesieve-cli ", 0), 0u);
}

TEST(CliTest, FragmentBytesAreUsedUnchanged) {
  TempDir dir;
  WriteFile(dir / "in", "\xE9t\xE9\r\nete\r\n\xD1\x91\r\n");
  EXPECT_EQ(RunCli({"\xE9t", dir / "in"}).status, 0);
  EXPECT_EQ(ReadFile(dir / "in$del.txt"), "\xE9t\xE9\r\n");
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), "ete\r\n\xD1\x91\r\n");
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
  const Outcome outcome = RunCli({"x", dir / "in"}, rlim_t{200} << 20);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "linesieve-cli: " + (dir / "in") + ": Out of memory.\n");
  EXPECT_TRUE(testing::FileExists(dir / "inedit.txt"));
  std::ifstream in(dir / "in", std::ios::binary | std::ios::ate);
  EXPECT_EQ(static_cast<std::size_t>(in.tellg()), 12u + (160u << 20) + 9u)
      << "the input is untouched";
}

}  // namespace
}  // namespace linesieve
