#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "block_size.h"

namespace linesieve {

// The keep file and the removal file lie beside the input, named by
// appending these to its whole path.
inline constexpr std::string_view kKeepFileSuffix = "edit.txt";
inline constexpr std::string_view kRemovalFileSuffix = "$del.txt";

// Reads the input once and writes every line that contains `fragment` to the
// removal file and every other line to the keep file, each ended by CR LF.
// The input is never changed. A failed step raises EInOutError; whatever the
// run had opened is released.
void RunLineFilter(std::string_view input_path, std::string_view fragment,
                   std::size_t block_size = kDefaultBlockSize);

}  // namespace linesieve
