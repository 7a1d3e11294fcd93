#include "cli/progress_display.h"

#include <csignal>
#include <cstddef>
#include <string_view>

#include "cli/text_output.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace linesieve::cli {
namespace {

constexpr double kMebibyte = 1024.0 * 1024.0;
constexpr char kClearLine[] = "\r\033[K";
constexpr int kColumnsWhenUnknown = 80;

// The signals that end the program while it draws, and what they did before.
constexpr int kEndingSignals[] = {
    SIGINT,
    SIGTERM,
#if defined(SIGHUP)
    SIGHUP,
#endif
};
using SignalHandler = void (*)(int);
SignalHandler saved_handlers[std::size(kEndingSignals)];
volatile std::sig_atomic_t line_shown = 0;
volatile std::sig_atomic_t terminal_descriptor = 2;

void WriteRaw(const char* data, std::size_t size) {
#if defined(_WIN32)
  ::_write(terminal_descriptor, data, static_cast<unsigned>(size));
#else
  while (size > 0) {
    const ssize_t put = ::write(terminal_descriptor, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    data += put;
    size -= static_cast<std::size_t>(put);
  }
#endif
}

// Clears the line and ends the program by the same signal, as it would
// have ended without the display.
extern "C" void ClearAndEnd(int signal_number) {
  if (line_shown) WriteRaw(kClearLine, sizeof kClearLine - 1);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

int Descriptor(std::FILE* stream) {
#if defined(_WIN32)
  return ::_fileno(stream);
#else
  return ::fileno(stream);
#endif
}

// The columns a name takes: a byte that starts a character takes one, and
// one that starts a character of three bytes or more is counted as two, as
// many of those are wide. Never less than the terminal shows.
std::size_t Columns(std::string_view text) {
  std::size_t columns = 0;
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if (value < 0x80 || value >= 0xC0) columns += value >= 0xE0 ? 2 : 1;
  }
  return columns;
}

// The longest end of `text`, starting at a character, that takes at most
// `columns` columns.
std::string_view TailWithin(std::string_view text, std::size_t columns) {
  std::size_t start = text.size();
  while (start > 0) {
    std::size_t begin = start - 1;
    while (begin > 0 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    if (Columns(text.substr(begin)) > columns) break;
    start = begin;
  }
  return text.substr(start);
}

// The progress line for `file` within `columns` columns: the file's name,
// shortened from its start where it does not fit, and the figures.
std::string FittedProgressLine(const std::string& file, const std::string& figures, int columns) {
  // The last column is left free: some terminals wrap on writing it.
  const std::size_t room = columns > 1 ? static_cast<std::size_t>(columns - 1) : 0;
  std::string name = file;
  for (char& byte : name) {
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) byte = '?';
  }
  const std::string tail = ": " + figures;
  const std::size_t tail_columns = Columns(tail);
  if (Columns(name) + tail_columns <= room) return name + tail;
  constexpr std::string_view kEllipsis = "...";
  if (room >= tail_columns + kEllipsis.size() + 1) {
    return std::string(kEllipsis) +
           std::string(TailWithin(name, room - tail_columns - kEllipsis.size())) + tail;
  }
  return figures.substr(0, room);  // figures are ASCII
}

}  // namespace

bool IsTerminal(std::FILE* stream) {
#if defined(_WIN32)
  return ::_isatty(Descriptor(stream)) != 0;
#else
  return ::isatty(Descriptor(stream)) != 0;
#endif
}

int TerminalColumns(std::FILE* stream) {
#if defined(_WIN32)
  (void)stream;
  return 0;
#else
  struct winsize size {};
  if (::ioctl(Descriptor(stream), TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
#endif
}

ProgressDisplay::ProgressDisplay(std::FILE* terminal, std::string file)
    : terminal_(terminal), file_(std::move(file)) {
  terminal_descriptor = Descriptor(terminal_);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    saved_handlers[i] = std::signal(kEndingSignals[i], ClearAndEnd);
    // A signal the program was told to ignore stays ignored.
    if (saved_handlers[i] == SIG_IGN) std::signal(kEndingSignals[i], SIG_IGN);
  }
}

ProgressDisplay::~ProgressDisplay() {
  if (line_shown) {
#if defined(_WIN32)
    WriteText(terminal_, kClearLine);  // a console clears the line through its own calls
    std::fflush(terminal_);
#else
    WriteRaw(kClearLine, sizeof kClearLine - 1);
#endif
    line_shown = 0;
  }
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    std::signal(kEndingSignals[i], saved_handlers[i]);
  }
}

void ProgressDisplay::Update(std::uint64_t done, std::uint64_t size) {
  const Clock::time_point now = Clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + std::chrono::milliseconds(250);
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? done / seconds : 0;
  char figures[160];
  int used = std::snprintf(figures, sizeof figures, "%.1f MiB", done / kMebibyte);
  const auto append = [&](auto... values) {
    if (used >= 0 && static_cast<std::size_t>(used) < sizeof figures) {
      used += std::snprintf(figures + used, sizeof figures - used, values...);
    }
  };
  if (size > 0) {
    append(" of %.1f MiB (%d%%)", size / kMebibyte,
           static_cast<int>(done >= size ? 100 : done * 100 / size));
  }
  if (rate > 0) {
    append(", %.0f MiB/s", rate / kMebibyte);
    if (size > done) {
      const auto left = static_cast<long>((size - done) / rate + 0.5);
      append(", %ld:%02ld left", left / 60, left % 60);
    }
  }
  const int columns = TerminalColumns(terminal_);
  const std::string line =
      kClearLine + FittedProgressLine(file_, figures, columns > 0 ? columns : kColumnsWhenUnknown);
#if defined(_WIN32)
  WriteText(terminal_, line);  // a console shows it by the code page
  std::fflush(terminal_);
#else
  // One write, so that a signal's clearing cannot land inside the line.
  WriteRaw(line.data(), line.size());
#endif
  line_shown = 1;
}

}  // namespace linesieve::cli
