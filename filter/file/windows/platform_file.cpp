// The file layer's calls on Windows. Share modes are the system's own: each
// file is opened with FILE_SHARE_READ, so others may read it but not write
// it, and an output that is a file this run already has open fails with the
// sharing violation that the system reports. Error numbers are
// GetLastError()'s, which are the numbers of the message table.
#include "filter/file/platform_file.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "filter/file/device_name.h"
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
  if (path.empty()) ThrowSystemError(ERROR_PATH_NOT_FOUND, path);
  const int size = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(),
                                         static_cast<int>(path.size()), nullptr, 0);
  if (size == 0) ThrowSystemError(ERROR_INVALID_NAME, path);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                        wide.data(), size);
  return wide;
}

HANDLE AsHandle(platform::Handle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

platform::Handle Opened(HANDLE handle, const std::string& path) {
  if (handle == INVALID_HANDLE_VALUE) ThrowSystemError(::GetLastError(), path);
  return reinterpret_cast<platform::Handle>(handle);
}

// The identity of a file just opened; the handle is closed when it fails.
FileIdentity IdentityOrClose(platform::Handle handle, const std::string& path) {
  try {
    return platform::Status(handle, path).identity;
  } catch (...) {
    platform::CloseQuietly(handle);
    throw;
  }
}

}  // namespace

namespace platform {

bool NamesDevice(const std::string& path) {
  const std::wstring wide = WidePath(path);
  return NamesReservedDevice(std::u16string(wide.begin(), wide.end()));
}
const bool kRefusesDevices = true;

Handle DuplicateStandardStream(StandardStream stream) {
  const HANDLE standard =
      ::GetStdHandle(stream == StandardStream::kInput ? STD_INPUT_HANDLE : STD_OUTPUT_HANDLE);
  if (standard == nullptr || standard == INVALID_HANDLE_VALUE) {
    ThrowSystemError(ERROR_INVALID_HANDLE, kStandardStreamName);
  }
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), standard, ::GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
    ThrowSystemError(::GetLastError(), kStandardStreamName);
  }
  return reinterpret_cast<Handle>(copy);
}

Handle OpenExisting(const std::string& path) {
  return Opened(
      ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr),
      path);
}

Handle OpenOutput(const std::string& path) {
  const std::wstring wide = WidePath(path);
  // Opened without emptying: the share check comes with the open. A reparse
  // point is opened itself, not what it points to, so that nothing is
  // created or written through a link.
  const HANDLE handle =
      ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // A create finds no file to miss: where it answers "not found" (wine does
  // for a name too long), the path cannot hold a new file.
  if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    throw EInOutError(InOutErrorRow::kInvalidFilename, path, SystemErrorText(ERROR_FILE_NOT_FOUND));
  }
  const Handle opened = Opened(handle, path);
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (::GetFileType(handle) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return opened;
  }
  const FileIdentity first = IdentityOrClose(opened, path);
  CloseQuietly(opened);
  // A symbolic link or a junction stands for another file.
  if (IsReparseTagNameSurrogate(tag.ReparseTag)) return kNoHandle;
  // Any other reparse point (a cloud or deduplicated file) is the file
  // itself, to be opened through the system's filter for it: opened again
  // as an existing file, which must be the one just seen, so that a link
  // put in its place meanwhile is not followed either.
  const Handle again = Opened(::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr),
                              path);
  if (!IdentityOrClose(again, path).SameFileAs(first)) {
    CloseQuietly(again);
    return kNoHandle;
  }
  return again;
}

FileStatus Status(Handle handle, const std::string& path) {
  FileStatus status;
  FileIdentity& identity = status.identity;
  switch (::GetFileType(AsHandle(handle))) {
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION info;
      if (!::GetFileInformationByHandle(AsHandle(handle), &info)) {
        ThrowSystemError(::GetLastError(), path);
      }
      identity.volume = info.dwVolumeSerialNumber;
      identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
      identity.known = true;
      identity.kind = FileIdentity::Kind::kRegular;
      status.size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
      break;
    }
    case FILE_TYPE_PIPE:
      identity.kind = FileIdentity::Kind::kPipe;
      break;
    case FILE_TYPE_CHAR:
      identity.kind = FileIdentity::Kind::kCharacterDevice;
      break;
    default:
      break;
  }
  return status;
}

std::uint64_t ReadPosition(Handle handle, const std::string& path) {
  LARGE_INTEGER at{};
  if (!::SetFilePointerEx(AsHandle(handle), LARGE_INTEGER{}, &at, FILE_CURRENT)) {
    ThrowSystemError(::GetLastError(), path);
  }
  return static_cast<std::uint64_t>(at.QuadPart);
}

bool IsTwoWayStream(Handle handle) {
  DWORD mode = 0;
  return ::GetConsoleMode(AsHandle(handle), &mode) != 0;
}

// The share modes were given with the open; the standard streams' were
// chosen by whoever opened them.
void ShareForReading(Handle, const FileStatus&, const std::string&) {}
void ShareForWriting(Handle, const FileStatus&, const std::string&) {}

void Empty(Handle handle, const std::string& path) {
  if (!::SetEndOfFile(AsHandle(handle))) ThrowSystemError(::GetLastError(), path);
}

std::size_t ReadSome(Handle handle, FileIdentity::Kind kind, char* buffer, std::size_t size,
                     const std::string& path) {
  DWORD got = 0;
  const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
  if (::ReadFile(AsHandle(handle), buffer, ask, &got, nullptr)) return got;
  const DWORD error = ::GetLastError();
  // The writing end of a pipe has closed.
  if (error == ERROR_BROKEN_PIPE && kind == FileIdentity::Kind::kPipe) return 0;
  ThrowSystemError(error, path);
}

std::size_t WriteSome(Handle handle, const char* data, std::size_t size, const std::string& path) {
  DWORD put = 0;
  const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, std::size_t{1} << 30));
  if (!::WriteFile(AsHandle(handle), data, ask, &put, nullptr)) {
    ThrowSystemError(::GetLastError(), path);
  }
  return put;
}

// WriteFileGather() writes only whole pages of a file opened without the
// cache, which an output never is.
const bool kGathersWrites = false;

std::size_t WriteSomeGathered(Handle handle, std::span<const ByteRun> runs,
                              const std::string& path) {
  return runs.empty() ? 0 : WriteSome(handle, runs.front().data, runs.front().size, path);
}

void Close(Handle handle, const std::string& path) {
  if (!::CloseHandle(AsHandle(handle))) ThrowSystemError(::GetLastError(), path);
}

void CloseQuietly(Handle handle) noexcept {
  ::CloseHandle(AsHandle(handle));
}

}  // namespace platform

// Windows ends no program for a failed write: nothing to change.
// Windows hands out no handle in place of a closed standard one.
void ReserveClosedStandardStreams() {}

void ReportWriteFailuresAsErrors() {}

}  // namespace linesieve
