/*
 * Sends user text to a stream, through the console interface on Windows when there is one and as
 * plain bytes otherwise; PrintText formats first and then takes the same path.
 */
#include "cli/text_output.h"

#include <cstdarg>
#include <string>

#if defined(_WIN32)
#include "cli/windows/console_output.h"
#endif

namespace linesieve::cli {

void WriteText(std::FILE* stream, std::string_view text) {
#if defined(_WIN32)
  if (windows::WriteToConsole(stream, text)) return;
#endif
  std::fwrite(text.data(), 1, text.size(), stream);
}

void PrintText(std::FILE* stream, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  // Measuring uses up the first list, so the formatting pass needs its own copy.
  std::va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  if (length > 0) {
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
    WriteText(stream, text);
  }
  va_end(again);
}

bool WriteFailed(std::FILE* stream) {
#if defined(_WIN32)
  if (windows::ConsoleWriteFailed(stream)) return true;
#endif
  return std::ferror(stream) != 0;
}

}  // namespace linesieve::cli
