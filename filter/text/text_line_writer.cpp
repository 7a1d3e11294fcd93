#include "filter/text/text_line_writer.h"

#include <algorithm>
#include <utility>

#include "filter/scan/byte_scan.h"

namespace linesieve {

TextLineWriter::TextLineWriter(const std::string& path, const HeldFiles& held,
                               std::size_t block_size)
    : TextLineWriter(SystemFile::CreateForWriting(path, held), block_size) {}

TextLineWriter::TextLineWriter(SystemFile file, std::size_t block_size)
    : TextLineWriter(std::optional<SystemFile>(std::move(file)), block_size) {}

TextLineWriter::TextLineWriter(std::optional<SystemFile> file, std::size_t block_size)
    : file_(std::move(file)),
      capacity_(std::max<std::size_t>(block_size, 1)),
      buffer_(new char[capacity_ + kCopySlack]),
      // Below a few KiB a copy costs less than a run of its own in the
      // system's write; at tiny blocks as tests use, most runs are lent.
      shortest_lent_(file_ && SystemFile::GathersWrites()
                         ? std::clamp<std::size_t>(capacity_ / 4, 1, 2048)
                         : SIZE_MAX),
      runs_(new ByteRun[kMostRuns]) {}

void TextLineWriter::Lend(std::string_view lines) {
  // Room for two runs here and the block's last stretch in Flush().
  if (runs_used_ + 2 >= kMostRuns) Flush();
  if (used_ > own_from_) {
    runs_[runs_used_++] = {buffer_.get() + own_from_, used_ - own_from_};
    own_from_ = used_;
  }
  runs_[runs_used_++] = {lines.data(), lines.size()};
}

void TextLineWriter::Flush() {
  std::size_t runs = runs_used_;
  if (runs > 0 && used_ > own_from_) runs_[runs++] = {buffer_.get() + own_from_, used_ - own_from_};
  const std::size_t pending = used_;
  // Dropped, whether the write succeeds or not.
  used_ = own_from_ = runs_used_ = 0;
  if (!file_) return;
  if (runs > 0) {
    file_->WriteAllGathered(std::span<ByteRun>(runs_.get(), runs));
  } else {
    file_->WriteAll(buffer_.get(), pending);
  }
}

void TextLineWriter::CountLinesIn(std::string_view lines) {
  lines_ += CountByte(lines.data(), lines.data() + lines.size(), '\n');
}

void TextLineWriter::WriteLinesEndingCrLfInPieces(std::string_view lines,
                                                  std::size_t readable_after) {
  if (counting_lines_) lines_ += CountTextLines(lines.data(), lines.size());
  if (!file_) return;
  while (!lines.empty()) {
    // Each byte may become two: take the whole lines that fit even so.
    std::size_t room = (capacity_ - used_) / 2;
    if (room < lines.size() && room < capacity_ / 4) {
      Flush();
      room = capacity_ / 2;
    }
    std::size_t piece = lines.size();
    if (piece > room) {
      const char* const last_lf = FindLastByte(lines.data(), lines.data() + room, '\n');
      if (last_lf == nullptr) {
        // A line longer than half a block goes alone, without the blanks
        // that begin it (or that are all there is left).
        const char* const text = SkipBlankBytes(lines.data(), lines.data() + lines.size());
        if (text != lines.data()) {
          lines.remove_prefix(text - lines.data());
          continue;
        }
        const std::size_t lf = lines.find('\n');
        std::string_view line = lines.substr(0, lf);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        PutLineCrLf(line);
        lines.remove_prefix(lf + 1);
        continue;
      }
      piece = last_lf + 1 - lines.data();
    }
    used_ = CopyEndingLinesWithCrLf(lines.data(), piece, lines.size() + readable_after,
                                    buffer_.get() + used_) -
            buffer_.get();
    lines.remove_prefix(piece);
  }
}

void TextLineWriter::PutLongLineCrLf(std::string_view line) {
  // A line at least as long as the block goes out from where it stands,
  // after what is pending, in one gathered write where runs are lent at all
  // (the system gathers writes), rather than through the block: a line of
  // megabytes is not copied once more.
  if (file_ && line.size() >= capacity_ && shortest_lent_ != SIZE_MAX) {
    static constexpr char kCrLf[] = "\r\n";
    Lend(line);
    Lend(std::string_view(kCrLf, 2));
    Flush();
    return;
  }
  Append(line.data(), line.size());
  Append("\r\n", 2);
}

void TextLineWriter::Append(const char* data, std::size_t size) {
  if (!file_) {
    used_ = 0;  // dropped, along with what single lines left in the buffer
    return;
  }
  if (size > capacity_ - used_ && runs_used_ > 0) Flush();  // the block is no longer one run
  const std::size_t room = capacity_ - used_;
  if (size <= room) {
    std::memcpy(buffer_.get() + used_, data, size);
    used_ += size;
    return;
  }
  // Complete the pending block, pass whole blocks straight through, keep the rest.
  std::memcpy(buffer_.get() + used_, data, room);
  file_->WriteAll(buffer_.get(), capacity_);
  used_ = 0;
  data += room;
  size -= room;
  const std::size_t whole_blocks = size - size % capacity_;
  file_->WriteAll(data, whole_blocks);
  std::memcpy(buffer_.get(), data + whole_blocks, size - whole_blocks);
  used_ = size - whole_blocks;
}

void TextLineWriter::Close() {
  if (used_ > 0 || runs_used_ > 0) Flush();
  if (file_) file_->Close();
}

}  // namespace linesieve
