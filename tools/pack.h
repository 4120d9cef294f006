// quorvex-payload pack: an application folder made into a payload archive that installs
// exactly, the same bytes on every run.
#pragma once

#include <functional>
#include <string>

#include "payload/file_system.h"

namespace quorvex::pack {

struct PackSummary {
  uint64_t files = 0, folders = 0, bytesIn = 0, bytesOut = 0;
};

// Packs appFolder into archive (platform paths). fs and checkPath give the payload check its
// view of the finished file. Messages for people go to stderr; false when nothing was made.
bool Pack(const std::string& appFolder, const std::string& archive, FileSystem& fs,
          const std::function<std::string(const std::string&)>& checkPath, PackSummary& summary);

// A GBK message as the terminal shows it.
std::string ForDisplay(const std::string& gbk);

// The MS-DOS date (upper half) and time of a moment taken as UTC, to two seconds below,
// held within the years the format has.
uint32_t DosDateTimeOfUnix(int64_t seconds);

}  // namespace quorvex::pack
