/*
 * Implements the small builders for linked modules and the bundle's evidence queries. The queries
 * treat missing evidence as unknown, so a caller cannot mistake it for a definite no.
 */
#include "zavel-parser/src/closed_world/contract.hpp"

#include <algorithm>
#include <limits>
#include <utility>

namespace zavel_parser::closed_world::contract {

ConfigurationHashV0 ConfigurationHashV0::none() {
  return ConfigurationHashV0{.value = "with:none"};
}

ModuleInstanceKeyV0 ModuleInstanceKeyV0::unconfigured(ModuleIdV0 module) {
  return ModuleInstanceKeyV0{.module = std::move(module),
                             .configuration = ConfigurationHashV0::none()};
}

ClosedWorldLinkedModuleV0
ClosedWorldLinkedModuleV0::with_dependency(ModuleInstanceKeyV0 dependency) && {
  dependencies.push_back(std::move(dependency));
  // `*this` is an lvalue even in an rvalue-qualified method, so without std::move the return would
  // copy every list in the module.
  return std::move(*this);
}

ClosedWorldLinkedModuleV0
ClosedWorldLinkedModuleV0::with_composes_edge(ClosedWorldComposesEdgeV0 edge) && {
  composes_edges.push_back(std::move(edge));
  // The counter rises even if an equal edge is already present, and stays at its maximum instead
  // of wrapping to 0.
  if (composes_edge_count != std::numeric_limits<uint64_t>::max()) ++composes_edge_count;
  return std::move(*this);
}

ClosedWorldModuleReachabilityEvidenceV0
ClosedWorldBundleV0::module_reachability_evidence(const ModuleInstanceKeyV0& instance) const {
  const auto found = module_evidence.find(instance);
  return found == module_evidence.end() ? ClosedWorldModuleReachabilityEvidenceV0::Conservative
                                        : found->second;
}

std::optional<bool>
ClosedWorldBundleV0::composes_origin_symbol_is_reachable(const ModuleInstanceKeyV0& instance,
                                                         std::string_view class_name) const {
  const auto evidence = module_evidence.find(instance);
  if (evidence == module_evidence.end() ||
      evidence->second == ClosedWorldModuleReachabilityEvidenceV0::Conservative) {
    return std::nullopt;
  }
  const auto classes = class_symbols_by_module.find(instance);
  // Matters for bundles assembled by hand, since the linking function fills both maps for each
  // instance. With Exact evidence and no list the answer is a definite false, not unknown.
  if (classes == class_symbols_by_module.end()) return false;
  // The lists are sorted when the bundle is built; a bundle assembled by hand
  // may not be, so search linearly rather than rely on it.
  return std::find(classes->second.begin(), classes->second.end(), class_name) !=
         classes->second.end();
}

}  // namespace zavel_parser::closed_world::contract
