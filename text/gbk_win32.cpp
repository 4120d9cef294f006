/*
 * Converts text between GBK and UTF-8 in two steps through UTF-16, because the Windows calls
 * translate only to or from wide text.
 */
#include <windows.h>

#include "text/gbk.h"

namespace quorvex {
namespace {

std::string Convert(const std::string& text, UINT from, UINT to) {
  // MultiByteToWideChar fails on a zero length, so empty text must return here.
  if (text.empty()) return text;
  // Given no buffer, the call only measures; the explicit length means no terminator is counted.
  int wide = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(wide), L'\0');
  MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), &w[0], wide);
  int narrow = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(narrow), '\0');
  WideCharToMultiByte(to, 0, w.data(), wide, &out[0], narrow, nullptr, nullptr);
  return out;
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) { return Convert(gbk, kGbkCodePage, CP_UTF8); }
std::string Utf8ToGbk(const std::string& utf8) { return Convert(utf8, CP_UTF8, kGbkCodePage); }

}  // namespace quorvex
