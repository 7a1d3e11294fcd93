/*
 * Turns error numbers into message text and builds the exception that carries both; the two public
 * constructors choose the text by argument type and delegate to the private one.
 */
#include "filter/file/in_out_error.h"

#include <utility>

namespace linesieve {

std::string InOutErrorMessage(InOutErrorRow row) {
  switch (row) {
    case InOutErrorRow::kFileNotFound:
      return "File not found";
    case InOutErrorRow::kInvalidFilename:
      return "Invalid filename";
    case InOutErrorRow::kTooManyOpenFiles:
      return "Too many open files";
    case InOutErrorRow::kFileAccessDenied:
      return "File access denied";
    case InOutErrorRow::kReadBeyondEndOfFile:
      return "Read beyond end of file";
    case InOutErrorRow::kDiskFull:
      return "Disk full";
    case InOutErrorRow::kInvalidNumericInput:
      return "Invalid numeric input";
  }
  // Reached only by a value that is no named row, such as a cast 7, which gives "I/O error 7".
  return InOutErrorMessage(IoErrorNumber{static_cast<int>(row)});
}

std::string InOutErrorMessage(IoErrorNumber number) {
  return "I/O error " + std::to_string(number.value);
}

EInOutError::EInOutError(InOutErrorRow row, std::string path, std::string detail)
    : EInOutError(static_cast<int>(row), InOutErrorMessage(row), std::move(path),
                  std::move(detail)) {}

// IoErrorNumber{2} reads "I/O error 2", not "File not found", though ErrorCode() is 2 for both.
EInOutError::EInOutError(IoErrorNumber number, std::string path, std::string detail)
    : EInOutError(number.value, InOutErrorMessage(number), std::move(path), std::move(detail)) {}

// Only the message reaches what(); a handler that wants the path or detail must ask Path() and
// Detail().
EInOutError::EInOutError(int error_code, const std::string& message, std::string path,
                         std::string detail)
    : std::runtime_error(message),
      error_code_(error_code),
      path_(std::move(path)),
      detail_(std::move(detail)) {}

}  // namespace linesieve
