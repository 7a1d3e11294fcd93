/*
 * Gives tests a temporary folder, whole-file reading and writing, and ways to check files, open
 * handles and delivered lines. Making the folder, reading and writing throw on failure, so that a
 * broken setup stops the test, whereas the folder's cleanup ignores errors. ReadLines takes
 * TextLineReader through its cycle of skipping blanks, reading a line and skipping its end, then
 * closes it.
 */
#include "test_files.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "filter/text/text_line_reader.h"

namespace linesieve::test_support {

TempDir::TempDir() {
#if defined(_WIN32)
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const auto candidate = std::filesystem::temp_directory_path() /
                           ("linesieve-test-" + std::to_string(random() % 1'000'000'000));
    // False means that the name is already taken, and the loop tries another number.
    if (std::filesystem::create_directory(candidate)) path_ = candidate.string();
  }
  if (path_.empty()) throw std::runtime_error("no temporary folder could be made");
#else
#if defined(LINESIEVE_TEST_TEMP_ROOT)
  // A folder of the build's own, whatever the caller's TMPDIR says.
  std::string pattern = LINESIEVE_TEST_TEMP_ROOT "/linesieve-test-XXXXXX";
#else
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/linesieve-test-XXXXXX";
#endif
  // mkdtemp replaces the X's in place, so afterwards the pattern holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

TempDir::~TempDir() {
  std::error_code ignored;
#if !defined(_WIN32)
  // Make every folder writable again, so that removal works after tests that
  // take permissions away.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Done before the iterator steps into the folder. Links are left out because chmod follows
    // them and would change a folder elsewhere.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
  }
  ::chmod(path_.c_str(), 0700);
#endif
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushed here so that a failed write throws; the destructor would swallow the error.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A symbolic link counts even when its target is missing, since neither branch follows it.
bool FileExists(const std::string& path) {
#if defined(_WIN32)
  std::error_code ignored;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
#else
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
#endif
}

int OpenFileCount() {
#if defined(_WIN32)
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return static_cast<int>(count);
#else
  // Names starting with a dot are "." and "..", not descriptors. If the folder cannot be opened,
  // the result is -1.
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.';
    ::closedir(dir);
  }
  return count - 1;  // the descriptor of the listing itself
#endif
}

std::vector<std::string> ReadLines(const std::string& path, std::size_t block_size) {
  TextLineReader reader(path, block_size);
  std::vector<std::string> lines;
  while (!reader.SkipBlanks()) {
    lines.emplace_back(reader.ReadLineText());
    reader.SkipLineEnd();
  }
  reader.Close();
  return lines;
}

std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    // As a signed char, a byte such as 0xA0 would be sign-extended and print as FFFFFFA0.
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped as well, so that a literal \x41 in the data cannot be mistaken for
    // an escaped byte.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    }
  }
  return text;
}

}  // namespace linesieve::test_support
