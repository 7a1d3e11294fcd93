// The file layer's rules, the same on every platform, over the platform's
// own calls (platform_file.h).
#include "filter/file/system_file.h"

#include <algorithm>

#include "filter/file/in_out_error.h"
#include "filter/file/platform_file.h"

namespace linesieve {
namespace {

// Refuses, before anything is opened, a path that would name another file
// than the one written, or a device: reading or writing one could wait for
// ever (a serial port) or lose every line (NUL), all reported as success.
void CheckPath(const std::string& path) {
  // A NUL would cut the path short.
  if (path.find('\0') != std::string::npos) {
    throw EInOutError(InOutErrorRow::kInvalidFilename, path, "The path holds a NUL byte");
  }
  if (platform::NamesDevice(path)) {
    throw EInOutError(InOutErrorRow::kInvalidFilename, path, "The name is reserved for a device");
  }
}

// The same refusal for a device reached by a name that is not reserved.
void CheckNoDevice(const FileIdentity& identity, const std::string& path) {
  const bool disk_file_or_pipe =
      identity.kind == FileIdentity::Kind::kRegular || identity.kind == FileIdentity::Kind::kPipe;
  if (platform::kRefusesDevices && !disk_file_or_pipe) {
    throw EInOutError(InOutErrorRow::kInvalidFilename, path,
                      "The file is a device, not a disk file");
  }
}

// An output may be neither the input nor another output (see HeldFiles),
// nor standard output while the program writes a report there. A terminal or
// a socket is exempt from the first (a program started by inetd has its
// socket as both): what is read from it and what is written to it do not mix.
void CheckNotHeld(platform::Handle handle, const FileIdentity& self, const HeldFiles& held,
                  const std::string& path) {
  const bool shareable = self.kind == FileIdentity::Kind::kCharacterDevice;
  const bool stream = shareable || self.kind == FileIdentity::Kind::kPipe;
  if (held.input != nullptr && self.SameFileAs(*held.input) &&
      !(stream && platform::IsTwoWayStream(handle))) {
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

}  // namespace

void SystemFile::ReadIdentity() {
  const platform::FileStatus status = platform::Status(handle_, path_);
  identity_ = status.identity;
  size_when_opened_ = status.size;
}

SystemFile::~SystemFile() {
  if (handle_ != platform::kNoHandle) platform::CloseQuietly(handle_);
}

SystemFile SystemFile::OpenForReading(const std::string& path) {
  CheckPath(path);
  SystemFile file(platform::OpenExisting(path), path);
  file.ReadIdentity();
  CheckNoDevice(file.identity_, path);
  platform::ShareForReading(file.handle_, {file.identity_, file.size_when_opened_}, path);
  return file;
}

SystemFile SystemFile::OpenForWriting(const std::string& path, const HeldFiles& held) {
  CheckPath(path);
  // The outputs lie beside the input: a link there, which another user may
  // have planted, would have the run write or create some other file.
  const platform::Handle handle = platform::OpenOutput(path);
  if (handle == platform::kNoHandle) {
    throw EInOutError(InOutErrorRow::kFileAccessDenied, path,
                      "The output is a link, which is not followed");
  }
  SystemFile file(handle, path);
  file.ReadIdentity();
  CheckNoDevice(file.identity_, path);
  CheckNotHeld(file.handle_, file.identity_, held, path);
  platform::ShareForWriting(file.handle_, {file.identity_, file.size_when_opened_}, path);
  return file;
}

void SystemFile::Empty() {
  // A file that is already empty is left alone: on some file systems (ext4)
  // truncation also makes its close wait until the new contents are on disk.
  if (identity_.kind == FileIdentity::Kind::kRegular && size_when_opened_ > 0) {
    platform::Empty(handle_, path_);
  }
  size_when_opened_ = 0;
}

SystemFile SystemFile::CreateForWriting(const std::string& path, const HeldFiles& held) {
  // Emptied only once it is known to be free and none of the held files.
  SystemFile file = OpenForWriting(path, held);
  file.Empty();
  return file;
}

SystemFile SystemFile::StandardInput() {
  SystemFile file(platform::DuplicateStandardStream(platform::StandardStream::kInput),
                  kStandardStreamName);
  file.ReadIdentity();
  platform::ShareForReading(file.handle_, {file.identity_, file.size_when_opened_}, file.path_);
  if (file.identity_.kind == FileIdentity::Kind::kRegular) {
    // A redirected file is read from where its descriptor stands.
    file.size_when_opened_ -=
        std::min(file.size_when_opened_, platform::ReadPosition(file.handle_, file.path_));
  }
  return file;
}

SystemFile SystemFile::StandardOutput(const HeldFiles& held, bool lock) {
  SystemFile file(platform::DuplicateStandardStream(platform::StandardStream::kOutput),
                  kStandardStreamName);
  file.ReadIdentity();
  CheckNotHeld(file.handle_, file.identity_, held, file.path_);
  if (lock) {
    platform::ShareForWriting(file.handle_, {file.identity_, file.size_when_opened_}, file.path_);
  }
  file.size_when_opened_ = 0;  // never emptied: whoever opened it chose how
  return file;
}

std::size_t SystemFile::ReadSome(char* buffer, std::size_t size) {
  return platform::ReadSome(handle_, identity_.kind, buffer, size, path_);
}

void SystemFile::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t put = platform::WriteSome(handle_, data, size, path_);
    // No progress and no reason given: the disk can take no more.
    if (put == 0) throw EInOutError(InOutErrorRow::kDiskFull, path_);
    data += put;
    size -= put;
  }
}

void SystemFile::WriteAllGathered(std::span<ByteRun> runs) {
  while (!runs.empty() && runs.front().size == 0) runs = runs.subspan(1);
  while (!runs.empty()) {
    std::size_t put = platform::WriteSomeGathered(handle_, runs, path_);
    if (put == 0) throw EInOutError(InOutErrorRow::kDiskFull, path_);
    // Past the runs written whole, and into the one written in part.
    while (!runs.empty() && put >= runs.front().size) {
      put -= runs.front().size;
      runs = runs.subspan(1);
    }
    if (!runs.empty()) {
      runs.front().data += put;
      runs.front().size -= put;
    }
  }
}

bool SystemFile::GathersWrites() noexcept {
  return platform::kGathersWrites;
}

void SystemFile::Close() {
  const platform::Handle handle = handle_;
  handle_ = platform::kNoHandle;
  platform::Close(handle, path_);
}

}  // namespace linesieve
