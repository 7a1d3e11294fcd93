#pragma once

#include <string>
#include <string_view>

// Texts between the toolkit's UTF-8, the system's UTF-16 and the system's
// 8-bit encoding (the ANSI code page).

std::wstring WideFromUtf8(std::string_view text);
std::wstring WideFromAnsi(std::string_view text);

// The text in the ANSI code page. A character the code page cannot hold fails
// with std::runtime_error, naming `what`, instead of becoming a look-alike or
// a substitute that would match other bytes.
std::string AnsiFromWide(std::wstring_view text, const char* what);
