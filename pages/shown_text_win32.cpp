#include "pages/shown_text_win32.h"

#include <windows.h>

namespace quorvex::pages {

std::wstring ShownText(const std::string& gbk) {
  if (gbk.empty()) return std::wstring();
  int size = static_cast<int>(gbk.size());
  int wide = MultiByteToWideChar(kTextCodePage, 0, gbk.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(kTextCodePage, 0, gbk.data(), size, &out[0], wide);
  return out;
}

std::string ModelText(const std::wstring& shown) {
  if (shown.empty()) return std::string();
  int size = static_cast<int>(shown.size());
  int narrow = WideCharToMultiByte(kTextCodePage, 0, shown.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(narrow), '\0');
  WideCharToMultiByte(kTextCodePage, 0, shown.data(), size, &out[0], narrow, nullptr, nullptr);
  return out;
}

bool IsSystemLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != 0; }

}  // namespace quorvex::pages
