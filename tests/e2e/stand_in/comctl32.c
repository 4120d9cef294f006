// A comctl32.dll shaped like version 5.82 (see exports.py). Its code tells the test that
// it, and not Wine's own, is what a program loaded: at load it appends its path and the
// program's to the file QUORVEX_COMCTL32_LOG names. And it refuses, as 5.82 does, the
// control classes that came with version 6, writing "InitCommonControlsEx refused" there
// in place of its path: Wine's own takes any flag.
#include <windows.h>
#include <commctrl.h>

static void Log(const wchar_t* what, DWORD whatLength) {
  wchar_t log[MAX_PATH], line[2 * MAX_PATH + 2];
  if (!GetEnvironmentVariableW(L"QUORVEX_COMCTL32_LOG", log, MAX_PATH)) return;
  DWORD length = 0;
  for (; length < whatLength && length < MAX_PATH; ++length) line[length] = what[length];
  line[length++] = L'\t';
  length += GetModuleFileNameW(NULL, line + length, MAX_PATH);
  line[length++] = L'\n';
  HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written;
  WriteFile(file, line, length * sizeof(wchar_t), &written, NULL);
  CloseHandle(file);
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, void* reserved) {
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH];
  Log(path, GetModuleFileNameW(self, path, MAX_PATH));
  return TRUE;
}

// The classes 5.82 knows, up to ICC_NATIVEFNTCTL_CLASS: ICC_STANDARD_CLASSES and
// ICC_LINK_CLASS belong to version 6.
#define KNOWN_TO_582 0x3FFFu

BOOL WINAPI StandInInitCommonControlsEx(const INITCOMMONCONTROLSEX* controls) {
  if (!controls || controls->dwSize != sizeof *controls || (controls->dwICC & ~KNOWN_TO_582)) {
    static const wchar_t refused[] = L"InitCommonControlsEx refused";
    Log(refused, sizeof refused / sizeof *refused - 1);
    return FALSE;
  }
  typedef BOOL(WINAPI * Init)(const INITCOMMONCONTROLSEX*);
  Init init = (Init)(void*)GetProcAddress(LoadLibraryW(L"wine_comctl32.dll"), "InitCommonControlsEx");
  return init && init(controls);
}
