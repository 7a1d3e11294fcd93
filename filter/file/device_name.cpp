/*
 * Decides from the text of a path alone whether it names a device: the path is cut down to a bare
 * base name, which is compared with fixed names and numbered ports.
 */
#include "filter/file/device_name.h"

#include <array>

namespace linesieve {
namespace {

char16_t AsciiUpper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// `upper` must already be in upper case, since only `name` is folded.
bool EqualsIgnoringAsciiCase(std::u16string_view name, std::u16string_view upper) {
  if (name.size() != upper.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (AsciiUpper(name[i]) != upper[i]) return false;
  }
  return true;
}

bool IsPortDigit(char16_t c) {
  return (c >= u'1' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3';
}

}  // namespace

bool NamesReservedDevice(std::u16string_view path) {
  std::u16string_view name = path;
  if (const std::size_t slash = name.find_last_of(u"\\/"); slash != name.npos) {
    name.remove_prefix(slash + 1);
  } else if (name.size() >= 2 && name[1] == u':') {
    name.remove_prefix(2);  // a drive's current folder: C:NUL
  }
  // Cutting before trimming drops spaces ahead of an extension too: "com1 .log" becomes "com1 ",
  // then "com1".
  name = name.substr(0, name.find_first_of(u".:"));
  while (!name.empty() && name.back() == u' ') name.remove_suffix(1);

  static constexpr std::array<std::u16string_view, 6> kNames = {u"CON", u"PRN",    u"AUX",
                                                                u"NUL", u"CONIN$", u"CONOUT$"};
  for (const std::u16string_view device : kNames) {
    if (EqualsIgnoringAsciiCase(name, device)) return true;
  }
  // The size test comes first because it keeps name[3] in range; it also rules out COM10, while
  // COM0 fails the digit test.
  return name.size() == 4 && IsPortDigit(name[3]) &&
         (EqualsIgnoringAsciiCase(name.substr(0, 3), u"COM") ||
          EqualsIgnoringAsciiCase(name.substr(0, 3), u"LPT"));
}

}  // namespace linesieve
