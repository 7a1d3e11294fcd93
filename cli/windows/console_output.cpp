#include "cli/windows/console_output.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace linesieve::cli::windows {
namespace {

struct Console {
  HANDLE handle;  // null: the stream is no console
  bool failed = false;
};

HANDLE ConsoleHandle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return nullptr;
  return ::GetConsoleMode(handle, &mode) ? handle : nullptr;
}

// Standard output's and error's consoles, looked up once: a stream does not
// change between console and file while the program runs.
Console* ConsoleOf(std::FILE* stream) {
  static Console out{ConsoleHandle(STD_OUTPUT_HANDLE)};
  static Console err{ConsoleHandle(STD_ERROR_HANDLE)};
  if (stream == stdout) return &out;
  if (stream == stderr) return &err;
  return nullptr;
}

std::wstring WideFromAnsi(std::string_view text) {
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

bool WriteToConsole(std::FILE* stream, std::string_view text) {
  Console* const console = ConsoleOf(stream);
  if (console == nullptr || console->handle == nullptr) return false;
  if (console->failed || text.empty()) return true;
  // What the C library may hold for the stream goes first.
  std::fflush(stream);
  const std::wstring wide = WideFromAnsi(text);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!::WriteConsoleW(console->handle, rest.data(), static_cast<DWORD>(rest.size()), &written,
                         nullptr) ||
        written == 0) {
      console->failed = true;
      errno = EIO;
      break;
    }
    rest.remove_prefix(std::min<std::size_t>(written, rest.size()));
  }
  return true;
}

bool ConsoleWriteFailed(std::FILE* stream) {
  const Console* const console = ConsoleOf(stream);
  return console != nullptr && console->failed;
}

}  // namespace linesieve::cli::windows
