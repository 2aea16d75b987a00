// Walks over directed graphs of style modules and symbols: the nodes
// reachable from a start and the strongly connected components. The
// transitive-closure paths and the capped cycle search live here too.
//
// Invariants: a graph is an ordered map from node id to the ordered set of
// its direct successors, byte-wise order for both; a node named only as a
// successor has no entry and no successors. Every walk visits successors in
// ascending order, so every result is the same from run to run. No walk
// recurses: workspace graphs may hold chains of a million edges.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zavel_cross_file_summary {

using DirectedGraph = std::map<std::string, std::set<std::string>>;

/// Every node reachable from `start` by at least one edge, ascending. The
/// start is in the result only when it lies on a cycle; a start that is not
/// a node of the graph reaches nothing.
std::vector<std::string> collect_reachable_node_ids(const std::string& start,
                                                    const DirectedGraph& graph);

/// The strongly connected components, each ascending, in the order Tarjan's
/// walk closes them (roots are the graph's keys in ascending order,
/// successors in ascending order): a component comes after every component
/// it reaches. Every key and every successor lies in exactly one component.
std::vector<std::vector<std::string>> collect_directed_graph_sccs(const DirectedGraph& graph);

}  // namespace zavel_cross_file_summary
