// Browser target planning: a target query (one of the built-in profiles or
// a browser query the browser-target resolver resolves) held against the
// embedded threshold tables, giving which features all targets support, the
// vendor prefixes they need, per-binding evidence for each decision, and the
// transform passes a build for them requires or the caller's options block.
//
// Invariant: nothing here fails and nothing keeps state between calls but
// the embedded data; a query the resolver rejects plans for the most
// demanding targets.
#pragma once

#include "base/src/result.hpp"
#include "browser_targets/src/resolve.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/src/pass_runtime.hpp"
#include "zavel-transform-target/src/thresholds.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_transform_target::planning {

using browser_targets::BrowserTarget;
using zavel_transform_cst::TransformPassKind;
using zavel_transform_cst::pass_runtime::TransformPassPlanV0;
using zavel_transform_cst::pass_runtime::TransformPassRuntime;
using zavel_transform_cst::pass_runtime::TransformVendorPrefixPolicyV0;

/// Which features every target supports, and whether any needs prefixes.
struct TargetFeatureSupportV0 {
  bool vendor_prefix_required = false;
  bool supports_light_dark = false;
  bool supports_color_mix = false;
  bool supports_oklch_oklab = false;
  bool supports_color_function = false;
  bool supports_relative_color = false;
  bool supports_logical_properties = false;
  bool supports_css_nesting = false;
  bool supports_css_scope = false;
  bool supports_cascade_layers = false;
  bool operator==(const TargetFeatureSupportV0&) const = default;
};

/// What the caller allows and asks for beyond the targets' needs. The three
/// `allow_` flags let a pass that changes the cascade's structure run; without
/// them such a pass is blocked, not required. All default to false.
struct TargetTransformOptionsV0 {
  bool allow_logical_to_physical = false;
  bool allow_scope_flatten = false;
  bool allow_layer_flatten = false;
  bool enable_supports_static_eval = false;
  bool enable_media_static_eval = false;
  bool enable_container_static_eval = false;
  bool drop_dark_mode_media_queries = false;
  bool operator==(const TargetTransformOptionsV0&) const = default;
};

/// One threshold row, as evidence.
struct TransformTargetThresholdEvidenceV0 {
  std::string browser{};
  std::string min_version{};  // "17.5": the row's major and minor
  std::string caniuse_key{};
  std::vector<std::string> source_quorum{};
  std::string last_verified{};
  bool operator==(const TransformTargetThresholdEvidenceV0&) const = default;
};

/// One resolved target against one table: the row it met or missed, none
/// when the table has no row for its browser (then it is unsupported).
struct TransformTargetResolvedTargetEvidenceV0 {
  std::string browser{};
  std::string version{};
  bool supported = false;
  std::optional<TransformTargetThresholdEvidenceV0> matched_threshold{};
  bool operator==(const TransformTargetResolvedTargetEvidenceV0&) const = default;
};

/// Why one bound pass is or is not needed: every resolved target against the
/// binding's table.
struct TransformTargetDataEvidenceV0 {
  std::string pass_id{};
  std::string support_table{};
  std::vector<std::string> caniuse_keys{};
  std::vector<std::string> source_quorum{};
  std::vector<std::string> last_verified{};
  std::vector<TransformTargetResolvedTargetEvidenceV0> resolved_targets{};
  bool all_resolved_targets_supported = false;  // false when there are no targets
  bool operator==(const TransformTargetDataEvidenceV0&) const = default;
};

/// A normalized query resolved. Evidence and targets are empty except for
/// "browserslist-resolved"; `resolution_error` is set only when the
/// resolver rejected the query. The static texts have static storage.
struct TargetFeatureResolutionV0 {
  std::string target_data_snapshot_id{};
  std::vector<TransformTargetDataEvidenceV0> target_data_evidence{};
  std::vector<std::string> resolved_targets{};  // "<browser> <version>", in resolver order
  std::optional<std::string> resolution_error{};
  std::string_view profile_id{};
  std::string_view target_data_source{};
  std::string_view target_data_contract_id{};
  std::string_view vendor_prefix_matrix_source{};
  TargetFeatureSupportV0 support{};
  bool recognized_profile = false;
  TransformVendorPrefixPolicyV0 vendor_prefix_policy{};
  bool operator==(const TargetFeatureResolutionV0&) const = default;
};

