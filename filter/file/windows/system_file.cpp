// The file layer on Windows. Share modes are the system's own: each file is
// opened with FILE_SHARE_READ, so others may read it but not write it, and an
// output that is a file this run already has open fails with the sharing
// violation that the system reports. Error numbers are GetLastError()'s, which
// are the numbers of the message table.
#include "filter/file/system_file.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "filter/file/in_out_error.h"

namespace linesieve {
namespace {

// The system's own words for an error, without the final full stop and line end.
std::string SystemErrorText(DWORD error) {
  char* text = nullptr;
  const DWORD size = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message(text != nullptr ? text : "", size);
  ::LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

[[noreturn]] void ThrowSystemError(DWORD error, const std::string& path) {
  std::string detail = SystemErrorText(error);
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      throw EInOutError(InOutErrorRow::kFileNotFound, path);  // the text says it all
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
      throw EInOutError(InOutErrorRow::kInvalidFilename, path, std::move(detail));
    case ERROR_TOO_MANY_OPEN_FILES:
      throw EInOutError(InOutErrorRow::kTooManyOpenFiles, path, std::move(detail));
    case ERROR_ACCESS_DENIED:
      throw EInOutError(InOutErrorRow::kFileAccessDenied, path, std::move(detail));
    default:
      throw EInOutError(IoErrorNumber{static_cast<int>(error)}, path, std::move(detail));
  }
}

// The path in UTF-16, from the system's ANSI code page. A byte sequence that
// the code page does not define is refused rather than guessed at.
std::wstring WidePath(const std::string& path) {
  if (path.find('\0') != std::string::npos) {
    throw EInOutError(InOutErrorRow::kInvalidFilename, path, "The path holds a NUL byte");
  }
  if (path.empty()) ThrowSystemError(ERROR_PATH_NOT_FOUND, path);
  const int size = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(),
                                         static_cast<int>(path.size()), nullptr, 0);
  if (size == 0) ThrowSystemError(ERROR_INVALID_NAME, path);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                        wide.data(), size);
  return wide;
}

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// A handle of the program's own, apart from the standard one it copies, so
// that closing it leaves the standard stream open.
std::intptr_t DuplicateStandardStream(DWORD which) {
  const HANDLE standard = ::GetStdHandle(which);
  HANDLE copy = nullptr;
  if (standard == nullptr || standard == INVALID_HANDLE_VALUE) {
    ThrowSystemError(ERROR_INVALID_HANDLE, kStandardStreamName);
  }
  if (!::DuplicateHandle(::GetCurrentProcess(), standard, ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    ThrowSystemError(::GetLastError(), kStandardStreamName);
  }
  return reinterpret_cast<std::intptr_t>(copy);
}

}  // namespace

void SystemFile::ReadIdentity() {
  const HANDLE handle = AsHandle(handle_);
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info;
      if (!::GetFileInformationByHandle(handle, &info)) ThrowSystemError(::GetLastError(), path_);
      identity_.volume = info.dwVolumeSerialNumber;
      identity_.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
      identity_.kind = FileIdentity::Kind::kRegular;
      size_when_opened_ = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
      break;
    }
    case FILE_TYPE_PIPE:
      identity_.kind = FileIdentity::Kind::kPipe;
      break;
    case FILE_TYPE_CHAR:
      identity_.kind = FileIdentity::Kind::kCharacterDevice;
      break;
    default:
      break;
  }
}

SystemFile::~SystemFile() {
  if (handle_ != -1) ::CloseHandle(AsHandle(handle_));
}

SystemFile SystemFile::OpenForReading(const std::string& path) {
  const HANDLE handle =
      ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowSystemError(::GetLastError(), path);
  SystemFile file(reinterpret_cast<std::intptr_t>(handle), path);
  file.ReadIdentity();
  return file;
}

SystemFile SystemFile::StandardInput() {
  SystemFile file(DuplicateStandardStream(STD_INPUT_HANDLE), kStandardStreamName);
  file.ReadIdentity();
  return file;
}

// Files opened by path keep their share modes, which refuse an output that
// is a file this run holds; standard output was opened by another program,
// so it is compared with them instead.
SystemFile SystemFile::StandardOutput(const HeldFiles& held, bool) {
  SystemFile file(DuplicateStandardStream(STD_OUTPUT_HANDLE), kStandardStreamName);
  file.ReadIdentity();
  const FileIdentity& self = file.identity_;
  if (self.kind == FileIdentity::Kind::kRegular) {
    if (held.input != nullptr && self.SameFileAs(*held.input)) {
      throw EInOutError(kSharingViolation, file.path_, "The output would be the input itself");
    }
    if (std::any_of(held.outputs.begin(), held.outputs.end(),
                    [&](const FileIdentity& other) { return self.SameFileAs(other); })) {
      throw EInOutError(kSharingViolation, file.path_, "Both outputs would be one file");
    }
  }
  file.size_when_opened_ = 0;
  return file;
}

SystemFile SystemFile::CreateForWriting(const std::string& path, const HeldFiles&) {
  // Opened without emptying: the share check comes with the open, and only a
  // file that passed it is emptied.
  const HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) ThrowSystemError(::GetLastError(), path);
  SystemFile file(reinterpret_cast<std::intptr_t>(handle), path);
  file.ReadIdentity();
  if (file.identity_.kind == FileIdentity::Kind::kRegular && file.size_when_opened_ > 0 &&
      !::SetEndOfFile(handle)) {
    ThrowSystemError(::GetLastError(), path);
  }
  file.size_when_opened_ = 0;
  return file;
}

std::size_t SystemFile::ReadSome(char* buffer, std::size_t size) {
  DWORD got = 0;
  const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
  if (::ReadFile(AsHandle(handle_), buffer, ask, &got, nullptr)) return got;
  const DWORD error = ::GetLastError();
  // The writing end of a pipe has closed.
  if (error == ERROR_BROKEN_PIPE && identity_.kind == FileIdentity::Kind::kPipe) return 0;
  ThrowSystemError(error, path_);
}

void SystemFile::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    DWORD put = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
    if (!::WriteFile(AsHandle(handle_), data, ask, &put, nullptr)) {
      ThrowSystemError(::GetLastError(), path_);
    }
    if (put == 0) throw EInOutError(InOutErrorRow::kDiskFull, path_);  // no progress, no reason
    data += put;
    size -= put;
  }
}

void SystemFile::Close() {
  const HANDLE handle = AsHandle(handle_);
  handle_ = -1;
  if (!::CloseHandle(handle)) ThrowSystemError(::GetLastError(), path_);
}

// Windows ends no program for a failed write: nothing to change.
void ReportWriteFailuresAsErrors() {}

}  // namespace linesieve
