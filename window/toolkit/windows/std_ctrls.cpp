#include "window/toolkit/std_ctrls.h"

#include "window/toolkit/windows/native.h"
#include "window/toolkit/windows/text_encoding.h"

std::string TEdit::Text() const {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(native_->window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(native_->window, text.data(), static_cast<int>(text.size()))));
  return AnsiFromWide(text, "The fragment");
}
