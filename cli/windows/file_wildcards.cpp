#include "cli/windows/file_wildcards.h"

#include <windows.h>

#include <algorithm>
#include <string_view>

#include "cli/windows/ansi_arguments.h"

namespace linesieve::cli::windows {
namespace {

// The names of the files in the folder of `pattern` that its last part
// matches; none when it matches nothing or cannot be searched.
std::vector<std::wstring> MatchingFiles(const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  // The basic information leaves out the short 8.3 names, which would match
  // patterns their long names do not.
  const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                           FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      names.emplace_back(found.cFileName);
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  // The system's order is the file system's; name order, as cmd lists them.
  std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_LESS_THAN;
  });
  return names;
}

}  // namespace

std::optional<std::string> ExpandFileWildcards(std::vector<std::string>& files) {
  std::vector<std::string> expanded;
  for (const std::string& file : files) {
    const std::size_t separator = file.find_last_of("\\/:");
    const std::size_t last_part = separator == std::string::npos ? 0 : separator + 1;
    if (file.find_first_of("*?", last_part) == std::string::npos) {
      expanded.push_back(file);
      continue;
    }
    const std::vector<std::wstring> names = MatchingFiles(WideFromAnsi(file));
    if (names.empty()) expanded.push_back(file);
    for (const std::wstring& name : names) {
      const std::optional<std::string> bytes = ExactAnsi(name);
      if (!bytes) {
        return "'" + file + "' matches a file whose name code page " + std::to_string(::GetACP()) +
               " cannot hold";
      }
      expanded.push_back(file.substr(0, last_part) + *bytes);
    }
  }
  files = std::move(expanded);
  return std::nullopt;
}

}  // namespace linesieve::cli::windows
