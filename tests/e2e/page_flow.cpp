// A stand-in for the installer's first pages, with the titles, size, button spots and
// radio buttons the end-to-end tests know them by (page_facts.h, written from pages.py):
// welcome, style, folder. The buttons are drawn, not child windows, as on the real pages.
// Titles are GBK, through the ANSI calls.
//
// next goes on; on the folder page it ends the program with 0 and shows no progress page,
// which a walk of the installer must report as a failure. exit ends it with 1, Escape
// with 0.
#include <windows.h>

#include "page_facts.h"

namespace {

const COLORREF kPageColours[] = {RGB(240, 240, 240), RGB(220, 235, 250), RGB(250, 235, 220)};

const int kFolderPage = int(sizeof kTitles / sizeof *kTitles) - 1;  // where next installs

int g_page = 0;
int g_exit_code = 0;
HWND g_radios[kMostRadios];

void Quit(HWND hwnd, int code) {
  g_exit_code = code;
  DestroyWindow(hwnd);
}

void ShowPage(HWND hwnd, int page) {
  g_page = page;
  SetWindowTextA(hwnd, kTitles[page]);
  for (HWND& radio : g_radios) {
    if (radio) DestroyWindow(radio);
    radio = nullptr;
  }
  for (int i = 0; i < kRadios[page]; ++i)
    g_radios[i] = CreateWindowExA(0, "Button", i ? "2.0" : "经典",
                                  WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i ? 0 : WS_GROUP),
                                  40, 60 + 40 * i, 120, 24, hwnd, HMENU(INT_PTR(101 + i)), nullptr,
                                  nullptr);
  if (g_radios[0]) SendMessageA(g_radios[0], BM_SETCHECK, BST_CHECKED, 0);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void DrawButton(HDC dc, const RECT& rect, const char* label) {
  RECT r = rect;
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, label, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd, &client);
      HBRUSH brush = CreateSolidBrush(kPageColours[g_page]);
      FillRect(HDC(wparam), &client, brush);
      DeleteObject(brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      DrawButton(dc, kNext, g_page == kFolderPage ? "安装" : "下一步");
      DrawButton(dc, kExit, "退出");
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_LBUTTONUP: {
      POINT p = {short(LOWORD(lparam)), short(HIWORD(lparam))};
      if (PtInRect(&kNext, p)) {
        if (g_page == kFolderPage)
          Quit(hwnd, 0);
        else
          ShowPage(hwnd, g_page + 1);
      } else if (PtInRect(&kExit, p)) {
        Quit(hwnd, 1);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wparam == VK_ESCAPE) Quit(hwnd, 0);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(g_exit_code);
      return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  window_class.lpszClassName = "QuorvexPageFlow";
  RegisterClassA(&window_class);

  HWND hwnd = CreateWindowExA(0, window_class.lpszClassName, kTitles[0],
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                              (GetSystemMetrics(SM_CXSCREEN) - kPageWidth) / 2,
                              (GetSystemMetrics(SM_CYSCREEN) - kPageHeight) / 2, kPageWidth,
                              kPageHeight, nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 3;
  ShowPage(hwnd, 0);
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return int(message.wParam);
}