/// The passes a build for the targets needs. Both lists are in sort-ordinal
/// order with each pass once; `planned_pass_ids` are the planner's ordered
/// ids for the required passes.
struct TransformTargetPlanV0 {
  std::string target_label{};
  std::vector<std::string> required_pass_ids{};
  std::vector<std::string> blocked_pass_ids{};
  std::vector<std::string> planned_pass_ids{};
  TransformPassPlanV0 pass_plan{};
  bool operator==(const TransformTargetPlanV0&) const = default;
};

/// `query` split at runs of Unicode white space and joined with single
/// spaces, ASCII letters lower-cased; every other character unchanged.
std::string normalize_target_query(std::string_view query);

/// The resolution of a normalized query: a built-in profile by its exact
/// name ("", "modern", "baseline 2024", "baseline-2024"; "legacy",
/// "legacy-webview"), otherwise whatever the browser-target resolver makes
/// of it (see `target_feature_support_for_targets`).
TargetFeatureResolutionV0 target_feature_support_for_query(std::string_view normalized_query);

/// The resolution of what the resolver answered for a query that names no
/// built-in profile: "browserslist-resolved" for one or more targets, held
/// against the embedded tables; "unknown-conservative" for none or for an
/// error, whose text it keeps.
TargetFeatureResolutionV0
target_feature_support_for_targets(const base::Result<std::vector<BrowserTarget>>& resolved);

/// The resolution that assumes the most demanding targets: every feature
/// unsupported, every prefix needed, not recognized.
TargetFeatureResolutionV0 unknown_conservative_resolution(std::optional<std::string> error);

/// Whether `version` ("17.5", a range "15.2-15.3" read as its lower end,
/// "TP" in any case for every version) is at least `min_major.min_minor`. An
/// unreadable major is below everything; an absent or unreadable minor is 0.
bool browser_version_at_least(std::string_view version, uint16_t min_major, uint16_t min_minor);

/// Whether every one of `targets` (at least one) meets the first row of
/// `table` for its browser; a browser without a row there does not.
bool target_set_is_subset_of_browser_threshold_table(const thresholds::BrowserThresholdDataV0& data,
                                                     const std::vector<BrowserTarget>& targets,
                                                     std::string_view table);

/// `target` against the first row of `table` for its browser.
TransformTargetResolvedTargetEvidenceV0
resolved_target_evidence_for_table(const thresholds::BrowserThresholdDataV0& data,
                                   const BrowserTarget& target, std::string_view table);

/// Appends `pass` to `required` when `is_allowed`, else to `blocked`.
void push_required_or_blocked(TransformPassKind pass, bool is_allowed,
                              std::vector<TransformPassKind>& required,
                              std::vector<TransformPassKind>& blocked);

/// The passes the targets of `support` need, those `options` block, and the
/// runtime's plan of the required ones. Lists follow the sort ordinals in
/// force on the calling thread.
TransformTargetPlanV0 plan_target_transforms(const TransformPassRuntime& runtime,
                                             std::string_view target_label,
                                             const TargetFeatureSupportV0& support,
                                             const TargetTransformOptionsV0& options);

/// Writes the plan with the keys "schemaVersion", "product"
/// ("zavel-transform-target.plan"), "targetLabel", "requiredPassIds",
/// "blockedPassIds", "plannedPassIds" and "passPlan".
void write_json(json_writer::JsonSink& sink, const TransformTargetPlanV0& plan);

/// Writes the resolution's keys into the object the caller has opened:
/// "profileId", "recognizedProfile", "targetDataSource",
/// "targetDataContractId", "targetDataSnapshotId", "targetDataEvidence",
/// "vendorPrefixMatrixSource", "vendorPrefixPolicy", "resolvedTargets",
/// "resolutionError" (null when none) and "support" (the ten flags, from
/// "vendorPrefixRequired" to "supportsCascadeLayers" in field order). Each
/// evidence has the keys "product" ("zavel-transform-target.data-evidence"),
/// "passId", "supportTable", "caniuseKeys", "sourceQuorum", "lastVerified",
/// "resolvedTargets" (each "browser", "version", "supported",
/// "matchedThreshold": null or "browser", "minVersion", "caniuseKey",
/// "sourceQuorum", "lastVerified") and "allResolvedTargetsSupported".
void write_json_members(json_writer::JsonSink& sink, const TargetFeatureResolutionV0& resolution);

}  // namespace zavel_transform_target::planning
