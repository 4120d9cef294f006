// comctl32 is bound at the first call into it, not when the program loads: loading it
// takes Wine an eighth of the start-up, and the welcome page uses none of it. Each import
// slot the compiler calls through starts at a stub that binds the real function and calls
// it; later calls go straight to comctl32.
#include <windows.h>
#include <commctrl.h>

#include "pages/runtime.h"

namespace {

FARPROC Bind(const char* name) {
  static HMODULE library = LoadLibraryA("comctl32.dll");
  FARPROC function = library ? GetProcAddress(library, name) : nullptr;
  if (!function) quorvex::runtime::Fatal("comctl32.dll");
  return function;
}

}  // namespace

// NAME, its stdcall argument bytes, its result, its parameters and the call's arguments.
#define QUORVEX_BIND(NAME, BYTES, RESULT, PARAMETERS, ARGUMENTS)                        \
  extern "C" RESULT WINAPI Bind##NAME PARAMETERS;                                       \
  extern "C" void* slot##NAME __asm__("__imp__" #NAME "@" #BYTES);                      \
  void* slot##NAME = reinterpret_cast<void*>(&Bind##NAME);                              \
  extern "C" RESULT WINAPI Bind##NAME PARAMETERS {                                      \
    slot##NAME = reinterpret_cast<void*>(Bind(#NAME));                                  \
    return reinterpret_cast<decltype(&Bind##NAME)>(slot##NAME) ARGUMENTS;               \
  }

QUORVEX_BIND(InitCommonControlsEx, 4, BOOL, (const INITCOMMONCONTROLSEX* controls), (controls))
QUORVEX_BIND(SetWindowSubclass, 16, BOOL,
             (HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data),
             (window, procedure, id, data))
QUORVEX_BIND(GetWindowSubclass, 16, BOOL,
             (HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR* data),
             (window, procedure, id, data))
QUORVEX_BIND(RemoveWindowSubclass, 12, BOOL, (HWND window, SUBCLASSPROC procedure, UINT_PTR id),
             (window, procedure, id))
QUORVEX_BIND(DefSubclassProc, 16, LRESULT, (HWND window, UINT message, WPARAM wParam, LPARAM lParam),
             (window, message, wParam, lParam))
QUORVEX_BIND(ImageList_Create, 20, HIMAGELIST, (int cx, int cy, UINT flags, int initial, int grow),
             (cx, cy, flags, initial, grow))
QUORVEX_BIND(ImageList_AddMasked, 12, int, (HIMAGELIST list, HBITMAP bitmap, COLORREF mask),
             (list, bitmap, mask))
QUORVEX_BIND(ImageList_Destroy, 4, BOOL, (HIMAGELIST list), (list))
