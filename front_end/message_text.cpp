/*
 * Sorts a captured exception by rethrowing it into ordered catch clauses, and ends messages with a
 * full stop.
 */
#include "front_end/message_text.h"

#include <new>

namespace linesieve {

std::string WithFullStop(std::string_view message) {
  std::string text(message);
  // The cast keeps bytes from 0x80 up, negative where char is signed, sorting after '.'.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

std::string FailureMessage(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "Out of memory";
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "Unknown failure";
  }
}

}  // namespace linesieve
