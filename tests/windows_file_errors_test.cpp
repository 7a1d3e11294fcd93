// The ways a run fails that only Windows files show, with the system's own
// share modes and error numbers: the exact number and message, and that the
// input is untouched. A second process is this program itself, started with --hold
// or --try-write.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "failed_run.h"
#include "filter/file/in_out_error.h"
#include "filter/line_filter.h"
#include "filter/text/text_line_reader.h"
#include "run_program.h"
#include "test_files.h"

namespace linesieve {
namespace {

using test_support::FailedRun;
using test_support::FileExists;
using test_support::kInput;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::WriteFile;

std::string self_path;

// Another process of this program, started with `mode` and `path`; it has
// done its open once this returns.
class SecondProcess {
 public:
  SecondProcess(const char* mode, const std::string& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE child_input = nullptr;
    HANDLE child_output = nullptr;
    ::CreatePipe(&child_input, &to_child_, &inherit, 0);
    ::CreatePipe(&from_child_, &child_output, &inherit, 0);
    ::SetHandleInformation(to_child_, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(from_child_, HANDLE_FLAG_INHERIT, 0);
    std::string command = "\"" + self_path + "\" " + mode + " \"" + path + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input;
    startup.hStdOutput = child_output;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    started_ = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &startup, &process_);
    ::CloseHandle(child_input);
    ::CloseHandle(child_output);
    char ready = 0;
    DWORD got = 0;
    if (started_) ::ReadFile(from_child_, &ready, 1, &got, nullptr);  // after its open
  }
  SecondProcess(const SecondProcess&) = delete;
  SecondProcess& operator=(const SecondProcess&) = delete;

