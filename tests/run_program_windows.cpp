/*
 * Runs a program to its end and gathers its exit status and output. RunProgram widens its byte
 * strings from the ANSI code page and hands over to RunProgramWide, which builds the command line,
 * streams and environment. Output goes to files or to a console made for the run, and is read only
 * after the process has ended, so no pipe can fill up and block the program. When the program
 * cannot be started, the status stays -1.
 */
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_program.h"
#include "test_files.h"

namespace linesieve::test_support {
namespace {

// One argument as the C runtime's parser reads it back.
std::wstring Quoted(const std::wstring& argument) {
  // An empty argument needs the quotes too, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only in front of a quote: there each is doubled and one more escapes
    // the quote. The argument a\"b has one backslash, so 2 * 1 + 1 = 3 are written and the result
    // is "a\\\"b". Before any other character the count stays as it was.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // The closing quote comes next, so trailing backslashes are doubled to keep it from being
  // escaped.
  quoted.append(2 * backslashes, L'\\');
  return quoted + L'"';
}

std::wstring Wide(const std::string& ansi) {
  // One UTF-16 unit for each byte is room enough; the length returned then trims the string. Empty
  // input makes the call return 0, which gives an empty string.
  std::wstring wide(ansi.size(), L'\0');
  const int length = ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                           wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return wide;
}

std::string Ansi(const std::wstring& wide) {
  std::string ansi(wide.size() * 4, '\0');
  const int length =
      ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(),
                            static_cast<int>(ansi.size()), nullptr, nullptr);
  ansi.resize(static_cast<std::size_t>(length > 0 ? length : 0));
  return ansi;
}

HANDLE InheritableFile(const std::wstring& path, DWORD access, DWORD disposition) {
  // TRUE makes the handle inheritable; without it the child would not receive the stream.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The test's environment with `changes` (NAME=value) over it, as a block for
// CreateProcessW.
std::wstring EnvironmentBlock(const std::vector<std::string>& changes) {
  std::vector<std::wstring> variables;
  const wchar_t* const block = ::GetEnvironmentStringsW();
  // The block is a run of NUL-terminated strings, closed by an empty one.
  for (const wchar_t* variable = block; *variable != L'\0'; variable += wcslen(variable) + 1) {
    variables.emplace_back(variable);
  }
  ::FreeEnvironmentStringsW(const_cast<wchar_t*>(block));
  for (const std::string& change : changes) {
    const std::wstring wide = Wide(change);
    // The name keeps its '=', so that a change to PATH= does not also remove PATHEXT=.
    const std::wstring name = wide.substr(0, wide.find(L'=') + 1);
    std::erase_if(variables, [&](const std::wstring& v) { return v.rfind(name, 0) == 0; });
    variables.push_back(wide);
  }
  std::wstring joined;
  for (const std::wstring& variable : variables) joined += variable + L'\0';
  // The extra NUL is the empty string that closes the block.
  return joined + L'\0';
}

// The text of the console's screen, a line for each row without the blanks
// that fill it out (the rows are made wider than any line of a test).
std::string ConsoleText(HANDLE screen) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(screen, &info)) return "(no console)";
  std::string text;
  for (SHORT row = 0; row < info.dwSize.Y; ++row) {
    std::wstring cells(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(screen, cells.data(), static_cast<DWORD>(cells.size()),
                                  COORD{0, row}, &read);
    cells.resize(read);
    // For a row of blanks the search gives npos, and npos + 1 wraps to 0, so the whole row is
    // erased.
    cells.erase(cells.find_last_not_of(L' ') + 1);
    text += Ansi(cells) + '\n';
  }
  // Drops the empty rows below the last text and puts one line end back; a blank screen gives an
  // empty string.
  const std::size_t end = text.find_last_not_of('\n');
  return end == std::string::npos ? "" : text.substr(0, end + 1) + '\n';
}

// The lines of a standard stream's file end in CR LF on Windows.
std::string TextLines(std::string bytes) {
  std::string lines;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Only a CR directly before an LF goes: "a\r\r\n" becomes "a\r\n", so a surplus CR still shows
    // in a comparison.
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) lines += bytes[i];
  }
  return lines;
}

}  // namespace

