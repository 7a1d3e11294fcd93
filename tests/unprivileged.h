#pragma once

#include <functional>

namespace linesieve::test_support {

// Runs `body` so that file permissions apply: as root (which ignores them),
// in a child process that has become the unprivileged user "nobody".
// Answers the error number of the EInOutError that `body` raised, 0 when it
// finished, or -1 for any other outcome.
int ErrorNumberWithoutPrivileges(const std::function<void()>& body);

}  // namespace linesieve::test_support
