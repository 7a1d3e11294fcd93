#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "run_program.h"
#include "unprivileged.h"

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
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    if (options.stdin_bytes) {
      ::dup2(in[0], 0);
    } else {
      const std::string path = options.stdin_path.empty() ? "/dev/null" : options.stdin_path;
      ::dup2(::open(path.c_str(), O_RDONLY), 0);
    }
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (!options.stdout_path.empty()) ::dup2(::open(options.stdout_path.c_str(), O_WRONLY), 1);
    if (!options.stderr_path.empty()) ::dup2(::open(options.stderr_path.c_str(), O_RDWR), 2);
    if (options.close_stdout) ::close(1);
    Limit(RLIMIT_AS, options.address_space);
    Limit(RLIMIT_FSIZE, options.file_size);
    if (options.without_file_privileges && !DropFilePrivileges()) ::_exit(126);
    ::alarm(30);  // survives exec: ends a program that hangs
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Fed from a thread of its own, so that a program that writes before it
  // has read all its input cannot leave both waiting; a program that stops
  // reading early makes the write fail (SIGPIPE is ignored meanwhile).
  const auto previous_handler = ::signal(SIGPIPE, SIG_IGN);
  std::thread feeder([&] {
    if (options.stdin_bytes) {
      const std::string& bytes = *options.stdin_bytes;
      for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(in[1], bytes.data() + done, bytes.size() - done);
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
      }
    }
    ::close(in[1]);
  });
  if (options.while_running) options.while_running(child);
  Outcome outcome;
  outcome.err = Drain(err[0]);  // the outputs are small: one pipe after the other
  outcome.out = Drain(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  feeder.join();
  ::signal(SIGPIPE, previous_handler);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
  return outcome;
}

}  // namespace linesieve::test_support
