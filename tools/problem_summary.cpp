#include "tools/problem_summary.h"

#include <map>

namespace quorvex {

std::vector<SummaryLine> SummarizeProblems(const std::vector<PayloadProblem>& problems, size_t shown) {
  // The rules in the order they are first broken; archive-wide ones stand apart from the
  // per-entry ones of the same words.
  std::vector<std::vector<const PayloadProblem*>> groups;
  std::map<std::pair<bool, std::string>, size_t> groupOf;
  for (const PayloadProblem& p : problems) {
    auto [at, fresh] = groupOf.emplace(std::pair{p.entry.empty(), p.rule}, groups.size());
    if (fresh) groups.emplace_back();
    groups[at->second].push_back(&p);
  }
  std::vector<SummaryLine> lines;
  for (const auto& group : groups) {
    const PayloadProblem& first = *group.front();
    if (first.entry.empty()) {
      lines.push_back({true, first.rule});
      if (!first.detail.empty()) lines.push_back({false, "  " + first.detail});
    } else {
      lines.push_back({true, std::to_string(group.size()) + (group.size() == 1 ? " entry: " : " entries: ") +
                                 first.rule});
      for (size_t i = 0; i < group.size() && i < shown; ++i)
        lines.push_back({false, "  " + group[i]->entry + (group[i]->detail.empty() ? "" : ": " + group[i]->detail)});
      if (group.size() > shown) lines.push_back({false, "  and " + std::to_string(group.size() - shown) + " more"});
    }
    if (*first.fix) lines.push_back({false, std::string("  fix: ") + first.fix});
  }
  return lines;
}

}  // namespace quorvex
