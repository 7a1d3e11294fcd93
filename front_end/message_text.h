#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace linesieve {

// A failure's message as the user sees it: a full stop is added when the
// message is not empty and its last character sorts after "." (letters and
// digits do; "." itself, "!" and ")" do not).
std::string WithFullStop(std::string_view message);

// The message of a failure, without its full stop: an exception's own text
// (for a file failure, the text of the message table), "Out of memory" for a
// failed allocation, "Unknown failure" for anything else.
std::string FailureMessage(const std::exception_ptr& failure);

}  // namespace linesieve
