#pragma once

#include <optional>
#include <string>
#include <vector>

namespace linesieve::cli::windows {

// Expands each FILE that holds * or ? in its last part into the files it
// matches, in name order, as Windows programs do for themselves (the shell
// passes patterns on as they are). Folders are not matched; a pattern that
// matches nothing stays as it is, so that it fails as a missing file. A
// match whose name the ANSI code page cannot hold is a usage error, said in
// the answer, and `files` is left as it was.
std::optional<std::string> ExpandFileWildcards(std::vector<std::string>& files);

}  // namespace linesieve::cli::windows
