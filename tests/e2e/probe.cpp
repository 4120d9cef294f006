// Looks at and starts the windows of other programs, from inside the same Wine session,
// for the end-to-end harness. Output is JSON, one object a line, texts in UTF-8.
//
//   probe [--desktop NAME] list
//   probe [--desktop NAME] children HWND
//   probe [--desktop NAME] wait-visible TITLE TIMEOUT_MS
//   probe [--desktop NAME] foreground
//   probe [--desktop NAME] idle HWND TIMEOUT_MS
//   probe [--desktop NAME] tree HWND               a tree view's items, depth first
//   probe [--desktop NAME] focus HWND              the window with the keyboard focus
//                                                  in HWND's thread, or {"hwnd":0}
//   probe [--desktop NAME] launch-and-time [--close] EXE TITLE [TIMEOUT_MS]
//   probe [--desktop NAME] run EXE [ARG...]        exit status is the program's
//   probe [--desktop NAME] time-run EXE [ARG...]   ms from CreateProcess to its end
//   probe time-write SOURCE TARGET                 ms to write SOURCE's bytes as TARGET
//   probe font FACE
//   probe [--desktop NAME] cursor                  the pointer's position and cursor
//                                                  handle, and this process's arrow and
//                                                  hand (the same handles on Windows,
//                                                  where system cursors are shared;
//                                                  not on Wine)
//   probe [--desktop NAME] window-at X Y           the window under a screen point
//   probe [--desktop NAME] sample-cursor arrow|hand
//                                                  (serve only) a 64 x 64 window at the
//                                                  desktop's top-left corner whose
//                                                  pointer is that system cursor, until
//                                                  closed: the pointer over it shows the
//                                                  system's shape
//   probe [--desktop NAME] serve                   the commands above, and launch,
//                                                  launch-with, wait-exit, close, kill,
//                                                  from stdin
//
//   launch-with [--in DIR] [--set NAME=VALUE]... EXE [ARG...]
//       launch, but in DIR as current directory and with our environment plus NAME=VALUE
//       (a NAME may start with "=", as the hidden "=D:" of a drive's remembered folder)
//
// Arguments come through GetCommandLineW: bash hands Wine UTF-8, Wine hands us UTF-16.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string out(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr,
                      nullptr);
  return out;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), out.data(), size);
  return out;
}

// WriteFile, not stdio: no text-mode CR, no buffer to lose when the harness kills us.
void Emit(const std::string& line) {
  std::string out = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), DWORD(out.size()), &written, nullptr);
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// A JSON object built field by field, in order.
class Json {
 public:
  Json& Field(const char* name, const std::string& raw) {
    body_ += (body_.empty() ? "" : ",") + Quote(name) + ":" + raw;
    return *this;
  }
  Json& Text(const char* name, const std::wstring& text) { return Field(name, Quote(Utf8(text))); }
  Json& Number(const char* name, long long value) { return Field(name, std::to_string(value)); }
  Json& Number(const char* name, double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return Field(name, buffer);
  }
  Json& Bool(const char* name, bool value) { return Field(name, value ? "true" : "false"); }
  Json& Rect(const char* name, const RECT& r) {
    return Field(name, "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                           std::to_string(r.right) + "," + std::to_string(r.bottom) + "]");
  }
  std::string str() const { return "{" + body_ + "}"; }
  void Emit() const { ::Emit(str()); }

 private:
  std::string body_;
};

void EmitError(const std::string& message) { Json().Field("error", Quote(message)).Emit(); }

long long Handle(HWND hwnd) { return (long long)(uintptr_t)hwnd; }

std::wstring WindowText(HWND hwnd) {
  // Reads the stored text without a message: a hung program cannot stall us.
  wchar_t buffer[1024];
  int n = InternalGetWindowText(hwnd, buffer, 1024);
  return std::wstring(buffer, n > 0 ? n : 0);
}

std::wstring ClassName(HWND hwnd) {
  wchar_t buffer[256];
  int n = GetClassNameW(hwnd, buffer, 256);
  return std::wstring(buffer, n > 0 ? n : 0);
}

