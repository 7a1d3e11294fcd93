#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace linesieve {

// Which file an open file is, to tell when two paths name one file.
struct FileIdentity {
  enum class Kind { kRegular, kPipe, kCharacterDevice, kOther };

  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  Kind kind = Kind::kOther;
  // Where the platform gives a file no number (a pipe on Windows), it is the
  // same as no other.
  bool known = false;

  bool SameFileAs(const FileIdentity& other) const noexcept {
    return known && other.known && volume == other.volume && index == other.index;
  }
};

// The files a run already holds when it creates an output. An output may be
// neither the input, of whatever kind, nor another output, except that both
// outputs may be one character device (such as /dev/null), which keeps no
// contents to mix up.
// Nor may an output be standard output while the program writes a report
// there (`report`).
struct HeldFiles {
  const FileIdentity* input = nullptr;
  std::span<const FileIdentity> outputs;
  const FileIdentity* report = nullptr;
};

// A stretch of bytes to be written, one of several written in one call.
struct ByteRun {
  const char* data;
  std::size_t size;
};

// How failures name the standard input and output.
inline constexpr char kStandardStreamName[] = "-";

// One open file of the platform, owned. Every failure raises EInOutError
// naming the file's path. While the file is open, others may read it but not
// write it.
class SystemFile {
 public:
  // Opens an existing file for reading.
  static SystemFile OpenForReading(const std::string& path);

  // Opens or creates a file for writing and empties it; a file that is in use
  // (by another program, or one of `held`) is refused with a sharing
  // violation before it is emptied. An output that nobody reads, such as a
  // FIFO without a reader, fails at once instead of waiting.
  static SystemFile CreateForWriting(const std::string& path, const HeldFiles& held);
  // The same in two steps, so that a caller can open all its outputs, each
  // checked against the others, before it empties any.
  static SystemFile OpenForWriting(const std::string& path, const HeldFiles& held);
  void Empty();

  // The program's standard input, as a file of its own (a copy of the
  // descriptor or handle), read from where it stands.
  static SystemFile StandardInput();
  // The program's standard output, checked against `held` like a created
  // file and never emptied: whoever opened it chose how. `lock`: held like
  // an output, for writing; a report only written to it takes no lock, so
  // that several runs may append their reports to one file.
  static SystemFile StandardOutput(const HeldFiles& held, bool lock = true);

  SystemFile(SystemFile&& other) noexcept
      : handle_(other.handle_),
        path_(std::move(other.path_)),
        identity_(other.identity_),
        size_when_opened_(other.size_when_opened_) {
    other.handle_ = -1;
  }
  SystemFile& operator=(SystemFile&&) = delete;
  SystemFile(const SystemFile&) = delete;
  SystemFile& operator=(const SystemFile&) = delete;
  ~SystemFile();  // releases the file quietly when Close() was not called

  // Reads up to `size` bytes; 0 means the end of the input (for a pipe, also
  // that its writing end has closed).
  std::size_t ReadSome(char* buffer, std::size_t size);
  // Writes all `size` bytes, however many calls it takes.
  void WriteAll(const char* data, std::size_t size);
  // Writes the runs one after another, all of them; where the platform
  // writes several in one call (GathersWrites()), in as few calls as it
  // takes. `runs` is used up on the way.
  void WriteAllGathered(std::span<ByteRun> runs);
  static bool GathersWrites() noexcept;
  void Close();

  const FileIdentity& Identity() const noexcept { return identity_; }
  // The file's size when it was opened, or 0 where it has none (a pipe).
  std::uint64_t SizeWhenOpened() const noexcept { return size_when_opened_; }

 private:
  SystemFile(std::intptr_t handle, std::string path) noexcept
      : handle_(handle), path_(std::move(path)) {}
  void ReadIdentity();

  std::intptr_t handle_;  // a descriptor or a handle, as the platform has it
  std::string path_;
  FileIdentity identity_;
  std::uint64_t size_when_opened_ = 0;
};

// Makes sure that no file the program opens takes the number of a closed
// standard stream: each closed one is opened on the null device in the
// direction it is not used in, so that using it fails as if it were closed
// (StandardInput() and StandardOutput() refuse it at once). Called once at
// start-up, before anything is opened.
void ReserveClosedStandardStreams();

// Makes writes that the system would answer with a signal that ends the
// program (past the file size limit, into a pipe nobody reads) fail with an
// error instead. Called once at start-up by each program.
void ReportWriteFailuresAsErrors();

}  // namespace linesieve
