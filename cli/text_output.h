#pragma once

#include <cstdio>
#include <string_view>

namespace linesieve::cli {

// Text for the user on standard output or standard error. Files and pipes
// get the bytes as they are; on a Windows console they are shown as the
// characters they stand for in the ANSI code page.
void WriteText(std::FILE* stream, std::string_view text);

// printf into WriteText.
void PrintText(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Whether a write to `stream` has failed (errno then says why).
bool WriteFailed(std::FILE* stream);

}  // namespace linesieve::cli
