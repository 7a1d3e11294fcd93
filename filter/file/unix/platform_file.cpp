// The file layer's calls on POSIX. Share modes are approximated with
// open-file-description locks on regular files: a reader holds a shared lock,
// a writer an exclusive one, and a conflict is a sharing violation.
#include "filter/file/platform_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "filter/file/in_out_error.h"
#include "filter/file/unix/system_calls.h"

namespace linesieve {
namespace {

bool FolderOfPathIsMissing(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;  // the current folder
  const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
  struct stat info;
  return ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

// The failure for a system error: the table's row for the errors that mean
// one of its rows, the error's own number for every other.
[[noreturn]] void ThrowSystemError(int error, const std::string& path) {
  std::string detail = std::strerror(error);
  switch (error) {
    case ENOENT:
      if (!FolderOfPathIsMissing(path)) {
        throw EInOutError(InOutErrorRow::kFileNotFound, path);  // the text says it all
      }
      throw EInOutError(InOutErrorRow::kInvalidFilename, path, std::move(detail));
    case ENOTDIR:
    case ENAMETOOLONG:
      throw EInOutError(InOutErrorRow::kInvalidFilename, path, std::move(detail));
    case EMFILE:
    case ENFILE:
      throw EInOutError(InOutErrorRow::kTooManyOpenFiles, path, std::move(detail));
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      throw EInOutError(InOutErrorRow::kFileAccessDenied, path, std::move(detail));
    default:
      throw EInOutError(IoErrorNumber{error}, path, std::move(detail));
  }
}

int Descriptor(platform::Handle handle) {
  return static_cast<int>(handle);
}

// A descriptor, or -1 with errno set.
int OpenFile(const std::string& path, int flags) {
  return ResumingOnInterrupt(
      [&] { return ActiveSystemCalls().Open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666); });
}

void LockWholeFile(int fd, short type, const std::string& path) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (ResumingOnInterrupt([&] { return ActiveSystemCalls().SetLock(fd, &lock); }) == 0) return;
  switch (errno) {
    case EAGAIN:
    case EACCES:
      throw EInOutError(kSharingViolation, path, "The file is in use by another program");
    case ENOLCK:
    case EINVAL:
    case EOPNOTSUPP:
    case ENOSYS:
      return;  // a file system without locks: share modes cannot be kept there
    default:
      ThrowSystemError(errno, path);
  }
}

}  // namespace

namespace platform {

// A path names a device only where a device's node is: /dev/null is used as
// an output on purpose.
bool NamesDevice(const std::string&) {
  return false;
}
const bool kRefusesDevices = false;

// What a pipe on standard input is asked to hold: read 64 KiB at a time
// (its default), the program spends a third more waiting on its writer.
// 1 MiB is what the system lets any process ask for unless told otherwise.
constexpr int kPipeSize = 1 << 20;

Handle DuplicateStandardStream(StandardStream stream) {
  const bool input = stream == StandardStream::kInput;
  const int fd = input ? STDIN_FILENO : STDOUT_FILENO;
  // One not open in the direction needed counts as closed.
  const int flags = ActiveSystemCalls().GetStatusFlags(fd);
  if (flags == -1) ThrowSystemError(errno, kStandardStreamName);
  if ((flags & O_ACCMODE) != O_RDWR && (flags & O_ACCMODE) != (input ? O_RDONLY : O_WRONLY)) {
    ThrowSystemError(EBADF, kStandardStreamName);
  }
  const int copy = ActiveSystemCalls().Duplicate(fd);
  if (copy < 0) ThrowSystemError(errno, kStandardStreamName);
#if defined(F_SETPIPE_SZ)
  // Asked only: a pipe the system will not enlarge, or no pipe at all, stays
  // as it is.
  if (input) ::fcntl(copy, F_SETPIPE_SZ, kPipeSize);
#endif
  return copy;
}

Handle OpenExisting(const std::string& path) {
  const int fd = OpenFile(path, O_RDONLY);
  if (fd < 0) ThrowSystemError(errno, path);
  return fd;
}

Handle OpenOutput(const std::string& path) {
  // No O_TRUNC: the file is emptied only once it is known to be free. Opened
  // without blocking, so that a FIFO without a reader fails (ENXIO) instead of
  // waiting for ever; writes block again afterwards.
  // A symbolic link at the path is not followed: O_NOFOLLOW fails with ELOOP.
  const int fd = OpenFile(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) {
    const int error = errno;
    struct stat info;
    if (error == ELOOP && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      return kNoHandle;
    }
    // A create finds no file to miss: where it answers ENOENT, the path
    // cannot hold a new file (a missing folder, or /proc, or /dev/fd).
    if (error == ENOENT) {
      throw EInOutError(InOutErrorRow::kInvalidFilename, path, std::strerror(ENOENT));
    }
    ThrowSystemError(error, path);
  }
  SystemCalls& calls = ActiveSystemCalls();
  const int flags = calls.GetStatusFlags(fd);
  if (flags == -1 || calls.SetStatusFlags(fd, flags & ~O_NONBLOCK) == -1) {
    const int error = errno;
    CloseQuietly(fd);
    ThrowSystemError(error, path);
  }
  return fd;
}

FileStatus Status(Handle handle, const std::string& path) {
  struct stat info;
  if (ActiveSystemCalls().Status(Descriptor(handle), &info) != 0) ThrowSystemError(errno, path);
  if (S_ISDIR(info.st_mode)) ThrowSystemError(EISDIR, path);
  FileStatus status;
  FileIdentity& identity = status.identity;
  identity.volume = info.st_dev;
  identity.index = info.st_ino;
  identity.known = true;
  if (S_ISREG(info.st_mode)) {
    identity.kind = FileIdentity::Kind::kRegular;
    status.size = static_cast<std::uint64_t>(info.st_size);
  } else if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    identity.kind = FileIdentity::Kind::kPipe;
  } else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    // Every node of one device is that device: compare the device itself.
    identity.volume = ~std::uint64_t{0};
    identity.index = info.st_rdev;
    if (S_ISCHR(info.st_mode)) identity.kind = FileIdentity::Kind::kCharacterDevice;
  }
  return status;
}

