/*
 * Keeps one process-wide table, initially the real system calls, changeable through the reference.
 */
#include "system_calls.h"

#include <unistd.h>

namespace linesieve {

SystemCalls& ActiveSystemCalls() {
  static SystemCalls calls{::read, ::write, ::close};
  return calls;
}

}  // namespace linesieve
