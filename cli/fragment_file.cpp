/*
 * Reads a fragment file whole into memory and cuts its bytes into fragments. ReadFragmentFile
 * picks the source, standard input or a named file, and passes the bytes to FragmentsOfFile, which
 * needs no file of its own. Failures to read, through CannotRead, and content that is refused both
 * reach the caller as EFragmentFileError.
 */
#include "cli/fragment_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "cli/command_line.h"
#include "filter/file/in_out_error.h"
#include "filter/file/system_file.h"

namespace linesieve::cli {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

[[noreturn]] void CannotRead(const std::string& path, const std::string& reason) {
  throw EFragmentFileError(path, "cannot read the fragments (" + reason + ")");
}

std::string ReadStandardInput() {
  std::string bytes;
  try {
    SystemFile input = SystemFile::StandardInput();
    char chunk[65536];
    for (std::size_t got; (got = input.ReadSome(chunk, sizeof chunk)) > 0;)
      bytes.append(chunk, got);
    input.Close();
  } catch (const EInOutError& error) {
    // The detail is preferred as the reason; the general message stands in when there is none.
    CannotRead(std::string(kStandardStream),
               error.Detail().empty() ? error.what() : error.Detail());
  }
  return bytes;
}

std::string ReadNamedFile(const std::string& path) {
  // Cleared first, so that an old error is not reported as this file's; if it is still 0 after a
  // failure, EIO is used.
  errno = 0;
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             std::fclose);
  std::string bytes;
  if (file != nullptr) {
    char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0;) {
      bytes.append(chunk, got);
    }
  }
  // fread returns 0 at the end and on an error alike, and only ferror tells them apart.
  if (file == nullptr || std::ferror(file.get())) {
    CannotRead(path, std::strerror(errno != 0 ? errno : EIO));
  }
  return bytes;
}

}  // namespace

std::vector<std::string> FragmentsOfFile(const std::string& path, const std::string& bytes) {
  std::string_view rest = bytes;
  if (rest.substr(0, kUtf16LittleEndianMark.size()) == kUtf16LittleEndianMark ||
      rest.substr(0, kUtf16BigEndianMark.size()) == kUtf16BigEndianMark) {
    throw EFragmentFileError(path,
                             "the file is in UTF-16 (it begins with its byte order mark), and "
                             "fragments are bytes: convert it first, for example with iconv");
  }
  if (rest.substr(0, kUtf8Mark.size()) == kUtf8Mark) rest.remove_prefix(kUtf8Mark.size());
  std::vector<std::string> fragments;
  // Empty lines are numbered too, so that FILE:N fits what an editor shows.
  for (std::size_t line_number = 1; !rest.empty(); ++line_number) {
    const std::size_t lf = rest.find('\n');
    std::string_view fragment = rest.substr(0, lf);
    rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
    // One CR goes, and only before an LF. "a\r\r\n" therefore keeps a CR, as does a last line
    // "a\r" without an LF, and both are refused below.
    if (lf != std::string_view::npos && !fragment.empty() && fragment.back() == '\r') {
      fragment.remove_suffix(1);
    }
    if (fragment.find('\r') != std::string_view::npos) {
      throw EFragmentFileError(path + ":" + std::to_string(line_number),
                               "a fragment cannot hold a CR, since no line holds one "
                               "(a CR alone does not end a line)");
    }
    if (!fragment.empty()) fragments.emplace_back(fragment);
  }
  return fragments;
}

std::vector<std::string> ReadFragmentFile(const std::string& path) {
  return FragmentsOfFile(path, path == kStandardStream ? ReadStandardInput() : ReadNamedFile(path));
}

}  // namespace linesieve::cli
