#pragma once

#include <string_view>

namespace linesieve {

// Whether a fragment can occur in a line at all: an empty one occurs nowhere,
// and neither does one that holds CR, LF or the end mark 0x1A, since no line
// holds those.
inline bool CanOccur(std::string_view fragment) {
  return !fragment.empty() && fragment.find_first_of("\r\n\x1a") == std::string_view::npos;
}

}  // namespace linesieve
