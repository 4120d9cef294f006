// System DLLs loaded at run time, always from the system folder by full path: a bare name
// is looked up in the program's own folder first, and an installer runs elevated from a
// download folder.
#pragma once

#include <windows.h>

namespace quorvex::win32 {

// The system folder's copy, kept for the process; null when it is not there.
HMODULE SystemLibrary(const wchar_t* name);

// A function by name, or by ordinal (MAKEINTRESOURCEA); null when it is missing.
template <typename Function>
Function SystemFunction(const wchar_t* library, const char* name) {
  HMODULE module = SystemLibrary(library);
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

}  // namespace quorvex::win32
