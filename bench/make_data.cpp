// Makes the benchmark inputs: text of short lines in ASCII and Cyrillic words,
// a given share of them holding a fragment and a given share indented, with
// CR LF or LF line ends, and in each line, where asked, a byte that the text
// rules treat apart (a lone CR, CR CR LF, an end mark); or a few very long
// lines; or the worst cases of many fragments: fragments that share a first
// part, and a log of URLs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The size of this list sets the range of the word draws, so adding a word changes the text made
// from the same seed. No entry may hold a blank at its end, as a line is to end with a non-blank
// once its last space is taken off. Lengths are counted in bytes, so the Cyrillic words weigh more
// than their letters suggest.
const char* const kWords[] = {
    "alpha",     "delta",        "river",  "stone", "cloud",  "forest", "number",     "system",
    "window",    "paper",        "дерево", "река",  "камень", "облако", "строка",     "файл",
    "окно",      "бумага",       "число",  "лес",   "0x1f",   "42",     "2026-12-18", "(note)",
    "key=value", "path/to/file", "a-b_c",  "#",     "--",     ":"};

// Returns the exit status, so that main can return the call itself. It is also the answer when a
// list or an input file cannot be opened.
int Usage() {
  std::fprintf(stderr,
               "usage: make_data short MIB FRAGMENT [crlf|lf] [MATCH%%] [INDENTED%%] [ODD] > file\n"
               "       make_data long COUNT MIB > file\n"
               "       make_data fragments COUNT > list\n"
               "       make_data numbered COUNT PREFIX DIGITS SUFFIX > list\n"
               "       make_data repeated MIB LINE > file\n"
               "       make_data log MIB COUNT > file\n"
               "       make_data runs FILE FRAGMENT > runs\n"
               "A FRAGMENT of @LIST puts one of the fragments of LIST, picked at random.\n"
               "ODD puts in every line a lone CR near its start (lone-cr), ends it with\n"
               "CR CR LF (cr-cr-lf), or puts an end mark before its last byte (mark).\n"
               "numbered: PREFIX, the numbers 0 to COUNT-1 in at least DIGITS digits, SUFFIX.\n"
               "repeated: LINE, each with CR LF. log: CR LF lines with a URL each, 1%% of them\n"
               "https://hostN.example.com/path with N below COUNT.\n"
               "runs: the lengths of the runs of FILE's lines without and with FRAGMENT, in\n"
               "turn, as 32-bit numbers (for `floor split`; CR LF lines that begin with text).\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Only `fragments` makes do with one argument after the mode, hence the exception for 3; 8 is
  // `short` with all its options given.
  if (argc < 3 || argc > 8 || (argc == 3 && std::strcmp(argv[1], "fragments") != 0)) return Usage();
  // The seed is fixed so that the same arguments give the same input again and runs can be
  // compared.
  std::mt19937_64 random(20261218);
  std::string out;
  if (std::strcmp(argv[1], "short") == 0) {
    // MIB to bytes by a shift: 64 becomes 67108864.
    const std::size_t total = std::strtoull(argv[2], nullptr, 10) << 20;
    std::vector<std::string> fragments{argv[3]};
    // With @LIST the vector that held the argument itself is refilled from the file, one fragment
    // a line. Empty lines are dropped, since an empty fragment would put nothing into a line meant
    // to match.
    if (argv[3][0] == '@') {
      fragments.clear();
      std::FILE* list = std::fopen(argv[3] + 1, "r");
      if (list == nullptr) return Usage();
      char buffer[256];
      while (std::fgets(buffer, sizeof buffer, list) != nullptr) {
        std::string fragment = buffer;
        if (!fragment.empty() && fragment.back() == '\n') fragment.pop_back();
        if (!fragment.empty()) fragments.push_back(fragment);
      }
      std::fclose(list);
    }
    const bool lf_only = argc > 4 && std::strcmp(argv[4], "lf") == 0;
    const int match_percent = argc > 5 ? std::atoi(argv[5]) : 1;
    const int indented_percent = argc > 6 ? std::atoi(argv[6]) : 0;
    const std::string odd = argc > 7 ? argv[7] : "none";
    if (odd != "none" && odd != "lone-cr" && odd != "cr-cr-lf" && odd != "mark") return Usage();
    // Both ends of these ranges are included: a target is 20 to 200 bytes, and `percent` gives 0
    // to 99, so a share of 0 is never met and one of 100 is met each time.
    std::uniform_int_distribution<int> length(20, 200), word(0, std::size(kWords) - 1),
        percent(0, 99);
    std::size_t written = 0;
    std::string line;
    // The total is tested before a line is made, so the output ends with a whole line and may pass
    // the total by part of that line.
    while (written < total) {
      line.clear();
      const std::size_t target = length(random);
      const bool with_fragment = percent(random) < match_percent;
      // A second draw picks the kind of indent by its parity, four spaces or one tab, about half
      // each.
      if (percent(random) < indented_percent) line += percent(random) % 2 ? "    " : "\t";
      // The fragment is due at the first word boundary from half the target on: with a target of
      // 100, once the text has 50 bytes. The value npos means that none is due, and it is set
      // again after the insertion so that a line gets one at most.
      std::size_t fragment_at = with_fragment ? target / 2 : std::string::npos;
      const std::size_t indent = line.size();
      // The target covers the words with the space after each, but not the indent. The last word
      // may run past it, as words are not cut.
      while (line.size() - indent < target) {
        if (line.size() - indent >= fragment_at) {
          line += fragments[random() % fragments.size()];
          fragment_at = std::string::npos;
        } else {
          line += kWords[word(random)];
        }
        line += ' ';
      }
      line.pop_back();  // every line ends with a non-blank
      // Three bytes into the text is a place that exists: a target of at least 20 leaves 19 bytes
      // or more after the last space is gone.
      if (odd == "lone-cr") line.insert(indent + 3, 1, '\r');
      if (odd == "mark") line.insert(line.size() - 1, 1, '\x1a');
      // This is the first CR of the two. The second comes with the line end added next, so this
      // case needs crlf.
      if (odd == "cr-cr-lf") line += '\r';
      line += lf_only ? "\n" : "\r\n";
      std::fwrite(line.data(), 1, line.size(), stdout);
      written += line.size();
    }
  } else if (std::strcmp(argv[1], "fragments") == 0) {
    // Words of 5 to 10 letters and digits, which the text's words hardly ever hold.
    std::uniform_int_distribution<int> length(5, 10), letter(0, 35);
    for (int i = 0; i < std::atoi(argv[2]); ++i) {
      std::string fragment;
      for (int n = length(random); n > 0; --n) {
        const int c = letter(random);
        // Draws 0 to 25 become a to z and 26 to 35 become 0 to 9: 30 gives '4'.
        fragment += static_cast<char>(c < 26 ? 'a' + c : '0' + c - 26);
      }
      std::printf("%s\n", fragment.c_str());
    }
  } else if (std::strcmp(argv[1], "numbered") == 0 && argc == 6) {
    for (int i = 0; i < std::atoi(argv[2]); ++i) {
      // The star takes the width from DIGITS: with 3, number 7 is written as 007, while 1000 keeps
      // its four digits.
      std::printf("%s%0*d%s\n", argv[3], std::atoi(argv[4]), i, argv[5]);
    }
  } else if (std::strcmp(argv[1], "repeated") == 0 && argc == 4) {
    const std::size_t total = std::strtoull(argv[2], nullptr, 10) << 20;
    const std::string line = std::string(argv[3]) + "\r\n";
    // Unlike `short`, this stops before the total would be passed. A LINE of 8 bytes makes 10 with
    // its CR LF, so 1 MiB holds 104857 of them, 1048570 bytes. The CR LF also keeps the step above
    // zero when LINE is empty.
    for (std::size_t written = 0; written + line.size() <= total; written += line.size()) {
      std::fwrite(line.data(), 1, line.size(), stdout);
    }
  } else if (std::strcmp(argv[1], "log") == 0 && argc == 4) {
    const std::size_t total = std::strtoull(argv[2], nullptr, 10) << 20;
    // Hosts are drawn from a hundred times COUNT, which makes about one line in a hundred name a
    // host below COUNT: for 1000, the numbers run from 0 to 99999.
    const long long hosts = std::atoll(argv[3]) * 100;
    const char* const methods[] = {"GET", "POST", "PUT"};
    const char* const tails[] = {"", "/a", "?q=1"};
    char line[256];
    for (std::size_t written = 0; written < total;) {
      // The order in which the arguments are evaluated is left to the compiler, so another
      // compiler may give other lines from the same seed. The longest line stays well below 256
      // bytes, so `n` is the length really stored.
      const int n =
          std::snprintf(line, sizeof line,
                        "2026-12-18T12:%02d:%02d %s https://host%lld.example.com/path%s %d %d\r\n",
                        static_cast<int>(random() % 60), static_cast<int>(random() % 60),
                        methods[random() % 3], static_cast<long long>(random() % hosts),
                        tails[random() % 3], 200, static_cast<int>(random() % 100000));
      std::fwrite(line, 1, n, stdout);
      written += n;
    }
  } else if (std::strcmp(argv[1], "runs") == 0 && argc == 4) {
    // Where such lines are kept and removed as they are, the outputs are
    // these runs of the input's bytes, one after the other.
    std::FILE* file = std::fopen(argv[2], "rb");
    if (file == nullptr) return Usage();
    std::string text;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
      text.append(buffer, got);
    }
    std::fclose(file);
    const std::string_view fragment = argv[3];
    // The first number stands for lines without the fragment, even if there are none: a file that
    // begins with a matching line of 20 bytes starts with 0, 20. The reader tells the two kinds
    // apart by position alone. An empty file gives the single number 0.
    std::vector<std::uint32_t> runs{0};
    bool removing = false;
    for (std::size_t line = 0; line < text.size();) {
      const std::size_t lf = text.find('\n', line);
      // A last line without an LF runs to the end of the text, so the runs add up to the file's
      // size.
      const std::size_t next = lf == std::string::npos ? text.size() : lf + 1;
      const bool holds =
          std::string_view(text).substr(line, next - line).find(fragment) != std::string::npos;
      if (holds != removing) {
        runs.push_back(0);
        removing = holds;
      }
      // Neighbouring lines of one kind add up: 10 bytes without, then 20 and 5 with, give 10, 25.
      // A run must stay below 4 GiB to fit its number.
      runs.back() += static_cast<std::uint32_t>(next - line);
      line = next;
    }
    std::fwrite(runs.data(), sizeof runs[0], runs.size(), stdout);
  } else if (std::strcmp(argv[1], "long") == 0) {
    const int count = std::atoi(argv[2]);
    const std::size_t size = std::strtoull(argv[3], nullptr, 10) << 20;
    std::vector<char> line(size);
    for (int i = 0; i < count; ++i) {
      for (std::size_t j = 0; j < size; ++j) line[j] = 'a' + (j * 7 + i) % 26;
      // Every second line, from the second on, holds the fragment at its middle, so a search must
      // go through half the line to reach it.
      if (i % 2 == 1) std::memcpy(line.data() + size / 2, "NEEDLE", 6);
      std::fwrite(line.data(), 1, size, stdout);
      std::fwrite("\r\n", 1, 2, stdout);
    }
  } else {
    return Usage();
  }
  // Flushing here lets a failure to write the last buffered bytes show in the exit status.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
