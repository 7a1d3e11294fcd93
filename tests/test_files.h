#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace linesieve::test_support {

// A fresh folder under the tests' temporary folder (the build's own, or the
// system's), removed with all it holds when the object goes.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, std::string_view bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// Open descriptors or handles of this process, to show that a run released
// what it opened.
int OpenFileCount();
// Every line of a file as the reader delivers it, at the given block size.
std::vector<std::string> ReadLines(const std::string& path, std::size_t block_size);
// Bytes made visible: printable ASCII as is, everything else as \xNN.
std::string Escaped(std::string_view bytes);

}  // namespace linesieve::test_support
