#include "window/toolkit/application.h"

#include <algorithm>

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
  ShowError(failure_text_(std::current_exception()));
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

void TApplication::Remove(const TForm* form) {
  const auto owned =
      std::find_if(forms_.begin(), forms_.end(),
                   [form](const std::unique_ptr<TForm>& kept) { return kept.get() == form; });
  if (owned == forms_.end()) return;
  const bool main = owned == forms_.begin();
  // Out of the list before it goes: nothing its window does while it is
  // destroyed can reach it through the list.
  const std::unique_ptr<TForm> removed = std::move(*owned);
  forms_.erase(owned);
  if (main) TitleChanged();
}
