/*
 * Completes a copy of a message, judging by its last byte alone.
 */
#include "message_text.h"

namespace linesieve {

std::string WithFullStop(std::string_view message) {
  std::string text(message);
  // Unsigned, so that a last byte from 0x80 on also gets the stop.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace linesieve
