/*
 * Converts Qt's UTF-16 text to the bytes of a named encoding with iconv, failing where a character
 * does not fit. EncodeInLocale passes the current locale's encoding name to EncodeText, which
 * converts in a loop, growing its buffer as needed, and trims it at the end.
 */
#include "window/toolkit/qt/locale_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <QSysInfo>
#include <cerrno>
#include <stdexcept>

namespace {

// Owns one iconv descriptor; a copy would close it twice.
class Converter {
 public:
  Converter(const std::string& to, const char* from) : cd_(::iconv_open(to.c_str(), from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error("The character encoding " + to + " is not supported");
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() { ::iconv_close(cd_); }

  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::string EncodeText(const QString& text, const std::string& codeset) {
  const std::string target = codeset == "ANSI_X3.4-1968" || codeset.empty() ? "UTF-8" : codeset;
  // Naming the byte order keeps iconv from looking for a byte order mark.
  const char* source = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";
  Converter converter(target, source);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(text.utf16()));
  std::size_t in_left = static_cast<std::size_t>(text.size()) * 2;
  std::string bytes(in_left * 2 + 16, '\0');  // room for any encoding's growth
  char* out = bytes.data();
  std::size_t out_left = bytes.size();
  for (;;) {
    // A count of irreversible conversions above 0 means a substitute was put in.
    std::size_t result = ::iconv(converter.get(), &in, &in_left, &out, &out_left);
    // With no input, iconv writes what returns a stateful encoding to its initial state; this too
    // can run out of room and be retried.
    if (result == 0) result = ::iconv(converter.get(), nullptr, nullptr, &out, &out_left);
    if (result == 0) break;
    if (result == static_cast<std::size_t>(-1) && errno == E2BIG) {
      // Resizing may move the buffer, so the write position is rebuilt from the bytes already
      // used; iconv has advanced the input itself.
      const std::size_t used = bytes.size() - out_left;
      bytes.resize(bytes.size() * 2);
      out = bytes.data() + used;
      out_left = bytes.size() - used;
      continue;
    }
    throw std::runtime_error("The fragment holds a character that the character encoding " +
                             target + " cannot represent");
  }
  bytes.resize(bytes.size() - out_left);
  return bytes;
}

std::string EncodeInLocale(const QString& text) {
  return EncodeText(text, ::nl_langinfo(CODESET));
}
