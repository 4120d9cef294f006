// make soak: many extractions of one archive in one process. After a warm-up, the
// process's open files (handles on Windows), its memory, and on Windows its GDI and USER
// objects must stay level; the output names each figure at the warm-up and at the end.
//   quorvex-soak ARCHIVE RUNS
#include <cstdio>
#include <cstdlib>
#include <string>

#include "payload/extract_archive.h"
#include "tests/support/process_figures.h"
#include "tests/support/test_disk.h"

namespace {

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
  quorvex::test::ProcessFigures first;
  for (int run = 1; run <= runs; ++run) {
    std::string target = room / ("run" + std::to_string(run));
    CountingUnit unit;
    int32_t result = quorvex::ExtractArchive(unit, archive.c_str(), target.c_str());
    quorvex::test::RemoveTree(target);
    if (result != 1) {
      fprintf(stderr, "quorvex-soak: run %d gave %d after %d events\n", run, static_cast<int>(result), unit.events);
      return 1;
    }
    if (run == warmUp) first = quorvex::test::MeasureProcess();
  }
  quorvex::test::ProcessFigures last = quorvex::test::MeasureProcess();
  printf("runs %d (%s), figures after run %d / run %d:", runs, quorvex::test::MeasureMethods().c_str(), warmUp, runs);
  bool level = quorvex::test::ReportLevel(first, last);
  printf(" %s\n", level ? "level" : "NOT LEVEL");
  return level ? 0 : 1;
}
