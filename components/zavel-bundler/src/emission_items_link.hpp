// Stylesheet linking: from entrypoint paths, the linker projection, the
// caller's resolved dependencies and per-instance metadata, the closed-world
// bundle, its emission order and the linked style sheet. The admission
// check recomputes the rule order from the modules' emission items and
// refuses a link whose two orders disagree or whose modules disclose their
// item projection differently.
//
// Invariant: every failure is one `TransformBundleLinkErrorV0` and no linked
// style sheet; the closed-world contract's refusal is passed on unchanged.
// Invariant: the resolved-dependency records are indexed once per link.
#pragma once

#include "zavel-bundler/src/emission_items.hpp"
#include "zavel-bundler/src/emission_order.hpp"
#include "zavel-bundler/src/instance_resolution.hpp"
#include "zavel-bundler/src/linker_inputs.hpp"
#include "zavel-parser/src/closed_world/contract.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace json_writer {
class JsonSink;
}

namespace zavel_bundler::emission_items_link {

using emission_items::EmissionItemInputV0;
using emission_items::TransformBundleEmissionItemProjectionV0;
using emission_order::EmissionModulePlanV0;
using emission_order::EmissionPlanV0;
using emission_order::GlobalRuleOrderV0;
using instance_resolution::BundleDependencyResolutionDisclosureV0;
using instance_resolution::ResolvedDependencyIndex;
using instance_resolution::TransformBundleResolvedDependencyV0;
using linker_inputs::InstanceReachabilityDerivationV0;
using linker_inputs::LinkerInputV0;
using linker_inputs::TransformBundleLinkerProjectionV0;
using linker_inputs::TransformBundleLinkErrorV0;
using zavel_parser::closed_world::contract::ClosedWorldBundleV0;
using zavel_parser::closed_world::contract::ClosedWorldModuleMetadataV0;
using zavel_parser::closed_world::contract::ModuleInstanceKeyV0;

/// One item of one instance: an index into the instance's emission items.
struct EmissionItemOrderKeyV0 {
  ModuleInstanceKeyV0 instance{};
  uint32_t item_index = 0;
  bool operator==(const EmissionItemOrderKeyV0&) const = default;
};

struct EmissionItemPlanV0 {
  std::vector<EmissionItemOrderKeyV0> keys{};  // in emission order
  bool ordered_emission = false;               // the module plan's
  bool operator==(const EmissionItemPlanV0&) const = default;
};

/// One item in the global item order.
struct LinkedEmissionItemV0 {
  ModuleInstanceKeyV0 instance{};
  std::string name{};
  uint32_t kind = 0;
  uint32_t sub_kind = 0;
  uint32_t global_item_index = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const LinkedEmissionItemV0&) const = default;
};

using LinkedEmissionItemOrderV0 = std::vector<LinkedEmissionItemV0>;

/// The two option flags of a link.
struct TransformBundleLinkOptionsV0 {
  bool ordered_emission = false;
  bool allow_path_candidates = false;
};

/// Per-instance metadata as the caller gives it.
using InstanceMetadataPairs =
    std::vector<std::pair<ModuleInstanceKeyV0, ClosedWorldModuleMetadataV0>>;
/// The derivations map of a linker projection.
using InstanceDerivations = std::map<ModuleInstanceKeyV0, InstanceReachabilityDerivationV0>;

/// What a link is ordered from.
struct PreparedLinkedStylesheetContextV0 {
  ClosedWorldBundleV0 closed_world_bundle{};
  std::vector<ModuleInstanceKeyV0> entry_instances{};  // in entrypoint order
  /// Sorted by their fields, without duplicates.
  std::vector<BundleDependencyResolutionDisclosureV0> dependency_disclosures{};
  bool operator==(const PreparedLinkedStylesheetContextV0&) const = default;
};

/// The emission plan of a link and its rules.
struct LinkedStylesheetOrderV0 {
  EmissionPlanV0 emission_plan{};
  GlobalRuleOrderV0 global_rule_order{};
  bool operator==(const LinkedStylesheetOrderV0&) const = default;
};

inline constexpr std::string_view LINKED_STYLESHEET_PRODUCT =
    "zavel-transform-bundle.linked-stylesheet";

/// The linked style sheet.
struct TransformBundleLinkedStylesheetV0 {
  ClosedWorldBundleV0 closed_world_bundle{};
  std::vector<ModuleInstanceKeyV0> entry_instances{};  // in entrypoint order
  std::vector<ModuleInstanceKeyV0> membership{};       // the bundle's member instances
  EmissionPlanV0 emission_plan{};
  GlobalRuleOrderV0 global_rule_order{};
  std::string schema_version = "0";
  std::string product{LINKED_STYLESHEET_PRODUCT};
  bool operator==(const TransformBundleLinkedStylesheetV0&) const = default;
};

/// An admitted link: the style sheet and what its item order showed.
struct TransformBundleEmissionAdmissionV0 {
  TransformBundleLinkedStylesheetV0 linked_stylesheet{};
  EmissionItemPlanV0 emission_item_plan{};
  LinkedEmissionItemOrderV0 linked_emission_items{};
  /// The disclosure every module shares; empty without item inputs.
  std::vector<TransformBundleEmissionItemProjectionV0> item_projection_disclosure{};
  std::vector<BundleDependencyResolutionDisclosureV0> dependency_disclosures{};
  bool operator==(const TransformBundleEmissionAdmissionV0&) const = default;
};

