// Ordered sets kept as sorted vectors: the cheapest shape for lists that are
// filled once, then searched and written in order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace base {

/// Sorts `values` by `less`, not stably, by merging the runs already in
/// order: O(n log r) for r runs, so lists made of a few sorted pieces (a
/// walk's postorder, one sorted list per family appended) sort in little
/// more than the look that finds the runs.
template <class Value, class Less = std::less<>>
void sort_by_runs(std::vector<Value>& values, Less less = {}) {
  std::vector<std::size_t> run_starts;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i == 0 || less(values[i], values[i - 1])) run_starts.push_back(i);
  }
  const auto at = [&](std::size_t i) { return values.begin() + static_cast<std::ptrdiff_t>(i); };
  // Bottom-up: neighbouring runs merge pairwise until one is left.
  while (run_starts.size() > 1) {
    std::vector<std::size_t> merged;
    merged.reserve(run_starts.size() / 2 + 1);
    for (std::size_t r = 0; r < run_starts.size(); r += 2) {
      merged.push_back(run_starts[r]);
      if (r + 1 == run_starts.size()) break;
      const std::size_t end = r + 2 < run_starts.size() ? run_starts[r + 2] : values.size();
      std::inplace_merge(at(run_starts[r]), at(run_starts[r + 1]), at(end), less);
    }
    run_starts = std::move(merged);
  }
}

/// Sorts `values` and drops repeats, keeping one of each.
template <class Value> void sort_unique(std::vector<Value>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

}  // namespace base
