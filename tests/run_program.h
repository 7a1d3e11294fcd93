#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace linesieve::test_support {

struct Outcome {
  int status = -1;  // the exit status, or -1 when the program ended otherwise
  int signal = 0;   // the signal that ended it, where the system has them
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // Limits of the program's process, where the system has them.
  unsigned long long address_space = 0;  // bytes; 0: no limit
  unsigned long long file_size = 0;      // bytes; 0: no limit
  // Runs in the test while the program runs, before its output is read,
  // with the program's process id.
  std::function<void(long process_id)> while_running;
  // Standard input: these bytes (through a pipe on POSIX, from a file on
  // Windows), or the file at stdin_path; with neither, an empty device.
  std::optional<std::string> stdin_bytes;
  std::string stdin_path;
  // Files for the standard streams instead of the captured output, or
  // standard output closed.
  std::string stdout_path;
  std::string stderr_path;
  bool close_stdout = false;
#if !defined(_WIN32)
  // Run without the privileges that let root ignore file permissions
  // (DropFilePrivileges), so that they apply as they do to any user.
  bool without_file_privileges = false;
#endif
#if defined(_WIN32)
  // Variables for the program, NAME=value, over the test's own environment.
  std::vector<std::string> environment;
  // Standard output and error on a console of the test's own instead of
  // files; `out` gets the text the console shows, a line for each row.
  bool on_console = false;
#endif
};

// Runs `program` with `arguments`, passed as bytes as they are, and waits for
// it; a program that has not ended within 30 seconds is ended, which shows
// as a status of -1.
Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const ProcessOptions& options = {});

#if defined(_WIN32)
// The same with the arguments in UTF-16, as a Windows shell passes them, so
// that characters the ANSI code page lacks reach the program.
Outcome RunProgramWide(const std::wstring& program, const std::vector<std::wstring>& arguments,
                       const ProcessOptions& options = {});
#endif

}  // namespace linesieve::test_support
