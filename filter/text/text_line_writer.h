#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "filter/file/system_file.h"
#include "filter/scan/byte_scan.h"
#include "filter/text/block_size.h"

namespace linesieve {

// Writes text lines, each ended by CR LF, gathered in blocks. Only a
// successful Close() guarantees that every line has reached the file; a writer
// destroyed without it releases the file and drops what was still pending.
class TextLineWriter {
 public:
  // Creates or empties the file. Naming a file of `held` that it may not be
  // fails with a sharing violation before anything is emptied.
  explicit TextLineWriter(const std::string& path, const HeldFiles& held = {},
                          std::size_t block_size = kDefaultBlockSize);
  // Writes to a file already open, such as standard output.
  explicit TextLineWriter(SystemFile file, std::size_t block_size = kDefaultBlockSize);
  // Writes nowhere: the lines are counted, when asked, and dropped.
  static TextLineWriter Discarding() { return TextLineWriter(std::nullopt, 1); }

  void WriteLineCrLf(std::string_view line) {
    ++lines_;
    PutLineCrLf(line);
  }

  // Writes bytes that already form whole lines with their CR LF.
  void WriteLines(std::string_view lines) {
    if (counting_lines_) CountLinesIn(lines);
    // Mostly a few lines that fit.
    if (file_ && lines.size() <= capacity_ - used_) {
      std::memcpy(buffer_.get() + used_, lines.data(), lines.size());
      used_ += lines.size();
    } else {
      Append(lines.data(), lines.size());
    }
  }

  // Writes bytes that already form whole lines with their CR LF, as
  // WriteLines() does, from memory that stays as it is until
  // ReturnLentLines(): a long run is then written from where it stands,
  // along with the rest, rather than copied into the block.
  void WriteLentLines(std::string_view lines) {
    if (lines.size() < shortest_lent_) {
      WriteLines(lines);
      return;
    }
    if (counting_lines_) CountLinesIn(lines);
    Lend(lines);
  }
  // Writes out what still points into lent lines, so that they may change.
  void ReturnLentLines() {
    if (runs_used_ > 0) Flush();
  }

  // Writes whole lines, each ended by LF or CR LF, each ended by CR LF, with
  // the blanks that begin each line dropped, as CopyEndingLinesWithCrLf()
  // copies them; `readable_after` bytes after the lines may be read (not
  // written), which makes short runs faster.
  void WriteLinesEndingCrLf(std::string_view lines, std::size_t readable_after = 0) {
    // Mostly a few lines that fit, even with a CR added to each byte.
    if (!counting_lines_ && file_ && lines.size() <= (capacity_ - used_) / 2) {
      used_ = CopyEndingLinesWithCrLf(lines.data(), lines.size(), lines.size() + readable_after,
                                      buffer_.get() + used_) -
              buffer_.get();
    } else {
      WriteLinesEndingCrLfInPieces(lines, readable_after);
    }
  }

  // Writes out the pending bytes and releases the file.
  void Close();

  // Which file it writes; none, as a FileIdentity of its own, when it
  // discards.
  const FileIdentity& Identity() const noexcept {
    static constexpr FileIdentity kNone{};
    return file_ ? file_->Identity() : kNone;
  }
  bool Discards() const noexcept { return !file_; }

  // Counts the lines written, which costs a look at each byte of the lines
  // written in bulk; off until asked for.
  void EnableLineCount() { counting_lines_ = true; }
  std::uint64_t LinesWritten() const noexcept { return lines_; }

 private:
  void PutLineCrLf(std::string_view line) {
    if (line.size() + 2 <= capacity_ - used_) {
      char* out = buffer_.get() + used_;
      std::memcpy(out, line.data(), line.size());
      out[line.size()] = '\r';
      out[line.size() + 1] = '\n';
      used_ += line.size() + 2;
    } else {
      PutLongLineCrLf(line);
    }
  }
  // PutLineCrLf() for a line that does not fit in the block's room.
  void PutLongLineCrLf(std::string_view line);

  TextLineWriter(std::optional<SystemFile> file, std::size_t block_size);

  void WriteLinesEndingCrLfInPieces(std::string_view lines, std::size_t readable_after);
  void CountLinesIn(std::string_view lines);
  void Lend(std::string_view lines);
  void Append(const char* data, std::size_t size);
  void Flush();

  std::optional<SystemFile> file_;  // none: discarded
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  // What is pending, in order: the runs, each lent or a stretch of the
  // block, then the block's bytes from `own_from_` to `used_`.
  static constexpr std::size_t kMostRuns = 64;
  std::size_t shortest_lent_;  // SIZE_MAX where nothing is lent
  std::unique_ptr<ByteRun[]> runs_;
  std::size_t runs_used_ = 0;
  std::size_t own_from_ = 0;
  bool counting_lines_ = false;
  std::uint64_t lines_ = 0;
};

}  // namespace linesieve
