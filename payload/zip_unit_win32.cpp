/*
 * Resolves the page's unit to a host, which this call owns until ExtractForUnit returns, and
 * passes its result on.
 */
#include "payload/zip_unit.h"

#include "pages/runtime.h"
#include "payload/extract_archive.h"

namespace quorvex {

int32_t ExtractArchive(int32_t page, const char* unit, const char* archivePath, const char* targetFolder) {
  std::unique_ptr<UnitHost> host = runtime::ResolveUnit(page, unit);
  return ExtractForUnit(*host, archivePath, targetFolder);
}

}  // namespace quorvex
