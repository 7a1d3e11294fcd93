#pragma once

#include <cstddef>

namespace linesieve {

// How many bytes the reader asks the system for at a time, and how many the
// writers gather before they write.
inline constexpr std::size_t kDefaultBlockSize = 256 * 1024;

}  // namespace linesieve
