#include <iconv.h>

#include "text/gbk.h"

namespace quorvex {
namespace {

// Converts one GBK character (one or two bytes); false when it has no UTF-8 form.
bool ConvertCharacter(iconv_t cd, const char* in, size_t inSize, std::string& out) {
  char buffer[8];
  char* inPtr = const_cast<char*>(in);
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &inPtr, &inSize, &outPtr, &outLeft) == static_cast<size_t>(-1) || inSize != 0)
    return false;
  out.append(buffer, sizeof buffer - outLeft);
  return true;
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  iconv_t get() const { return cd_; }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

 private:
  iconv_t cd_;
};

// Private-use characters take three bytes in UTF-8.
void AppendThreeByteUtf8(std::string& out, uint32_t code) {
  out += static_cast<char>(0xE0 | code >> 12);
  out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
  out += static_cast<char>(0x80 | (code & 0x3F));
}

// The code point of a three-byte UTF-8 sequence, or 0.
uint32_t ThreeByteCode(const char* in, size_t size) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(in[i]); };
  if (size != 3 || (byte(0) & 0xF0) != 0xE0 || (byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80) return 0;
  return (byte(0) & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
}

}  // namespace

std::string GbkToUtf8(const std::string& gbk) {
  bool ascii = true;
  for (char c : gbk) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return gbk;  // the common case needs no converter
  thread_local Converter converter("UTF-8", "GBK");
  std::string out;
  out.reserve(gbk.size() * 3 / 2);
  for (size_t i = 0; i < gbk.size();) {
    unsigned char c = static_cast<unsigned char>(gbk[i]);
    // Whole characters first: a trail byte 0x5C belongs to its character.
    if (IsGbkLeadByte(c) && i + 1 < gbk.size()) {
      // iconv lacks the codes 936 reads as private-use characters.
      if (uint16_t privateUse = GbkPrivateUse(c, static_cast<unsigned char>(gbk[i + 1]))) {
        AppendThreeByteUtf8(out, privateUse);
        i += 2;
        continue;
      }
      if (converter.ok() && ConvertCharacter(converter.get(), &gbk[i], 2, out)) {
        i += 2;
        continue;
      }
    }
    out.push_back(gbk[i]);
    ++i;
  }
  return out;
}

std::string Utf8ToGbk(const std::string& utf8) {
  thread_local Converter converter("GBK", "UTF-8");
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (i + length > utf8.size()) length = utf8.size() - i;
    uint16_t privateUse = GbkOfPrivateUse(ThreeByteCode(&utf8[i], length));
    if (length == 1 && c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (privateUse) {
      out.push_back(static_cast<char>(privateUse >> 8));
      out.push_back(static_cast<char>(privateUse));
    } else if (!converter.ok() || !ConvertCharacter(converter.get(), &utf8[i], length, out)) {
      out.push_back('?');
    }
    i += length;
  }
  return out;
}

}  // namespace quorvex
