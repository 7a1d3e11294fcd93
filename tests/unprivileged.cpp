/*
 * Runs a test's code under ordinary file permission checks and reports how it ended as a number.
 * As root, ErrorNumberWithoutPrivileges forks; the child drops its capabilities and hands the
 * number back as its exit status. Without root the code runs in this process.
 */
#include "unprivileged.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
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

bool DropFilePrivileges() {
  if (::geteuid() != 0) return true;
  constexpr int kPrivileges[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
  // Out of the bounding set, or a program root executes would get them back.
  for (const int privilege : kPrivileges) {
    if (::prctl(PR_CAPBSET_DROP, privilege, 0, 0, 0) != 0) return false;
  }
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, sets) != 0) return false;
  for (const int privilege : kPrivileges) {
    // The kernel keeps capabilities 32 to a word: number 35 would be bit 3 of the second set.
    const unsigned bit = 1u << (privilege % 32);
    __user_cap_data_struct& set = sets[privilege / 32];
    set.effective &= ~bit;
    set.permitted &= ~bit;
    set.inheritable &= ~bit;
  }
  return ::syscall(SYS_capset, &header, sets) == 0;
}

int ErrorNumberWithoutPrivileges(const std::function<void()>& body) {
  if (::geteuid() != 0) return ErrorNumberOf(body);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (!DropFilePrivileges()) ::_exit(254);
    const int result = ErrorNumberOf(body);
    ::_exit(result < 0 ? 255 : result);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  // 254 stands for a failed drop and 255 for another exception, so an error number comes through
  // as itself only below 254.
  return code >= 254 ? -1 : code;
}

}  // namespace linesieve::test_support
