// Ordered sets kept as sorted vectors: the cheapest shape for lists that are
// filled once, then searched and written in order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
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

/// The index of the first element of `list` for which `after` holds (false
/// for a prefix, true for the rest), as `std::partition_point` finds it,
/// searched outwards from index `near` in steps that double: where each
/// search lies near the one before (pieces of a text read in order), a
/// search from the middle of a large list would cost its logarithm, and a
/// cache miss at each step, every time. A `near` past the end searches the
/// whole list.
template <class Element, class After>
std::size_t first_where_near(std::span<const Element> list, std::size_t near, After after) {
  const auto before = [&](const Element& element) { return !after(element); };
  const auto at = [&](std::size_t i) { return list.begin() + static_cast<std::ptrdiff_t>(i); };
  const auto partition_point = [&](std::size_t low, std::size_t high) {
    return static_cast<std::size_t>(std::partition_point(at(low), at(high), before) - list.begin());
  };
  if (near >= list.size()) return partition_point(0, list.size());
  std::size_t step = 1;
  if (after(list[near])) {
    std::size_t high = near;  // the answer is at or before it
    while (step <= high && after(list[high - step])) {
      high -= step;
      step *= 2;
    }
    return partition_point(step > high ? 0 : high - step + 1, high);
  }
  std::size_t low = near + 1;  // the answer is at or after it
  while (step < list.size() - low && before(list[low + step - 1])) {
    low += step;
    step *= 2;
  }
  return partition_point(low, low + std::min(step, list.size() - low));
}

/// Sorts `values` and drops repeats, keeping one of each.
template <class Value> void sort_unique(std::vector<Value>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

}  // namespace base
