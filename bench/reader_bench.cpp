// The reader alone: lines per second over a file of short CR LF lines, at
// several block sizes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

#include "filter/text/text_line_reader.h"

namespace {

// The file is made on the first call and its path kept for the later ones, so the benchmark's
// calls cost no more than a lookup. mkstemp puts the real name in place of the X's in `name`,
// which is why that string is returned.
const std::string& SampleFile() {
  static const std::string path = [] {
    std::string name = "/tmp/linesieve-reader-bench-XXXXXX";
    const int fd = ::mkstemp(name.data());
    std::mt19937 random(7);
    std::string text;
    while (text.size() < (64u << 20)) {
      const int length = 20 + random() % 180;
      // Draw 26 gives '{', the byte after 'z', so the text holds no blank and no line end of its
      // own.
      for (int i = 0; i < length; ++i) text += static_cast<char>('a' + random() % 27);
      text += "\r\n";
    }
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    ::close(fd);
    return name;
  }();
  return path;
}

void ReadAllLines(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    linesieve::TextLineReader reader(SampleFile(), state.range(0));
    while (!reader.SkipBlanks()) {
      bytes += reader.ReadLineText().size();
      reader.SkipLineEnd();
    }
    reader.Close();
  }
  // The rate counts the sizes of the line texts, summed over all iterations.
  state.SetBytesProcessed(bytes);
}
BENCHMARK(ReadAllLines)->Arg(4096)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  SampleFile();  // made before timing starts
  benchmark::RunSpecifiedBenchmarks();
  std::remove(SampleFile().c_str());
  return 0;
}
