#pragma once

#include <stdexcept>
#include <string>

namespace linesieve {

// The rows of the message table that have a meaning of their own, with their
// numbers. The file layer decides which row a failure belongs to; an error
// that belongs to none of them is shown by its own number (IoErrorNumber), so
// a system error whose number happens to equal a row's never takes its text.
enum class InOutErrorRow : int {
  kFileNotFound = 2,
  kInvalidFilename = 3,
  kTooManyOpenFiles = 4,
  kFileAccessDenied = 5,
  kReadBeyondEndOfFile = 100,
  kDiskFull = 101,
  kInvalidNumericInput = 106,
};

// A failure shown as "I/O error N", whatever N is.
struct IoErrorNumber {
  int value;
};

// Another program holds the file, or an output would be a file the run
// already has open; the number the platform it was written for gives it.
inline constexpr IoErrorNumber kSharingViolation{32};

// The message for a row, without a final full stop.
std::string InOutErrorMessage(InOutErrorRow row);
std::string InOutErrorMessage(IoErrorNumber number);

// The failure of a file operation: its number and message, and for callers
// that can show more, the file whose operation failed and the system's own
// words for the cause (either may be empty).
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(InOutErrorRow row, std::string path = {}, std::string detail = {});
  explicit EInOutError(IoErrorNumber number, std::string path = {}, std::string detail = {});

  int ErrorCode() const noexcept { return error_code_; }
  const std::string& Path() const noexcept { return path_; }
  const std::string& Detail() const noexcept { return detail_; }

 private:
  EInOutError(int error_code, const std::string& message, std::string path, std::string detail);

  int error_code_;
  std::string path_;
  std::string detail_;
};

}  // namespace linesieve
