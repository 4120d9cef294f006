// The publisher's tool: packs an application folder into a payload archive, checks an
// archive against the payload rules, or unpacks it with the installer's own extractor,
// printing every progress percentage.
#include <cstdio>
#include <cstring>
#include <string>

#include "payload/extract_archive.h"
#ifndef _WIN32
#include "payload/fs_posix.h"
#endif
#include "payload/gbk.h"
#include "payload/payload_rules.h"
#include "payload/x87.h"
#include "tools/pack.h"

namespace {

using namespace quorvex;

class PrintingUnit final : public UnitHost {
 public:
  bool UnitExists() const override { return true; }
  EventOutcome RaiseEvent(int, const int32_t* arguments, size_t count) override {
    if (count > 0) std::printf("%d\n", static_cast<int>(arguments[0]));
    return EventOutcome{true, false, 0};
  }
};

#ifdef _WIN32
// Command-line texts are in the ANSI code page, as the A functions take them.
struct Disk {
  FileSystem& fs = PlatformFileSystem();
  std::string Path(const char* argument) { return argument; }
};
#else
// Linux paths are opened as given, whether or not they have a GBK form; only the
// archive's entry names are GBK.
struct Disk {
  PosixFileSystem fs;
  std::string Path(const char* argument) { return fs.Adopt(argument); }
};
#endif

using pack::ForDisplay;

int Usage() {
  std::fprintf(stderr,
               "usage: quorvex-payload pack APP_FOLDER ARCHIVE\n"
               "       quorvex-payload check ARCHIVE\n"
               "       quorvex-payload extract ARCHIVE FOLDER\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  SetExtendedPrecisionFpu();
  Disk disk;
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) {
    auto problems = CheckPayloadRules(disk.fs, disk.Path(argv[2]));
    for (const std::string& problem : problems)
      std::printf("%s: %s\n", argv[2], ForDisplay(problem).c_str());
    if (problems.empty()) std::printf("%s: ok\n", argv[2]);
    return problems.empty() ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "extract") == 0) {
    PrintingUnit unit;
    std::string archive = disk.Path(argv[2]), folder = disk.Path(argv[3]);
    int32_t result = ExtractForUnit(unit, archive.c_str(), folder.c_str(), disk.fs);
    std::printf("result: %d\n", static_cast<int>(result));
    return result == 1 ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "pack") == 0) {
    pack::PackSummary summary;
    if (!pack::Pack(argv[2], argv[3], disk.fs, [&](const std::string& path) { return disk.Path(path.c_str()); },
                    summary))
      return 1;
    std::printf("%s: %llu files, %llu folders, %llu bytes in, %llu bytes out\n", argv[3],
                static_cast<unsigned long long>(summary.files), static_cast<unsigned long long>(summary.folders),
                static_cast<unsigned long long>(summary.bytesIn), static_cast<unsigned long long>(summary.bytesOut));
    return 0;
  }
  return Usage();
}
