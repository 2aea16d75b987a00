/*
 * Maps the planning records to JSON through one constant table per record, pairing key texts with
 * member pointers. Evidence nests: a resolution holds data evidence, which holds resolved targets,
 * which may hold a threshold row, and each of these types has its own writer here, declared before
 * the table of the type that contains it. Two functions are visible outside: one writes a plan as
 * a complete object, the other adds a resolution's keys to an object the caller has already
 * opened. No state is kept; output goes to the sink passed in.
 */
#include "zavel-transform-target/src/planning.hpp"

#include "json_record/src/record.hpp"

namespace zavel_transform_target::planning {

using json_record::constant;
using json_record::field;
using json_writer::JsonSink;

using Support = TargetFeatureSupportV0;
// Key texts are spelled out apart from the member names, so renaming a member leaves the JSON as
// it was, while a new flag stays out of the output until it gets an entry here.
static constexpr auto SUPPORT = json_record::table<Support>(
    field("vendorPrefixRequired", &Support::vendor_prefix_required),
    field("supportsLightDark", &Support::supports_light_dark),
    field("supportsColorMix", &Support::supports_color_mix),
    field("supportsOklchOklab", &Support::supports_oklch_oklab),
    field("supportsColorFunction", &Support::supports_color_function),
    field("supportsRelativeColor", &Support::supports_relative_color),
    field("supportsLogicalProperties", &Support::supports_logical_properties),
    field("supportsCssNesting", &Support::supports_css_nesting),
    field("supportsCssScope", &Support::supports_css_scope),
    field("supportsCascadeLayers", &Support::supports_cascade_layers));

static void write_json(JsonSink& sink, const Support& support) {
  json_record::write_object(sink, support, SUPPORT);
}

using Threshold = TransformTargetThresholdEvidenceV0;
// The minimum version is already joined text such as "17.5", so it goes out as one string, not as
// two numbers.
static constexpr auto THRESHOLD = json_record::table<Threshold>(
    field("browser", &Threshold::browser), field("minVersion", &Threshold::min_version),
    field("caniuseKey", &Threshold::caniuse_key), field("sourceQuorum", &Threshold::source_quorum),
    field("lastVerified", &Threshold::last_verified));

static void write_json(JsonSink& sink, const Threshold& threshold) {
  json_record::write_object(sink, threshold, THRESHOLD);
}

using Target = TransformTargetResolvedTargetEvidenceV0;
// The threshold is optional, which keeps two kinds of unsupported apart: version 100 against a row
// for 120.0 gives false with that row attached, while a browser without a row gives false with
// null.
static constexpr auto TARGET = json_record::table<Target>(
    field("browser", &Target::browser), field("version", &Target::version),
    field("supported", &Target::supported), field("matchedThreshold", &Target::matched_threshold));

static void write_json(JsonSink& sink, const Target& target) {
  json_record::write_object(sink, target, TARGET);
}

using Evidence = TransformTargetDataEvidenceV0;
// The product text is a constant of the table, not a member, so it is the same for each evidence
// entry and takes no part in comparing records.
static constexpr auto EVIDENCE = json_record::table<Evidence>(
    constant("product", std::string_view("zavel-transform-target.data-evidence")),
    field("passId", &Evidence::pass_id), field("supportTable", &Evidence::support_table),
    field("caniuseKeys", &Evidence::caniuse_keys), field("sourceQuorum", &Evidence::source_quorum),
    field("lastVerified", &Evidence::last_verified),
    field("resolvedTargets", &Evidence::resolved_targets),
    field("allResolvedTargetsSupported", &Evidence::all_resolved_targets_supported));

static void write_json(JsonSink& sink, const Evidence& evidence) {
  json_record::write_object(sink, evidence, EVIDENCE);
}

using Plan = TransformTargetPlanV0;
// The header entry supplies the schema version "0" and the product, neither of which the plan
// record stores.
static constexpr auto PLAN = json_record::table<Plan>(
    json_record::product_header("0", "zavel-transform-target.plan"),
    field("targetLabel", &Plan::target_label), field("requiredPassIds", &Plan::required_pass_ids),
    field("blockedPassIds", &Plan::blocked_pass_ids),
    field("plannedPassIds", &Plan::planned_pass_ids), field("passPlan", &Plan::pass_plan));

void write_json(JsonSink& sink, const TransformTargetPlanV0& plan) {
  json_record::write_object(sink, plan, PLAN);
}

using Resolution = TargetFeatureResolutionV0;
// Entries follow the key order documented for callers, which differs from the member order of the
// record.
static constexpr auto RESOLUTION = json_record::table<Resolution>(
    field("profileId", &Resolution::profile_id),
    field("recognizedProfile", &Resolution::recognized_profile),
    field("targetDataSource", &Resolution::target_data_source),
    field("targetDataContractId", &Resolution::target_data_contract_id),
    field("targetDataSnapshotId", &Resolution::target_data_snapshot_id),
    field("targetDataEvidence", &Resolution::target_data_evidence),
    field("vendorPrefixMatrixSource", &Resolution::vendor_prefix_matrix_source),
    field("vendorPrefixPolicy", &Resolution::vendor_prefix_policy),
    field("resolvedTargets", &Resolution::resolved_targets),
    field("resolutionError", &Resolution::resolution_error),
    field("support", &Resolution::support));

// Writes members without the surrounding braces, unlike the other writers here, so the caller must
// open the object first and close it afterwards, and may put keys of its own beside these.
void write_json_members(JsonSink& sink, const TargetFeatureResolutionV0& resolution) {
  json_record::write_members(sink, resolution, RESOLUTION);
}

}  // namespace zavel_transform_target::planning
