// The command-line tool where only POSIX can show it: signals, limits,
// FIFOs, devices, terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "test_files.h"

namespace linesieve {
namespace {

using test_support::ProcessOptions;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

using test_support::Outcome;
using test_support::RunCli;

TEST(CliTest, HelpThatCannotBeWrittenFails) {
  for (const char* option : {"--help", "--version"}) {
    ProcessOptions options;
    options.stdout_path = "/dev/full";
    const Outcome outcome = RunCli({option}, options);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "linesieve-cli: write error: No space left on device\n");
  }
}

// Which lines each way of giving fragments removes, from one input.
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
  ProcessOptions options;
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
    std::function<ProcessOptions()> prepare;
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"over the file size limit",
       [&] {
         ProcessOptions options;
         options.file_size = 64 * 1024;
         return options;
       },
       in + "edit.txt", "I/O error 27 (File too large)"},
      {"a FIFO without a reader as keep file",
       [&] {
         ::mkfifo((in + "edit.txt").c_str(), 0600);
         return ProcessOptions{};
       },
       in + "edit.txt", "I/O error 6 (No such device or address)"},
      {"a FIFO whose reader goes away as removal file",
       [&] {
         ::mkfifo((in + "$del.txt").c_str(), 0600);
         static int reader;
         reader = ::open((in + "$del.txt").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         ProcessOptions options;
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
         return ProcessOptions{};
       },
       in + "edit.txt", ::geteuid() == 0 ? "" : "File access denied (Permission denied)"},
      {"the removal file is the input",
       [&] {
         EXPECT_EQ(::symlink("in", (in + "$del.txt").c_str()), 0);
         return ProcessOptions{};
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

// An input beside which no file can be created: a process substitution's
// pipe, a file of /proc. The system answers the create with ENOENT, yet no
// file is missing: the message names the output and what the system said.
TEST(CliTest, InputWhereNoOutputCanBeCreatedIsAnInvalidFilename) {
  const Outcome substituted = test_support::RunProgram(
      "/bin/bash", {"-c", "exec \"$0\" x <(printf 'x\\n')", LINESIEVE_CLI});
  EXPECT_EQ(substituted.status, 1);
  EXPECT_TRUE(std::regex_match(substituted.err,
                               std::regex("linesieve-cli: /dev/fd/[0-9]+edit\\.txt: "
                                          "Invalid filename \\(No such file or directory\\)\\.\n")))
      << substituted.err;

  const Outcome procfs = RunCli({"x", "/proc/self/maps"});
  EXPECT_EQ(procfs.status, 1);
  EXPECT_EQ(
      procfs.err,
      "linesieve-cli: /proc/self/mapsedit.txt: Invalid filename (No such file or directory).\n");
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
  EXPECT_EQ(::system(("losetup -d " + device).c_str()), 0);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "linesieve-cli: " + (dir / "devedit.txt") +
                             ": I/O error 32 (The output would be the input itself).\n");
  EXPECT_EQ(ReadFile(dir / "image"), "line x\n" + image);
}

TEST(CliTest, LineTooLongForTheMemoryFailsWithAClearMessage) {
#if defined(LINESIEVE_SANITIZED)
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
    ProcessOptions options;
    options.address_space = 200ull << 20;
    return RunCli({"x", dir / "in"}, options);
  }();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "linesieve-cli: " + (dir / "in") + ": Out of memory.\n");
  EXPECT_TRUE(test_support::FileExists(dir / "inedit.txt"));
  std::ifstream in(dir / "in", std::ios::binary | std::ios::ate);
  EXPECT_EQ(static_cast<std::size_t>(in.tellg()), 12u + (160u << 20) + 9u)
      << "the input is untouched";
}

}  // namespace
}  // namespace linesieve