Json Describe(HWND hwnd) {
  RECT window{}, client{};
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  OffsetRect(&client, origin.x, origin.y);
  DWORD pid = 0;
  DWORD tid = GetWindowThreadProcessId(hwnd, &pid);
  Json json;
  json.Number("hwnd", Handle(hwnd))
      .Text("title", WindowText(hwnd))
      .Text("class", ClassName(hwnd))
      .Rect("rect", window)
      .Rect("client", client)
      .Bool("visible", IsWindowVisible(hwnd))
      .Bool("enabled", IsWindowEnabled(hwnd))
      .Number("style", (long long)(DWORD)GetWindowLongW(hwnd, GWL_STYLE))
      .Number("exstyle", (long long)(DWORD)GetWindowLongW(hwnd, GWL_EXSTYLE))
      .Number("owner", Handle(GetWindow(hwnd, GW_OWNER)))
      .Number("pid", (long long)pid)
      .Number("tid", (long long)tid);
  return json;
}

BOOL CALLBACK Collect(HWND hwnd, LPARAM list) {
  reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> found;
  EnumWindows(Collect, reinterpret_cast<LPARAM>(&found));
  return found;
}

bool OfOtherProcess(HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  return pid != GetCurrentProcessId();
}

void List() {
  for (HWND hwnd : TopLevelWindows())
    if (OfOtherProcess(hwnd)) Describe(hwnd).Emit();
}

bool Children(const std::wstring& argument) {
  HWND parent = (HWND)(uintptr_t)_wcstoui64(argument.c_str(), nullptr, 0);
  if (!IsWindow(parent)) {
    EmitError("no window " + Utf8(argument));
    return false;
  }
  std::vector<HWND> found;
  EnumChildWindows(parent, Collect, reinterpret_cast<LPARAM>(&found));
  for (HWND hwnd : found) {
    Json json = Describe(hwnd);
    json.Number("parent", Handle(GetParent(hwnd))).Number("id", (long long)GetDlgCtrlID(hwnd));
    if (ClassName(hwnd) == L"Button") {
      DWORD_PTR check = 0;
      if (SendMessageTimeoutW(hwnd, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 1000, &check))
        json.Number("check", (long long)check);
    }
    json.Emit();
  }
  return true;
}

// A visible top-level window with exactly this title, of the given process if not 0.
HWND FindVisible(const std::wstring& title, DWORD pid) {
  for (HWND hwnd = FindWindowExW(nullptr, nullptr, nullptr, title.c_str()); hwnd;
       hwnd = FindWindowExW(nullptr, hwnd, nullptr, title.c_str())) {
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (IsWindowVisible(hwnd) && owner != GetCurrentProcessId() && (!pid || owner == pid))
      return hwnd;
  }
  return nullptr;
}

bool PaintPending(HWND hwnd) {
  if (GetUpdateRect(hwnd, nullptr, FALSE)) return true;
  std::vector<HWND> children;
  EnumChildWindows(hwnd, Collect, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children)
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) return true;
  return false;
}

double Now();

