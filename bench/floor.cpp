// The floors the benchmark sets linesieve-cli against: what one thread must
// spend at least to read a file in blocks and write it out again.
//   floor copy IN OUT   reads blocks and writes each as it is
//   floor look IN OUT   the same, with one AVX2 comparison over every byte
//                       (the LFs counted), as a filter must look at each
//   floor lines IN OUT  holds each whole line before it is written, as a
//                       filter of lines must, however long the line
//   floor split IN RUNS KEEP REMOVE
//                       looks at every byte as `look` does and writes the
//                       runs of lines that `make_data runs` found in IN to
//                       the two outputs in turn, as a filter must where the
//                       lines kept and removed alternate: short runs copied
//                       into blocks, long ones written from where they
//                       stand; their bounds known beforehand, it finds none
//                       itself
// Each reads and writes 256 KiB at a time, as linesieve-cli does.
#include <fcntl.h>
#include <immintrin.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kBlock = 256 * 1024;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

// A failure that no system call reported.
[[noreturn]] void FailBecause(const char* why) {
  std::fprintf(stderr, "floor: %s\n", why);
  std::exit(1);
}

std::size_t ReadSome(int fd, char* to, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(fd, to, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) Fail("read");
  }
}

void WriteAll(int fd, const char* from, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, from, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) Fail("write");
    from += put;
    size -= static_cast<std::size_t>(put);
  }
}

__attribute__((target("avx2"))) std::uint64_t CountLfs(const char* p, std::size_t size) {
  std::uint64_t count = 0;
  const __m256i lf = _mm256_set1_epi8('\n');
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    count += __builtin_popcount(
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, lf))));
  }
  for (; i < size; ++i) count += p[i] == '\n';
  return count;
}

void WriteAllGathered(int fd, iovec* runs, int count) {
  while (count > 0) {
    const ssize_t put = ::writev(fd, runs, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) Fail("writev");
    auto left = static_cast<std::size_t>(put);
    for (; count > 0 && left >= runs->iov_len; ++runs, --count) left -= runs->iov_len;
    if (count > 0) {
      runs->iov_base = static_cast<char*>(runs->iov_base) + left;
      runs->iov_len -= left;
    }
  }
}

// An output's block, in which short runs are copied; a run of 2 KiB or
// more is written from where it stands, in one gathered write with the
// rest, as a copy costs more than a run of its own in the write from there
// on.
struct Output {
  static constexpr std::size_t kLentFrom = 2048;
  static constexpr int kMostRuns = 64;

  Output(int file, char* its_block) : fd(file), block(its_block) {}

  int fd;
  char* block;
  std::size_t used = 0;
  std::size_t own_from = 0;  // the block's bytes from here on are not in `runs` yet
  iovec runs[kMostRuns];
  int count = 0;

  void Put(const char* from, std::size_t size) {
    if (size >= kLentFrom) {
      if (count + 2 >= kMostRuns) Flush();
      Own();
      runs[count++] = {const_cast<char*>(from), size};
      return;
    }
    if (size > kBlock - used) Flush();
    std::memcpy(block + used, from, size);
    used += size;
  }
  void Own() {
    if (used > own_from) runs[count++] = {block + own_from, used - own_from};
    own_from = used;
  }
  // Writes all that is pending; before the input's buffer is read into
  // again, as runs may stand there.
  void Flush() {
    Own();
    WriteAllGathered(fd, runs, count);
    count = 0;
    used = own_from = 0;
  }
};

int Split(const char* in_path, const char* runs_path, const char* keep_path,
          const char* remove_path) {
  const int in = ::open(in_path, O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail(in_path);
  std::FILE* const runs_file = std::fopen(runs_path, "rb");
  if (runs_file == nullptr) Fail(runs_path);
  // Read in bulk: a call for each run would cost more than its copy.
  std::vector<std::uint32_t> runs;
  std::uint32_t chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, sizeof chunk[0], 4096, runs_file)) > 0;) {
    runs.insert(runs.end(), chunk, chunk + got);
  }
  std::fclose(runs_file);
  if (runs.empty()) FailBecause("no runs");
  static char keep_block[kBlock], remove_block[kBlock], buffer[kBlock];
  const auto open_output = [](const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail(path);
    return fd;
  };
  Output outputs[2] = {{open_output(keep_path), keep_block},
                       {open_output(remove_path), remove_block}};
  std::uint64_t lfs = 0;
  std::size_t next = 1, left = runs[0], output = 0;
  for (;;) {
    for (Output& out : outputs) {
      if (out.count > 0) out.Flush();
    }
    const std::size_t got = ReadSome(in, buffer, kBlock);
    if (got == 0) break;
    lfs += CountLfs(buffer, got);
    for (std::size_t at = 0; at < got;) {
      const std::size_t size = left < got - at ? left : got - at;
      outputs[output].Put(buffer + at, size);
      at += size;
      left -= size;
      if (left == 0 && at < got) {
        // Runs that end before the input do not belong to it.
        if (next == runs.size()) FailBecause("the runs end before the input");
        left = runs[next++];
        output ^= 1;
      }
    }
  }
  for (Output& out : outputs) {
    out.Flush();
    if (::close(out.fd) != 0) Fail("close");
  }
  ::close(in);
  std::printf("%llu\n", static_cast<unsigned long long>(lfs));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 6 && std::strcmp(argv[1], "split") == 0)) {
    std::fprintf(stderr,
                 "usage: floor copy|look|lines IN OUT\n"
                 "       floor split IN RUNS KEEP REMOVE\n");
    return 2;
  }
  if (argc == 6) return Split(argv[2], argv[3], argv[4], argv[5]);
  const int in = ::open(argv[2], O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail(argv[2]);
  const int out = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) Fail(argv[3]);
  std::uint64_t lfs = 0;
  if (std::strcmp(argv[1], "lines") == 0) {
    // [0, used) read; whole lines up to the last LF are written, the rest
    // moves to the front and the buffer doubles when one line fills it.
    std::size_t capacity = kBlock, used = 0;
    char* buffer = static_cast<char*>(std::malloc(capacity));
    if (buffer == nullptr) Fail("malloc");
    for (;;) {
      if (used == capacity) {
        capacity *= 2;
        buffer = static_cast<char*>(std::realloc(buffer, capacity));
        if (buffer == nullptr) Fail("realloc");
      }
      const std::size_t got =
          ReadSome(in, buffer + used, capacity - used < kBlock ? capacity - used : kBlock);
      if (got == 0) break;
      const void* const last_lf = ::memrchr(buffer + used, '\n', got);
      used += got;
      if (last_lf == nullptr) continue;
      const std::size_t whole = static_cast<const char*>(last_lf) + 1 - buffer;
      WriteAll(out, buffer, whole);
      std::memmove(buffer, buffer + whole, used - whole);
      used -= whole;
    }
    WriteAll(out, buffer, used);
    std::free(buffer);
  } else {
    const bool look = std::strcmp(argv[1], "look") == 0;
    if (!look && std::strcmp(argv[1], "copy") != 0) return 2;
    static char buffer[kBlock];
    for (;;) {
      const std::size_t got = ReadSome(in, buffer, kBlock);
      if (got == 0) break;
      if (look) lfs += CountLfs(buffer, got);
      WriteAll(out, buffer, got);
    }
  }
  if (::close(out) != 0) Fail("close");
  ::close(in);
  std::printf("%llu\n", static_cast<unsigned long long>(lfs));
  return 0;
}
