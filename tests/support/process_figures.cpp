#include "tests/support/process_figures.h"

#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace quorvex::test {
namespace {

// -1 where the system cannot tell.
struct ProcessFigures {
  long files = -1;      // descriptors, or handles
  long memoryKiB = -1;  // resident set, or working set
  long gdi = -1, user = -1;
};

#ifdef _WIN32
// Windows counts handles and GUI objects for us. Wine answers 0 to GetGuiResources and
// fails GetProcessHandleCount, so there the tables are walked instead: a kernel handle is
// a multiple of 4, and a GDI or USER handle whose upper half is zero names its slot
// whatever the slot's generation.
using Counter = long (*)();

long SystemHandles() {
  DWORD count = 0;
  return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<long>(count) : 0;
}
long WalkHandles() {
  long count = 0;
  DWORD flags;
  for (uintptr_t h = 4; h < 0x40000; h += 4)
    if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags)) ++count;
  return count;
}
long SystemGdi() { return static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)); }
long WalkGdi() {
  long count = 0;
  for (uintptr_t h = 1; h < 0x10000; ++h)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(h))) ++count;
  return count;
}
long SystemUser() { return static_cast<long>(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)); }
// Windows and icons or cursors of this process: what a page could leave behind.
long WalkUser() {
  long count = 0;
  DWORD self = GetCurrentProcessId();
  for (uintptr_t h = 0x20; h < 0x10000; h += 2) {
    HWND window = reinterpret_cast<HWND>(h);
    DWORD owner = 0;
    if (IsWindow(window) && GetWindowThreadProcessId(window, &owner) && owner == self) ++count;
    ICONINFO info;
    if (GetIconInfo(reinterpret_cast<HICON>(h), &info)) {
      ++count;
      if (info.hbmMask) DeleteObject(info.hbmMask);
      if (info.hbmColor) DeleteObject(info.hbmColor);
    }
  }
  return count;
}

// A counter is trusted only once it has seen an object of its kind come.
bool Sees(Counter count, void* (*make)(), void (*drop)(void*)) {
  long before = count();
  void* object = make();
  bool seen = object && count() > before;
  if (object) drop(object);
  return seen;
}

struct Choice {
  Counter counter = nullptr;
  const char* how = "not counted here";
};

Choice Choose(Counter system, Counter walk, const char* walked, void* (*make)(), void (*drop)(void*)) {
  if (Sees(system, make, drop)) return {system, "counted by the system"};
  if (Sees(walk, make, drop)) return {walk, walked};
  return {};
}

void* MakeEvent() { return CreateEventA(nullptr, TRUE, FALSE, nullptr); }
void DropEvent(void* e) { CloseHandle(e); }
void* MakeBrush() { return CreateSolidBrush(0); }
void DropBrush(void* b) { DeleteObject(b); }
void* MakeIcon() {
  static const BYTE kBits[32] = {};
  return CreateIcon(nullptr, 16, 16, 1, 1, kBits, kBits);
}
void DropIcon(void* i) { DestroyIcon(static_cast<HICON>(i)); }

const Choice& Handles() {
  static const Choice c = Choose(SystemHandles, WalkHandles, "values walked", MakeEvent, DropEvent);
  return c;
}
const Choice& Gdi() {
  static const Choice c = Choose(SystemGdi, WalkGdi, "table walked", MakeBrush, DropBrush);
  return c;
}
const Choice& User() {
  static const Choice c = Choose(SystemUser, WalkUser, "windows and icons walked", MakeIcon, DropIcon);
  return c;
}
#endif

ProcessFigures MeasureProcess() {
  ProcessFigures f;
#ifdef _WIN32
  // Choosing a counter makes and drops objects of every kind, and the first icon or brush
  // sets up more of the system: all of it before anything is counted.
  static const bool chosen = (Handles(), Gdi(), User(), true);
  (void)chosen;
  if (Handles().counter) f.files = Handles().counter();
  PROCESS_MEMORY_COUNTERS memory = {};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory) && memory.WorkingSetSize > 0)
    f.memoryKiB = static_cast<long>(memory.WorkingSetSize / 1024);
  if (Gdi().counter) f.gdi = Gdi().counter();
  if (User().counter) f.user = User().counter();
#else
  if (DIR* dir = opendir("/proc/self/fd")) {
    long entries = 0;
    while (readdir(dir)) ++entries;
    closedir(dir);
    f.files = entries - 3;  // less ".", ".." and the listing's own descriptor
  }
  long pages = 0, resident = 0;
  if (FILE* statm = fopen("/proc/self/statm", "r")) {
    if (fscanf(statm, "%ld %ld", &pages, &resident) == 2) f.memoryKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
    fclose(statm);
  }
#endif
  return f;
}

std::string MeasureMethods() {
#ifdef _WIN32
  return std::string("handles: ") + Handles().how + "; GDI: " + Gdi().how + "; USER: " + User().how;
#else
  return "descriptors from /proc/self/fd, resident set from /proc/self/statm";
#endif
}

bool ReportLevel(const ProcessFigures& before, const ProcessFigures& after) {
  bool level = true;
  auto report = [&](const char* what, long was, long is, long allowed) {
    if (was < 0 || is < 0) {
      printf(" %s not measured here;", what);
      return;
    }
    bool ok = is - was <= allowed;
    level = level && ok;
    printf(" %s %ld / %ld%s;", what, was, is, ok ? "" : " (grew)");
  };
  report("open files or handles", before.files, after.files, 0);
  report("memory KiB", before.memoryKiB, after.memoryKiB, 1023);
#ifdef _WIN32
  report("GDI objects", before.gdi, after.gdi, 0);
  report("USER objects", before.user, after.user, 0);
#endif
  return level;
}

}  // namespace

int WatchRuns(const char* program, int runs, const std::function<std::string(int run)>& once) {
  ProcessFigures first;
  for (int run = 1; run <= runs; ++run) {
    std::string problem = once(run);
    if (!problem.empty()) {
      fprintf(stderr, "%s: run %d: %s\n", program, run, problem.c_str());
      return 1;
    }
    if (run == kWarmUpRuns) first = MeasureProcess();
  }
  ProcessFigures last = MeasureProcess();
  printf("runs %d (%s), figures after run %d / run %d:", runs, MeasureMethods().c_str(), kWarmUpRuns, runs);
  bool level = ReportLevel(first, last);
  printf(" %s\n", level ? "level" : "NOT LEVEL");
  return level ? 0 : 1;
}

}  // namespace quorvex::test
