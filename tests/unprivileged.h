#pragma once

#include <functional>

namespace linesieve::test_support {

// Takes from this process, and from what it executes, the privileges that
// let root ignore file permissions (overriding read, write and search
// rights, acting as any file's owner), so that root meets the permission
// bits of its own files as their owner does. Root keeps its identity and so
// reaches every folder it made, wherever the tests run (a clone in /root
// included). Answers whether it worked; without privileges there is nothing
// to take.
bool DropFilePrivileges();

// Runs `body` so that file permissions apply: as root, in a child process
// that has dropped those privileges. Answers the error number of the
// EInOutError that `body` raised, 0 when it finished, or -1 for any other
// outcome.
int ErrorNumberWithoutPrivileges(const std::function<void()>& body);

}  // namespace linesieve::test_support
