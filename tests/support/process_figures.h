// The watch of a long run over its own process: open files or handles, memory, and on
// Windows GDI and USER objects. A figure the system cannot give is said to be unmeasured.
#pragma once

#include <functional>
#include <string>

namespace quorvex::test {

constexpr int kWarmUpRuns = 10;

// Runs once(run) for run 1 to runs (above kWarmUpRuns); once gives what went wrong, or
// nothing. Prints each figure after the warm-up and after the last run. 0 when every run
// went well and nothing grew (no descriptor, handle, GDI or USER object more, and under
// 1 MiB of memory more), else 1; program names the failing run's messages.
int WatchRuns(const char* program, int runs, const std::function<std::string(int run)>& once);

}  // namespace quorvex::test
