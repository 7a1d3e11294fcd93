#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "block_size.h"
#include "byte_buffer.h"
#include "system_file.h"

namespace linesieve {

// Reads a file as 8-bit text lines. Bytes up to 0x20 before a line are blanks;
// CR LF and LF end a line, a CR not followed by LF is dropped, and the byte
// 0x1A is an end mark: where it is met between lines, the input ends there.
//
// The file is read front to back in blocks of `block_size` bytes into one
// buffer that always holds the current line whole; it grows only for a line
// longer than itself, so memory is one line plus a block.
class TextLineReader {
 public:
  explicit TextLineReader(const std::string& path, std::size_t block_size = kDefaultBlockSize);

  // Consumes blank bytes (0x00-0x20) and answers whether the input has ended.
  bool SkipBlanks();

  // The rest of the current line, without its line end; stops before CR LF or
  // LF, at the end of the file, or after an end mark. The view stays valid
  // until the next SkipBlanks(), ReadLineText() or TakeVerbatimLines().
  std::string_view ReadLineText();

  // Consumes the rest of the current physical line and its LF; stops before
  // an end mark.
  void SkipLineEnd();

  // Takes, at once, the whole lines from the read position that the three
  // calls above would deliver unchanged, each with its CR LF; empty when the
  // next line is not such a line or not yet in the buffer. This lets a caller
  // handle many plain lines as one run of bytes. The view stays valid until
  // the next SkipBlanks(), ReadLineText() or TakeVerbatimLines().
  std::string_view TakeVerbatimLines();

  void Close() { file_.Close(); }

  const FileIdentity& Identity() const noexcept { return file_.Identity(); }

 private:
  // Reads another block after the unread bytes, which may move; false at the
  // end of the file.
  bool Fill();

  SystemFile file_;
  std::size_t block_size_;
  std::size_t capacity_;
  ByteBuffer buffer_;
  std::size_t pos_ = 0;  // the next byte to read
  std::size_t end_ = 0;  // the end of the bytes read so far
  bool at_end_of_file_ = false;
  std::string line_before_mark_;  // a line cut at an end mark, copied out
};

}  // namespace linesieve