// Until the window's thread answers a message and nothing of the window is left to paint:
// what a person sees is then what the program drew.
bool WaitIdle(HWND hwnd, double timeout) {
  double deadline = Now() + timeout;
  for (;;) {
    DWORD_PTR ignored;
    double left = deadline - Now();
    if (left <= 0 || !IsWindow(hwnd)) return false;
    if (SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, UINT(left), &ignored) &&
        !PaintPending(hwnd))
      return true;
    Sleep(1);
  }
}

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return double(count.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

// Polls every millisecond; the window or null after the timeout.
HWND WaitVisible(const std::wstring& title, DWORD pid, double timeout, HANDLE process) {
  double deadline = Now() + timeout;
  for (;;) {
    if (HWND hwnd = FindVisible(title, pid)) return hwnd;
    if (Now() >= deadline) return nullptr;
    if (process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return nullptr;
    Sleep(1);
  }
}

std::wstring g_desktop;  // empty: the one the probe was started on

// Unix paths are what the harness has; Wine maps them to drive letters.
std::wstring DosPath(const std::wstring& path) {
  if (path.empty() || path[0] != L'/') return path;
  using ToDos = WCHAR*(__cdecl*)(const char*);
  auto to_dos = reinterpret_cast<ToDos>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
  if (to_dos) {
    if (WCHAR* dos = to_dos(Utf8(path).c_str())) {
      std::wstring out = dos;
      HeapFree(GetProcessHeap(), 0, dos);
      return out;
    }
  }
  std::wstring out = L"Z:" + path;
  for (auto& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

// The Windows quoting rules CommandLineToArgvW undoes.
std::wstring QuoteArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
    return argument;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// The program and its arguments, quoted as CommandLineToArgvW reads them back.
std::wstring CommandLine(const std::wstring& exe, const std::vector<std::wstring>& argv) {
  std::wstring command = QuoteArgument(exe);
  for (size_t i = 1; i < argv.size(); ++i) command += L" " + QuoteArgument(argv[i]);
  return command;
}

// Starts the program in its own folder (or in the one given), on our desktop; with an
// environment block, that instead of ours.
bool Launch(const std::vector<std::wstring>& argv, PROCESS_INFORMATION* info,
            const std::wstring* in = nullptr, std::vector<wchar_t>* environment = nullptr) {
  std::wstring exe = DosPath(argv[0]);
  std::wstring folder = in ? DosPath(*in) : exe.substr(0, exe.find_last_of(L"\\/") + 1);
  std::wstring command = CommandLine(exe, argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!g_desktop.empty()) startup.lpDesktop = g_desktop.data();
  // No standard handles: else Wine hands the program our Unix stdin and stdout, and
  // whoever reads our output waits for the program too. Wine passes on our Unix stderr
  // whatever we do: callers that read it must not wait for its end.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = INVALID_HANDLE_VALUE;
  DWORD flags = environment ? CREATE_UNICODE_ENVIRONMENT : 0;
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, flags,
                      environment ? environment->data() : nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, info)) {
    EmitError("cannot start " + Utf8(exe) + ": error " + std::to_string(GetLastError()));
    return false;
  }
  return true;
}

// Our environment with these NAME=VALUE entries put in, replacing any of the same name.
std::vector<wchar_t> EnvironmentWith(const std::vector<std::wstring>& entries) {
  auto name = [](const std::wstring& entry) {
    size_t equals = entry.find(L'=', 1);  // a leading "=" belongs to the name
    std::wstring out = entry.substr(0, equals);
    CharUpperBuffW(out.data(), DWORD(out.size()));
    return out;
  };
  std::vector<std::wstring> all;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p; p += wcslen(p) + 1) all.push_back(p);
  FreeEnvironmentStringsW(block);
  for (const std::wstring& entry : entries) {
    std::wstring key = name(entry);
    all.erase(std::remove_if(all.begin(), all.end(), [&](const std::wstring& e) { return name(e) == key; }),
              all.end());
    all.push_back(entry);
  }
  std::vector<wchar_t> out;
  for (const std::wstring& entry : all) {
    out.insert(out.end(), entry.begin(), entry.end());
    out.push_back(L'\0');
  }
  out.push_back(L'\0');
  return out;
}

bool LaunchWith(std::vector<std::wstring> args, std::map<DWORD, HANDLE>& launched) {
  std::wstring in;
  bool has_in = false;
  std::vector<std::wstring> set;
  while (args.size() >= 2 && (args[0] == L"--in" || args[0] == L"--set")) {
    if (args[0] == L"--in") {
      in = args[1];
      has_in = true;
    } else {
      set.push_back(args[1]);
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) {
    EmitError("launch-with [--in DIR] [--set NAME=VALUE]... EXE [ARG...]");
    return false;
  }
  std::vector<wchar_t> environment = EnvironmentWith(set);
  PROCESS_INFORMATION info{};
  if (!Launch(args, &info, has_in ? &in : nullptr, &environment)) return false;
  CloseHandle(info.hThread);
  launched[info.dwProcessId] = info.hProcess;
  Json().Number("pid", (long long)info.dwProcessId).Emit();
  return true;
}

// The items of another process's tree view: its messages take pointers into that process,
// so the item and its text live in memory borrowed there.
bool Tree(const std::wstring& argument) {
  HWND tree = (HWND)(uintptr_t)_wcstoui64(argument.c_str(), nullptr, 0);
  DWORD pid = 0;
  if (!IsWindow(tree) || !GetWindowThreadProcessId(tree, &pid)) {
    EmitError("no window " + Utf8(argument));
    return false;
  }
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) {
    EmitError("cannot open process " + std::to_string(pid));
    return false;
  }
  const size_t kText = 520;
  char* remote = static_cast<char*>(
      VirtualAllocEx(process, nullptr, sizeof(TVITEMW) + kText * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
  bool ok = remote != nullptr;
  auto send = [&](UINT message, WPARAM w, LPARAM l, DWORD_PTR* result) {
    return SendMessageTimeoutW(tree, message, w, l, SMTO_ABORTIFHUNG, 5000, result) != 0;
  };
  DWORD_PTR selected = 0;
  ok = ok && send(TVM_GETNEXTITEM, TVGN_CARET, 0, &selected);
  std::vector<std::pair<DWORD_PTR, int>> stack;
  DWORD_PTR root = 0;
  ok = ok && send(TVM_GETNEXTITEM, TVGN_ROOT, 0, &root);
  if (ok && root) stack.push_back({root, 0});
  while (ok && !stack.empty()) {
    auto [item, depth] = stack.back();
    stack.pop_back();
    TVITEMW query{};
    query.mask = TVIF_TEXT | TVIF_STATE;
    query.hItem = reinterpret_cast<HTREEITEM>(item);
    query.stateMask = TVIS_EXPANDED;
    query.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
    query.cchTextMax = int(kText);
    wchar_t text[kText] = {};
    DWORD_PTR got = 0;
    ok = WriteProcessMemory(process, remote, &query, sizeof query, nullptr) &&
         send(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote), &got) && got &&
         ReadProcessMemory(process, remote, &query, sizeof query, nullptr) &&
         ReadProcessMemory(process, remote + sizeof(TVITEMW), text, sizeof text - sizeof(wchar_t), nullptr);
    if (!ok) break;
    Json()
        .Text("text", text)
        .Number("depth", (long long)depth)
        .Bool("selected", item == selected)
        .Bool("expanded", (query.state & TVIS_EXPANDED) != 0)
        .Emit();
    DWORD_PTR next = 0, child = 0;
    ok = send(TVM_GETNEXTITEM, TVGN_NEXT, item, &next) && send(TVM_GETNEXTITEM, TVGN_CHILD, item, &child);
    if (next) stack.push_back({next, depth});
    if (child) stack.push_back({child, depth + 1});
  }
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  if (!ok) EmitError("cannot read the tree " + Utf8(argument));
  return ok;
}

// For benchmarks: the program's output goes to NUL, as a shell's >/dev/null would send it.
bool TimeRun(const std::vector<std::wstring>& argv) {
  if (argv.empty()) {
    EmitError("time-run EXE [ARG...]");
    return false;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            &inherit, OPEN_EXISTING, 0, nullptr);
  std::wstring exe = DosPath(argv[0]);
  std::wstring command = CommandLine(exe, argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (!g_desktop.empty()) startup.lpDesktop = g_desktop.data();
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = null;
  PROCESS_INFORMATION info{};
  double start = Now();
  if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &info)) {
    EmitError("cannot start " + Utf8(exe) + ": error " + std::to_string(GetLastError()));
    CloseHandle(null);
    return false;
  }
  WaitForSingleObject(info.hProcess, INFINITE);
  double elapsed = Now() - start;
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  Json().Number("ms", elapsed).Number("exit", (long long)(int32_t)code).Emit();
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  CloseHandle(null);
  return true;
}

// The installer writes its archive from memory in one CreateFile, WriteFile, CloseHandle;
// this times the same calls on bytes read beforehand.
bool TimeWrite(const std::vector<std::wstring>& args) {
  if (args.size() != 2) {
    EmitError("time-write SOURCE TARGET");
    return false;
  }
  std::wstring source = DosPath(args[0]), target = DosPath(args[1]);
  HANDLE in = CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) {
    EmitError("cannot open " + Utf8(source));
    return false;
  }
  std::vector<char> bytes(GetFileSize(in, nullptr));
  DWORD got = 0;
  bool read = ReadFile(in, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size();
  CloseHandle(in);
  if (!read) {
    EmitError("cannot read " + Utf8(source));
    return false;
  }
  double start = Now();
  HANDLE out = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
  DWORD written = 0;
  bool ok = out != INVALID_HANDLE_VALUE &&
            WriteFile(out, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  if (out != INVALID_HANDLE_VALUE) ok = CloseHandle(out) && ok;
  double elapsed = Now() - start;
  if (!ok) {
    EmitError("cannot write " + Utf8(target) + ": error " + std::to_string(GetLastError()));
    return false;
  }
  Json().Number("ms", elapsed).Number("bytes", (long long)bytes.size()).Emit();
  return true;
}

// Asks every top-level window of the process to close, as the close box would.
void CloseProcessWindows(DWORD pid) {
  for (HWND hwnd : TopLevelWindows()) {
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    if (owner == pid && IsWindowVisible(hwnd)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
}

bool LaunchAndTime(std::vector<std::wstring> args) {
  bool close = false;
  if (!args.empty() && args[0] == L"--close") {
    close = true;
    args.erase(args.begin());
  }
  if (args.size() < 2) {
    EmitError("launch-and-time [--close] EXE TITLE [TIMEOUT_MS]");
    return false;
  }
  double timeout = args.size() > 2 ? _wtof(args[2].c_str()) : 30000;
  PROCESS_INFORMATION info{};
  double start = Now();
  if (!Launch({args[0]}, &info)) return false;
  HWND hwnd = WaitVisible(args[1], info.dwProcessId, timeout, info.hProcess);
  double elapsed = Now() - start;
  Json json;
  json.Number("pid", (long long)info.dwProcessId);
  bool ok = hwnd != nullptr;
  if (ok) {
    json.Number("ms", elapsed).Number("hwnd", Handle(hwnd));
  } else {
    DWORD code = 0;
    bool ended = WaitForSingleObject(info.hProcess, 0) == WAIT_OBJECT_0;
    if (ended) GetExitCodeProcess(info.hProcess, &code);
    json.Field("error", Quote(ended ? "the program ended before its window appeared"
                                    : "no visible window with that title in time"));
    if (ended) json.Number("exit", (long long)(int32_t)code);
  }
  if (close) {
    CloseProcessWindows(info.dwProcessId);
    if (WaitForSingleObject(info.hProcess, 10000) != WAIT_OBJECT_0) {
      TerminateProcess(info.hProcess, 1);
      WaitForSingleObject(info.hProcess, 5000);
      json.Bool("killed", true);
    }
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    json.Number("exit", (long long)(int32_t)code);
  }
  json.Emit();
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return ok;
}

// Prints the pid, waits, prints the full exit code and passes it on.
int Run(const std::vector<std::wstring>& argv) {
  if (argv.empty()) {
    EmitError("run EXE [ARG...]");
    return 1;
  }
  PROCESS_INFORMATION info{};
  if (!Launch(argv, &info)) return 1;
  Json().Number("pid", (long long)info.dwProcessId).Emit();
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  Json().Number("pid", (long long)info.dwProcessId).Number("exit", (long long)(int32_t)code).Emit();
  return int(code);
}

// The family names a font's own name table gives (name 1, Windows platform).
std::vector<std::wstring> NameTableFamilies(HDC dc) {
  std::vector<std::wstring> families;
  const DWORD tag = 'n' | 'a' << 8 | 'm' << 16 | 'e' << 24;
  DWORD size = GetFontData(dc, tag, 0, nullptr, 0);
  if (size == GDI_ERROR || size < 6) return families;
  std::vector<unsigned char> table(size);
  GetFontData(dc, tag, 0, table.data(), size);
  auto u16 = [&](size_t at) { return at + 2 <= size ? unsigned(table[at] << 8 | table[at + 1]) : 0u; };
  unsigned count = u16(2), strings = u16(4);
  for (unsigned i = 0; i < count; ++i) {
    size_t record = 6 + 12 * size_t(i);
    if (u16(record) != 3 || u16(record + 6) != 1) continue;
    size_t length = u16(record + 8), offset = strings + u16(record + 10);
    std::wstring name;
    for (size_t at = offset; at + 1 < offset + length && at + 1 < size; at += 2)
      name += wchar_t(u16(at));
    bool seen = false;
    for (auto& f : families) seen = seen || f == name;
    if (!seen) families.push_back(name);
  }
  return families;
}

// What GDI makes of a face name: the face it reports, the font's own family names, and
// whether it has glyphs for Chinese text.
bool Font(const std::wstring& face) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           DEFAULT_PITCH, face.c_str());
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t selected[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, selected);
  char selected_ansi[LF_FACESIZE * 2] = {};
  GetTextFaceA(dc, sizeof selected_ansi, selected_ansi);
  const wchar_t sample[] = L"\x5b89\x88c5\x7a0b\x5e8f";  // 安装程序
  WORD glyphs[4] = {};
  GetGlyphIndicesW(dc, sample, 4, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
  bool cjk = true;
  for (WORD g : glyphs) cjk = cjk && g != 0xffff && g != 0;
  std::string families = "[";
  for (auto& f : NameTableFamilies(dc)) families += (families.size() > 1 ? "," : "") + Quote(Utf8(f));
  families += "]";
  // The ANSI face is GBK: hex, so that nothing re-encodes it on the way.
  std::string hex;
  for (const char* p = selected_ansi; *p; ++p) {
    char byte[3];
    std::snprintf(byte, sizeof byte, "%02x", (unsigned char)*p);
    hex += byte;
  }
  Json()
      .Text("requested", face)
      .Text("face", selected)
      .Field("face_ansi_hex", Quote(hex))
      .Field("families", families)
      .Bool("cjk_glyphs", cjk)
      .Emit();
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return true;
}

// The sample window lives on a thread of its own, with its own message loop, so that the
// system can ask it for its cursor while the serve loop waits for commands.
struct Sample {
  const char* shape;
  std::wstring title;
  HANDLE made;
  HWND hwnd = nullptr;
};

LRESULT CALLBACK SampleProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

DWORD WINAPI SampleCursorThread(void* parameter) {
  auto* sample = static_cast<Sample*>(parameter);
  std::wstring name = L"Probe " + sample->title;
  WNDCLASSW wc{};
  wc.lpfnWndProc = SampleProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorA(nullptr, sample->shape);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = name.c_str();
  RegisterClassW(&wc);
  sample->hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, name.c_str(), sample->title.c_str(),
                                 WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, wc.hInstance, nullptr);
  SetEvent(sample->made);
  if (!sample->hwnd) return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  UnregisterClassW(name.c_str(), wc.hInstance);
  return 0;
}

bool SampleCursor(const std::wstring& shape) {
  static Sample samples[] = {{IDC_HAND, L"cursor hand", nullptr}, {IDC_ARROW, L"cursor arrow", nullptr}};
  Sample* sample = nullptr;
  for (Sample& s : samples)
    if (s.title == L"cursor " + shape) sample = &s;
  if (!sample) {
    EmitError("no cursor named " + Utf8(shape));
    return false;
  }
  if (!sample->hwnd || !IsWindow(sample->hwnd)) {
    sample->made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, SampleCursorThread, sample, 0, nullptr);
    if (!thread) return false;
    CloseHandle(thread);
    WaitForSingleObject(sample->made, 5000);
    CloseHandle(sample->made);
  }
  if (!sample->hwnd) {
    EmitError("the sample window was not made");
    return false;
  }
  Describe(sample->hwnd).Emit();
  return true;
}

bool Dispatch(const std::vector<std::wstring>& args, std::map<DWORD, HANDLE>& launched);

// One command a line, its arguments separated by tabs, in UTF-8; each answer ends with
// a line {"done":true} or {"done":false}. Programs started here can be waited for later.
int Serve() {
  std::map<DWORD, HANDLE> launched;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char buffer[4096];
  DWORD got = 0;
  for (;;) {
    size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::wstring> args;
      size_t start = 0;
      for (;;) {
        size_t tab = line.find('\t', start);
        args.push_back(Wide(line.substr(start, tab - start)));
        if (tab == std::string::npos) break;
        start = tab + 1;
      }
      if (args.size() == 1 && args[0].empty()) continue;
      bool ok = Dispatch(args, launched);
      Json().Bool("done", ok).Emit();
    }
    if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
    pending.append(buffer, got);
  }
  for (auto& [pid, process] : launched) CloseHandle(process);
  return 0;
}

