#pragma once

#include <string_view>

namespace linesieve {

// Whether Windows takes `path` (UTF-16) for one of its devices rather than a
// file: a last component whose name before any extension, stream or
// trailing spaces is CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9 (the digits 1,
// 2 and 3 also as superscripts), CONIN$ or CONOUT$, in any case. NUL.txt and
// C:\x\com1 .log are the devices NUL and COM1 wherever they stand.
bool NamesReservedDevice(std::u16string_view path);

}  // namespace linesieve
