// The facts of the ZIP format this project reads and writes, each named once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvex::zip {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;

constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
// The version needed to extract: 1.0 for stored data, 2.0 for deflated data and folders.
constexpr uint16_t kVersionStored = 10;
constexpr uint16_t kVersionDeflated = 20;

// General-purpose flag bits.
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;
constexpr uint16_t kFlagUtf8Names = 0x0800;

// Extra-field block ids.
constexpr uint16_t kNtfsTimesBlock = 0x000A;
constexpr uint16_t kExtendedTimestampBlock = 0x5455;
constexpr uint16_t kUnicodePathBlock = 0x7075;

inline uint16_t ReadLe16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t ReadLe32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// One block of an extra field as it stands: its data may run past the field's end.
struct ExtraBlock {
  uint16_t id;
  uint16_t declaredSize;
  const unsigned char* data;  // right after the block's four-byte header
  size_t rest;                // bytes from data to the end of the whole field
  bool Whole() const { return declaredSize <= rest; }
};

// The one walk over an extra field: visit(block) for every block whose header fits, in
// order, until visit answers true.
template <typename Visit>
void ForEachExtraBlock(const unsigned char* field, size_t size, Visit visit) {
  for (size_t offset = 0; offset + 4 <= size;) {
    ExtraBlock block{ReadLe16(field + offset), ReadLe16(field + offset + 2), field + offset + 4, size - offset - 4};
    if (visit(block)) return;
    offset += 4 + static_cast<size_t>(block.declaredSize);
  }
}

}  // namespace quorvex::zip
