/*
 * Checks a coverage catalogue against two other sources, the passes the runtime implements and the
 * pass-feature bindings, and folds the results into one record of flags. The runtime overload
 * gathers the three inputs and hands them to the overload that does the checking, which can
 * therefore also be run on any other catalogue. The embedded catalogue is parsed on first use and
 * shared by later calls, while each summary holds its own copy.
 */
#include "zavel-transform-target/src/coverage.hpp"

#include "zavel-transform-target/src/embedded_data.hpp"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

namespace zavel_transform_target::coverage {

namespace {

constexpr std::string_view TARGET_RULE_PREFIX = "allResolvedTargetsMeet:";
constexpr std::string_view COVERAGE_PRODUCT = "zavel-transform-target.native-stage2-coverage";

// Collects the bindings as pairs of pass id and table, then looks up each covered pass together
// with the table its feature's rule names. A pass bound only to some other table fails, just like
// a pass with no binding.
bool is_binding_census_valid(const NativeStage2CoverageDataV0& catalogue,
                             const thresholds::PassFeatureBindingDataV0& bindings) {
  // The pairs hold views, not copies, so the set must not outlive `bindings`.
  std::set<std::pair<std::string_view, std::string_view>> bound;
  for (const thresholds::PassFeatureBindingV0& binding : bindings.bindings) {
    bound.emplace(binding.pass_id, binding.support_table);
  }
  return std::all_of(catalogue.covered_features.begin(), catalogue.covered_features.end(),
                     [&](const NativeStage2CoveredFeatureV0& feature) {
                       const std::string_view rule = feature.target_rule;
                       // A rule must name a table after its prefix.
                       if (rule.size() <= TARGET_RULE_PREFIX.size() ||
                           !rule.starts_with(TARGET_RULE_PREFIX)) {
                         return false;
                       }
                       // "allResolvedTargetsMeet:css_nesting" leaves "css_nesting". A feature that
                       // lists no passes gets through once its rule is well formed, since `all_of`
                       // is true for an empty list.
                       const std::string_view table = rule.substr(TARGET_RULE_PREFIX.size());
                       return std::all_of(feature.pass_ids.begin(), feature.pass_ids.end(),
                                          [&](const std::string& pass_id) {
                                            return bound.contains({pass_id, table});
                                          });
                     });
}

}  // namespace

const NativeStage2CoverageDataV0& embedded_native_stage2_coverage_data() {
  // Parsed under a one-time guard, so that concurrent first callers read the
  // document once; read without a lock afterwards, since it never changes.
  static std::once_flag parsed;
  static NativeStage2CoverageDataV0 catalogue;
  std::call_once(parsed, [] {
    catalogue =
        read_native_stage2_coverage_data(embedded_data::EMBEDDED_NATIVE_STAGE2_COVERAGE_JSON)
            .value_or(NativeStage2CoverageDataV0{
                .schema_version = "invalid",
                .product = "invalid",
                .binding_source = "invalid",
            });
  });
  return catalogue;
}

NativeStage2CoverageSummaryV0
summarize_native_stage2_coverage(const NativeStage2CoverageDataV0& catalogue,
                                 const std::vector<std::string>& implemented_pass_ids,
                                 const thresholds::PassFeatureBindingDataV0& bindings) {
  // Views into the caller's vector, which has to stay unchanged until the checks below are done.
  const std::set<std::string_view> implemented(implemented_pass_ids.begin(),
                                               implemented_pass_ids.end());
  const bool covered_pass_census_valid =
      std::all_of(catalogue.covered_features.begin(), catalogue.covered_features.end(),
                  [&](const NativeStage2CoveredFeatureV0& feature) {
                    return std::all_of(
                        feature.pass_ids.begin(), feature.pass_ids.end(),
                        [&](const std::string& pass_id) { return implemented.contains(pass_id); });
                  });
  const bool binding_census_valid = is_binding_census_valid(catalogue, bindings);
  // This result has no flag of its own in the summary: a feature with another fallback shows only
  // as a false `valid`.
  const bool falls_back_to_stage1 = std::all_of(
      catalogue.uncovered_features.begin(), catalogue.uncovered_features.end(),
      [](const NativeStage2UncoveredFeatureV0& feature) { return feature.fallback == "stage1"; });
  return {
      .catalogue = catalogue,
      .covered_feature_count = catalogue.covered_features.size(),
      .uncovered_feature_count = catalogue.uncovered_features.size(),
      .covered_pass_census_valid = covered_pass_census_valid,
      .binding_census_valid = binding_census_valid,
      .valid = catalogue.schema_version == "0" && catalogue.product == COVERAGE_PRODUCT &&
               !catalogue.covered_features.empty() && !catalogue.uncovered_features.empty() &&
               falls_back_to_stage1 && covered_pass_census_valid && binding_census_valid,
  };
}

NativeStage2CoverageSummaryV0 summarize_native_stage2_coverage(
    const zavel_transform_cst::pass_runtime::TransformPassRuntime& runtime) {
  return summarize_native_stage2_coverage(embedded_native_stage2_coverage_data(),
                                          runtime.implemented_mutation_pass_ids(),
                                          thresholds::embedded_pass_feature_binding_data());
}

}  // namespace zavel_transform_target::coverage
