// GBK is code page 936 on every platform: each of its 23,940 two-byte codes converts to the
// character Windows reads it as, natively (iconv and the private-use runs) as under Wine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "text/gbk.h"
#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvex {
namespace {

// One digest per lead byte 0x81 to 0xFE of what code page 936 reads each code of its row
// as (trail bytes 0x40 to 0xFE but 0x7F, FNV-1a over each code point's four bytes), taken
// from MultiByteToWideChar(936) under Wine 8. EveryCodeReadsAsCodePage936 prints the table
// it finds when it differs: that is how this one was made.
constexpr uint32_t kRowDigests[126] = {
    0x62E2DC2C, 0xD21635C4, 0xD2ED25AD, 0x3CC94032, 0x598F5C9C, 0x59B33285,
    0x7AF9F92F, 0x5DE76B93, 0xFEC2164F, 0x7F9004D5, 0x09E7322B, 0x3943C08C,
    0x2450E651, 0x343FAE84, 0x6F62A3FB, 0x27D45AE9, 0xF89029C4, 0x9788409A,
    0xE47C0D57, 0x511DAD9E, 0x27FA072D, 0x7DEFB4E3, 0xB4F2237A, 0x40B8CA07,
    0x105F1B0C, 0xB18B037E, 0x5F30E5D9, 0x2D2B4090, 0x276A1F60, 0x9CB5524C,
    0xC85C4252, 0x615A6287, 0xEF63FEDA, 0xD8D5F23C, 0x0A8DFEBE, 0x8782451D,
    0xE894525A, 0x04733830, 0x6A95BD91, 0xBA1A64CE, 0xBEA6ECF9, 0xC93FB827,
    0xCDDF1510, 0xD75BCCD5, 0x8BF56052, 0xA7A49691, 0x16666A21, 0xD1152594,
    0xD5945323, 0x420665F3, 0xCEF3D79A, 0xE619F171, 0x8247465D, 0x87383B44,
    0x4230171A, 0x54AD00FD, 0xE4B4B6BD, 0x34863088, 0xC4A02CC0, 0x2F70EC94,
    0x04170EBB, 0xE0FC7EAA, 0x7B8288CE, 0xDA73D5F5, 0xBD75FB78, 0x2613CF6C,
    0xA3C1CF32, 0xE11D2CB3, 0x6A1161C7, 0xEFC2AA8F, 0xFE283127, 0xBA0A5564,
    0xFF6FE929, 0x9D48C5C6, 0xB1F882A4, 0x1D78B96C, 0xDC271214, 0x8330444D,
    0x660EC5AE, 0xAA8C9482, 0x2A57FD2D, 0xA9F3DC16, 0x3E5E243E, 0x52056463,
    0x3762D050, 0xFB908B37, 0x903D4817, 0x9D1F18A9, 0x392C38D5, 0x84351CFA,
    0xE0CBD309, 0x6D50CDA5, 0x11CC3E0C, 0xFF66B2D3, 0x333987F7, 0xCDAE5D70,
    0x8565FFAE, 0x34FD11B7, 0x6F5D31BC, 0x3CCAC5D8, 0xCAE109FA, 0xE5A00AE3,
    0x4401C7D1, 0x23DA07D4, 0x867BA3B9, 0xF4CF1DCF, 0x12863BE3, 0x3A445490,
    0x9217B4C9, 0x3E5C4C2A, 0x700E2DE2, 0xF8D6B083, 0x4B1A9E5A, 0xB0F676C2,
    0x19740F88, 0x338076A0, 0x61B61B35, 0x9D41FE03, 0x7F777499, 0x60A97A13,
    0xE18ADFC8, 0x04993A49, 0x1EB89D8F, 0x49E311A8, 0xF9CFB77C, 0xD6962C2D,
};

std::string Code(unsigned code) { return {static_cast<char>(code >> 8), static_cast<char>(code)}; }

// The one code point the UTF-8 text holds, or 0xFFFFFFFF.
uint32_t OnlyCodePoint(const std::string& utf8) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
  size_t size = utf8.size();
  if (size == 1 && byte(0) < 0x80) return byte(0);
  if (size == 2 && (byte(0) & 0xE0) == 0xC0 && (byte(1) & 0xC0) == 0x80)
    return (byte(0) & 0x1Fu) << 6 | (byte(1) & 0x3Fu);
  if (size == 3 && (byte(0) & 0xF0) == 0xE0 && (byte(1) & 0xC0) == 0x80 && (byte(2) & 0xC0) == 0x80)
    return (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
  return 0xFFFFFFFF;
}

template <typename Visit>
void ForEachCode(Visit visit) {
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
      if (trail != 0x7F) visit(lead, trail, lead << 8 | trail);
}

TEST(Gbk, EveryCodeReadsAsCodePage936) {
  uint32_t digests[126];
  for (uint32_t& d : digests) d = 2166136261u;
  int codes = 0;
  ForEachCode([&](unsigned lead, unsigned, unsigned code) {
    uint32_t point = OnlyCodePoint(GbkToUtf8(Code(code)));
    for (int i = 0; i < 4; ++i) digests[lead - 0x81] = (digests[lead - 0x81] ^ ((point >> (8 * i)) & 0xFF)) * 16777619u;
    ++codes;
  });
  EXPECT_EQ(codes, 23940);
  std::string table;
  int differing = 0;
  for (unsigned row = 0; row < 126; ++row) {
    char line[40];
    std::snprintf(line, sizeof line, "0x%08X,%s", static_cast<unsigned>(digests[row]), row % 6 == 5 ? "\n" : " ");
    table += line;
    if (digests[row] != kRowDigests[row]) {
      ++differing;
      ADD_FAILURE() << "row 0x" << std::hex << row + 0x81 << " reads otherwise than code page 936";
    }
  }
  if (differing) std::printf("The rows as read here:\n%s", table.c_str());
}

TEST(Gbk, EveryCodeComesBackFromUtf8) {
  int differing = 0;
  ForEachCode([&](unsigned, unsigned, unsigned code) {
    if (Utf8ToGbk(GbkToUtf8(Code(code))) != Code(code) && ++differing <= 10)
      ADD_FAILURE() << "code 0x" << std::hex << code;
  });
  EXPECT_EQ(differing, 0);
}

TEST(Gbk, PrivateUseRunsMapBothWays) {
  int privateUse = 0;
  ForEachCode([&](unsigned lead, unsigned trail, unsigned code) {
    uint16_t point = GbkPrivateUse(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
    if (!point) return;
    ++privateUse;
    EXPECT_TRUE(point >= 0xE000 && point <= 0xF8FF) << std::hex << code;
    EXPECT_EQ(GbkOfPrivateUse(point), code) << std::hex << code;
  });
  EXPECT_EQ(privateUse, 2149);
  EXPECT_EQ(GbkPrivateUse(0xA1, 0x7F), 0) << "0x7F is no trail byte";
  EXPECT_EQ(GbkOfPrivateUse(0xE000 - 1), 0);
  EXPECT_EQ(GbkOfPrivateUse(0xE865), 0);
}

#ifdef _WIN32
// The runs held against the system itself, code by code: a code is private-use to the
// runs exactly when code page 936 reads it as a private-use character, and the same one.
TEST(Gbk, PrivateUseRunsAreCodePage936s) {
  ForEachCode([&](unsigned lead, unsigned trail, unsigned code) {
    std::string bytes = Code(code);
    wchar_t wide[2] = {};
    int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), 2, wide, 2);
    ASSERT_EQ(n, 1) << std::hex << code;
    bool systemPrivate = wide[0] >= 0xE000 && wide[0] <= 0xF8FF;
    uint16_t point = GbkPrivateUse(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
    EXPECT_EQ(point, systemPrivate ? wide[0] : 0) << std::hex << code;
  });
}
#endif

}  // namespace
}  // namespace quorvex
