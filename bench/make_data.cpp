// Makes the benchmark inputs: CR LF text of short lines in ASCII and Cyrillic
// words with a fragment in about 1% of them, or a few very long lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kWords[] = {
    "alpha",     "delta",        "river",  "stone", "cloud",  "forest", "number",     "system",
    "window",    "paper",        "дерево", "река",  "камень", "облако", "строка",     "файл",
    "окно",      "бумага",       "число",  "лес",   "0x1f",   "42",     "2026-12-18", "(note)",
    "key=value", "path/to/file", "a-b_c",  "#",     "--",     ":"};

int Usage() {
  std::fprintf(stderr,
               "usage: make_data short MIB FRAGMENT > file\n"
               "       make_data long COUNT MIB > file\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Usage();
  std::mt19937_64 random(20261218);
  std::string out;
  if (std::strcmp(argv[1], "short") == 0) {
    const std::size_t total = std::strtoull(argv[2], nullptr, 10) << 20;
    const std::string fragment = argv[3];
    std::uniform_int_distribution<int> length(20, 200), word(0, std::size(kWords) - 1),
        percent(0, 99);
    std::size_t written = 0;
    std::string line;
    while (written < total) {
      line.clear();
      const std::size_t target = length(random);
      const bool with_fragment = percent(random) == 0;
      std::size_t fragment_at = with_fragment ? target / 2 : std::string::npos;
      while (line.size() < target) {
        if (line.size() >= fragment_at) {
          line += fragment;
          fragment_at = std::string::npos;
        } else {
          line += kWords[word(random)];
        }
        line += ' ';
      }
      line.back() = '\r';  // every line begins and ends with a non-blank
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), stdout);
      written += line.size();
    }
  } else if (std::strcmp(argv[1], "long") == 0) {
    const int count = std::atoi(argv[2]);
    const std::size_t size = std::strtoull(argv[3], nullptr, 10) << 20;
    std::vector<char> line(size);
    for (int i = 0; i < count; ++i) {
      for (std::size_t j = 0; j < size; ++j) line[j] = 'a' + (j * 7 + i) % 26;
      if (i % 2 == 1) std::memcpy(line.data() + size / 2, "NEEDLE", 6);
      std::fwrite(line.data(), 1, size, stdout);
      std::fwrite("\r\n", 1, 2, stdout);
    }
  } else {
    return Usage();
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
