// Path text: every system path survives the trip through the installer's byte texts, and
// GBK stays GBK byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "text/gbk_chars.h"
#include "text/gbk.h"
#include "win32/system_text.h"

namespace quorvex::win32 {
namespace {

TEST(PathText, EveryPathComesBackAsItWas) {
  const std::wstring cases[] = {
      L"C:\\Program Files\\a.txt",
      L"C:\\\x4E0B\x8F7D",                         // 下载: GBK
      L"C:\\\xB2E4\xC6B4\xB85C\xB4DC",              // 다운로드: not in GBK
      L"C:\\\xD83D\xDE00\\x",                      // an emoji, a surrogate pair
      L"C:\\\xD800x\\\xDFFF",                      // unpaired surrogates, as NTFS allows
      L"D:\\\xE000\\\x20AC\\\xFFFF\\\xDBFF\xDFFF",  // a user-defined code, the euro, the last units
      L"\\\\server\\\x00E4\x00DF\x0153",           // Latin, which GBK only half has
  };
  for (const std::wstring& path : cases) {
    std::string text = PathText(path);
    EXPECT_EQ(SystemPath(text), path) << text;
    // The walk over GBK characters sees exactly the separators the path has.
    size_t separators = 0, expected = 0;
    for (GbkChar c : GbkChars(text, IsGbkLeadByte)) separators += c.Is('\\');
    for (wchar_t c : path) expected += c == L'\\';
    EXPECT_EQ(separators, expected) << text;
  }
}

TEST(PathText, GbkIsItsOwnPathText) {
  // 帮助文档, a trail byte 0x5C (昞), a trail byte 0x7C, a user-defined code, the euro's 0x80.
  for (std::string gbk : {"\xB0\xEF\xD6\xFA\xCE\xC4\xB5\xB5", "\x95\x5C" "a", "\x81\x7C",
                          "\xAA\xA1", "\x80"}) {
    EXPECT_EQ(PathTextOfGbk(gbk), gbk);
    EXPECT_EQ(SystemPath(gbk), Wide(gbk, kGbkCodePage));
  }
}

TEST(PathText, NarrowSaysWhenACharacterHasNoForm) {
  bool exact = true;
  Narrow(L"\xB2E4", kGbkCodePage, &exact);
  EXPECT_FALSE(exact);
  Narrow(L"\x00E4", kGbkCodePage, &exact);  // ä: GBK has no such letter, only a best fit "a"
  EXPECT_FALSE(exact);
  Narrow(L"\x00E9", kGbkCodePage, &exact);  // é: GBK has it
  EXPECT_TRUE(exact);
  EXPECT_EQ(Narrow(L"\x4E0B\x8F7D", kGbkCodePage, &exact), "\xCF\xC2\xD4\xD8");
  EXPECT_TRUE(exact);
}

}  // namespace
}  // namespace quorvex::win32
