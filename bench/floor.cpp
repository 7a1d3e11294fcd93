// The floors the benchmark sets linesieve-cli against: what one thread must
// spend at least to read a file in blocks and write it out again.
//   floor copy IN OUT   reads blocks and writes each as it is
//   floor look IN OUT   the same, with one AVX2 comparison over every byte
//                       (the LFs counted), as a filter must look at each
//   floor lines IN OUT  holds each whole line before it is written, as a
//                       filter of lines must, however long the line
// Each reads and writes 256 KiB at a time, as linesieve-cli does.
#include <fcntl.h>
#include <immintrin.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBlock = 256 * 1024;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor copy|look|lines IN OUT\n");
    return 2;
  }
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
