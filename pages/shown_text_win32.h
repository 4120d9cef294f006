// The installer's own texts are GBK by definition, whatever the system's code page: they
// are shown through the W functions, converted here and nowhere else. Texts that go to or
// come from the system (file names, the tree's folders) stay in the system code page.
#pragma once

#include <string>

namespace quorvex::pages {

constexpr unsigned kTextCodePage = 936;

std::wstring ShownText(const std::string& gbk);
std::string ModelText(const std::wstring& shown);

// A lead byte of the system code page, in which paths and folder names stay.
bool IsSystemLeadByte(unsigned char byte);

}  // namespace quorvex::pages
