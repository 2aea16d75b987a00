// The pass registry and the planner. The registry joins each pass's
// descriptor and contract from the pass catalogue with the lane and query
// class the runtime runs it under; the planner turns a requested list of
// passes into the order they run in, with the ordering edges that order
// keeps and breaks and the conflicting passes that no edge orders.
//
// Invariant: every function is pure: it builds its answer from the pass
// catalogue (and the bindings table, for what is implemented) on each call
// and keeps nothing between calls; nothing fails.
// Callers map request texts to kinds (`transform_pass_kind_from_id`) and
// decide themselves what an unknown id means; the planner sees kinds only.
#pragma once

#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/src/pass_descriptor.hpp"
#include "zavel-transform-cst/src/pass_runtime.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::planner {

using zavel_transform_cst::dag_path_exists;
using zavel_transform_cst::TransformPassContractV0;
using zavel_transform_cst::TransformPassDagEdgeV0;
using zavel_transform_cst::TransformPassKind;
using zavel_transform_cst::pass_descriptor::TransformPassDescriptorV0;
using zavel_transform_cst::pass_runtime::transform_pass_kind_from_id;
using zavel_transform_cst::pass_runtime::TransformPassPlanV0;
using zavel_transform_cst::pass_runtime::TransformPlanPassConflictV0;

/// How the executor runs a pass, in the runtime's own numbering (the
/// descriptor numbers lanes otherwise): text-local passes rewrite lexer-token
/// windows, structural passes the transform IR, module-evaluation passes
/// apply an evaluator's output, and the print pass marks the emission
/// boundary.
enum class TransformPassLane : uint8_t {
  TextLocal = 0,
  Structural = 1,
  ModuleEvaluation = 2,
  Print = 3,
};

/// One registered pass.
struct TransformPassRegistryEntryV0 {
  TransformPassDescriptorV0 descriptor{};
  TransformPassContractV0 contract{};
  /// "commodity-transform-query", "semantic-aware-transform-query" or
  /// "emission-transform-query"; static storage.
  std::string_view query_class{};
  TransformPassLane lane = TransformPassLane::TextLocal;
  bool operator==(const TransformPassRegistryEntryV0&) const = default;
};

/// The registered passes, one entry per pass that has both a descriptor and
/// a contract, in kind order. Built on demand and never written out.
struct TransformPassRegistryV0 {
  static constexpr std::string_view SCHEMA_VERSION = "0";
  static constexpr std::string_view PRODUCT = "zavel-transform-passes.pass-registry";
  std::vector<TransformPassRegistryEntryV0> entries{};
  bool operator==(const TransformPassRegistryV0&) const = default;
};

/// The registry of the catalogue's descriptors (under the default ordering
/// edges) and contracts: all passes, in kind order.
TransformPassRegistryV0 default_transform_pass_registry();

/// The ids of the registered passes that the runtime binds to what runs them
/// (`bindings::is_transform_pass_bound`), in registry order; the executor
/// refuses the others.
std::vector<std::string> implemented_mutation_pass_ids();

/// The plan of `requested`, given in the caller's order, repeats allowed.
/// Registry order is (stage, ordinal, pass id); a pass is held back while a
/// direct predecessor of it is still to be placed, and when every remaining
/// pass is held back (a cycle) the first one in registry order goes. Edge
/// counts cover only edges whose both ends were requested. Conflicting
/// passes are reported as pairs in request order, unless an edge path
/// orders them.
TransformPassPlanV0 plan_transform_passes(std::span<const TransformPassKind> requested);

}  // namespace zavel_transform_passes::runtime::planner
