// GBK (code page 936) text conversion for names shown to people and for tests.
#pragma once

#include <string>

namespace quorvex {

// Code page 936 takes these as the first byte of a two-byte character.
constexpr bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Bytes that do not form a GBK character are kept as they are.
std::string GbkToUtf8(const std::string& gbk);
// Characters without a GBK form are replaced by "?".
std::string Utf8ToGbk(const std::string& utf8);

}  // namespace quorvex
