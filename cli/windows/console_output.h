#pragma once

#include <cstdio>
#include <string_view>

namespace linesieve::cli::windows {

// When `stream` (standard output or error) is a console: writes the text,
// bytes in the ANSI code page, through the console's UTF-16 interface, since
// the console would read the bytes in its own code page (an OEM one, 866
// where the ANSI one is 1251), and answers true. False for files and pipes,
// which get the bytes as they are.
bool WriteToConsole(std::FILE* stream, std::string_view text);

// Whether a write to the console of `stream` has failed; errno is then set.
bool ConsoleWriteFailed(std::FILE* stream);

}  // namespace linesieve::cli::windows
