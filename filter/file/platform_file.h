#pragma once

// The calls that the file layer makes on the platform's files, one set per
// platform (unix/, windows/). What is the same everywhere (which paths and
// which files are refused, what a write without progress means, which held
// files an output may not be) stands once, in system_file.cpp, above them.
// Each call raises EInOutError naming `path` when the system refuses it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "filter/file/system_file.h"

namespace linesieve::platform {

using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

// A handle of the program's own to its standard input or output, apart from
// the standard one it copies, so that closing it leaves the stream open.
enum class StandardStream { kInput, kOutput };
Handle DuplicateStandardStream(StandardStream stream);

// Whether the platform takes the path for a device rather than a file by its
// name alone (Windows' reserved names), before anything is opened.
bool NamesDevice(const std::string& path);
// Whether an open file that is neither a disk file nor a pipe (a device) is
// refused: where devices are named like files, an input or output meant as a
// file is never one.
extern const bool kRefusesDevices;

// Opens an existing file for reading; others may read it but not write it
// (where the platform has share modes, from this open on).
Handle OpenExisting(const std::string& path);

// Opens or creates a file for writing without emptying it and without
// waiting for a reader (a FIFO). A link at the path (a symbolic link, or on
// Windows a reparse point that stands for another file) is not followed:
// the answer is kNoHandle, and nothing was opened, created or written.
Handle OpenOutput(const std::string& path);

struct FileStatus {
  FileIdentity identity;
  std::uint64_t size = 0;  // 0 where the file has none (a pipe)
};
// What the open file is. A folder is refused.
FileStatus Status(Handle handle, const std::string& path);

// Where reading a regular file stands, in bytes from its start.
std::uint64_t ReadPosition(Handle handle, const std::string& path);
// Whether the open file carries a stream each way that do not mix: a
// terminal (a console), or on POSIX a socket.
bool IsTwoWayStream(Handle handle);

// Keeps others from writing the file (reading), or from reading or writing
// it (writing), where the open alone does not.
void ShareForReading(Handle handle, const FileStatus& status, const std::string& path);
void ShareForWriting(Handle handle, const FileStatus& status, const std::string& path);

// Empties a regular file opened for writing.
void Empty(Handle handle, const std::string& path);

// Reads up to `size` bytes; 0 at the end of the input (for a pipe, also that
// its writing end has closed, which Windows reports as a failure that this
// call takes for the end).
std::size_t ReadSome(Handle handle, FileIdentity::Kind kind, char* buffer, std::size_t size,
                     const std::string& path);
// Writes up to `size` bytes and answers how many it wrote, which may be 0.
std::size_t WriteSome(Handle handle, const char* data, std::size_t size, const std::string& path);
// Whether WriteSomeGathered() writes several runs in one call; where it
// does not, it writes only the first, and gathering saves nothing.
extern const bool kGathersWrites;
// Writes up to all the bytes of the runs, in order, and answers how many it
// wrote, which may be 0.
std::size_t WriteSomeGathered(Handle handle, std::span<const ByteRun> runs,
                              const std::string& path);

void Close(Handle handle, const std::string& path);
void CloseQuietly(Handle handle) noexcept;

}  // namespace linesieve::platform
