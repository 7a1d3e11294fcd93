/*
 * Converts between UTF-16 and 8-bit text, measuring first and then filling a string of that size.
 * Widening replaces malformed input, while AnsiFromWide throws rather than lose a character.
 */
#include "window/toolkit/windows/text_encoding.h"

#include <windows.h>

#include <stdexcept>

namespace {

std::wstring Widen(UINT code_page, DWORD flags, std::string_view text) {
  // MultiByteToWideChar fails on a size of zero, so empty text returns early.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (length > 0) ::MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
  return Widen(CP_UTF8, 0, text);
}

std::wstring WideFromAnsi(std::string_view text) {
  return Widen(CP_ACP, 0, text);
}

std::string AnsiFromWide(std::wstring_view text, const char* what) {
  if (text.empty()) return {};
  const UINT code_page = ::GetACP();
  // A UTF-8 code page takes no best-fit flag, and holds every character but a
  // lone surrogate.
  const bool utf8 = code_page == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL substituted = FALSE;
  // For CP_UTF8 the call fails unless this pointer is null; a lone surrogate then shows as a
  // length of 0 instead.
  BOOL* const substitution = utf8 ? nullptr : &substituted;
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(code_page, flags, text.data(), size, nullptr, 0, nullptr, substitution);
  // The measuring call already reports both kinds of failure, so no bytes are produced for text
  // that would be altered.
  if (length > 0 && !substituted) {
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(code_page, flags, text.data(), size, bytes.data(), length, nullptr,
                          nullptr);
    return bytes;
  }
  throw std::runtime_error(std::string(what) + " holds a character that the character encoding CP" +
                           std::to_string(code_page) + " cannot represent");
}
