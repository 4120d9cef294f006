// The smallest GUI program the harness drives: one window, 402x288, centred, painted one
// colour. It shows what reached it: a click leaves a red 7x7 mark on the spot, a double
// click turns the background green, Return and Tab colour the top-left 20x20 corner
// yellow and magenta. Escape ends it with the --exit code; closing it ends it with 0.
//
//   one_window [--title TITLE] [--exit CODE]
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace {

const COLORREF kBackground = RGB(32, 128, 192);
const COLORREF kDoubleClicked = RGB(0, 160, 0);
const COLORREF kMark = RGB(255, 0, 0);
const COLORREF kReturn = RGB(255, 255, 0);
const COLORREF kTab = RGB(255, 0, 255);

int g_escape_code = 0;
int g_exit_code = 0;
COLORREF g_background = kBackground;
COLORREF g_corner = kBackground;
// Plain arrays: the program is also the start-up baseline, so it carries no C++ library.
POINT g_marks[64];
int g_mark_count = 0;

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      RECT client;
      GetClientRect(hwnd, &client);
      Fill(dc, client, g_background);
      Fill(dc, {0, 0, 20, 20}, g_corner == kBackground ? g_background : g_corner);
      for (int i = 0; i < g_mark_count; ++i) {
        POINT p = g_marks[i];
        Fill(dc, {p.x - 3, p.y - 3, p.x + 4, p.y + 4}, kMark);
      }
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_LBUTTONDOWN:
      if (g_mark_count < 64) g_marks[g_mark_count++] = {short(LOWORD(lparam)), short(HIWORD(lparam))};
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDBLCLK:
      g_background = kDoubleClicked;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_ESCAPE) {
        g_exit_code = g_escape_code;
        DestroyWindow(hwnd);
      } else if (wparam == VK_RETURN || wparam == VK_TAB) {
        g_corner = wparam == VK_RETURN ? kReturn : kTab;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(g_exit_code);
      return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  wchar_t title[256] = L"one window";
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!wcscmp(argv[i], L"--title")) lstrcpynW(title, argv[i + 1], 256);
    if (!wcscmp(argv[i], L"--exit")) g_escape_code = _wtoi(argv[i + 1]);
  }
  LocalFree(argv);

  WNDCLASSW window_class{};
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  window_class.lpszClassName = L"QuorvexOneWindow";
  RegisterClassW(&window_class);

  const int width = 402, height = 288;
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  HWND hwnd = CreateWindowExW(0, window_class.lpszClassName, title,
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, x, y,
                              width, height, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 3;
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return int(message.wParam);
}
