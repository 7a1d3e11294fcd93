#include "filter/text/text_line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "filter/scan/byte_scan.h"

namespace linesieve {

TextLineReader::TextLineReader(const std::string& path, std::size_t block_size)
    : TextLineReader(SystemFile::OpenForReading(path), block_size) {}

TextLineReader::TextLineReader(SystemFile file, std::size_t block_size)
    : file_(std::move(file)),
      block_size_(std::max<std::size_t>(block_size, 1)),
      capacity_(block_size_),
      buffer_(capacity_) {}

bool TextLineReader::Fill() {
  if (at_end_of_file_) return false;
  // Move the unread bytes to the front: usually a part of one line, and a
  // long line is moved at most once, when it begins.
  if (pos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  if (end_ == capacity_) {  // one line fills the whole buffer
    buffer_.Grow(capacity_ * 2);
    capacity_ *= 2;
  }
  const std::size_t got =
      file_.ReadSome(buffer_.get() + end_, std::min(block_size_, capacity_ - end_));
  if (got == 0) {
    at_end_of_file_ = true;
    return false;
  }
  end_ += got;
  bytes_read_ += got;
  return true;
}

bool TextLineReader::SkipBlanks() {
  for (;;) {
    const char* const data = buffer_.get();
    pos_ = SkipBlankBytes(data + pos_, data + end_) - data;
    // An end mark is left unread: the input ends there for good.
    if (pos_ < end_) return data[pos_] == kEndMark;
    if (!Fill()) return true;
  }
}

std::string_view TextLineReader::ReadLineText(const LineMatcher* matcher, bool* occurs) {
  // The line is gathered in place from pos_: `kept` bytes of text so far, and
  // the bytes from `scanned` on are still to be looked at. Dropped CRs open a
  // gap between the two. Both are offsets from pos_, since Fill() may move
  // the unread bytes. The fragment is known not to begin before `searched`.
  std::size_t kept = 0;
  std::size_t scanned = 0;
  std::size_t searched = 0;
  // One fragment is looked for by the scan for the stop bytes itself, in
  // the bytes of each part as they stand; a set, in the text of each part
  // once it is gathered; and so is one once eight CRs or more were dropped,
  // over one per 256 bytes of text (as in old Mac text, which CRs alone cut
  // into lines): there parts are short, and the look for one across each
  // part's start costs more than the one scan saves.
  const FragmentEnds* hint = matcher != nullptr ? matcher->ScanHint() : nullptr;
  std::size_t dropped_crs = 0;
  const std::size_t longest = matcher != nullptr ? matcher->LongestLength() : 0;
  // An occurrence may straddle the end of what has been searched.
  const std::size_t overlap = longest > 0 ? longest - 1 : 0;
  const auto search = [&](const char* text, std::size_t size) {
    if (matcher == nullptr || hint != nullptr || *occurs) return;
    *occurs = matcher->OccursIn(std::string_view(text + searched, size - searched));
    searched = std::max(searched, size > overlap ? size - overlap : 0);
  };
  if (occurs != nullptr) *occurs = false;
  for (;;) {
    char* const line = buffer_.get() + pos_;
    const char* const data_end = buffer_.get() + end_;
    const char* stop;
    if (hint != nullptr && !*occurs) {
      stop = FindLineStopOrFragment(line + scanned, data_end, *hint);
      if (stop != data_end && *stop != '\n' && *stop != '\r' && *stop != kEndMark) {
        *occurs = true;  // the fragment, whole in this part
        stop = FindLineStop(stop, data_end);
      }
    } else {
      stop = FindLineStop(line + scanned, data_end);
    }
    if (kept != scanned) std::memmove(line + kept, line + scanned, stop - (line + scanned));
    const std::size_t kept_before = kept;
    kept += stop - (line + scanned);
    scanned = stop - line;
    if (hint != nullptr && !*occurs) {
      // The scan found none in this part; one may begin before it, in the
      // text gathered across a block's end or a dropped CR.
      const std::size_t joint_end = std::min(kept, kept_before + overlap);
      if (joint_end >= searched + longest) {
        *occurs = matcher->OccursIn(std::string_view(line + searched, joint_end - searched));
      }
      searched = std::max(searched, kept > overlap ? kept - overlap : 0);
    }
    if (stop == data_end || (*stop == '\r' && stop + 1 == data_end)) {
      // The line, or what follows its CR, is not in the buffer yet.
      search(line, kept);
      if (Fill()) continue;
      // At the end of the file; a CR there is dropped.
      const char* const text = buffer_.get() + pos_;
      pos_ += scanned;
      return std::string_view(text, kept);
    }
    if (*stop == '\r' && stop[1] != '\n') {
      ++scanned;  // a CR that does not start CR LF is dropped
      if (++dropped_crs >= 8 && dropped_crs > kept / 256) hint = nullptr;
      continue;
    }
    if (*stop == kEndMark) {
      // The line ends at the end mark and reading goes on after it. It is
      // copied out, so that skipping the rest of this physical line may reuse
      // the buffer.
      line_before_mark_.assign(line, kept);
      pos_ += scanned + 1;
      search(line_before_mark_.data(), kept);
      return line_before_mark_;
    }
    pos_ += scanned;  // CR LF or LF stays unread for SkipLineEnd()
    search(line, kept);
    return std::string_view(line, kept);
  }
}

void TextLineReader::SkipLineEnd() {
  for (;;) {
    const char* const data = buffer_.get();
    const char* stop = FindFirstOf(data + pos_, data + end_, '\n', kEndMark, kEndMark);
    pos_ = stop - data;
    if (stop != data + end_) {
      if (*stop == '\n') ++pos_;  // an end mark stays unread
      return;
    }
    if (!Fill()) return;
  }
}

std::string_view TextLineReader::BufferedLines() const {
  const char* const lines = buffer_.get() + pos_;
  const char* const last_lf = FindLastByte(lines, buffer_.get() + end_, '\n');
  return last_lf == nullptr ? std::string_view() : std::string_view(lines, last_lf + 1 - lines);
}

}  // namespace linesieve
