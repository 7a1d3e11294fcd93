/*
 * Passes calls straight to the system, leaving errno and EINTR to the caller, and holds the one
 * pointer through which the calls in use are found.
 */
#include "filter/file/unix/system_calls.h"

#include <unistd.h>

namespace linesieve {
namespace {

SystemCalls real_calls;
// A plain pointer without a lock: swap it only while no other thread makes calls.
SystemCalls* active_calls = &real_calls;

}  // namespace

int SystemCalls::Open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
// Starting at 3 keeps the copy off 0, 1 and 2 even when one of them is closed.
int SystemCalls::Duplicate(int fd) {
  return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
}
int SystemCalls::Status(int fd, struct stat* info) {
  return ::fstat(fd, info);
}
int SystemCalls::GetStatusFlags(int fd) {
  return ::fcntl(fd, F_GETFL);
}
int SystemCalls::SetStatusFlags(int fd, int flags) {
  return ::fcntl(fd, F_SETFL, flags);
}
ssize_t SystemCalls::Read(int fd, void* buffer, size_t size) {
  return ::read(fd, buffer, size);
}
ssize_t SystemCalls::Write(int fd, const void* data, size_t size) {
  return ::write(fd, data, size);
}
ssize_t SystemCalls::WriteGathered(int fd, const struct iovec* pieces, int count) {
  return ::writev(fd, pieces, count);
}
// Fails at once on a conflict instead of waiting; l_pid must be 0.
int SystemCalls::SetLock(int fd, struct flock* lock) {
  return ::fcntl(fd, F_OFD_SETLK, lock);
}
int SystemCalls::Truncate(int fd, off_t size) {
  return ::ftruncate(fd, size);
}
int SystemCalls::Close(int fd) {
  return ::close(fd);
}

SystemCalls& ActiveSystemCalls() {
  return *active_calls;
}

// Only the address is kept, so `calls` must outlive this scope.
ScopedSystemCalls::ScopedSystemCalls(SystemCalls& calls) : saved_(active_calls) {
  active_calls = &calls;
}
// Nested scopes must end in reverse order, since each puts back the pointer it found.
ScopedSystemCalls::~ScopedSystemCalls() {
  active_calls = saved_;
}

}  // namespace linesieve
