// The extractor unit's command and its progress bridge to the page runtime.
#pragma once

#include <cstdint>

#include "pages/unit_host.h"
#include "payload/file_system.h"

namespace quorvex {

constexpr int kProgressEvent = 1;

// current of total as a whole percentage, computed in x87 extended precision (division
// first) and truncated: 53 of 100 gives 52.
int32_t ProgressPercentage(int32_t current, int32_t total);

// Unpacks the archive into the target folder, raising the progress event on the unit: the
// page command without the page runtime. A null text is an absent argument (-1 at once);
// an empty one is present.
int32_t ExtractForUnit(UnitHost& unit, const char* archivePath, const char* targetFolder,
                       FileSystem& fs = PlatformFileSystem());

}  // namespace quorvex
