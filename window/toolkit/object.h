#pragma once

#include <functional>

// The bottom of the toolkit: the base of every component and the event that
// tells a handler which component sent it.

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
