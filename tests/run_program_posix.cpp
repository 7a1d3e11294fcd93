#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_program.h"

namespace linesieve::test_support {
namespace {

std::string Drain(int fd) {
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) text.append(chunk, got);
  ::close(fd);
  return text;
}

void Limit(int resource, unsigned long long value) {
  if (value == 0) return;
  const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  ::setrlimit(resource, &limit);
}

}  // namespace

Outcome RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const ProcessOptions& options) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    if (!options.stdout_path.empty()) ::dup2(::open(options.stdout_path.c_str(), O_WRONLY), 1);
    if (!options.stderr_path.empty()) ::dup2(::open(options.stderr_path.c_str(), O_RDWR), 2);
    Limit(RLIMIT_AS, options.address_space);
    Limit(RLIMIT_FSIZE, options.file_size);
    ::alarm(30);  // survives exec: ends a program that hangs
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (options.while_running) options.while_running();
  Outcome outcome;
  outcome.err = Drain(err[0]);  // the outputs are small: one pipe after the other
  outcome.out = Drain(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace linesieve::test_support
