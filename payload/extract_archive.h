// The extractor's command and the progress it reports.
#pragma once

#include <cstdint>

#include "payload/file_system.h"

namespace quorvex {

// What a run tells of its progress; the layer above says what to do with it.
class ProgressListener {
 public:
  virtual ~ProgressListener() = default;
  // The whole percentage after each entry and once at the end; true asks the run to stop,
  // which then ends with 1.
  virtual bool OnProgress(int32_t percentage) = 0;
};

// current of total as a whole percentage, computed in x87 extended precision (division
// first) and truncated: 53 of 100 gives 52.
int32_t ProgressPercentage(int32_t current, int32_t total);

// Unpacks the archive into the target folder. A null text is an absent argument (-1 at
// once); an empty one is present. 1: complete or stopped on request; 0: failed; -1: no
// archive.
int32_t Extract(ProgressListener& listener, const char* archivePath, const char* targetFolder,
                FileSystem& fs = PlatformFileSystem());

}  // namespace quorvex
