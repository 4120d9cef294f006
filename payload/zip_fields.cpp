/*
 * Turns the raw attribute word and times of a ZIP entry into Windows forms. Both kinds of time end
 * in UnixTimeToFileTime, which moves the epoch from 1970 to 1601 and scales seconds to ticks. An
 * extended-timestamp block overwrites just the entry times it carries and leaves the others as
 * they were.
 */
#include "payload/zip_fields.h"

#include <algorithm>

#include "payload/zip_format.h"

namespace quorvex {
namespace {

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Years start in March here, so the leap day comes last: March 1 gives 0, February 29 gives 365.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

unsigned DaysInMonth(unsigned year, unsigned month) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

uint32_t AttributesFromExternal(uint32_t external) {
  uint32_t attributes = kAttrNormal;
  if ((external & 0x10) || (external & (1u << 30))) attributes = kAttrFolder | kAttrNormal;
  if (external & 0x20) attributes |= kAttrArchive;
  if (external & 0x02) attributes |= kAttrHidden;
  // The high half is read as a Unix mode, where bit 23 is owner write: a word of 0 gives
  // read-only.
  if (!(external & (1u << 23)) || (external & 0x01)) attributes |= kAttrReadOnly;
  if (external & 0x04) attributes |= kAttrSystem;
  return attributes;
}

FileTime DosDateTimeToFileTime(uint32_t dosDateTime) {
  unsigned date = dosDateTime >> 16, time = dosDateTime & 0xFFFF;
  unsigned year = 1980 + (date >> 9);
  unsigned month = std::min(std::max((date >> 5) & 15u, 1u), 12u);
  // Needs the clamped month, which indexes the day table: February 31, 2023 becomes February 28.
  unsigned day = std::min(std::max(date & 31u, 1u), DaysInMonth(year, month));
  unsigned hour = std::min(time >> 11, 23u);
  unsigned minute = std::min((time >> 5) & 63u, 59u);
  unsigned second = std::min((time & 31u) * 2, 59u);
  int64_t seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return UnixTimeToFileTime(seconds);
}

FileTime UnixTimeToFileTime(int64_t seconds) {
  return static_cast<FileTime>(seconds + kSecondsFrom1601To1970) * kFileTimeTicksPerSecond;
}

void ApplyExtendedTimestamps(const unsigned char* extra, size_t size, ArchiveEntry& entry) {
  // The first extended-timestamp block counts; the times its flags name are read as long as
  // they lie within the field, whatever size the block declares.
  zip::ForEachExtraBlock(extra, size, [&](const zip::ExtraBlock& block) {
    if (block.id != zip::kExtendedTimestampBlock) return false;
    if (block.rest == 0) return true;
    unsigned flags = block.data[0];
    size_t at = 1;
    FileTime* targets[] = {&entry.modificationTime, &entry.accessTime, &entry.creationTime};
    for (int bit = 0; bit < 3; ++bit) {
      // An absent time takes no room: with flags 5, modification is at byte 1 and creation at byte
      // 5.
      if (!(flags & (1u << bit))) continue;
      // A field cut short keeps the times already read.
      if (at + 4 > block.rest) break;
      *targets[bit] = UnixTimeToFileTime(static_cast<int32_t>(zip::ReadLe32(block.data + at)));
      at += 4;
    }
    return true;
  });
}

}  // namespace quorvex
