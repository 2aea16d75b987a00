// Which of many texts occur in one long text, answered in a single pass over
// it: the texts go into one automaton (a trie with failure links), the long
// text is read once, and every text that ends at a visited state is marked.
// The cost is linear in the long text plus the texts' total length, however
// many texts are asked about, where one substring search per text would read
// the long text once for each.
//
// Invariant: pure; any thread.
#pragma once

#include <string_view>
#include <vector>

namespace zavel_transform_egraph::occurrences {

/// For each of `needles`, in order, whether it occurs in `haystack` as a
/// substring (byte for byte). An empty needle occurs in every text.
std::vector<bool> find_occurrences(std::string_view haystack,
                                   const std::vector<std::string_view>& needles);

}  // namespace zavel_transform_egraph::occurrences
