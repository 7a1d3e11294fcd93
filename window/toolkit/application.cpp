#include "window/toolkit/application.h"

#include "front_end/message_text.h"

// What every toolkit shares: the top-level handling of failures and the
// list of forms.

TApplication* Application = nullptr;

void TApplication::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    HandleException();
  }
}

void TApplication::HandleException() {
  ShowError(linesieve::FailureMessage(std::current_exception()));
}

void TApplication::SetTitle(std::string_view title) {
  title_ = title;
  TitleChanged();
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
  form->Loaded();
  forms_.push_back(std::move(form));
  if (forms_.size() == 1) TitleChanged();
}
