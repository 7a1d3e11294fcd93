#include "window/program.h"

#include <string_view>

#include "filter/file/system_file.h"
#include "front_end/message_text.h"

namespace {

// The layout's font is rarely installed outside Windows; a metric match that
// has Cyrillic keeps the captions within their controls.
constexpr std::string_view kSansSerifSubstitutes[] = {"Liberation Sans", "Arimo", "Arial"};
constexpr FontSubstitution kFontSubstitutions[] = {{"MS Sans Serif", kSansSerifSubstitutes}};

std::string FailureText(const std::exception_ptr& failure) {
  return linesieve::WithFullStop(linesieve::FailureMessage(failure));
}

}  // namespace

std::unique_ptr<TApplication> MakeApplication() {
  linesieve::ReportWriteFailuresAsErrors();
  auto application = std::make_unique<TApplication>(
      ProgramIdentity{"linesieve", "linesieve", kFontSubstitutions, FailureText});
  application->SetTitle("Пропольщик :)");
  return application;
}