std::uint64_t ReadPosition(Handle handle, const std::string& path) {
  const off_t at = ::lseek(Descriptor(handle), 0, SEEK_CUR);
  if (at < 0) ThrowSystemError(errno, path);
  return static_cast<std::uint64_t>(at);
}

bool IsTwoWayStream(Handle handle) {
  if (::isatty(Descriptor(handle)) == 1) return true;
  struct stat info;
  return ActiveSystemCalls().Status(Descriptor(handle), &info) == 0 && S_ISSOCK(info.st_mode);
}

void ShareForReading(Handle handle, const FileStatus& status, const std::string& path) {
  if (status.identity.kind != FileIdentity::Kind::kRegular) return;
  LockWholeFile(Descriptor(handle), F_RDLCK, path);
  ::posix_fadvise(Descriptor(handle), 0, 0, POSIX_FADV_SEQUENTIAL);
}

void ShareForWriting(Handle handle, const FileStatus& status, const std::string& path) {
  if (status.identity.kind == FileIdentity::Kind::kRegular) {
    LockWholeFile(Descriptor(handle), F_WRLCK, path);
  }
}

void Empty(Handle handle, const std::string& path) {
  if (ResumingOnInterrupt([&] { return ActiveSystemCalls().Truncate(Descriptor(handle), 0); }) !=
      0) {
    ThrowSystemError(errno, path);
  }
}

// A pipe whose writing end has closed reads 0 here, as any file at its end;
// a read that fails, with whatever error, is a failure.
std::size_t ReadSome(Handle handle, FileIdentity::Kind, char* buffer, std::size_t size,
                     const std::string& path) {
  const ssize_t got = ResumingOnInterrupt(
      [&] { return ActiveSystemCalls().Read(Descriptor(handle), buffer, size); });
  if (got < 0) ThrowSystemError(errno, path);
  return static_cast<std::size_t>(got);
}

std::size_t WriteSome(Handle handle, const char* data, std::size_t size, const std::string& path) {
  const ssize_t put = ResumingOnInterrupt(
      [&] { return ActiveSystemCalls().Write(Descriptor(handle), data, size); });
  if (put < 0) ThrowSystemError(errno, path);
  return static_cast<std::size_t>(put);
}

const bool kGathersWrites = true;

std::size_t WriteSomeGathered(Handle handle, std::span<const ByteRun> runs,
                              const std::string& path) {
  // As many runs as one call takes; the caller passes the rest after them.
  constexpr std::size_t kMostRuns = 64;
  iovec pieces[kMostRuns];
  const std::size_t count = std::min(runs.size(), kMostRuns);
  for (std::size_t i = 0; i < count; ++i) {
    pieces[i] = {const_cast<char*>(runs[i].data), runs[i].size};
  }
  const ssize_t put = ResumingOnInterrupt([&] {
    return ActiveSystemCalls().WriteGathered(Descriptor(handle), pieces, static_cast<int>(count));
  });
  if (put < 0) ThrowSystemError(errno, path);
  return static_cast<std::size_t>(put);
}

void Close(Handle handle, const std::string& path) {
  // After EINTR the descriptor is released all the same; closing it again could
  // close one that another part of the program has opened meanwhile.
  if (ActiveSystemCalls().Close(Descriptor(handle)) != 0 && errno != EINTR) {
    ThrowSystemError(errno, path);
  }
}

void CloseQuietly(Handle handle) noexcept {
  ActiveSystemCalls().Close(Descriptor(handle));
}

}  // namespace platform

void ReserveClosedStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: the others below it are open.
    ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
  }
}

void ReportWriteFailuresAsErrors() {
  ::signal(SIGPIPE, SIG_IGN);  // the write fails with EPIPE
  ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG
}

}  // namespace linesieve