Outcome RunProgramWide(const std::wstring& program, const std::vector<std::wstring>& arguments,
                       const ProcessOptions& options) {
  // Removed with its files on return, so the output must be read before that.
  TempDir dir;
  const std::string out_path = options.stdout_path.empty() ? dir / "out" : options.stdout_path;
  const std::string err_path = options.stderr_path.empty() ? dir / "err" : options.stderr_path;
  // CreateProcessW gets no separate program name below and takes it from the first word here,
  // hence the quoting.
  std::wstring command_line = Quoted(program);
  for (const std::wstring& argument : arguments) command_line += L" " + Quoted(argument);

  // A console of the test's own, made for this run and freed after it; the
  // one the test may have been given (under wine, one without a screen) is
  // left first.
  if (options.on_console) ::FreeConsole();
  // If no console can be made, the run falls back to files.
  const bool console = options.on_console && ::AllocConsole();
  // Rows wide enough that no line of a test wraps.
  if (console) ::SetConsoleScreenBufferSize(::GetStdHandle(STD_OUTPUT_HANDLE), COORD{1024, 200});
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  std::string in_path = options.stdin_path.empty() ? "NUL" : options.stdin_path;
  if (options.stdin_bytes) {
    in_path = dir / "in";
    WriteFile(in_path, *options.stdin_bytes);
  }
  startup.hStdInput = InheritableFile(Wide(in_path), GENERIC_READ, OPEN_EXISTING);
  if (console) {
    // The console's own handles, which the system gives the program itself.
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  } else {
    startup.hStdOutput = options.close_stdout
                             ? nullptr
                             : InheritableFile(Wide(out_path), GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = InheritableFile(Wide(err_path), GENERIC_WRITE, CREATE_ALWAYS);
  }
  std::wstring environment = EnvironmentBlock(options.environment);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command line, so it gets a modifiable buffer. The flag says
  // that the environment block is UTF-16.
  const bool started =
      ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &process);
  ::CloseHandle(startup.hStdInput);
  // Console handles stay open here, because ConsoleText still reads the screen through one of
  // them.
  if (!console) {
    if (startup.hStdOutput != nullptr) ::CloseHandle(startup.hStdOutput);
    ::CloseHandle(startup.hStdError);
  }
  Outcome outcome;
  if (started) {
    if (options.while_running) options.while_running(static_cast<long>(process.dwProcessId));
    // After a timeout the second wait makes sure the process is gone before its files are read;
    // the status keeps its -1.
    if (::WaitForSingleObject(process.hProcess, 30'000) != WAIT_OBJECT_0) {
      ::TerminateProcess(process.hProcess, 255);
      ::WaitForSingleObject(process.hProcess, INFINITE);
    } else {
      DWORD status = 0;
      ::GetExitCodeProcess(process.hProcess, &status);
      // Exit codes are unsigned 32-bit values, so a crash code such as 0xC0000005 shows as a
      // negative status.
      outcome.status = static_cast<int>(status);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  if (console) {
    // Both streams share the screen, so all text arrives in `out` and `err` stays empty.
    outcome.out = ConsoleText(startup.hStdOutput);
    ::FreeConsole();
    return outcome;
  }
  if (!started) return outcome;
  // Output sent to a path of the caller's is left there and not copied into the outcome.
  if (options.stdout_path.empty()) outcome.out = TextLines(ReadFile(out_path));
  if (options.stderr_path.empty()) outcome.err = TextLines(ReadFile(err_path));
  return outcome;
}

Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const ProcessOptions& options) {
  std::vector<std::wstring> wide;
  for (const std::string& argument : arguments) wide.push_back(Wide(argument));
  return RunProgramWide(Wide(program), wide, options);
}

}  // namespace linesieve::test_support
