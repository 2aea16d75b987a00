// Small list operations the passes share.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zavel_transform_passes::helpers::collections {

/// Appends `value` to `list` unless a string with the same bytes is already
/// there; the first occurrence keeps its place. A linear scan: for the short
/// name lists of one rule or declaration.
void push_unique_string(std::vector<std::string>& list, std::string value);

/// Whether `text` is one of `set`, byte for byte. A linear scan: for the
/// short keyword lists of one value.
bool is_one_of(std::string_view text, std::span<const std::string_view> set);

/// A hash of texts that looks up `std::string` keys by `std::string_view`
/// without building a string; use with `std::equal_to<>`.
struct TransparentTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

/// The names reached from `seeds` through `graph` (any map from a name to
/// the list of names it reads that finds by a view), each expanded once,
/// sorted by bytes: the closure of what a sheet's names read.
template <class Graph>
std::vector<std::string> close_name_graph(std::span<const std::string> seeds, const Graph& graph) {
  // Views into `seeds` and the lists, which outlive the walk.
  std::vector<std::string_view> queue(seeds.begin(), seeds.end());
  std::unordered_set<std::string_view> visited;
  std::vector<std::string> closure;
  for (std::size_t next = 0; next < queue.size(); ++next) {
    const std::string_view name = queue[next];
    if (!visited.insert(name).second) continue;
    closure.emplace_back(name);
    const auto reads = graph.find(name);
    if (reads == graph.end()) continue;
    queue.insert(queue.end(), reads->second.begin(), reads->second.end());
  }
  std::ranges::sort(closure);
  return closure;
}

/// `parts` joined with `separator` before each part that follows some text;
/// empty for no parts.
std::string join_with(std::span<const std::string> parts, std::string_view separator);

/// `parts` joined with one space; empty for no parts.
std::string join_with_spaces(std::span<const std::string> parts);

}  // namespace zavel_transform_passes::helpers::collections
