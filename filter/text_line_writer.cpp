/*
 * Gathers bytes in one block of capacity_ bytes and passes full blocks to the file; Close() writes
 * the partial block left over.
 */
#include "text_line_writer.h"

#include <algorithm>

namespace linesieve {

TextLineWriter::TextLineWriter(const std::string& path, const HeldFiles& held,
                               std::size_t block_size)
    : file_(SystemFile::CreateForWriting(path, held)),
      capacity_(std::max<std::size_t>(block_size, 1)),
      buffer_(new char[capacity_]) {}

void TextLineWriter::Append(const char* data, std::size_t size) {
  const std::size_t room = capacity_ - used_;
  if (size <= room) {
    std::memcpy(buffer_.get() + used_, data, size);
    used_ += size;
    return;
  }
  // Complete the pending block, pass whole blocks straight through, keep the rest.
  std::memcpy(buffer_.get() + used_, data, room);
  file_.WriteAll(buffer_.get(), capacity_);
  used_ = 0;
  data += room;
  size -= room;
  // With a capacity of 8, 5 bytes pending and 20 appended, 3 complete the block, 16 pass straight
  // through and 1 stays.
  const std::size_t whole_blocks = size - size % capacity_;
  file_.WriteAll(data, whole_blocks);
  std::memcpy(buffer_.get(), data + whole_blocks, size - whole_blocks);
  used_ = size - whole_blocks;
}

void TextLineWriter::Close() {
  if (used_ > 0) {
    const std::size_t pending = used_;
    // Cleared before the write, so that a second Close() after a failed one does not write these
    // bytes again.
    used_ = 0;
    file_.WriteAll(buffer_.get(), pending);
  }
  file_.Close();
}

}  // namespace linesieve
