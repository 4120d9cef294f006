// The installer's entry point: start-up, then the platform's orderly end.
#include <windows.h>

#include "app/handlers.h"
#include "pages/runtime.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int status = quorvex::app::StartUp();
  quorvex::runtime::EndProgram(status);
}
