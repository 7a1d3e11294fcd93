// The file layer on POSIX. Share modes are approximated with
// open-file-description locks on regular files: a reader holds a shared lock,
// a writer an exclusive one, and a conflict is a sharing violation.
#include "filter/file/system_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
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

int OpenFile(const std::string& path, int flags) {
  // A NUL would cut the path short and name another file.
  if (path.find('\0') != std::string::npos) {
    throw EInOutError(InOutErrorRow::kInvalidFilename, path, "The path holds a NUL byte");
  }
  const int fd = ResumingOnInterrupt(
      [&] { return ActiveSystemCalls().Open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666); });
  if (fd < 0) ThrowSystemError(errno, path);
  return fd;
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

// An output may be neither the input nor another output (see HeldFiles),
// nor standard output while the program writes a report there. A terminal is
// exempt from the first: what is read from it and what is written to it do
// not mix.
void RefuseHeldFile(int fd, const FileIdentity& self, const HeldFiles& held,
                    const std::string& path) {
  const bool shareable = self.kind == FileIdentity::Kind::kCharacterDevice;
  if (held.input != nullptr && self.SameFileAs(*held.input) && !(shareable && ::isatty(fd))) {
    throw EInOutError(kSharingViolation, path, "The output would be the input itself");
  }
  if (shareable) return;
  if (std::any_of(held.outputs.begin(), held.outputs.end(),
                  [&](const FileIdentity& other) { return self.SameFileAs(other); })) {
    throw EInOutError(kSharingViolation, path, "Both outputs would be one file");
  }
  if (held.report != nullptr && self.SameFileAs(*held.report)) {
    throw EInOutError(kSharingViolation, path, "The output would be standard output");
  }
}

// A descriptor of the program's own, apart from the standard one it copies,
// so that closing it leaves the standard stream open.
int DuplicateStandardStream(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) ThrowSystemError(errno, kStandardStreamName);
  return copy;
}

}  // namespace

void SystemFile::ReadIdentity() {
  struct stat info;
  if (::fstat(static_cast<int>(handle_), &info) != 0) ThrowSystemError(errno, path_);
  if (S_ISDIR(info.st_mode)) ThrowSystemError(EISDIR, path_);
  identity_.volume = info.st_dev;
  identity_.index = info.st_ino;
  if (S_ISREG(info.st_mode)) {
    identity_.kind = FileIdentity::Kind::kRegular;
    size_when_opened_ = static_cast<std::uint64_t>(info.st_size);
  } else if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) {
    identity_.kind = FileIdentity::Kind::kPipe;
  } else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    // Every node of one device is that device: compare the device itself.
    identity_.volume = ~std::uint64_t{0};
    identity_.index = info.st_rdev;
    if (S_ISCHR(info.st_mode)) identity_.kind = FileIdentity::Kind::kCharacterDevice;
  }
}

SystemFile::~SystemFile() {
  if (handle_ >= 0) ActiveSystemCalls().Close(static_cast<int>(handle_));
}

SystemFile SystemFile::OpenForReading(const std::string& path) {
  SystemFile file(OpenFile(path, O_RDONLY), path);
  file.ReadIdentity();
  if (file.identity_.kind == FileIdentity::Kind::kRegular) {
    const int fd = static_cast<int>(file.handle_);
    LockWholeFile(fd, F_RDLCK, path);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  return file;
}

SystemFile SystemFile::StandardInput() {
  SystemFile file(DuplicateStandardStream(STDIN_FILENO), kStandardStreamName);
  file.ReadIdentity();
  if (file.identity_.kind == FileIdentity::Kind::kRegular) {
    const int fd = static_cast<int>(file.handle_);
    LockWholeFile(fd, F_RDLCK, file.path_);
    // A redirected file is read from where its descriptor stands.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at > 0) file.size_when_opened_ -= std::min<std::uint64_t>(file.size_when_opened_, at);
  }
  return file;
}

SystemFile SystemFile::StandardOutput(const HeldFiles& held, bool lock) {
  SystemFile file(DuplicateStandardStream(STDOUT_FILENO), kStandardStreamName);
  file.ReadIdentity();
  RefuseHeldFile(static_cast<int>(file.handle_), file.identity_, held, file.path_);
  if (lock && file.identity_.kind == FileIdentity::Kind::kRegular) {
    LockWholeFile(static_cast<int>(file.handle_), F_WRLCK, file.path_);
  }
  file.size_when_opened_ = 0;  // never emptied: whoever opened it chose how
  return file;
}

SystemFile SystemFile::CreateForWriting(const std::string& path, const HeldFiles& held) {
  // No O_TRUNC: the file is emptied only once it is known to be free. Opened
  // without blocking, so that a FIFO without a reader fails (ENXIO) instead of
  // waiting for ever; writes block again afterwards.
  SystemFile file(OpenFile(path, O_WRONLY | O_CREAT | O_NONBLOCK), path);
  const int fd = static_cast<int>(file.handle_);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) ThrowSystemError(errno, path);
  file.ReadIdentity();
  RefuseHeldFile(fd, file.identity_, held, path);
  if (file.identity_.kind == FileIdentity::Kind::kRegular) {
    LockWholeFile(fd, F_WRLCK, path);
    // A file that is already empty is left alone: on some file systems
    // (ext4) truncation also makes its close wait until the new contents are
    // on disk.
    if (file.size_when_opened_ > 0 &&
        ResumingOnInterrupt([&] { return ActiveSystemCalls().Truncate(fd, 0); }) != 0) {
      ThrowSystemError(errno, path);
    }
    file.size_when_opened_ = 0;
  }
  return file;
}

std::size_t SystemFile::ReadSome(char* buffer, std::size_t size) {
  const ssize_t got = ResumingOnInterrupt(
      [&] { return ActiveSystemCalls().Read(static_cast<int>(handle_), buffer, size); });
  if (got >= 0) return static_cast<std::size_t>(got);
  // The writing end of a pipe has closed; from any other file it is a failure.
  if (errno == EPIPE && identity_.kind == FileIdentity::Kind::kPipe) return 0;
  ThrowSystemError(errno, path_);
}

void SystemFile::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ResumingOnInterrupt(
        [&] { return ActiveSystemCalls().Write(static_cast<int>(handle_), data, size); });
    if (put < 0) ThrowSystemError(errno, path_);
    if (put == 0) throw EInOutError(InOutErrorRow::kDiskFull, path_);  // no progress, no reason
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void SystemFile::Close() {
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  // After EINTR the descriptor is released all the same; closing it again could
  // close one that another part of the program has opened meanwhile.
  if (ActiveSystemCalls().Close(fd) != 0 && errno != EINTR) ThrowSystemError(errno, path_);
}

void ReportWriteFailuresAsErrors() {
  ::signal(SIGPIPE, SIG_IGN);  // the write fails with EPIPE
  ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG
}

}  // namespace linesieve
