#include "unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "filter/file/in_out_error.h"

namespace linesieve::test_support {
namespace {

int ErrorNumberOf(const std::function<void()>& body) {
  try {
    body();
    return 0;
  } catch (const EInOutError& error) {
    return error.ErrorCode();
  } catch (...) {
    return -1;
  }
}

}  // namespace

int ErrorNumberWithoutPrivileges(const std::function<void()>& body) {
  if (::geteuid() != 0) return ErrorNumberOf(body);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(254);
    }
    const int result = ErrorNumberOf(body);
    ::_exit(result < 0 ? 255 : result);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  return code >= 254 ? -1 : code;
}

}  // namespace linesieve::test_support
