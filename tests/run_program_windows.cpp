#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_program.h"
#include "test_files.h"

namespace linesieve::testing {
namespace {

// One argument as the C runtime's parser reads it back.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + '"';
}

HANDLE InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const ProcessOptions& options) {
  TempDir dir;
  const std::string out_path = options.stdout_path.empty() ? dir / "out" : options.stdout_path;
  const std::string err_path = options.stderr_path.empty() ? dir / "err" : options.stderr_path;
  std::string command_line = Quoted(program);
  for (const std::string& argument : arguments) command_line += " " + Quoted(argument);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  startup.hStdOutput = InheritableFile(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  startup.hStdError = InheritableFile(err_path, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION process{};
  const bool started = ::CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
  for (const HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
    ::CloseHandle(handle);
  }
  Outcome outcome;
  if (!started) return outcome;
  if (options.while_running) options.while_running();
  if (::WaitForSingleObject(process.hProcess, 30'000) != WAIT_OBJECT_0) {
    ::TerminateProcess(process.hProcess, 255);
    ::WaitForSingleObject(process.hProcess, INFINITE);
  } else {
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    outcome.status = static_cast<int>(status);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // The standard streams are text: their lines end in CR LF on Windows.
  const auto text = [](std::string bytes) {
    std::string lines;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) lines += bytes[i];
    }
    return lines;
  };
  if (options.stdout_path.empty()) outcome.out = text(ReadFile(out_path));
  if (options.stderr_path.empty()) outcome.err = text(ReadFile(err_path));
  return outcome;
}

}  // namespace linesieve::testing
