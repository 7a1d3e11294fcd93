/*
 * Opens, locks, reads, writes and closes files through POSIX calls, and turns errno values into
 * the numbers that EInOutError carries. Both ways of opening keep one order: open, fstat the
 * descriptor for its identity, then lock if the file is regular. Writing adds a check against the
 * files already held, and empties the file last. Reads, writes and closes go through
 * ActiveSystemCalls(), while opening, locking and emptying call the system directly.
 */
#include "posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "in_out_error.h"
#include "system_calls.h"

namespace linesieve {
namespace {

// ENOENT does not tell a missing file from a missing folder, so the part before the last slash is
// looked up: "a/b/c.txt" checks "a/b", "/c.txt" checks "/". Any stat failure counts as missing.
bool FolderOfPathIsMissing(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;  // the current folder
  const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  struct stat info;
  return ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

[[noreturn]] void ThrowErrno(int error, const std::string& path = {}) {
  throw EInOutError(InOutErrorNumberFromErrno(error, path));
}

int OpenResumingOnInterrupt(const std::string& path, int flags) {
  // A NUL would cut the path short and name another file.
  if (path.find('\0') != std::string::npos) throw EInOutError(kInvalidFilename);
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
    if (errno != EINTR) ThrowErrno(errno, path);
  }
}

// Zero l_start and l_len cover the file to its end, however far it grows, and these locks need the
// zero l_pid set here too. The lock belongs to this one open, so a second open in the same process
// conflicts as well.
void LockWholeFile(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    switch (errno) {
      case EINTR:
        continue;
      case EAGAIN:
      case EACCES:
        throw EInOutError(kSharingViolation);
      case ENOLCK:
      case EINVAL:
      case EOPNOTSUPP:
      case ENOSYS:
        return;  // a file system without locks: share modes cannot be kept there
      default:
        ThrowErrno(errno);
    }
  }
}

}  // namespace

int InOutErrorNumberFromErrno(int error, const std::string& path) {
  switch (error) {
    case ENOENT:
      return FolderOfPathIsMissing(path) ? kInvalidFilename : kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kInvalidFilename;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kFileAccessDenied;
    default:
      return error;
  }
}

// Asks the descriptor, not the path, so a rename in between cannot give another file's identity. A
// folder opens without error under O_RDONLY and is turned away here.
void PosixFile::ReadIdentity(const std::string& path) {
  struct stat info;
  if (::fstat(fd_, &info) != 0) ThrowErrno(errno, path);
  identity_ = {info.st_dev, info.st_ino, S_ISREG(info.st_mode)};
  if (S_ISDIR(info.st_mode)) throw EInOutError(kFileAccessDenied);
}

PosixFile::PosixFile(PosixFile&& other) noexcept : fd_(other.fd_), identity_(other.identity_) {
  other.fd_ = -1;
}

PosixFile::~PosixFile() {
  if (fd_ >= 0) ActiveSystemCalls().close(fd_);
}

PosixFile PosixFile::OpenForReading(const std::string& path) {
  PosixFile file(OpenResumingOnInterrupt(path, O_RDONLY));
  file.ReadIdentity(path);
  if (file.identity_.regular) {
    LockWholeFile(file.fd_, F_RDLCK);
    ::posix_fadvise(file.fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  return file;
}

PosixFile PosixFile::CreateForWriting(const std::string& path, std::span<const FileIdentity> held) {
  // No O_TRUNC: the file is emptied only once it is known to be free.
  PosixFile file(OpenResumingOnInterrupt(path, O_WRONLY | O_CREAT));
  file.ReadIdentity(path);
  if (file.identity_.regular) {
    const FileIdentity& self = file.identity_;
    // Finds a second path to a held file, such as a hard link, even where the file system has no
    // locks.
    const bool aliases_held = std::any_of(held.begin(), held.end(), [&](const FileIdentity& other) {
      return other.regular && other.device == self.device && other.inode == self.inode;
    });
    if (aliases_held) throw EInOutError(kSharingViolation);
    LockWholeFile(file.fd_, F_WRLCK);
    while (::ftruncate(file.fd_, 0) != 0) {
      if (errno != EINTR) ThrowErrno(errno, path);
    }
  }
  return file;
}

std::size_t PosixFile::ReadSome(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ActiveSystemCalls().read(fd_, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EPIPE) return 0;  // the writing end of a pipe has closed
    if (errno != EINTR) ThrowErrno(errno);
  }
}

void PosixFile::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    // A write may take only a part: of 10 bytes with 6 taken, the next turn offers the last 4.
    const ssize_t put = ActiveSystemCalls().write(fd_, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(errno);
    }
    if (put == 0) throw EInOutError(kDiskFull);  // no progress and no reason given
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void PosixFile::Close() {
  const int fd = fd_;
  // Cleared before the call, so that after a throw the destructor does not close the same number
  // again.
  fd_ = -1;
  // After EINTR the descriptor is released all the same; closing it again could
  // close one that another part of the program has opened meanwhile.
  if (ActiveSystemCalls().close(fd) != 0 && errno != EINTR) ThrowErrno(errno);
}

}  // namespace linesieve
