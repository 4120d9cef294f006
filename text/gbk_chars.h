// The one walk over GBK text by whole characters: a lead byte and the byte after it are one
// character, so a trail byte 0x5C is never a separator.
#pragma once

#include <cstddef>
#include <string_view>


namespace quorvex {

struct GbkChar {
  size_t at;     // of its first byte
  size_t width;  // 2 for a lead byte with a byte after it, else 1
  char first;
  // True for the single-byte character c: no byte of a two-byte character matches.
  bool Is(char c) const { return width == 1 && first == c; }
};

// for (GbkChar c : GbkChars(text, fs)) visits the characters in order. The text must outlive
// the walk: not a temporary in the loop's head.
class GbkChars {
 public:
  using LeadByteTest = bool (*)(unsigned char);
  // With the lead-byte test of the text's code page.
  GbkChars(std::string_view text, LeadByteTest isLeadByte) : text_(text), isLeadByte_(isLeadByte) {}
  // With the test of the text's source, anything with IsLeadByte(unsigned char).
  template <typename Source>
  GbkChars(std::string_view text, const Source& source)
      : text_(text), source_(&source), sourceTest_([](const void* s, unsigned char byte) {
          return static_cast<const Source*>(s)->IsLeadByte(byte);
        }) {}

  class Iterator {
   public:
    GbkChar operator*() const { return {at_, width_, chars_.text_[at_]}; }
    Iterator& operator++() {
      at_ += width_;
      width_ = WidthAt(at_);
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    friend class GbkChars;
    Iterator(const GbkChars& chars, size_t at) : chars_(chars), at_(at), width_(WidthAt(at)) {}
    size_t WidthAt(size_t at) const {
      const std::string_view text = chars_.text_;
      if (at >= text.size()) return 0;
      const auto byte = static_cast<unsigned char>(text[at]);
      // No code page has a lead byte below 0x80: names are mostly ASCII, asked nothing.
      const bool lead = byte >= 0x80 &&
                        (chars_.source_ ? chars_.sourceTest_(chars_.source_, byte) : chars_.isLeadByte_(byte));
      return lead && at + 1 < text.size() ? 2 : 1;
    }

    const GbkChars& chars_;
    size_t at_;
    size_t width_;
  };

  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, text_.size()); }

 private:
  std::string_view text_;
  LeadByteTest isLeadByte_ = nullptr;
  const void* source_ = nullptr;
  bool (*sourceTest_)(const void*, unsigned char) = nullptr;
};

}  // namespace quorvex