/// The admission verdict and whether the plain projection order (emission
/// not ordered) failed; that flag is also set when preparing failed.
struct TransformBundleEmissionAdmissionResultV0 {
  tl::expected<TransformBundleEmissionAdmissionV0, TransformBundleLinkErrorV0> outcome{};
  bool projection_order_failed = false;
};

/// One key per emission item of every instance of the module order. Two
/// inputs of one instance fail, as does an instance without input.
tl::expected<EmissionItemPlanV0, TransformBundleLinkErrorV0>
build_emission_item_plan(const std::vector<EmissionItemInputV0>& item_inputs,
                         const EmissionModulePlanV0& module_plan);

/// The item of every key of `plan`, numbered from 0 in key order.
tl::expected<LinkedEmissionItemOrderV0, TransformBundleLinkErrorV0>
build_linked_emission_item_order(const std::vector<EmissionItemInputV0>& item_inputs,
                                 const EmissionItemPlanV0& plan);

/// The selector items (kinds 0 to 2) of `items` as rules, numbered from 0.
tl::expected<GlobalRuleOrderV0, TransformBundleLinkErrorV0>
build_global_rule_order_from_emission_items(const LinkedEmissionItemOrderV0& items);

/// Resolves the entrypoints, links every linker input into a
/// closed-world linked module, sets each instance's reachability evidence from
/// `derivations` and builds the closed-world bundle.
tl::expected<PreparedLinkedStylesheetContextV0, TransformBundleLinkErrorV0>
prepare_linked_stylesheet_context(const std::vector<std::string>& entrypoints,
                                  const std::vector<LinkerInputV0>& linker_inputs,
                                  const ResolvedDependencyIndex& resolved_dependencies,
                                  const InstanceMetadataPairs& metadata,
                                  const InstanceDerivations& derivations,
                                  bool allow_path_candidates);

/// The emission plan and rules of the bundle's membership.
tl::expected<LinkedStylesheetOrderV0, TransformBundleLinkErrorV0>
build_linked_stylesheet_order_from_prepared_context(
    const PreparedLinkedStylesheetContextV0& context,
    const std::vector<LinkerInputV0>& linker_inputs,
    const ResolvedDependencyIndex& resolved_dependencies, TransformBundleLinkOptionsV0 options);

/// Prepares, orders and assembles the linked style sheet.
tl::expected<TransformBundleLinkedStylesheetV0, TransformBundleLinkErrorV0>
link_stylesheet_from_projection_with_metadata_and_options(
    const std::vector<std::string>& entrypoints, const std::vector<LinkerInputV0>& linker_inputs,
    const ResolvedDependencyIndex& resolved_dependencies, const InstanceMetadataPairs& metadata,
    const InstanceDerivations& derivations, TransformBundleLinkOptionsV0 options);

/// Orders a prepared link both from rules and from emission items; fails
/// with "selector projection from emission items changed global rule order"
/// when the two rule orders differ and with "emission-item projection
/// disclosure differs between modules" when an input's disclosure differs
/// from the first input's.
tl::expected<TransformBundleEmissionAdmissionV0, TransformBundleLinkErrorV0>
link_stylesheet_from_prepared_context_with_emission_items(
    const PreparedLinkedStylesheetContextV0& context,
    const std::vector<LinkerInputV0>& linker_inputs,
    const ResolvedDependencyIndex& resolved_dependencies,
    const std::vector<EmissionItemInputV0>& item_inputs, TransformBundleLinkOptionsV0 options);

/// Prepares (a failure is the outcome, with the flag set), checks whether the
/// plain projection order fails, and links with emission items.
TransformBundleEmissionAdmissionResultV0 evaluate_stylesheet_emission_admission_from_projection(
    const std::vector<std::string>& entrypoints, const std::vector<LinkerInputV0>& linker_inputs,
    const ResolvedDependencyIndex& resolved_dependencies, const InstanceMetadataPairs& metadata,
    const InstanceDerivations& derivations, const std::vector<EmissionItemInputV0>& item_inputs,
    TransformBundleLinkOptionsV0 options);

/// The public link: the projection's linker inputs and derivations map.
tl::expected<TransformBundleLinkedStylesheetV0, TransformBundleLinkErrorV0>
link_zavel_transform_bundle_projection_with_resolved_dependencies_and_options(
    const std::vector<std::string>& entrypoints,
    const TransformBundleLinkerProjectionV0& projection,
    const std::vector<TransformBundleResolvedDependencyV0>& resolved_dependencies,
    const InstanceMetadataPairs& metadata, TransformBundleLinkOptionsV0 options);

/// The public admission check, with the projection's emission item inputs.
TransformBundleEmissionAdmissionResultV0
evaluate_zavel_transform_bundle_projection_emission_admission_with_resolved_dependencies_and_options(
    const std::vector<std::string>& entrypoints,
    const TransformBundleLinkerProjectionV0& projection,
    const std::vector<EmissionItemInputV0>& item_inputs,
    const std::vector<TransformBundleResolvedDependencyV0>& resolved_dependencies,
    const InstanceMetadataPairs& metadata, TransformBundleLinkOptionsV0 options);

/// Writes the linked style sheet as a JSON object, keys in field order:
/// "closedWorldBundle" (its roots, member instances, closure hash and
/// composition-edge count), "entryInstances", "membership", "emissionPlan",
/// "globalRuleOrder", "schemaVersion", "product".
void write_json(json_writer::JsonSink& sink, const TransformBundleLinkedStylesheetV0& stylesheet);

}  // namespace zavel_bundler::emission_items_link
