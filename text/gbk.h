// GBK (code page 936) text conversion for names shown to people and for tests.
#pragma once

#include <cstdint>
#include <string>

namespace quorvex {

// Windows' code page of GBK, as the system's conversions name it.
constexpr unsigned kGbkCodePage = 936;

// Code page 936 takes these as the first byte of a two-byte character.
constexpr bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
// And these as its second.
constexpr bool IsGbkTrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

// The private-use character (U+E000 to U+E864) code page 936 reads the two-byte code as, or
// 0. These 2,149 codes, the user-defined areas and the gaps of rows A1 to A9, D7 and FE,
// are the only ones iconv's GBK lacks, and GB18030 reads some of them as other characters:
// a name holding one means different things to different tools.
uint16_t GbkPrivateUse(unsigned char lead, unsigned char trail);
// The two-byte code of a private-use character in code page 936, or 0.
uint16_t GbkOfPrivateUse(uint32_t codePoint);

// Code page 936 on every platform, for each of its 23,940 two-byte codes and ASCII. What
// other bytes become differs by platform (0x80 is the euro sign to 936 alone; POSIX keeps bytes that
// form no character as they are): no name the rules pass holds them.
std::string GbkToUtf8(const std::string& gbk);
// Characters without a GBK form are replaced by "?".
std::string Utf8ToGbk(const std::string& utf8);

}  // namespace quorvex