  // Lets it go, and answers its exit code.
  DWORD Finish() {
    ::CloseHandle(to_child_);
    to_child_ = nullptr;
    DWORD code = 255;
    if (started_) {
      ::WaitForSingleObject(process_.hProcess, 30'000);
      ::GetExitCodeProcess(process_.hProcess, &code);
      ::CloseHandle(process_.hThread);
      ::CloseHandle(process_.hProcess);
      started_ = false;
    }
    return code;
  }

  ~SecondProcess() {
    Finish();
    ::CloseHandle(from_child_);
  }

 private:
  HANDLE to_child_ = nullptr;
  HANDLE from_child_ = nullptr;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

TEST(WindowsFileErrorsTest, ReadOnlyKeepFileIsAccessDenied) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  WriteFile(dir / "inedit.txt", "old");
  ::SetFileAttributesA((dir / "inedit.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  // Under wine as root, the prefix's server runs without the privileges
  // that ignore file permissions (tests/windows/wine-prefix.sh).
  const EInOutError error = FailedRun(dir / "in");
  ::SetFileAttributesA((dir / "inedit.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(error.ErrorCode(), 5);
  EXPECT_STREQ(error.what(), "File access denied");
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), "old");
  EXPECT_FALSE(FileExists(dir / "in$del.txt"));
}

TEST(WindowsFileErrorsTest, OutputHeldByAnotherProcessIsASharingViolation) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  WriteFile(dir / "inedit.txt", "held by another process");
  {
    SecondProcess holder("--hold", dir / "inedit.txt");
    const EInOutError error = FailedRun(dir / "in");
    EXPECT_EQ(error.ErrorCode(), 32);
    EXPECT_STREQ(error.what(), "I/O error 32");
    EXPECT_EQ(error.Path(), dir / "inedit.txt");
    EXPECT_FALSE(error.Detail().empty()) << "the system's own words";
    EXPECT_EQ(holder.Finish(), 0u);
  }
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), "held by another process") << "not emptied";
  RunLineFilter(dir / "in", "x");  // free again
  EXPECT_EQ(ReadFile(dir / "inedit.txt"), "keep me\r\n");
}

TEST(WindowsFileErrorsTest, InputHeldByARunCannotBeWrittenByAnotherProcess) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  TextLineReader input(dir / "in");
  SecondProcess writer("--try-write", dir / "in");
  EXPECT_EQ(writer.Finish(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  input.Close();
  EXPECT_EQ(ReadFile(dir / "in"), kInput);
}

// A symbolic link as an output is refused and nothing is written or created
// through it. Wine (8.0) makes no link that it reports as a reparse point,
// and follows the links of the Unix side as their files: there the test
// cannot run.
TEST(WindowsFileErrorsTest, OutputThatIsALinkIsRefusedAndNothingIsWrittenThroughIt) {
  TempDir dir;
  WriteFile(dir / "in", kInput);
  WriteFile(dir / "config", "precious");
  const auto link = [&](const char* output, const char* target) {
    if (!::CreateSymbolicLinkA((dir / output).c_str(), target,
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
      return false;
    }
    const DWORD attributes = ::GetFileAttributesA((dir / output).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  };
  if (!link("inedit.txt", "config")) GTEST_SKIP() << "this system makes no symbolic links";
  ASSERT_TRUE(link("in$del.txt", "created"));
  EInOutError error = FailedRun(dir / "in");
  EXPECT_EQ(error.ErrorCode(), 5);
  EXPECT_EQ(error.Path(), dir / "inedit.txt");
  EXPECT_EQ(error.Detail(), "The output is a link, which is not followed");
  ::DeleteFileA((dir / "inedit.txt").c_str());
  error = FailedRun(dir / "in");
  EXPECT_EQ(error.ErrorCode(), 5);
  EXPECT_EQ(error.Path(), dir / "in$del.txt");
  EXPECT_EQ(ReadFile(dir / "config"), "precious");
  EXPECT_FALSE(FileExists(dir / "created"));
  EXPECT_EQ(ReadFile(dir / "in"), kInput);
}

// Real files named like devices, made through the \\?\ prefix that names
// files as they are: given as input, the device would be opened instead (NUL
// reads as empty and takes every line, COM1 and AUX wait for ever). Each is
// refused before anything is opened, its message printed, in a process that
// the runner ends after its time limit.
TEST(WindowsFileErrorsTest, FilesNamedLikeDevicesAreRefusedBeforeAnythingIsOpened) {
  TempDir dir;
  const std::string raw = "\\\\?\\" + dir.path() + "\\";
  for (const char* name : {"NUL.txt", "COM1.txt", "AUX", "con.log", "CONOUT$"}) {
    SCOPED_TRACE(name);
    WriteFile(raw + name, kInput);
    const test_support::Outcome outcome =
        test_support::RunProgram(LINESIEVE_CLI, {"x", dir / name});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "linesieve-cli: " + (dir / name) +
                               ": Invalid filename (The name is reserved for a device).\n");
    EXPECT_EQ(ReadFile(raw + name), kInput);
    EXPECT_FALSE(FileExists(raw + name + "edit.txt"));
    EXPECT_FALSE(FileExists(raw + name + "$del.txt"));
    // Removed by the name as it is: the folder's removal would open the device.
    EXPECT_TRUE(::DeleteFileA((raw + name).c_str()));
  }
}

// A device reached by a name that is not reserved is refused once it is
// open, the same way.
TEST(WindowsFileErrorsTest, DeviceFoundAfterOpeningIsRefused) {
  const std::string device = "\\\\.\\GLOBALROOT\\Device\\Null";
  const EInOutError error = FailedRun(device);
  EXPECT_EQ(error.ErrorCode(), 3);
  EXPECT_STREQ(error.what(), "Invalid filename");
  EXPECT_EQ(error.Path(), device);
  EXPECT_EQ(error.Detail(), "The file is a device, not a disk file");
}

// A named pipe as input: its writer's end reaches the run as the failure
// ERROR_BROKEN_PIPE, which is the end of the input, not a failure. The
// outputs, beside it in the pipe namespace, are named pipes that the test
// reads.
TEST(WindowsFileErrorsTest, PipeAsInputIsReadToItsWritersEnd) {
  const std::string name = "\\\\.\\pipe\\linesieve-test-" + std::to_string(::GetCurrentProcessId());
  const std::string text = std::string(100'000, 'a') + "\r\nx\r\n  b";
  const auto server = [](const std::string& path, DWORD direction) {
    return ::CreateNamedPipeA(path.c_str(), direction, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0,
                              nullptr);
  };
  const HANDLE input = server(name, PIPE_ACCESS_OUTBOUND);
  const HANDLE keep = server(name + "edit.txt", PIPE_ACCESS_INBOUND);
  const HANDLE removal = server(name + "$del.txt", PIPE_ACCESS_INBOUND);
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  ASSERT_NE(keep, INVALID_HANDLE_VALUE);
  ASSERT_NE(removal, INVALID_HANDLE_VALUE);
  std::thread writer([&] {
    ::ConnectNamedPipe(input, nullptr);
    DWORD put = 0;
    for (std::size_t at = 0; at < text.size(); at += put) {
      const DWORD size = static_cast<DWORD>(std::min<std::size_t>(4096, text.size() - at));
      if (!::WriteFile(input, text.data() + at, size, &put, nullptr)) break;
    }
    ::FlushFileBuffers(input);  // until the run has read it all
    ::CloseHandle(input);
  });
  const auto drain = [](HANDLE pipe, std::string* bytes) {
    ::ConnectNamedPipe(pipe, nullptr);
    char chunk[4096];
    for (DWORD got = 0; ::ReadFile(pipe, chunk, sizeof chunk, &got, nullptr);) {
      bytes->append(chunk, got);
    }
    ::CloseHandle(pipe);
  };
  std::string kept, removed;
  std::thread keep_reader(drain, keep, &kept);
  std::thread removal_reader(drain, removal, &removed);
  std::string failure;
  try {
    RunLineFilter(name, "x");
  } catch (const EInOutError& error) {
    failure = std::string(error.what()) + " (" + error.Detail() + "): " + error.Path();
  }
  // A pipe the run did not open is opened here, so that no thread waits on.
  for (const std::string& path : {name, name + "edit.txt", name + "$del.txt"}) {
    const HANDLE client = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    if (client != INVALID_HANDLE_VALUE) ::CloseHandle(client);
  }
  writer.join();
  keep_reader.join();
  removal_reader.join();
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(kept == std::string(100'000, 'a') + "\r\nb\r\n") << kept.size() << " bytes kept";
  EXPECT_EQ(removed, "x\r\n");
}

// A path in the system's ANSI code page opens the file whose name it spells.
TEST(WindowsFileErrorsTest, PathInTheAnsiCodePageOpensItsFile) {
  if (::GetACP() != 1251) GTEST_SKIP() << "needs the Cyrillic code page 1251";
  TempDir dir;
  const std::wstring wide_name = std::filesystem::path(dir.path()).wstring() + L"\\список.txt";
  const HANDLE file = ::CreateFileW(wide_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  ::WriteFile(file, "\xF1\xEE\r\nx\r\n", 6, &put, nullptr);
  ::CloseHandle(file);
  RunLineFilter(dir / "\xF1\xEF\xE8\xF1\xEE\xEA.txt", "\xF1\xEE");  // "список", "со"
  EXPECT_NE(::GetFileAttributesA((dir / "\xF1\xEF\xE8\xF1\xEE\xEA.txt$del.txt").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadFile(dir / "\xF1\xEF\xE8\xF1\xEE\xEA.txt$del.txt"), "\xF1\xEE\r\n");
}

}  // namespace
}  // namespace linesieve

int main(int argc, char** argv) {
  linesieve::self_path = argv[0];
  if (argc == 3 &&
      (std::strcmp(argv[1], "--hold") == 0 || std::strcmp(argv[1], "--try-write") == 0)) {
    // The second process: open, tell the first, wait until it lets go.
    const HANDLE file = ::CreateFileA(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = file == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    std::fputc('!', stdout);
    std::fflush(stdout);
    char ignored;
    while (std::fread(&ignored, 1, 1, stdin) == 1) {
    }
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
    return static_cast<int>(error);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
