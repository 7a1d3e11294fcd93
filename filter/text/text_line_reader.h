#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "filter/file/system_file.h"
#include "filter/match/line_matcher.h"
#include "filter/text/block_size.h"
#include "filter/text/byte_buffer.h"

namespace linesieve {

// Reads a file as 8-bit text lines. Bytes up to 0x20 before a line are blanks;
// CR LF and LF end a line, a CR not followed by LF is dropped, and the byte
// 0x1A is an end mark: where it is met between lines, the input ends there.
//
// The file is read front to back in blocks of `block_size` bytes into one
// buffer that always holds the current line whole; it grows only for a line
// longer than itself, so memory is one line plus a block.
//
// The buffer: bytes [0, pos_) are consumed, [pos_, end_) read and not yet
// consumed, [end_, capacity_) free; pos_ <= end_ <= capacity_ always. Fill()
// moves [pos_, end_) to the front before it reads more, so the view that
// ReadLineText() returns stays valid across SkipLineEnd(): the line end after
// it is already in the buffer and SkipLineEnd() does not fill, or the file
// has ended and there is nothing to fill, or the line was cut at an end mark
// and copied out.
class TextLineReader {
 public:
  explicit TextLineReader(const std::string& path, std::size_t block_size = kDefaultBlockSize);
  // Reads a file already open, such as standard input.
  explicit TextLineReader(SystemFile file, std::size_t block_size = kDefaultBlockSize);

  // Consumes blank bytes (0x00-0x20) and answers whether the input has ended.
  bool SkipBlanks();

  // The rest of the current line, without its line end; stops before CR LF or
  // LF, at the end of the file, or after an end mark. The view stays valid
  // until the next SkipBlanks(), ReadLineText() or Consume().
  std::string_view ReadLineText() { return ReadLineText(nullptr, nullptr); }

  // The same, and whether a fragment of `matcher` occurs in the line. A
  // long line is searched a part at a time, each part before the next block
  // is read and while it is still in the cache, so that the line is not read
  // from memory once more for the search; one fragment in the same look at
  // each byte as the line's end.
  std::string_view ReadLineText(const LineMatcher& matcher, bool& occurs) {
    return ReadLineText(&matcher, &occurs);
  }

  // Consumes the rest of the current physical line and its LF; stops before
  // an end mark.
  void SkipLineEnd();

  // The whole lines from the read position that are in the buffer now, up
  // to and with the last LF in it; empty when it holds no LF. For a caller
  // that handles many lines at once and then tells how many bytes it
  // consumed. The view stays valid until the next call that reads.
  std::string_view BufferedLines() const;
  void Consume(std::size_t size) { pos_ += size; }

  // How many bytes have been read from the file so far.
  std::uint64_t BytesRead() const noexcept { return bytes_read_; }

  // Once SkipBlanks() has answered true: whether an end mark ended the input
  // (rather than the end of the file), and where it is in the file.
  bool EndedAtMark() const noexcept { return pos_ < end_; }
  std::uint64_t EndMarkOffset() const noexcept { return bytes_read_ - (end_ - pos_); }

  void Close() { file_.Close(); }

  const FileIdentity& Identity() const noexcept { return file_.Identity(); }
  std::uint64_t SizeWhenOpened() const noexcept { return file_.SizeWhenOpened(); }

 private:
  // Reads another block after the unread bytes, which may move; false at the
  // end of the file.
  bool Fill();
  std::string_view ReadLineText(const LineMatcher* matcher, bool* occurs);

  SystemFile file_;
  std::size_t block_size_;
  std::size_t capacity_;
  ByteBuffer buffer_;
  std::size_t pos_ = 0;  // the next byte to read
  std::size_t end_ = 0;  // the end of the bytes read so far
  bool at_end_of_file_ = false;
  std::uint64_t bytes_read_ = 0;
  std::string line_before_mark_;  // a line cut at an end mark, copied out
};

}  // namespace linesieve
