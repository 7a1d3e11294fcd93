#pragma once

#include <sys/types.h>

#include <cstddef>
#include <span>
#include <string>

namespace linesieve {

// Which file an open descriptor refers to, to tell when two paths name one file.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool regular = false;
};

// The operating system's error number mapped onto the message table:
// a missing file gives 2, a missing folder of `path` 3, and so on.
int InOutErrorNumberFromErrno(int error, const std::string& path);

// An open file descriptor, owned. Every failure raises EInOutError.
// Share modes are approximated with open-file-description locks on regular
// files: a reader holds a shared lock, a writer an exclusive one, and a
// conflict is a sharing violation (32).
class PosixFile {
 public:
  // Opens an existing file for reading.
  static PosixFile OpenForReading(const std::string& path);

  // Opens or creates a file for writing and empties it. The lock is taken
  // before the file is emptied, and a regular file that is one of `held`
  // (already open in this run) is refused with 32, so a file in use is never
  // emptied.
  static PosixFile CreateForWriting(const std::string& path, std::span<const FileIdentity> held);

  PosixFile(PosixFile&& other) noexcept;
  PosixFile& operator=(PosixFile&&) = delete;
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile();  // releases the descriptor quietly when Close() was not called

  // Reads up to `size` bytes; 0 means the end of the input.
  std::size_t ReadSome(char* buffer, std::size_t size);
  void WriteAll(const char* data, std::size_t size);
  void Close();

  const FileIdentity& Identity() const noexcept { return identity_; }

 private:
  explicit PosixFile(int fd) noexcept : fd_(fd) {}
  void ReadIdentity(const std::string& path);

  int fd_;
  FileIdentity identity_;
};

}  // namespace linesieve
