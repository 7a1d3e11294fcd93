#pragma once

#include <string>
#include <string_view>

namespace linesieve {

// A failure's message as the user sees it: a full stop is added when the
// message is not empty and its last character sorts after "." (letters and
// digits do; "." itself, "!" and ")" do not).
std::string WithFullStop(std::string_view message);

}  // namespace linesieve
