// The command-line tool where only POSIX can show it: signals, limits,
// FIFOs, devices, terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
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

// The progress line is drawn on a terminal only, always within its width
// (a long name is shortened from its start, the figures stay), redrawn in
// place and cleared at the end; a run ended by SIGINT, SIGTERM or SIGHUP
// clears it too and still ends by that signal.
TEST(CliTest, ProgressFitsTheTerminalAndIsClearedAtTheEndAndOnSignals) {
  TempDir dir;
  WriteFile(dir / "in", std::string(1 << 20, 'x') + "\n");
  const Outcome piped = RunCli({"--progress", "x", dir / "in"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");

  const std::string input = dir / "an-input-with-a-name-too-long-to-fit-beside-its-figures";
  ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
  constexpr int kColumns = 50;
  for (const int signal_number : {0, SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const winsize size{24, kColumns, 0, 0};
    ASSERT_EQ(::ioctl(terminal, TIOCSWINSZ, &size), 0);
    ProcessOptions options;
    options.stderr_path = ::ptsname(terminal);
    // Fed slowly for long enough to be drawn a few times.
    options.while_running = [&](long process) {
      const int fifo = ::open(input.c_str(), O_WRONLY | O_CLOEXEC);
      const std::string block(64 * 1024, 'y');
      for (int i = 0; i < 16; ++i) {
        if (::write(fifo, block.data(), block.size()) < 0 || ::write(fifo, " x\n", 3) < 0) break;
        ::usleep(50'000);
      }
      if (signal_number != 0) {
        ::kill(static_cast<pid_t>(process), signal_number);
        ::usleep(200'000);
      }
      ::close(fifo);
    };
    const Outcome outcome = RunCli({"--progress", "x", input}, options);
    EXPECT_EQ(outcome.signal, signal_number);
    if (signal_number == 0) {
      EXPECT_EQ(outcome.status, 0);
    }
    std::string drawn;
    char chunk[4096];
    ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    for (ssize_t got; (got = ::read(terminal, chunk, sizeof chunk)) > 0;) drawn.append(chunk, got);
    ::close(terminal);
    ASSERT_GE(drawn.size(), 4u);
    EXPECT_EQ(drawn.substr(drawn.size() - 4), "\r\033[K") << "cleared at the end";
    int lines = 0;
    for (std::size_t at = 0; (at = drawn.find("\r\033[K", at)) != std::string::npos;) {
      at += 4;
      const std::string line = drawn.substr(at, drawn.find('\r', at) - at);
      if (line.empty()) continue;
      ++lines;
      EXPECT_LT(line.size(), static_cast<std::size_t>(kColumns)) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
      EXPECT_EQ(line.rfind("...", 0), 0u) << line;
      EXPECT_NE(line.find("-figures: "), std::string::npos) << line;
      EXPECT_NE(line.find(" MiB"), std::string::npos) << line;
    }
    EXPECT_GE(lines, 2) << "redrawn in place";
  }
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
         options.while_running = [](long) {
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
         ProcessOptions options;
         options.without_file_privileges = true;  // root ignores the permissions otherwise
         return options;
       },
       in + "edit.txt", "File access denied (Permission denied)"},
      {"the removal file is the input",
       [&] {
         EXPECT_EQ(::link(in.c_str(), (in + "$del.txt").c_str()), 0);
         return ProcessOptions{};
       },
       in + "$del.txt", "I/O error 32 (The output would be the input itself)"},
      {"a link planted as keep file",
       [&] {
         WriteFile(dir / "victim", "precious");
         EXPECT_EQ(::symlink("victim", (in + "edit.txt").c_str()), 0);
         return ProcessOptions{};
       },
       in + "edit.txt", "File access denied (The output is a link, which is not followed)"},
      {"a dangling link planted as removal file",
       [&] {
         EXPECT_EQ(::symlink("created", (in + "$del.txt").c_str()), 0);
         return ProcessOptions{};
       },
       in + "$del.txt", "File access denied (The output is a link, which is not followed)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    const Outcome outcome = RunCli({"x", in}, c.prepare());
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "linesieve-cli: " + c.file + ": " + c.message + ".\n");
    EXPECT_EQ(ReadFile(in), input);
  }
  EXPECT_EQ(ReadFile(dir / "victim"), "precious") << "nothing written through a link";
  EXPECT_FALSE(test_support::FileExists(dir / "created")) << "nothing created through a link";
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

// Every way of naming the input and the outputs, against the same bytes, and
// every refusal: after each run the folder holds exactly the files listed
// (the input unchanged among them), and standard output and error say
// exactly what is given. "@" stands for the case's folder and "/"; a file
// that holds "->X" is a symbolic link to X, "=>X" a hard link to X.
// Standard input is empty, or the file at "<PATH", or else the bytes given
// through a pipe; standard output is captured, or the file at ">PATH", or
// closed (">&-").
TEST(CliTest, InputsAndOutputsNamedEveryWay) {
  const std::string kInput = "keep one\n  drop x\n\nkeep two\r\n";
  const std::string kKept = "keep one\r\nkeep two\r\n";
  const std::string kRemoved = "drop x\r\n";
  const std::string kUsage = "\nTry 'linesieve-cli --help' for more information.\n";
  using Files = std::map<std::string, std::string>;
  struct Case {
    std::string args;    // split at spaces
    std::string input;   // standard input
    std::string output;  // standard output
    Files after;         // besides what `before` holds, unless given here
    int status;
    std::string out;
    std::string err;
    Files before;  // besides "in", which holds kInput unless given here
  };
  const auto row = [](std::string args, std::string input, std::string output, Files after,
                      int status = 0, std::string out = {}, std::string err = {},
                      Files before = {}) {
    return Case{std::move(args), std::move(input), std::move(output), std::move(after),
                status,          std::move(out),   std::move(err),    std::move(before)};
  };
  const Files kBeside{{"inedit.txt", kKept}, {"in$del.txt", kRemoved}};
  const Files kNamed{{"k", kKept}, {"r", kRemoved}};
  const Case cases[] = {
      // The ways of naming, all giving the same lines.
      row("x @in", "", "", kBeside),
      row("x --keep=@k --removed=@r -", kInput, "", kNamed),
      row("x --keep @k --removed @r -", kInput, "", kNamed),
      row("--kee=@k --rem @r -ex -", kInput, "", kNamed),
      row("x --keep=@k @in", "", "", {{"k", kKept}, {"in$del.txt", kRemoved}}),
      row("x --keep=- --removed=@r @in", "", "", {{"r", kRemoved}}, 0, kKept),
      row("x --removed=- --keep=/dev/null -", kInput, "", {}, 0, kRemoved),
      row("-f - --keep=@k @in", "x\n", "", {{"k", kKept}, {"in$del.txt", kRemoved}}),
      row("--sum x @in", "", "", kBeside, 0, "@in: 2 kept, 1 removed\n"),
      // Counting writes nothing and touches nothing.
      row("-c x @in", "", "", {}, 0, "@in: 2 kept, 1 removed\n"),
      row("--count -ex -", kInput, "", {}, 0, "-: 2 kept, 1 removed\n"),
      // Usage errors: nothing opened.
      row("x --keep=- --removed=- @in", "", "", {}, 2, "",
          "linesieve-cli: --keep and --removed cannot both be standard output" + kUsage),
      row("x --keep=@k @in @in", "", "", {}, 2, "",
          "linesieve-cli: --keep and --removed name the outputs of a single FILE" + kUsage),
      row("-f - --keep=@k --removed=@r -", "x\n", "", {}, 2, "",
          "linesieve-cli: standard input ('-') can be read only once" + kUsage),
      row("x --keep=@k -", kInput, "", {}, 2, "",
          "linesieve-cli: standard input as FILE needs both --keep and --removed" + kUsage),
      row("--summary x --keep=- @in", "", "", {}, 2, "",
          "linesieve-cli: --summary cannot write to standard output, which an output takes" +
              kUsage),
      row("-c x --keep=@k @in", "", "", {}, 2, "",
          "linesieve-cli: --keep and --removed do not go with --count" + kUsage),
      // An output that is the input or the other output, by name, by link or
      // as standard output: refused before anything is written.
      row("x --keep=@in @in", "", "", {}, 1, "",
          "linesieve-cli: @in: I/O error 32 (The output would be the input itself).\n"),
      row("x --keep=@link @in", "", "", {}, 1, "",
          "linesieve-cli: @link: I/O error 32 (The output would be the input itself).\n",
          {{"link", "=>in"}}),
      row("x --keep=@link @in", "", "", {}, 1, "",
          "linesieve-cli: @link: File access denied (The output is a link, which is not "
          "followed).\n",
          {{"link", "->in"}}),
      row("x --keep=@r --removed=@r @in", "", "", {}, 1, "",
          "linesieve-cli: @r: I/O error 32 (Both outputs would be one file).\n", {{"r", "old"}}),
      row("x --keep=@link --removed=@r @in", "", "", {}, 1, "",
          "linesieve-cli: @r: I/O error 32 (Both outputs would be one file).\n",
          {{"r", "old"}, {"link", "=>r"}}),
      row("--summary x @in", "", ">@inedit.txt", {}, 1, "",
          "linesieve-cli: @inedit.txt: I/O error 32 (The output would be standard output).\n",
          {{"inedit.txt", "old"}}),
      row("--summary x @in", "", ">@in", {}, 1, "",
          "linesieve-cli: -: I/O error 32 (The output would be the input itself).\n"),
      row("x --keep=- --removed=@r -", "<@in", ">@in", {}, 1, "",
          "linesieve-cli: -: I/O error 32 (The output would be the input itself).\n"),
      row("x --keep=@k --removed=- @in", "", ">@link", {}, 1, "",
          "linesieve-cli: -: I/O error 32 (Both outputs would be one file).\n",
          {{"k", "old"}, {"link", "->k"}}),
      // Standard output closed or full is a failure, never a silent success.
      row("x --keep=- --removed=@r @in", "", ">&-", {}, 1, "",
          "linesieve-cli: -: I/O error 9 (Bad file descriptor).\n"),
      row("--summary x @in", "", ">&-", {}, 1, "",
          "linesieve-cli: -: I/O error 9 (Bad file descriptor).\n"),
      row("x --keep=- --removed=@r @in", "", ">/dev/full", {{"r", kRemoved}}, 1, "",
          "linesieve-cli: -: I/O error 28 (No space left on device).\n"),
      row("--summary x @in", "", ">/dev/full", kBeside, 1, "",
          "linesieve-cli: write error: No space left on device\n"),
      // Where an end mark ends the input with bytes after it, a warning says
      // how many; none where the mark is the last byte; a pipe has no size.
      row("-c x @in", "", "", {}, 0, "@in: 1 kept, 0 removed\n",
          "linesieve-cli: @in: the end mark (0x1A) at byte 3 ended the input; the remaining 4 "
          "bytes were not read\n",
          {{"in",
            "a\n\x1a"
            "b x\n"}}),
      row("-c x @in", "", "", {}, 0, "@in: 1 kept, 0 removed\n",
          "linesieve-cli: @in: the end mark (0x1A) at byte 3 ended the input; the remaining 1 "
          "byte was not read\n",
          {{"in", "a\n\x1a\n"}}),
      row("-c x @in", "", "", {}, 0, "@in: 1 kept, 0 removed\n", "", {{"in", "a\n  \x1a"}}),
      row("-c x -",
          "a\n\x1a"
          "b x\n",
          "", {}, 0, "-: 1 kept, 0 removed\n",
          "linesieve-cli: -: the end mark (0x1A) at byte 3 ended the input; anything after it "
          "was not read\n"),
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto expand = [&](std::string text) {
      for (std::size_t at; (at = text.find('@')) != std::string::npos;) {
        text.replace(at, 1, dir.path() + "/");
      }
      return text;
    };
    SCOPED_TRACE(c.args);
    Files expected{{"in", kInput}};
    for (const auto& [name, bytes] : c.before) expected[name] = bytes;
    // Files first, then the links to them.
    for (const auto& [name, bytes] : expected) {
      if (bytes.rfind("->", 0) != 0 && bytes.rfind("=>", 0) != 0) WriteFile(dir / name, bytes);
    }
    for (const auto& [name, bytes] : expected) {
      if (bytes.rfind("->", 0) == 0) {
        ASSERT_EQ(::symlink(bytes.substr(2).c_str(), (dir / name).c_str()), 0);
      } else if (bytes.rfind("=>", 0) == 0) {
        ASSERT_EQ(::link((dir / bytes.substr(2)).c_str(), (dir / name).c_str()), 0);
      }
    }
    for (auto& [name, bytes] : expected) {
      if (bytes.rfind("->", 0) == 0) bytes = "->" + expected[bytes.substr(2)];
      if (bytes.rfind("=>", 0) == 0) bytes = expected[bytes.substr(2)];
    }
    for (const auto& [name, bytes] : c.after) expected[name] = bytes;
    std::vector<std::string> args;
    for (std::size_t from = 0; from <= c.args.size();) {
      const std::size_t space = std::min(c.args.find(' ', from), c.args.size());
      args.push_back(expand(c.args.substr(from, space - from)));
      from = space + 1;
    }
    ProcessOptions options;
    if (c.input.rfind('<', 0) == 0) {
      options.stdin_path = expand(c.input.substr(1));
    } else if (!c.input.empty()) {
      options.stdin_bytes = c.input;
    }
    if (c.output == ">&-") {
      options.close_stdout = true;
    } else if (!c.output.empty()) {
      options.stdout_path = expand(c.output.substr(1));
    }
    const Outcome outcome = RunCli(args, options);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, expand(c.out));
    EXPECT_EQ(outcome.err, expand(c.err));
    Files found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      found[name] = (entry.is_symlink() ? "->" : "") + ReadFile(dir / name);
    }
    EXPECT_EQ(found, expected);
  }
}

// A reader of standard output that leaves early (as `| head` does) makes
// the run fail with a message; the program is not ended by SIGPIPE unseen.
TEST(CliTest, StandardOutputWhoseReaderLeavesIsAFailure) {
  TempDir dir;
  std::string input;
  for (int i = 0; i < 50'000; ++i) input += "line " + std::to_string(i) + "\n";
  WriteFile(dir / "in", input);
  ASSERT_EQ(::mkfifo((dir / "out").c_str(), 0600), 0);
  const int reader = ::open((dir / "out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ProcessOptions options;
  options.stdout_path = dir / "out";
  options.while_running = [&](long) {
    char byte;
    for (int i = 0; i < 3000 && ::read(reader, &byte, 1) != 1; ++i) ::usleep(10'000);
    ::close(reader);
  };
  const Outcome outcome =
      RunCli({"x", "--keep=-", "--removed=" + (dir / "r"), dir / "in"}, options);
  EXPECT_EQ(outcome.signal, 0);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "linesieve-cli: -: I/O error 32 (Broken pipe).\n");
}

// A program that inetd or a socket unit starts has one socket as both its
// standard input and its standard output: two streams, one each way.
TEST(CliTest, SocketThatIsBothStandardStreamsCarriesTheLines) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(ends[1], 0);
    ::dup2(ends[1], 1);
    ::execl(LINESIEVE_CLI, LINESIEVE_CLI, "x", "--keep=-", "--removed=/dev/null", "-", nullptr);
    ::_exit(127);
  }
  ::close(ends[1]);
  const std::string input = "keep\n  drop x\nkeep too\n";
  ASSERT_EQ(::write(ends[0], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::shutdown(ends[0], SHUT_WR);
  std::string out;
  char buffer[256];
  for (ssize_t got; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) out.append(buffer, got);
  ::close(ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(out, "keep\r\nkeep too\r\n");
}

// A FIFO as input whose keep file is the same FIFO would hold its own
// input's writing end and never see its end; a device that is both is
// refused as well.
TEST(CliTest, OutputThatIsTheInputOfAnyKindIsRefused) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::link((dir / "fifo").c_str(), (dir / "fifoedit.txt").c_str()), 0);
  // Held open for reading and writing, so that the program's open of its
  // input does not wait for a writer.
  const int held = ::open((dir / "fifo").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  Outcome outcome = RunCli({"x", dir / "fifo"});
  ::close(held);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "linesieve-cli: " + (dir / "fifoedit.txt") +
                             ": I/O error 32 (The output would be the input itself).\n");

  // The outputs follow no link: the device's own node beside the input.
  ASSERT_EQ(::symlink("/dev/null", (dir / "null").c_str()), 0);
  if (::mknod((dir / "null$del.txt").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a node of /dev/null";
  }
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
  struct stat node {};
  ASSERT_EQ(::stat(device.c_str(), &node), 0);
  // The outputs follow no link: a node of the device's own as keep file.
  ASSERT_EQ(::mknod((dir / "devedit.txt").c_str(), S_IFBLK | 0600, node.st_rdev), 0);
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
