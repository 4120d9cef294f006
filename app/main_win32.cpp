// The installer's entry point: start-up, then the platform's orderly end.
#include <windows.h>

#include <cstdlib>

#include "app/handlers.h"
#include "pages/runtime.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int status = quorvex::app::StartUp();
  quorvex::runtime::EndProgram(status);
}

// The library's own handler prints the demangled type of an escaped exception to a
// console this program does not have; aborting keeps 46 KB of demangler out.
namespace __gnu_cxx {
void __verbose_terminate_handler() { abort(); }
}