HANDLE ProcessOf(std::map<DWORD, HANDLE>& launched, DWORD pid, DWORD access) {
  auto it = launched.find(pid);
  if (it != launched.end()) return it->second;
  return OpenProcess(access, FALSE, pid);
}

bool Dispatch(const std::vector<std::wstring>& args, std::map<DWORD, HANDLE>& launched) {
  const std::wstring& command = args[0];
  std::vector<std::wstring> rest(args.begin() + 1, args.end());
  if (command == L"list") {
    List();
    return true;
  }
  if (command == L"children" && rest.size() == 1) return Children(rest[0]);
  if (command == L"wait-visible" && rest.size() == 2) {
    HWND hwnd = WaitVisible(rest[0], 0, _wtof(rest[1].c_str()), nullptr);
    if (!hwnd) {
      EmitError("no visible window titled " + Quote(Utf8(rest[0])) + " after " +
                Utf8(rest[1]) + " ms");
      return false;
    }
    Describe(hwnd).Emit();
    return true;
  }
  if (command == L"idle" && rest.size() == 2) {
    HWND hwnd = (HWND)(uintptr_t)_wcstoui64(rest[0].c_str(), nullptr, 0);
    bool idle = WaitIdle(hwnd, _wtof(rest[1].c_str()));
    Json().Bool("idle", idle).Emit();
    return idle;
  }
  if (command == L"foreground") {
    // Keys go to the foreground window: a caller waits for the right one first.
    HWND hwnd = GetForegroundWindow();
    if (hwnd)
      Describe(hwnd).Emit();
    else
      Json().Number("hwnd", 0LL).Emit();
    return true;
  }
  if (command == L"launch-and-time") return LaunchAndTime(rest);
  if (command == L"launch-with") return LaunchWith(rest, launched);
  if (command == L"tree" && rest.size() == 1) return Tree(rest[0]);
  if (command == L"focus" && rest.size() == 1) {
    HWND hwnd = (HWND)(uintptr_t)_wcstoui64(rest[0].c_str(), nullptr, 0);
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!IsWindow(hwnd) || !GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &info)) {
      EmitError("no thread of window " + Utf8(rest[0]));
      return false;
    }
    if (info.hwndFocus)
      Describe(info.hwndFocus).Emit();
    else
      Json().Number("hwnd", 0LL).Emit();
    return true;
  }
  if (command == L"font" && rest.size() == 1) return Font(rest[0]);
  if (command == L"sample-cursor" && rest.size() == 1) return SampleCursor(rest[0]);
  if (command == L"window-at" && rest.size() == 2) {
    POINT point{_wtoi(rest[0].c_str()), _wtoi(rest[1].c_str())};
    HWND hwnd = WindowFromPoint(point);
    if (hwnd)
      Describe(hwnd).Emit();
    else
      Json().Number("hwnd", 0LL).Emit();
    return true;
  }
  if (command == L"cursor" && rest.empty()) {
    CURSORINFO info{};
    info.cbSize = sizeof info;
    if (!GetCursorInfo(&info)) {
      EmitError("no cursor: error " + std::to_string(GetLastError()));
      return false;
    }
    Json()
        .Number("cursor", (long long)(uintptr_t)info.hCursor)
        .Bool("showing", (info.flags & CURSOR_SHOWING) != 0)
        .Number("x", (long long)info.ptScreenPos.x)
        .Number("y", (long long)info.ptScreenPos.y)
        .Number("arrow", (long long)(uintptr_t)LoadCursorA(nullptr, IDC_ARROW))
        .Number("hand", (long long)(uintptr_t)LoadCursorA(nullptr, IDC_HAND))
        .Emit();
    return true;
  }
  if (command == L"time-run") return TimeRun(rest);
  if (command == L"time-write") return TimeWrite(rest);
  if (command == L"launch" && !rest.empty()) {
    PROCESS_INFORMATION info{};
    if (!Launch(rest, &info)) return false;
    CloseHandle(info.hThread);
    launched[info.dwProcessId] = info.hProcess;
    Json().Number("pid", (long long)info.dwProcessId).Emit();
    return true;
  }
  if (command == L"wait-exit" && rest.size() == 2) {
    DWORD pid = wcstoul(rest[0].c_str(), nullptr, 0);
    HANDLE process = ProcessOf(launched, pid, SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION);
    if (!process) {
      EmitError("no process " + Utf8(rest[0]));
      return false;
    }
    DWORD wait = WaitForSingleObject(process, DWORD(_wtof(rest[1].c_str())));
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(process, &code);
    Json json;
    json.Number("pid", (long long)pid).Bool("ended", wait == WAIT_OBJECT_0);
    if (wait == WAIT_OBJECT_0) json.Number("exit", (long long)(int32_t)code);
    json.Emit();
    if (!launched.count(pid)) CloseHandle(process);
    return wait == WAIT_OBJECT_0;
  }
  if (command == L"close" && rest.size() == 1) {
    HWND hwnd = (HWND)(uintptr_t)_wcstoui64(rest[0].c_str(), nullptr, 0);
    return IsWindow(hwnd) && PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
  if (command == L"kill" && rest.size() == 1) {
    DWORD pid = wcstoul(rest[0].c_str(), nullptr, 0);
    HANDLE process = ProcessOf(launched, pid, PROCESS_TERMINATE | SYNCHRONIZE);
    if (!process) return false;
    bool ok = TerminateProcess(process, 1) && WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
    if (!launched.count(pid)) CloseHandle(process);
    return ok;
  }
  EmitError("unknown command or wrong arguments: " + Utf8(command));
  return false;
}

bool UseDesktop(const std::wstring& name) {
  HDESK desktop = OpenDesktopW(name.c_str(), 0, FALSE, GENERIC_ALL);
  if (!desktop || !SetThreadDesktop(desktop)) {
    EmitError("cannot use desktop " + Utf8(name) + ": error " + std::to_string(GetLastError()));
    return false;
  }
  g_desktop = name;
  return true;
}

}  // namespace

int main() {
  // A terminal shows our UTF-8 as such; pipes get the bytes unchanged anyway.
  SetConsoleOutputCP(CP_UTF8);
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  std::vector<std::wstring> args(argv + 1, argv + argc);
  LocalFree(argv);
  if (args.size() >= 2 && args[0] == L"--desktop") {
    if (!UseDesktop(args[1])) return 2;
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) {
    EmitError("usage: probe [--desktop NAME] list|children|wait-visible|launch-and-time|run|time-run|time-write|font|serve");
    return 2;
  }
  if (args[0] == L"serve") return Serve();
  if (args[0] == L"run") return Run({args.begin() + 1, args.end()});
  std::map<DWORD, HANDLE> launched;
  return Dispatch(args, launched) ? 0 : 1;
}
