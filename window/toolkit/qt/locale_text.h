#pragma once

#include <QString>
#include <string>

// The bytes of `text` in the character encoding named `codeset` (as
// nl_langinfo(CODESET) gives it; the C locale's ASCII counts as UTF-8).
// A character the encoding cannot hold fails with std::runtime_error instead
// of becoming a substitute that would match other bytes.
std::string EncodeText(const QString& text, const std::string& codeset);

// The same in the encoding of the current locale.
std::string EncodeInLocale(const QString& text);
