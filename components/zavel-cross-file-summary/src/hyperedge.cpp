/*
 * Turns an edge kind into its text by table look-up and tells which kinds expand target names.
 */
#include "zavel-cross-file-summary/src/hyperedge.hpp"

#include <array>

namespace zavel_cross_file_summary {

std::string_view hypergraph_edge_kind_name(HypergraphEdgeKindV0 kind) {
  // Indexed by enum value, so the order must follow the enum; `at` throws for a value above 10.
  static constexpr std::array<std::string_view, 11> NAMES{
      "composesLocal", "composesGlobal", "composesExternal", "sassUse",
      "sassForward",   "sassImport",     "lessImport",       "lessModuleGraphClosure",
      "value",         "icss",           "foreignReference"};
  return NAMES.at(static_cast<std::size_t>(kind));
}

bool hypergraph_edge_kind_expands_names(HypergraphEdgeKindV0 kind) {
  return kind != HypergraphEdgeKindV0::LessModuleGraphClosure &&
         kind != HypergraphEdgeKindV0::ForeignReference;
}

}  // namespace zavel_cross_file_summary
