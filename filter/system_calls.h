#pragma once

#include <sys/types.h>

namespace linesieve {

// The data-moving system calls the file layer makes. Tests replace entries to
// inject faults (a disk that fills part way, a read or close that fails), so
// the same code path as a real failure runs.
struct SystemCalls {
  ssize_t (*read)(int fd, void* buffer, size_t size);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*close)(int fd);
};

SystemCalls& ActiveSystemCalls();

}  // namespace linesieve
