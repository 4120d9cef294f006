// What a long run watches in its own process: open files or handles, memory, and on
// Windows GDI and USER objects. A figure the system cannot give is -1, and said so.
#pragma once

#include <string>

namespace quorvex::test {

struct ProcessFigures {
  long files = -1;      // descriptors, or handles
  long memoryKiB = -1;  // resident set, or working set
  long gdi = -1, user = -1;
};

ProcessFigures MeasureProcess();

// How the figures are taken here, for the report.
std::string MeasureMethods();

// Prints "what before / after" per figure; true when none grew beyond its allowance: no
// descriptor, handle, GDI or USER object more, and under 1 MiB of memory more.
bool ReportLevel(const ProcessFigures& before, const ProcessFigures& after);

}  // namespace quorvex::test
