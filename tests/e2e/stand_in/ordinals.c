// Loads comctl32.dll from the system folder and prints, for each subclass function, what
// its ordinal and its name resolve to. Exit status 0 when every ordinal resolves and each
// name either resolves to the same address or, with --ordinal-only, not at all.
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(int argc, char** argv) {
  static const char* const names[] = {"SetWindowSubclass", "GetWindowSubclass", "RemoveWindowSubclass",
                                      "DefSubclassProc"};
  int ordinalOnly = argc > 1 && strcmp(argv[1], "--ordinal-only") == 0;
  wchar_t path[MAX_PATH];
  UINT length = GetSystemDirectoryW(path, MAX_PATH - 14);
  wcscpy(path + length, L"\\comctl32.dll");
  HMODULE module = LoadLibraryW(path);
  if (!module) {
    printf("cannot load %ls: error %lu\n", path, GetLastError());
    return 2;
  }
  int good = 1;
  for (int i = 0; i < 4; i++) {
    FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(410 + i));
    FARPROC byName = GetProcAddress(module, names[i]);
    int ok = byOrdinal && byName == (ordinalOnly ? NULL : byOrdinal);
    printf("%d %p %s %p%s\n", 410 + i, (void*)byOrdinal, names[i], (void*)byName, ok ? "" : " wrong");
    good &= ok;
  }
  return good ? 0 : 1;
}
