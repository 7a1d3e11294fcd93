/*
 * Turns an error number into its message and raises both together as one exception type, with the
 * text fixed at construction.
 */
#include "in_out_error.h"

namespace linesieve {

std::string InOutErrorMessage(int error_code) {
  switch (error_code) {
    case kFileNotFound:
      return "File not found";
    case kInvalidFilename:
      return "Invalid filename";
    case kTooManyOpenFiles:
      return "Too many open files";
    case kFileAccessDenied:
      return "File access denied";
    case kReadBeyondEndOfFile:
      return "Read beyond end of file";
    case kDiskFull:
      return "Disk full";
    case kInvalidNumericInput:
      return "Invalid numeric input";
    // Numbers without a text of their own come here: kSharingViolation gives "I/O error 32".
    default:
      return "I/O error " + std::to_string(error_code);
  }
}

EInOutError::EInOutError(int error_code)
    : std::runtime_error(InOutErrorMessage(error_code)), error_code_(error_code) {}

}  // namespace linesieve
