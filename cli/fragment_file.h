#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace linesieve::cli {

// A fragment file that cannot be used: where (the file, or the file and a
// line number as FILE:N) and why.
class EFragmentFileError : public std::runtime_error {
 public:
  EFragmentFileError(std::string where, const std::string& why)
      : std::runtime_error(why), where_(std::move(where)) {}

  const std::string& Where() const noexcept { return where_; }

 private:
  std::string where_;
};

// The fragments of a fragment file's bytes: one a line, a line ending at LF
// and a CR right before that LF not part of it; empty lines count for
// nothing; a UTF-8 byte order mark at the start is not part of the first
// fragment; every other byte is used as it is. A file in UTF-16 and a
// fragment that holds a CR (which no line can hold: a file whose lines end
// in CR alone) are refused. `path` names the file in failures.
std::vector<std::string> FragmentsOfFile(const std::string& path, const std::string& bytes);

// The fragments of the file at `path`, or of standard input for "-".
std::vector<std::string> ReadFragmentFile(const std::string& path);

}  // namespace linesieve::cli
