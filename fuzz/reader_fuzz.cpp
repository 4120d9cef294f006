// The archive reader on the input: open, count, then every entry's record.
#include <cstdint>
#include <string>

#include "payload/archive_reader.h"
#include "tests/support/test_disk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static quorvex::test::TempFolder room;  // one file, rewritten for every input
  std::string archive = room / "input.zip";
  quorvex::test::WriteBytes(archive, std::string(reinterpret_cast<const char*>(data), size));
  quorvex::ArchiveReader reader(quorvex::PlatformFileSystem());
  if (reader.Open(archive) != quorvex::kReaderOk) return 0;
  quorvex::ArchiveEntry entry;
  for (int32_t i = 0; i < 100000 && reader.GetEntry(i, entry) == quorvex::kReaderOk; ++i) {
    quorvex::DirectoryRecord record;
    reader.GetDirectoryRecord(i, record);
  }
  return 0;
}
