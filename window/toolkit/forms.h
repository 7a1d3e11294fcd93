#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "window/toolkit/form_layout.h"
#include "window/toolkit/object.h"
#include "window/toolkit/std_ctrls.h"

// The toolkit's window. The same declarations serve every toolkit; each has
// its own implementation and its own Native types (in its folder), which its
// tests may reach.

struct NativeForm;

// A top-level window made from its stored layout with all its controls. Once
// the form is made, Loaded() binds each control's event to the handler the
// layout names.
class TForm : public TObject {
 public:
  ~TForm() override;

  NativeForm* Native() const { return native_.get(); }

  // Shows the window; the first control in tab order takes the focus.
  void Show();

 protected:
  explicit TForm(const FormLayout& layout);

  // The layout's control of that name and kind; a failure if there is none.
  TEdit* FindEdit(std::string_view name) const;
  TButton* FindButton(std::string_view name) const;

  // Makes `component` part of the form, which owns it from then on.
  template <class Component>
  Component* Own(std::unique_ptr<Component> component) {
    Component* const kept = component.get();
    components_.push_back(std::move(component));
    return kept;
  }

  // The handler of the given name, or an empty one. Each form lists its own.
  virtual TNotifyEvent MethodAddress(std::string_view name) = 0;

 private:
  friend class TApplication;
  // Binds the handlers; a name the form does not know fails, since it would
  // leave a control dead.
  void Loaded();

  const FormLayout& layout_;
  std::unique_ptr<NativeForm> native_;
  // Their native controls go with the window: on Qt after them, with
  // native_; on Win32 before them, in ~TForm's body. Nothing uses a
  // component once the form's destruction has begun.
  std::vector<std::unique_ptr<TObject>> components_;
};
