#include "window/toolkit/forms.h"

#include <stdexcept>
#include <string>

#include "window/toolkit/std_ctrls.h"

// What every toolkit shares: finding the layout's controls by name and
// binding their handlers. A toolkit's form makes the layout's controls first,
// in the layout's order, so the first components are the controls.

namespace {

template <class Control>
Control* FindControl(const FormLayout& layout,
                     const std::vector<std::unique_ptr<TObject>>& components,
                     std::string_view name) {
  for (std::size_t i = 0; i < layout.controls.size() && i < components.size(); ++i) {
    if (layout.controls[i].name != name) continue;
    if (auto* control = dynamic_cast<Control*>(components[i].get())) return control;
  }
  throw std::logic_error("The form " + std::string(layout.name) + " has no control " +
                         std::string(name) + " of that kind");
}

}  // namespace

TEdit* TForm::FindEdit(std::string_view name) const {
  return FindControl<TEdit>(layout_, components_, name);
}

TButton* TForm::FindButton(std::string_view name) const {
  return FindControl<TButton>(layout_, components_, name);
}

void TForm::Loaded() {
  for (const ControlLayout& control : layout_.controls) {
    if (control.on_click.empty()) continue;
    TButton* button = FindButton(control.name);
    button->OnClick = MethodAddress(control.on_click);
    if (!button->OnClick) {
      throw std::logic_error("The form has no handler " + std::string(control.on_click) + " for " +
                             std::string(control.name));
    }
  }
}
