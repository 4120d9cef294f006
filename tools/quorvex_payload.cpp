// The publisher's tool: checks an archive against the payload rules, or unpacks it with
// the installer's own extractor, printing every progress percentage.
#include <cstdio>
#include <cstring>
#include <string>

#include "payload/extract_archive.h"
#include "payload/gbk.h"
#include "payload/payload_rules.h"
#include "payload/x87.h"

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

// Command-line texts in the extractor's form: GBK, "\" separating folders.
std::string FromCommandLine(const char* argument) {
#ifdef _WIN32
  return argument;  // already in the ANSI code page
#else
  std::string path = Utf8ToGbk(argument);
  for (char& c : path)
    if (c == '/') c = '\\';  // never a GBK trail byte
  return path;
#endif
}

std::string ForDisplay(const std::string& gbk) {
#ifdef _WIN32
  return gbk;
#else
  return GbkToUtf8(gbk);
#endif
}

int Usage() {
  std::fprintf(stderr,
               "usage: quorvex-payload check ARCHIVE\n"
               "       quorvex-payload extract ARCHIVE FOLDER\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  SetExtendedPrecisionFpu();
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) {
    auto problems = CheckPayloadRules(PlatformFileSystem(), FromCommandLine(argv[2]));
    for (const std::string& problem : problems)
      std::printf("%s: %s\n", argv[2], ForDisplay(problem).c_str());
    if (problems.empty()) std::printf("%s: ok\n", argv[2]);
    return problems.empty() ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "extract") == 0) {
    PrintingUnit unit;
    std::string archive = FromCommandLine(argv[2]), folder = FromCommandLine(argv[3]);
    int32_t result = ExtractArchive(unit, archive.c_str(), folder.c_str());
    std::printf("result: %d\n", static_cast<int>(result));
    return result == 1 ? 0 : 1;
  }
  return Usage();
}
