// The fields of a ZIP entry the installer keeps, decoded: its attributes and its times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "payload/file_system.h"

namespace quorvex {

// An entry as the reader hands it out, its fields decoded.
struct ArchiveEntry {
  int32_t index = -1;
  std::string name;  // GBK, as stored; folders end with "/"
  uint32_t attributes = 0;
  FileTime accessTime = 0;
  FileTime creationTime = 0;
  FileTime modificationTime = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;

  bool IsFolder() const { return (attributes & kAttrFolder) != 0; }
};

// Windows attribute set of an entry from its external attributes word.
uint32_t AttributesFromExternal(uint32_t external);
// MS-DOS date and time taken as UTC; out-of-range fields are brought into range.
FileTime DosDateTimeToFileTime(uint32_t dosDateTime);
// Seconds since 1970-01-01 UTC as a file time.
FileTime UnixTimeToFileTime(int64_t seconds);
// Applies an extended-timestamp block of a local extra field to the entry's times.
void ApplyExtendedTimestamps(const unsigned char* extra, size_t size, ArchiveEntry& entry);

}  // namespace quorvex
