#include "cli/progress_display.h"

#include "cli/text_output.h"

namespace linesieve::cli {
namespace {

constexpr double kMebibyte = 1024.0 * 1024.0;

}  // namespace

ProgressDisplay::ProgressDisplay(std::FILE* terminal, std::string file)
    : terminal_(terminal), file_(std::move(file)) {}

ProgressDisplay::~ProgressDisplay() {
  if (drawn_) {
    WriteText(terminal_, "\r\033[K");
    std::fflush(terminal_);
  }
}

void ProgressDisplay::Update(std::uint64_t done, std::uint64_t size) {
  const Clock::time_point now = Clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + std::chrono::milliseconds(250);
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? done / seconds : 0;
  PrintText(terminal_, "\r\033[K%s: %.1f MiB", file_.c_str(), done / kMebibyte);
  if (size > 0) {
    PrintText(terminal_, " of %.1f MiB (%d%%)", size / kMebibyte,
              static_cast<int>(done >= size ? 100 : done * 100 / size));
  }
  if (rate > 0) {
    PrintText(terminal_, ", %.0f MiB/s", rate / kMebibyte);
    if (size > done) {
      const auto left = static_cast<long>((size - done) / rate + 0.5);
      PrintText(terminal_, ", %ld:%02ld left", left / 60, left % 60);
    }
  }
  std::fflush(terminal_);
  drawn_ = true;
}

}  // namespace linesieve::cli
