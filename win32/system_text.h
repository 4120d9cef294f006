// Text at the system's edge: Windows is UTF-16 inside, and nothing here goes through the
// system code page. The installer's own texts and the payload's names are GBK (936) on
// every system. Paths that come from the system travel inside those texts as path text:
// GBK for every character GBK has, and any other one as four bytes of GB18030's shape
// (lead, digit, lead, digit) holding its code. So a path survives the handlers' texts
// whatever its characters, and the walk over GBK characters still finds every "\".
#pragma once

#include <string>

#include "text/gbk.h"

namespace quorvex::win32 {

using ::quorvex::kGbkCodePage;

// Bytes that form no character become what the code page makes of them.
std::wstring Wide(const std::string& text, unsigned codePage);
// With exact, false is written when a character has no form of its own in the code page
// (no best fit: "a" for "ä" would be another name).
std::string Narrow(const std::wstring& text, unsigned codePage, bool* exact = nullptr);

// Lossless both ways for any UTF-16, unpaired surrogates too.
std::wstring SystemPath(const std::string& pathText);
std::string PathText(const std::wstring& systemPath);
// A GBK name (the payload's, the installer's own) as path text: the same characters, as
// code page 936 reads them.
inline std::string PathTextOfGbk(const std::string& gbk) { return PathText(Wide(gbk, kGbkCodePage)); }

}  // namespace quorvex::win32
