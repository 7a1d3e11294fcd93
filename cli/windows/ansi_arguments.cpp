/*
 * Converts text between UTF-16 and the ANSI code page, refusing any character that would be
 * changed on the way to bytes. AnsiArguments passes each argument through ExactAnsi and, on a
 * refusal, has FirstUnheld search the same text again for the character to name.
 */
#include "cli/windows/ansi_arguments.h"

#include <windows.h>

#include <cstdio>

namespace linesieve::cli::windows {

std::optional<std::string> ExactAnsi(std::wstring_view text) {
  if (text.empty()) return std::string();
  const UINT code_page = ::GetACP();
  // A UTF-8 code page takes neither the best-fit flag nor a default
  // character, and holds every character but a lone surrogate.
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL substituted = FALSE;
  BOOL* const substitution = utf8 ? nullptr : &substituted;
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(code_page, flags, text.data(), size, nullptr, 0, nullptr, substitution);
  // The measuring call already tells whether the text fits: a lone surrogate under UTF-8 gives
  // length 0, and other code pages set the flag when they would use a default character.
  if (length <= 0 || substituted) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(code_page, flags, text.data(), size, bytes.data(), length, nullptr,
                        nullptr);
  return bytes;
}

std::wstring WideFromAnsi(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
  return wide;
}

namespace {

// The first character of `text` that the code page cannot hold, as U+XXXX.
std::string FirstUnheld(std::wstring_view text) {
  // Steps by whole characters, since half a surrogate pair would fail the conversion even where
  // the pair is held.
  for (std::size_t i = 0; i < text.size();) {
    const bool pair =
        i + 1 < text.size() && IS_HIGH_SURROGATE(text[i]) && IS_LOW_SURROGATE(text[i + 1]);
    const std::size_t units = pair ? 2 : 1;
    if (!ExactAnsi(text.substr(i, units))) {
      // Joins a pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200, shown as
      // U+1F600.
      const unsigned code =
          pair ? 0x10000 + ((text[i] - 0xD800u) << 10) + (text[i + 1] - 0xDC00u) : text[i];
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", code);
      return name;
    }
    i += units;
  }
  return "?";
}

}  // namespace

std::optional<std::string> AnsiArguments(int argc, wchar_t** argv,
                                         std::vector<std::string>& arguments) {
  // Filled apart from the caller's vector, which thus stays untouched on failure.
  std::vector<std::string> converted;
  for (int i = 1; i < argc; ++i) {
    std::optional<std::string> bytes = ExactAnsi(argv[i]);
    if (!bytes) {
      return "argument " + std::to_string(i) + " holds a character (" + FirstUnheld(argv[i]) +
             ") that code page " + std::to_string(::GetACP()) + " cannot hold";
    }
    converted.push_back(std::move(*bytes));
  }
  arguments = std::move(converted);
  return std::nullopt;
}

}  // namespace linesieve::cli::windows
