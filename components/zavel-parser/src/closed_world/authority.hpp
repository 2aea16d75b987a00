// Builds closed-world bundles from the linker's modules: the breadth-first
// reachability walk from the roots, the symbol index over what it reached,
// the sorted composes edges, and the closure hash.
//
// Invariant: every result is a pure function of its inputs in key order, so
// the order in which the linker lists distinct modules never shows; the
// order of roots and of each module's dependencies does.
#pragma once

#include "zavel-parser/src/closed_world/contract.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace zavel_parser::closed_world::authority {

using contract::ClosedWorldComposesEdgeV0;
using contract::ClosedWorldLinkedModuleV0;
using contract::ClosedWorldLinkError;
using contract::ModuleInstanceKeyV0;
using contract::ReachabilityIndexV0;

/// The linked modules of a build, by instance.
using LinkedModuleMap = std::map<ModuleInstanceKeyV0, ClosedWorldLinkedModuleV0>;

/// Walks `modules` breadth-first from `roots`, in the order given. With no
/// roots nothing is reachable, which is not a failure. Fails with
/// `MissingModule` for the first root that is not linked, before walking,
/// and with `MissingDependency` for the first import of a reached module
/// that is not linked. Reached instances are visited once, so cycles end.
tl::expected<ReachabilityIndexV0, ClosedWorldLinkError>
compute_reachability(const std::vector<ModuleInstanceKeyV0>& roots, const LinkedModuleMap& modules);

/// The index for the instances in `seen`: one symbol set per linked module in
/// key order, with the four symbol lists of reached modules sorted and
/// deduplicated (empty otherwise), and their sorted unions.
ReachabilityIndexV0 reachability_index_from_seen(const std::set<ModuleInstanceKeyV0>& seen,
                                                 const LinkedModuleMap& modules);

/// The composes edges of every linked module, reachable or not, sorted by
/// their six texts without duplicates.
std::vector<ClosedWorldComposesEdgeV0>
composes_edges_for_workspace_modules(const LinkedModuleMap& modules);

/// The 64-bit FNV-1a hash of the bundle's closure as 16 lowercase hex digits.
/// Every text is fed as its bytes and a terminating 0x00, in this order: the
/// product id "zavel-parser.closed-world-bundle"; each root's module and
/// configuration as given; each reachable key followed by its module's
/// dependencies in link order; each sorted composes edge after the label
/// "composes"; then the index's classes, keyframes, values and custom
/// properties, each after its label "class", "keyframe", "value" or
/// "custom-property". Stable across runs and platforms; not a cryptographic
/// digest, so it identifies a closure but cannot authenticate one.
std::string stable_closure_hash(const std::vector<ModuleInstanceKeyV0>& roots,
                                const LinkedModuleMap& modules, const ReachabilityIndexV0& index);

}  // namespace zavel_parser::closed_world::authority
