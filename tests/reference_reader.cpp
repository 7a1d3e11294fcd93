/*
 * Splits a byte string into lines and sorts them into two outputs. Each round of ReferenceLines
 * skips blanks up to a line's first byte, collects the line, then discards what is left through
 * its LF. The three steps share one read position, so they must run in that order. ReferenceRun
 * searches each finished line for the fragments and appends it, with CR LF, to one output.
 */
#include "reference_reader.h"

namespace linesieve::test_support {
namespace {

class ReferenceReader {
 public:
  explicit ReferenceReader(std::string_view input) : input_(input) {}

  // "next byte": the byte at the read position, or -1 at the end of the file
  // and at an end mark, which is not passed.
  int NextByte() {
    if (at_ >= input_.size() || input_[at_] == 0x1A) return -1;
    return static_cast<unsigned char>(input_[at_++]);
  }
  // Valid only right after NextByte returned a byte; a -1 leaves the position unmoved.
  void PutBack() { --at_; }

  bool SkipBlanks() {
    for (;;) {
      const int byte = NextByte();
      if (byte < 0) return true;
      if (byte > 0x20) {
        PutBack();
        return false;
      }
    }
  }

  std::string ReadLineText() {
    std::string line;
    for (;;) {
      if (at_ >= input_.size()) return line;
      const char byte = input_[at_++];
      if (byte == '\n') {
        // Leaves the LF for SkipLineEnd, which would otherwise discard the following line.
        --at_;
        return line;
      }
      if (byte == '\r') {
        if (at_ < input_.size() && input_[at_] == '\n') {
          --at_;
          return line;
        }
        continue;  // dropped
      }
      if (byte == 0x1A) return line;  // the read position moves past the end mark
      line += byte;
    }
  }

  void SkipLineEnd() {
    for (;;) {
      const int byte = NextByte();
      if (byte < 0 || byte == '\n') return;
    }
  }

 private:
  std::string_view input_;
  std::size_t at_ = 0;
};

}  // namespace

std::vector<std::string> ReferenceLines(std::string_view input) {
  ReferenceReader reader(input);
  std::vector<std::string> lines;
  while (!reader.SkipBlanks()) {
    lines.push_back(reader.ReadLineText());
    reader.SkipLineEnd();
  }
  return lines;
}

ReferenceOutputs ReferenceRun(std::string_view input, std::string_view fragment) {
  return ReferenceRun(input, std::vector<std::string>{std::string(fragment)});
}

ReferenceOutputs ReferenceRun(std::string_view input, const std::vector<std::string>& fragments) {
  ReferenceOutputs outputs;
  for (const std::string& line : ReferenceLines(input)) {
    bool occurs = false;
    for (const std::string& fragment : fragments) {
      // An empty fragment would be found in every line, so it is passed over.
      occurs = occurs || (!fragment.empty() && line.find(fragment) != std::string::npos);
    }
    (occurs ? outputs.removal : outputs.keep) += line + "\r\n";
  }
  return outputs;
}

}  // namespace linesieve::test_support
