#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cerrno>

namespace linesieve {

// The system calls the file layer makes on an open or opening file. Tests put
// other calls in place (ScopedSystemCalls) to inject faults, so that the same
// code path as a real failure runs.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual int Duplicate(int fd);                  // fcntl F_DUPFD_CLOEXEC, from 3 on
  virtual int Status(int fd, struct stat* info);  // fstat
  virtual int GetStatusFlags(int fd);             // fcntl F_GETFL
  virtual int SetStatusFlags(int fd, int flags);  // fcntl F_SETFL
  virtual ssize_t Read(int fd, void* buffer, size_t size);
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual ssize_t WriteGathered(int fd, const struct iovec* pieces, int count);  // writev
  virtual int SetLock(int fd, struct flock* lock);  // fcntl F_OFD_SETLK
  virtual int Truncate(int fd, off_t size);         // ftruncate
  virtual int Close(int fd);
};

// The calls in use: the real ones unless a test has put others in place.
SystemCalls& ActiveSystemCalls();

// Puts `calls` in place for as long as it lives.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(SystemCalls& calls);
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;
  ~ScopedSystemCalls();

 private:
  SystemCalls* saved_;
};

// Makes `call` again for as long as it fails with EINTR: an interrupted call
// is resumed, a failed one is not retried.
template <class Call>
auto ResumingOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

}  // namespace linesieve
