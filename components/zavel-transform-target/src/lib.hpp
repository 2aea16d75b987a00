// Browser target planning as one record: a target query normalized,
// resolved against the embedded browser thresholds, planned into transform
// passes, with the native stage-2 coverage beside it. The pieces live in
// `toml_subset` (the data files' format), `thresholds` (the threshold table
// and pass-feature bindings), `coverage` (the stage-2 coverage catalogue) and
// `planning` (resolution, evidence and the pass plan).
//
// Invariant: nothing fails and nothing is kept between calls but the
// embedded data, each file parsed once per process; the pass runtime is
// reached only through the abstract `TransformPassRuntime` the caller hands
// in, and the browser-target resolver only through its one entry point.
// Invariant: knows nothing of the JSON library outside the `*_json.cpp`
// files.
#pragma once

#include "zavel-transform-target/src/coverage.hpp"
#include "zavel-transform-target/src/planning.hpp"

#include <string>
#include <string_view>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_transform_target {

/// Everything planning says about one query.
struct TransformTargetQueryPlanV0 {
  std::string query{};  // as given
  std::string normalized_query{};
  planning::TargetFeatureResolutionV0 resolution{};
  planning::TransformTargetPlanV0 transform_plan{};
  coverage::NativeStage2CoverageSummaryV0 native_stage2_coverage{};
  bool operator==(const TransformTargetQueryPlanV0&) const = default;
};

/// `query` normalized, resolved, planned with `options` under the
/// resolution's profile id as the plan's label, and the coverage summary
/// against `runtime`. Never fails: a query the resolver rejects plans for the
/// "unknown-conservative" profile.
TransformTargetQueryPlanV0 plan_target_query(const planning::TransformPassRuntime& runtime,
                                             std::string_view query,
                                             const planning::TargetTransformOptionsV0& options);

/// Writes the query plan with the keys "schemaVersion", "product"
/// ("zavel-transform-target.query-plan"), "query", "normalizedQuery", the
/// resolution's keys (`planning::write_json_members`), "transformPlan" and
/// "nativeStage2Coverage".
void write_json(json_writer::JsonSink& sink, const TransformTargetQueryPlanV0& plan);

}  // namespace zavel_transform_target
