// The installation run and the finish: the handlers of the progress page.
#include "app/handlers.h"
#include "app/shell_actions.h"
#include "app/descriptions/descriptions.h"
#include "pages/runtime.h"
#include "payload/payload.h"
#include "payload/payload_rules.h"
#include "pages/units/zip.h"

namespace quorvex::app {
namespace {

using pages::kProgressPage;
namespace progressUnits = pages::progressUnits;
const char kArchiveName[] = "\\" QUORVEX_TEMPORARY_ARCHIVE_NAME;
const char kShortcutName[] = "QuorvexV2.4.lnk";
const char kInstalledFolder[] = "\\" QUORVEX_TOP_FOLDER_NAME;
const char kMainProgram[] = "\\" QUORVEX_TOP_FOLDER_NAME "\\" QUORVEX_MAIN_NAME;

// A failed run is never reported as complete, and completion is shown once.
enum class Outcome { Running, Failed, Complete };
Outcome outcome = Outcome::Running;

std::string TempArchive() { return runtime::JoinTexts({runtime::RunDirectory(), kArchiveName}); }

}  // namespace

void OnProgressCreated() {
  outcome = Outcome::Running;
  PayloadView payload = EmbeddedPayload();
  bool written = runtime::WriteFile(TempArchive().c_str(), payload.data, payload.length);
  int32_t result = 0;
  if (written)
    result = ExtractArchive(kProgressPage, progressUnits::kExtractor, TempArchive().c_str(), InstallFolder().c_str());
  if (result != 1) {
    outcome = Outcome::Failed;
    runtime::RemoveFile(TempArchive().c_str());
    runtime::WriteText(kProgressPage, progressUnits::kCaption, pages::label::kCaption, "Quorvex 安装失败！");
  }
}

void OnExtractProgress(int32_t percentage) {
  runtime::WriteNumber(kProgressPage, progressUnits::kBar, pages::processBar::kPosition, percentage);
}

void OnProgressTimer() {
  if (outcome != Outcome::Running) return;
  if (runtime::ReadNumber(kProgressPage, progressUnits::kBar, pages::processBar::kPosition) != 100) return;
  outcome = Outcome::Complete;
  runtime::WriteText(kProgressPage, progressUnits::kCaption, pages::label::kCaption, "Quorvex 安装完成！");
  runtime::Sleep(1000);
  runtime::WriteNumber(kProgressPage, progressUnits::kFinishButton, pages::kVisible, 1);
}

void OnFinish() {
  if (runtime::ReadNumber(kProgressPage, progressUnits::kShortcutChoice, pages::checkBox::kSelected) == 1) {
    std::string shortcut = runtime::JoinTexts({GetSpecialFolder(kDesktopFolder), kShortcutName});
    std::string target = runtime::JoinTexts({InstallFolder(), kMainProgram});
    CreateShortcut(shortcut.c_str(), target.c_str());
  }
  runtime::RemoveFile(TempArchive().c_str());
  RunShellVerb(kOpenVerb, runtime::JoinTexts({InstallFolder(), kInstalledFolder}).c_str());
  runtime::EndProgram(0);
}

}  // namespace quorvex::app
