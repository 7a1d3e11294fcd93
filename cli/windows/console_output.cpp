#include "cli/windows/console_output.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "cli/windows/ansi_arguments.h"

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

// Writes UTF-16 text at the cursor; false when the console failed.
bool WriteWide(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!::WriteConsoleW(console, text.data(), static_cast<DWORD>(text.size()), &written,
                         nullptr) ||
        written == 0) {
      return false;
    }
    text.remove_prefix(std::min<std::size_t>(written, text.size()));
  }
  return true;
}

// Blanks the line from the cursor on, leaving the cursor where it is.
bool ClearToLineEnd(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(console, &info)) return false;
  DWORD written = 0;
  return ::FillConsoleOutputCharacterW(console, L' ',
                                       static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X),
                                       info.dwCursorPosition, &written) != FALSE;
}

}  // namespace

bool WriteToConsole(std::FILE* stream, std::string_view text) {
  Console* const console = ConsoleOf(stream);
  if (console == nullptr || console->handle == nullptr) return false;
  if (console->failed || text.empty()) return true;
  // What the C library may hold for the stream goes first.
  std::fflush(stream);
  // The progress display clears its line with a terminal's "erase to the end
  // of the line"; a console that does not read such sequences (before
  // Windows 10, and by default in its own window) would show it, so it is
  // done here through the console itself.
  constexpr std::string_view kClearLine = "\033[K";
  bool written = true;
  while (written && !text.empty()) {
    const std::size_t clear = text.find(kClearLine);
    written = WriteWide(console->handle, WideFromAnsi(text.substr(0, clear)));
    if (clear == std::string_view::npos) break;
    written = written && ClearToLineEnd(console->handle);
    text.remove_prefix(clear + kClearLine.size());
  }
  if (!written) {
    console->failed = true;
    errno = EIO;
  }
  return true;
}

bool ConsoleWriteFailed(std::FILE* stream) {
  const Console* const console = ConsoleOf(stream);
  return console != nullptr && console->failed;
}

}  // namespace linesieve::cli::windows
