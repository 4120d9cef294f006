#include "app/shell_actions.h"

#include <windows.h>
#include <objidl.h>
#include <shlobj.h>
#include <shellapi.h>

#include <vector>

#include "pages/gdi_win32.h"
#include "win32/system_library.h"

namespace quorvex::app {
namespace {

// The three identifiers, here rather than from libuuid, which would bring 40 KB of others.
const CLSID kShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The shell's and COM's libraries are loaded on first use, at the finish: imported, they
// would be loaded before the first page is shown.
using SpecialFolderPathFunction = BOOL(WINAPI*)(HWND, LPSTR, int, BOOL);
using CoCreateInstanceFunction = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);

}  // namespace

std::string WithTrailingByteSeparator(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

std::string GetSpecialFolder(int code) {
  if (code != kDesktopFolder) return {};
  char path[260] = {};
  auto specialFolderPath = win32::SystemFunction<SpecialFolderPathFunction>(L"shell32.dll", "SHGetSpecialFolderPathA");
  if (!specialFolderPath || !specialFolderPath(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE)) return {};
  return WithTrailingByteSeparator(path);
}

// Relies on start-up having initialised OLE on this thread.
bool CreateShortcut(const char* shortcutFile, const char* target, const char* description,
                    const char* arguments, const char* workingFolder) {
  if (!shortcutFile || !target) return false;
  auto coCreateInstance = win32::SystemFunction<CoCreateInstanceFunction>(L"ole32.dll", "CoCreateInstance");
  pages::ComPtr<IShellLinkA> link;
  if (!coCreateInstance ||
      FAILED(coCreateInstance(kShellLink, nullptr, CLSCTX_INPROC_SERVER, kShellLinkA, link.Out())))
    return false;
  pages::ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(kPersistFile, file.Out()))) return false;
  link->SetPath(target);
  link->SetShowCmd(SW_SHOW);
  if (description) link->SetDescription(description);
  if (arguments) link->SetArguments(arguments);
  if (workingFolder) link->SetWorkingDirectory(workingFolder);
  std::string name = shortcutFile;
  if (name.find('.') == std::string::npos) name += ".lnk";
  bool saved = false;
  int length = MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, nullptr, 0);
  if (length > 0) {
    std::vector<wchar_t> wide(static_cast<size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide.data(), length);
    saved = SUCCEEDED(file->Save(wide.data(), TRUE));
  }
  return saved;
}

void RunShellVerb(int verb, const char* item, const char* parameters, const char* directory, int showMode) {
  if (verb != kOpenVerb) return;
  if (auto shellExecute = win32::SystemFunction<ShellExecuteFunction>(L"shell32.dll", "ShellExecuteA"))
    shellExecute(nullptr, "open", item ? item : "", parameters, directory ? directory : "",
                 showMode < 0 ? SW_SHOWNORMAL : showMode);
}

}  // namespace quorvex::app
