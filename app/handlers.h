// The installer's own logic: start-up, the exit routine and the handlers the page
// descriptions bind to unit events.
#pragma once

#include <cstdint>
#include <string>

namespace quorvex::app {

// The program's entry procedure; 0 once the last page is gone.
int StartUp();
// The exit routine: frees InstallFolder.
void ReleaseGlobals();

void OnWelcomeCreated();
void OnWelcomeNext();
void ConfirmExit();
void OnStyleNext();
void OnFolderTimer();
void OnFolderNext();
void OnProgressCreated();
void OnExtractProgress(int32_t percentage);
void OnProgressTimer();
void OnFinish();

// The install folder as the folder page's timer last copied it; empty while absent.
const std::string& InstallFolder();

}  // namespace quorvex::app
