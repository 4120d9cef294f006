// make soak: many extractions of one archive in one process. After a warm-up, the
// process's open files (handles on Windows), its memory, and on Windows its GDI and USER
// objects must stay level; the output names each figure at the warm-up and at the end.
//   quorvex-soak ARCHIVE RUNS
#include <cstdio>
#include <cstdlib>
#include <string>

#include "payload/extract_archive.h"
#include "tests/support/test_disk.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

// -1 where the platform does not tell (Wine keeps no handle count).
struct Figures {
  long files = -1;      // descriptors, or handles
  long memoryKiB = -1;  // resident set, or working set
  long gdi = -1, user = -1;
};

Figures Measure() {
  Figures f;
#ifdef _WIN32
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles) && handles > 0) f.files = static_cast<long>(handles);
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory) && memory.WorkingSetSize > 0)
    f.memoryKiB = static_cast<long>(memory.WorkingSetSize / 1024);
  f.gdi = static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
  f.user = static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS));
#else
  if (DIR* dir = opendir("/proc/self/fd")) {
    // Less ".", ".." and the listing's own descriptor.
    f.files = -4;
    while (readdir(dir)) ++f.files;
    closedir(dir);
  }
  if (f.files >= 0) ++f.files;  // counted from -1
  long pages = 0, resident = 0;
  if (FILE* statm = fopen("/proc/self/statm", "r")) {
    if (fscanf(statm, "%ld %ld", &pages, &resident) == 2) f.memoryKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
    fclose(statm);
  }
#endif
  return f;
}

class CountingUnit final : public quorvex::UnitHost {
 public:
  int events = 0;
  bool UnitExists() const override { return true; }
  quorvex::EventOutcome RaiseEvent(int, const int32_t*, size_t) override {
    ++events;
    return {true, false, 0};
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: quorvex-soak ARCHIVE RUNS\n");
    return 2;
  }
  std::string archive = argv[1];
  int runs = atoi(argv[2]);
  const int warmUp = 10;
  if (runs <= warmUp) {
    fprintf(stderr, "quorvex-soak: RUNS must be above %d\n", warmUp);
    return 2;
  }
  quorvex::test::TempFolder room;
  Figures first;
  for (int run = 1; run <= runs; ++run) {
    std::string target = room / ("run" + std::to_string(run));
    CountingUnit unit;
    int32_t result = quorvex::ExtractArchive(unit, archive.c_str(), target.c_str());
    quorvex::test::RemoveTree(target);
    if (result != 1) {
      fprintf(stderr, "quorvex-soak: run %d gave %d after %d events\n", run, static_cast<int>(result), unit.events);
      return 1;
    }
    if (run == warmUp) first = Measure();
  }
  Figures last = Measure();
  // Level: no descriptor, handle, GDI or USER object more, and under 1 MiB of memory more.
  bool level = true;
  auto report = [&](const char* what, long before, long after, long allowed) {
    if (before < 0 || after < 0) {
      printf(" %s not measured here;", what);
      return;
    }
    bool ok = after - before <= allowed;
    level = level && ok;
    printf(" %s %ld / %ld%s;", what, before, after, ok ? "" : " (grew)");
  };
  printf("runs %d, figures after run %d / run %d:", runs, warmUp, runs);
  report("open files or handles", first.files, last.files, 0);
  report("memory KiB", first.memoryKiB, last.memoryKiB, 1023);
  report("GDI objects", first.gdi, last.gdi, 0);
  report("USER objects", first.user, last.user, 0);
  printf(" %s\n", level ? "level" : "NOT LEVEL");
  return level ? 0 : 1;
}
