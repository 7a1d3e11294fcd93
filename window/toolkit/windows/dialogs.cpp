#include "window/toolkit/dialogs.h"

#include <windows.h>
// After windows.h:
#include <cderr.h>
#include <commdlg.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "window/toolkit/forms.h"
#include "window/toolkit/windows/native.h"
#include "window/toolkit/windows/text_encoding.h"

bool TOpenDialog::Execute() {
  // Room for the longest path and its terminating NUL; the dialog opens at
  // the last chosen path.
  std::vector<wchar_t> file(kMaxPathLength + 1, L'\0');
  const std::wstring last = WideFromAnsi(FileName);
  if (last.size() <= kMaxPathLength) last.copy(file.data(), last.size());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_ != nullptr ? owner_->Native()->window : nullptr;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  // Neither OFN_FILEMUSTEXIST nor OFN_PATHMUSTEXIST: a typed name of a
  // missing file is accepted, and the run says it is not found.
  dialog.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY;
  if (!::GetOpenFileNameW(&dialog)) {
    const DWORD error = ::CommDlgExtendedError();
    if (error == 0) return false;  // cancelled
    if (error == FNERR_BUFFERTOOSMALL) {
      throw std::runtime_error("The chosen path is longer than " + std::to_string(kMaxPathLength) +
                               " characters");
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%04lX", static_cast<unsigned long>(error));
    throw std::runtime_error(std::string("The open-file dialog failed with error ") + code);
  }
  FileName = AnsiFromWide(file.data(), "The chosen path");
  return true;
}
