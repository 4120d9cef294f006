#include "app/shell_actions.h"

#include <windows.h>
#include <objidl.h>
#include <shlobj.h>
#include <shellapi.h>

#include "win32/owners.h"
#include "win32/system_library.h"
#include "win32/system_text.h"

namespace quorvex::app {
namespace {

// The three identifiers, here rather than from libuuid, which would bring 40 KB of others.
const CLSID kShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The shell's and COM's libraries are loaded on first use, at the finish: imported, they
// would be loaded before the first page is shown.
using SpecialFolderPathFunction = BOOL(WINAPI*)(HWND, LPWSTR, int, BOOL);
using CoCreateInstanceFunction = HRESULT(WINAPI*)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);
using ShellExecuteFunction = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);

// Texts reach the shell as UTF-16: a path from the system comes back exactly.
std::wstring Wide(const char* text) { return win32::SystemPath(text); }

}  // namespace

std::string WithTrailingByteSeparator(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

std::string GetSpecialFolder(int code) {
  if (code != kDesktopFolder) return {};
  wchar_t path[MAX_PATH] = {};
  auto specialFolderPath = win32::SystemFunction<SpecialFolderPathFunction>(L"shell32.dll", "SHGetSpecialFolderPathW");
  if (!specialFolderPath || !specialFolderPath(nullptr, path, CSIDL_DESKTOPDIRECTORY, FALSE)) return {};
  return WithTrailingByteSeparator(win32::PathText(path));
}

// Relies on start-up having initialised OLE on this thread.
bool CreateShortcut(const char* shortcutFile, const char* target, const char* description,
                    const char* arguments, const char* workingFolder) {
  if (!shortcutFile || !target) return false;
  auto coCreateInstance = win32::SystemFunction<CoCreateInstanceFunction>(L"ole32.dll", "CoCreateInstance");
  win32::ComPtr<IShellLinkW> link;
  if (!coCreateInstance ||
      FAILED(coCreateInstance(kShellLink, nullptr, CLSCTX_INPROC_SERVER, kShellLinkW, link.Out())))
    return false;
  win32::ComPtr<IPersistFile> file;
  if (FAILED(link->QueryInterface(kPersistFile, file.Out()))) return false;
  link->SetPath(Wide(target).c_str());
  link->SetShowCmd(SW_SHOW);
  if (description) link->SetDescription(Wide(description).c_str());
  if (arguments) link->SetArguments(Wide(arguments).c_str());
  if (workingFolder) link->SetWorkingDirectory(Wide(workingFolder).c_str());
  std::string name = shortcutFile;
  if (name.find('.') == std::string::npos) name += ".lnk";
  return SUCCEEDED(file->Save(Wide(name.c_str()).c_str(), TRUE));
}

void RunShellVerb(int verb, const char* item, const char* parameters, const char* directory, int showMode) {
  if (verb != kOpenVerb) return;
  if (auto shellExecute = win32::SystemFunction<ShellExecuteFunction>(L"shell32.dll", "ShellExecuteW"))
    shellExecute(nullptr, L"open", Wide(item ? item : "").c_str(),
                 parameters ? Wide(parameters).c_str() : nullptr, Wide(directory ? directory : "").c_str(),
                 showMode < 0 ? SW_SHOWNORMAL : showMode);
}

}  // namespace quorvex::app
