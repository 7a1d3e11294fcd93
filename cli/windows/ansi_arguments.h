#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linesieve::cli::windows {

// The text in the ANSI code page, converted without best fit (no look-alikes:
// "ä" does not become "a"); nothing when the code page cannot hold one of its
// characters.
std::optional<std::string> ExactAnsi(std::wstring_view text);

// Bytes in the ANSI code page as UTF-16 (every byte string converts).
std::wstring WideFromAnsi(std::string_view text);

// The arguments after the program's name, each converted exactly into the
// ANSI code page, into `arguments`. When one cannot be, nothing is converted
// and the answer says which argument and character, for a usage error.
std::optional<std::string> AnsiArguments(int argc, wchar_t** argv,
                                         std::vector<std::string>& arguments);

}  // namespace linesieve::cli::windows
