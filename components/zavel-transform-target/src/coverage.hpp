// Native stage-2 coverage: which target-dependent feature families the
// native passes cover (through which passes and which threshold table), and
// which stay on the legacy stage-1 pipeline and why, from the catalogue built
// into the library, checked against the pass registry and the pass-feature
// bindings.
//
// Invariant: nothing here fails; a catalogue that cannot be read, a covered
// pass the registry lacks or a rule no binding backs shows only as false
// flags in the summary.
#pragma once

#include "base/src/result.hpp"
#include "zavel-transform-cst/src/pass_runtime.hpp"
#include "zavel-transform-target/src/thresholds.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_transform_target::coverage {

/// A feature family the native passes cover: `pass_ids` lower or prefix it
/// when not all resolved targets meet the table `target_rule` names
/// ("allResolvedTargetsMeet:<table>").
struct NativeStage2CoveredFeatureV0 {
  std::string feature_id{};
  std::string category{};
  std::vector<std::string> pass_ids{};
  std::string target_rule{};
  std::vector<std::string> caniuse_keys{};
  std::map<std::string, std::string> source_keys{};  // data source -> its key for the feature
  std::string status{};
  bool operator==(const NativeStage2CoveredFeatureV0&) const = default;
};

/// The stage-1 pipeline that keeps what the native passes do not cover.
struct NativeStage2CoverageFallbackV0 {
  std::string plugin_id{};
  std::string policy{};
  bool operator==(const NativeStage2CoverageFallbackV0&) const = default;
};

/// A feature family left to stage 1, with the reason.
struct NativeStage2UncoveredFeatureV0 {
  std::string feature_id{};
  std::string category{};
  std::string reason{};
  std::vector<std::string> observed_properties{};
  std::string fallback{};
  bool operator==(const NativeStage2UncoveredFeatureV0&) const = default;
};

/// The catalogue.
struct NativeStage2CoverageDataV0 {
  std::string schema_version{};
  std::string product{};
  std::string binding_source{};  // the repository path of the bindings file
  std::vector<std::string> selection_basis{};
  NativeStage2CoverageFallbackV0 stage1_fallback{};
  std::vector<NativeStage2CoveredFeatureV0> covered_features{};
  std::vector<NativeStage2UncoveredFeatureV0> uncovered_features{};
  bool operator==(const NativeStage2CoverageDataV0&) const = default;
};

/// The catalogue as checked, with its two lists counted.
struct NativeStage2CoverageSummaryV0 {
  NativeStage2CoverageDataV0 catalogue{};
  uint64_t covered_feature_count = 0;
  uint64_t uncovered_feature_count = 0;
  bool covered_pass_census_valid = false;  // every covered pass is implemented
  bool binding_census_valid = false;       // every covered pass is bound to its rule's table
  bool valid = false;
  bool operator==(const NativeStage2CoverageSummaryV0&) const = default;
};

/// Reads a catalogue document. Keys it does not name are ignored; a missing
/// key or a value of the wrong type fails with a message naming its path.
[[nodiscard]] base::Result<NativeStage2CoverageDataV0>
read_native_stage2_coverage_data(std::string_view json);

/// The catalogue built into the library, read on the first call; one that
/// does not read becomes a record whose schema version, product and binding
/// source are "invalid", with everything else empty. Thread-safe: concurrent
/// first callers wait for one read; the object lives as long as the process.
const NativeStage2CoverageDataV0& embedded_native_stage2_coverage_data();

/// The summary of `catalogue` against the ids of the passes the runtime
/// implements and the bindings.
NativeStage2CoverageSummaryV0
summarize_native_stage2_coverage(const NativeStage2CoverageDataV0& catalogue,
                                 const std::vector<std::string>& implemented_pass_ids,
                                 const thresholds::PassFeatureBindingDataV0& bindings);

/// The summary of the embedded catalogue against `runtime`'s implemented
/// passes and the embedded bindings. A fresh record on each call.
NativeStage2CoverageSummaryV0 summarize_native_stage2_coverage(
    const zavel_transform_cst::pass_runtime::TransformPassRuntime& runtime);

/// Writes a summary: the catalogue's keys ("schemaVersion", "product",
/// "bindingSource", "selectionBasis", "stage1Fallback", "coveredFeatures" and
/// "uncoveredFeatures", each covered feature's "sourceKeys" in sorted order),
/// then "coveredFeatureCount",
/// "uncoveredFeatureCount", "coveredPassCensusValid", "bindingCensusValid"
/// and "valid".
void write_json(json_writer::JsonSink& sink, const NativeStage2CoverageSummaryV0& summary);

}  // namespace zavel_transform_target::coverage
