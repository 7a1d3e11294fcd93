#pragma once

#include <stdexcept>
#include <string>

namespace linesieve {

// Numbers of the message table that have a fixed meaning.
enum InOutErrorNumber : int {
  kFileNotFound = 2,
  kInvalidFilename = 3,
  kTooManyOpenFiles = 4,
  kFileAccessDenied = 5,
  kSharingViolation = 32,
  kReadBeyondEndOfFile = 100,
  kDiskFull = 101,
  kInvalidNumericInput = 106,
};

// The message for an error number, without a final full stop.
std::string InOutErrorMessage(int error_code);

// The failure of a file operation: an error number and its message.
class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(int error_code);

  int ErrorCode() const noexcept { return error_code_; }

 private:
  int error_code_;
};

}  // namespace linesieve
