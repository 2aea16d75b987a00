// Extraction: the cheapest term a class stands for.
//
// Costs are settled cheapest first (Knuth's generalisation of Dijkstra's
// algorithm), which is exact for cost functions that give a node more than
// each of its children, as term size does, and takes time n log n in the
// e-nodes. Ties go to the first e-node in class order (egraph.hpp).
//
// Invariants: nothing recurses; the result follows from ids and node order
// only. Reads the e-graph, which must be rebuilt; any thread while nobody
// writes it.
#pragma once

#include "egraph/src/egraph.hpp"
#include "egraph/src/term.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace egraph {

/// The cost of an e-node from the costs of its children (in child order).
/// Must exceed every child's cost; saturate rather than wrap.
using CostFunction = std::function<uint64_t(const ENodeView& node, std::span<const uint64_t>)>;

/// Term size: 1 plus the children's costs, saturating.
[[nodiscard]] uint64_t ast_size(const ENodeView& node, std::span<const uint64_t> child_costs);

struct Extracted {
  uint64_t cost = 0;
  /// The chosen term; a class used twice appears once, shared.
  Term term;
};

/// The cheapest term of the class holding `id`; absent when the class has no
/// finite term (every e-node of it depends on itself).
[[nodiscard]] std::optional<Extracted> extract_cheapest(const EGraph& graph, ClassId id,
                                                        const CostFunction& cost = ast_size);

}  // namespace egraph
