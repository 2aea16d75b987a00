/*
 * Runs a link in stages: preparing resolves the entrypoints and builds the closed-world bundle,
 * planning derives a module plan, then an emission plan, then the rule order, and assembling packs
 * the results. The admission path shares the first two stages, then walks the same module plan
 * over the emission items and compares the rules this gives with the planned ones before it
 * assembles. Each stage returns its result or an error, and the first error ends the link. Nothing
 * is kept between calls: the context, linker inputs and dependency index are handed to the stages
 * again, so they must belong to the same link.
 */
#include "zavel-bundler/src/emission_items_link.hpp"

#include "zavel-bundler/src/source_summary.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace zavel_bundler::emission_items_link {

using emission_items::EmissionItemV0;
using emission_order::LinkedStylesheetRuleV0;
using instance_resolution::link_error_message;
using zavel_parser::closed_world::contract::ClosedWorldLinkedModuleV0;

namespace {

// The cast is unchecked, so `item_kind` must be 0 to 2, where item kinds and selector fact kinds
// coincide. The caller skips higher kinds before it gets here.
std::string_view selector_kind_name(uint32_t item_kind) {
  return emission_order::linked_selector_kind_name(
      static_cast<linker_inputs::ParsedSelectorFactKind>(item_kind));
}

// The disclosure all inputs share, or the message that they do not.
tl::expected<std::vector<TransformBundleEmissionItemProjectionV0>, TransformBundleLinkErrorV0>
shared_item_projection_disclosure(const std::vector<EmissionItemInputV0>& item_inputs) {
  // Keeps `front()` below from being called on an empty vector. An admission gets this far without
  // inputs only if the module order is empty too, since an ordered module without input fails
  // earlier.
  if (item_inputs.empty()) return std::vector<TransformBundleEmissionItemProjectionV0>{};
  for (const EmissionItemInputV0& input : item_inputs) {
    // Comparing with the first input is enough, as equality carries over to the rest. The vectors
    // are compared in order, so the same triples in another order count as a difference. Inputs of
    // modules outside the module order are compared as well.
    if (input.disclosure != item_inputs.front().disclosure) {
      return tl::unexpected(
          link_error_message("emission-item projection disclosure differs between modules"));
    }
  }
  return item_inputs.front().disclosure;
}

}  // namespace

// Takes the order of modules from `module_plan` and the order within a module from its item list.
// An input whose instance is not in the module order adds no keys, but still takes part in the
// duplicate check.
tl::expected<EmissionItemPlanV0, TransformBundleLinkErrorV0>
build_emission_item_plan(const std::vector<EmissionItemInputV0>& item_inputs,
                         const EmissionModulePlanV0& module_plan) {
  const auto inputs = emission_order::index_records_by_instance(item_inputs);
  // The index holds one entry per instance, so two inputs for one instance make it smaller than
  // the list: three inputs over two instances give 2 against 3. Without this check one of the two
  // item lists would be dropped silently.
  if (inputs.size() != item_inputs.size()) {
    return tl::unexpected(
        link_error_message("emission-item inputs contain a duplicate module instance"));
  }
  EmissionItemPlanV0 plan{.ordered_emission = module_plan.ordered_emission};
  for (const ModuleInstanceKeyV0& instance : module_plan.module_order) {
    const auto input = inputs.find(instance);
    if (input == inputs.end()) {
      return tl::unexpected(link_error_message("reachable module " + instance.module.value +
                                               " has no emission-item input"));
    }
    const std::size_t item_count = input->second->items.size();
    // A count equal to the limit still passes, because indexes start at 0 and the highest one is
    // then the limit minus 1. The check also keeps the cast to `uint32_t` below from cutting off
    // an index.
    if (item_count > emission_order::ORDER_INDEX_LIMIT) {
      return tl::unexpected(link_error_message("module " + instance.module.value +
                                               " has more emission items than the order key "
                                               "can represent"));
    }
    // Items of one module stay together: with module order A, B, where A has two items and B has
    // one, the keys are (A, 0), (A, 1), (B, 0). A module with an empty list gives no key and no
    // error.
    for (std::size_t index = 0; index < item_count; ++index) {
      plan.keys.push_back({.instance = instance, .item_index = static_cast<uint32_t>(index)});
    }
  }
  return plan;
}

// Looks up each key again instead of relying on how the plan was made, so a plan paired with other
// inputs ends in an error and not in a read past an item list.
tl::expected<LinkedEmissionItemOrderV0, TransformBundleLinkErrorV0>
build_linked_emission_item_order(const std::vector<EmissionItemInputV0>& item_inputs,
                                 const EmissionItemPlanV0& plan) {
  const auto inputs = emission_order::index_records_by_instance(item_inputs);
  LinkedEmissionItemOrderV0 order;
  order.reserve(plan.keys.size());
  for (const EmissionItemOrderKeyV0& key : plan.keys) {
    const auto input = inputs.find(key.instance);
    if (input == inputs.end()) {
      return tl::unexpected(link_error_message("emission-item key refers to unknown module " +
                                               key.instance.module.value));
    }
    const std::vector<EmissionItemV0>& items = input->second->items;
    if (key.item_index >= items.size()) {
      return tl::unexpected(link_error_message("emission-item key refers to missing item " +
                                               std::to_string(key.item_index) + " in " +
                                               key.instance.module.value));
    }
    // Tested before the push, because the current size becomes the new item's index. The limit
    // applied per module in the plan does not bound the sum over all modules, hence this second
    // check.
    if (order.size() >= emission_order::ORDER_INDEX_LIMIT) {
      return tl::unexpected(
          link_error_message("emission-item plan exceeds the output index range"));
    }
    const EmissionItemV0& item = items[key.item_index];
    // `order.size()` is read while the new element is being built, before it is added, so the
    // first item gets 0. `start` and `end` are copied unchanged from the module's item; only the
    // index is global.
    order.push_back({.instance = key.instance,
                     .name = item.name,
                     .kind = item.kind,
                     .sub_kind = item.sub_kind,
                     .global_item_index = static_cast<uint32_t>(order.size()),
                     .start = item.start,
                     .end = item.end});
  }
  return order;
}

// Filters the global item order without sorting it, so the rules follow one another exactly as
// their items do.
tl::expected<GlobalRuleOrderV0, TransformBundleLinkErrorV0>
build_global_rule_order_from_emission_items(const LinkedEmissionItemOrderV0& items) {
  GlobalRuleOrderV0 rules;
  for (const LinkedEmissionItemV0& item : items) {
    // At-rules, keyframes, placeholders of kind 13 and emission selectors are no rules and take no
    // number. Items of kinds 0, 9, 2 become two rules with indexes 0 and 1, though the last one's
    // global item index is 2.
    if (item.kind >= emission_items::EMISSION_ITEM_EMISSION_SELECTOR_BASE) continue;
    if (rules.size() >= emission_order::ORDER_INDEX_LIMIT) {
      return tl::unexpected(
          link_error_message("selector projection exceeds the output index range"));
    }
    rules.push_back({.instance = item.instance,
                     .selector_name = item.name,
                     .selector_kind = selector_kind_name(item.kind),
                     .global_index = static_cast<uint32_t>(rules.size()),
                     .start = item.start,
                     .end = item.end});
  }
  return rules;
}

// Entrypoints are resolved first, so an unknown one is reported before any error from linking the
// modules. The bundle comes last because it needs the entry instances, the linked modules and the
// merged metadata.
tl::expected<PreparedLinkedStylesheetContextV0, TransformBundleLinkErrorV0>
prepare_linked_stylesheet_context(const std::vector<std::string>& entrypoints,
                                  const std::vector<LinkerInputV0>& linker_inputs,
                                  const ResolvedDependencyIndex& resolved_dependencies,
                                  const InstanceMetadataPairs& metadata,
                                  const InstanceDerivations& derivations,
                                  bool allow_path_candidates) {
  const instance_resolution::InstancesByLinkerPath instances =
      linker_inputs::module_instances_by_linker_path(linker_inputs);
  PreparedLinkedStylesheetContextV0 context;
  for (const std::string& entrypoint : entrypoints) {
    auto entry =
        instance_resolution::resolve_entrypoint_module_instance_by_path(entrypoint, instances);
    if (!entry) return tl::unexpected(std::move(entry).error());
    // Resolution has two ways to give no instance: an error, passed on above, and an empty result,
    // which becomes `UnknownEntrypoint` with the normalized path.
    if (!*entry) {
      return tl::unexpected(
          TransformBundleLinkErrorV0{.reason = TransformBundleLinkErrorV0::UnknownEntrypoint{
                                         source_summary::normalize_bundle_path(entrypoint)}});
    }
    // Keeps the order of the entrypoints and does not remove repeats: two paths that resolve to
    // one instance add it twice.
    context.entry_instances.push_back(**entry);
  }
  std::vector<ClosedWorldLinkedModuleV0> linked_modules;
  linked_modules.reserve(linker_inputs.size());
  for (const LinkerInputV0& input : linker_inputs) {
    auto linked = instance_resolution::build_closed_world_linked_module(
        input, resolved_dependencies, instances, allow_path_candidates);
    if (!linked) return tl::unexpected(std::move(linked).error());
    // Only the `module` member is moved out here, so `disclosures` can still be read in the next
    // statement.
    linked_modules.push_back(std::move(linked->module));
    context.dependency_disclosures.insert(context.dependency_disclosures.end(),
                                          linked->disclosures.begin(), linked->disclosures.end());
  }
  // Sorting has to come before `std::unique`, which removes only neighbouring duplicates: A, B, A
  // becomes A, A, B and then A, B. It also makes the list independent of the order of the linker
  // inputs.
  std::sort(context.dependency_disclosures.begin(), context.dependency_disclosures.end());
  context.dependency_disclosures.erase(
      std::unique(context.dependency_disclosures.begin(), context.dependency_disclosures.end()),
      context.dependency_disclosures.end());

  // The projection's derivation is the instance's reachability evidence.
  std::map<ModuleInstanceKeyV0, ClosedWorldModuleMetadataV0> metadata_by_instance;
  // If the caller lists an instance twice, the later record replaces the earlier one as a whole.
  for (const auto& [instance, record] : metadata) metadata_by_instance[instance] = record;
  for (const auto& [instance, derivation] : derivations) {
    // An instance that has a derivation but no caller metadata gets a fresh record here. An
    // existing record keeps its other fields and has only its evidence replaced; a record without
    // a derivation keeps the evidence the caller gave.
    ClosedWorldModuleMetadataV0& record =
        metadata_by_instance
            .try_emplace(instance, ClosedWorldModuleMetadataV0{.instance = instance})
            .first->second;
    record.reachability_evidence = derivation;
  }
  std::vector<ClosedWorldModuleMetadataV0> metadata_records;
  metadata_records.reserve(metadata_by_instance.size());
  for (auto& [instance, record] : metadata_by_instance) {
    // The instance a record was paired with wins over the one written inside the record, so the
    // two cannot disagree in the bundle. The records leave the map in key order, whatever order
    // the caller used.
    record.instance = instance;
    metadata_records.push_back(std::move(record));
  }
  // The entry instances are passed without a move because the context still needs them for
  // planning and for the finished style sheet. The other two vectors are not used again.
  auto bundle = ClosedWorldBundleV0::try_from_linked_modules_with_metadata(
      context.entry_instances, std::move(linked_modules), std::move(metadata_records));
  if (!bundle) {
    return tl::unexpected(TransformBundleLinkErrorV0{
        .reason = TransformBundleLinkErrorV0::ClosedWorldContract{std::move(bundle).error()}});
  }
  context.closed_world_bundle = std::move(*bundle);
  return context;
}

namespace {

// The module plan of a prepared link with the emission plan and rules it
// gives.
struct PlannedLink {
  EmissionModulePlanV0 module_plan{};
  LinkedStylesheetOrderV0 order{};
};

// Each step feeds the next, so the order is fixed. `allow_path_candidates` is used here again
// after preparation; the callers in this file that do both pass the same flag to each.
tl::expected<PlannedLink, TransformBundleLinkErrorV0>
plan_prepared_link(const PreparedLinkedStylesheetContextV0& context,
                   const std::vector<LinkerInputV0>& linker_inputs,
                   const ResolvedDependencyIndex& resolved_dependencies,
                   TransformBundleLinkOptionsV0 options) {
  auto module_plan = emission_order::build_emission_module_plan(
      linker_inputs, context.closed_world_bundle.reachable_modules, context.entry_instances,
      resolved_dependencies, options.ordered_emission, options.allow_path_candidates);
  if (!module_plan) return tl::unexpected(std::move(module_plan).error());
  auto emission_plan =
      emission_order::build_emission_plan_from_module_plan(linker_inputs, *module_plan);
  if (!emission_plan) return tl::unexpected(std::move(emission_plan).error());
  auto rules = emission_order::build_global_rule_order_from_plan(linker_inputs, *emission_plan);
  if (!rules) return tl::unexpected(std::move(rules).error());
  // The plans are moved only now, after the last step that reads them. The module plan is kept
  // beside the order because the admission check lays out the emission items by it.
  return PlannedLink{.module_plan = std::move(*module_plan),
                     .order = {.emission_plan = std::move(*emission_plan),
                               .global_rule_order = std::move(*rules)}};
}

}  // namespace

// Runs the same planning as the admission path and drops the module plan, which a plain link does
// not need.
tl::expected<LinkedStylesheetOrderV0, TransformBundleLinkErrorV0>
build_linked_stylesheet_order_from_prepared_context(
    const PreparedLinkedStylesheetContextV0& context,
    const std::vector<LinkerInputV0>& linker_inputs,
    const ResolvedDependencyIndex& resolved_dependencies, TransformBundleLinkOptionsV0 options) {
  auto planned = plan_prepared_link(context, linker_inputs, resolved_dependencies, options);
  if (!planned) return tl::unexpected(std::move(planned).error());
  return std::move(planned->order);
}

namespace {

// Takes the context by value so that one caller can move it in, while the admission path, which
// holds a const reference, passes a copy.
TransformBundleLinkedStylesheetV0
assemble_linked_stylesheet(PreparedLinkedStylesheetContextV0 context,
                           LinkedStylesheetOrderV0 order) {
  // Must be copied before the return statement: its first initialiser moves the bundle away, and
  // braced initialisers run from left to right.
  std::vector<ModuleInstanceKeyV0> membership = context.closed_world_bundle.reachable_modules;
  return {.closed_world_bundle = std::move(context.closed_world_bundle),
          .entry_instances = std::move(context.entry_instances),
          .membership = std::move(membership),
          .emission_plan = std::move(order.emission_plan),
          .global_rule_order = std::move(order.global_rule_order)};
}

}  // namespace

// The context is moved into the result only after ordering has succeeded, as ordering still reads
// the bundle and the entry instances from it.
tl::expected<TransformBundleLinkedStylesheetV0, TransformBundleLinkErrorV0>
link_stylesheet_from_projection_with_metadata_and_options(
    const std::vector<std::string>& entrypoints, const std::vector<LinkerInputV0>& linker_inputs,
    const ResolvedDependencyIndex& resolved_dependencies, const InstanceMetadataPairs& metadata,
    const InstanceDerivations& derivations, TransformBundleLinkOptionsV0 options) {
  auto context =
      prepare_linked_stylesheet_context(entrypoints, linker_inputs, resolved_dependencies, metadata,
                                        derivations, options.allow_path_candidates);
  if (!context) return tl::unexpected(std::move(context).error());
  auto order = build_linked_stylesheet_order_from_prepared_context(*context, linker_inputs,
                                                                   resolved_dependencies, options);
  if (!order) return tl::unexpected(std::move(order).error());
  return assemble_linked_stylesheet(std::move(*context), std::move(*order));
}

namespace {

// Orders the emission items by the module plan of `planned` and admits the
// link when they give the same rules.
tl::expected<TransformBundleEmissionAdmissionV0, TransformBundleLinkErrorV0>
admit_planned_link(const PreparedLinkedStylesheetContextV0& context,
                   tl::expected<PlannedLink, TransformBundleLinkErrorV0> planned,
                   const std::vector<EmissionItemInputV0>& item_inputs) {
  // `planned` arrives as an `expected`, so both callers can hand over a planning failure as it is,
  // and it is returned before the item inputs are looked at.
  if (!planned) return tl::unexpected(std::move(planned).error());
  auto item_plan = build_emission_item_plan(item_inputs, planned->module_plan);
  if (!item_plan) return tl::unexpected(std::move(item_plan).error());
  auto items = build_linked_emission_item_order(item_inputs, *item_plan);
  if (!items) return tl::unexpected(std::move(items).error());
  auto rules_from_items = build_global_rule_order_from_emission_items(*items);
  if (!rules_from_items) return tl::unexpected(std::move(rules_from_items).error());
  // Compares the complete rule lists, not just their lengths. If the plan gives rules a, b and the
  // items give b, a, the link is refused even though both hold the same selectors.
  if (*rules_from_items != planned->order.global_rule_order) {
    return tl::unexpected(
        link_error_message("selector projection from emission items changed global rule order"));
  }
  // Comes after the rule comparison, so a link that fails both checks reports the changed rule
  // order.
  auto disclosure = shared_item_projection_disclosure(item_inputs);
  if (!disclosure) return tl::unexpected(std::move(disclosure).error());
  return TransformBundleEmissionAdmissionV0{
      .linked_stylesheet = assemble_linked_stylesheet(context, std::move(planned->order)),
      .emission_item_plan = std::move(*item_plan),
      .linked_emission_items = std::move(*items),
      .item_projection_disclosure = std::move(*disclosure),
      .dependency_disclosures = context.dependency_disclosures};
}

}  // namespace

// Reads the context without consuming it, so one prepared context can serve several calls, for
// example with different item inputs.
tl::expected<TransformBundleEmissionAdmissionV0, TransformBundleLinkErrorV0>
link_stylesheet_from_prepared_context_with_emission_items(
    const PreparedLinkedStylesheetContextV0& context,
    const std::vector<LinkerInputV0>& linker_inputs,
    const ResolvedDependencyIndex& resolved_dependencies,
    const std::vector<EmissionItemInputV0>& item_inputs, TransformBundleLinkOptionsV0 options) {
  return admit_planned_link(
      context, plan_prepared_link(context, linker_inputs, resolved_dependencies, options),
      item_inputs);
}

TransformBundleEmissionAdmissionResultV0 evaluate_stylesheet_emission_admission_from_projection(
    const std::vector<std::string>& entrypoints, const std::vector<LinkerInputV0>& linker_inputs,
    const ResolvedDependencyIndex& resolved_dependencies, const InstanceMetadataPairs& metadata,
    const InstanceDerivations& derivations, const std::vector<EmissionItemInputV0>& item_inputs,
    TransformBundleLinkOptionsV0 options) {
  auto context =
      prepare_linked_stylesheet_context(entrypoints, linker_inputs, resolved_dependencies, metadata,
                                        derivations, options.allow_path_candidates);
  if (!context) {
    // No plan exists at this point, so the plain projection order counts as failed too.
    return {.outcome = tl::unexpected(std::move(context).error()), .projection_order_failed = true};
  }
  // Planned with ordering off whatever the caller asked for, since the flag in the result is about
  // this order alone.
  tl::expected<PlannedLink, TransformBundleLinkErrorV0> projection_plan = plan_prepared_link(
      *context, linker_inputs, resolved_dependencies,
      {.ordered_emission = false, .allow_path_candidates = options.allow_path_candidates});
  // Kept apart from the outcome: with ordered emission the link can be admitted while this is
  // true, and it can be refused for its items while this is false. Without ordered emission, true
  // means the outcome is the same planning error.
  const bool projection_order_failed = !projection_plan.has_value();
  // Without ordered emission the plain projection order is the link's own:
  // it is planned once.
  tl::expected<PlannedLink, TransformBundleLinkErrorV0> planned =
      options.ordered_emission
          ? plan_prepared_link(*context, linker_inputs, resolved_dependencies, options)
          : std::move(projection_plan);
  return {.outcome = admit_planned_link(*context, std::move(planned), item_inputs),
          .projection_order_failed = projection_order_failed};
}

tl::expected<TransformBundleLinkedStylesheetV0, TransformBundleLinkErrorV0>
link_zavel_transform_bundle_projection_with_resolved_dependencies_and_options(
    const std::vector<std::string>& entrypoints,
    const TransformBundleLinkerProjectionV0& projection,
    const std::vector<TransformBundleResolvedDependencyV0>& resolved_dependencies,
    const InstanceMetadataPairs& metadata, TransformBundleLinkOptionsV0 options) {
  // The temporary index lives until the call returns, so preparing and ordering share it.
  return link_stylesheet_from_projection_with_metadata_and_options(
      entrypoints, projection.linker_inputs, ResolvedDependencyIndex(resolved_dependencies),
      metadata, projection.derivations, options);
}

TransformBundleEmissionAdmissionResultV0
evaluate_zavel_transform_bundle_projection_emission_admission_with_resolved_dependencies_and_options(
    const std::vector<std::string>& entrypoints,
    const TransformBundleLinkerProjectionV0& projection,
    const std::vector<EmissionItemInputV0>& item_inputs,
    const std::vector<TransformBundleResolvedDependencyV0>& resolved_dependencies,
    const InstanceMetadataPairs& metadata, TransformBundleLinkOptionsV0 options) {
  // Only the linker inputs and derivations come from `projection`. The item inputs are a separate
  // argument and need an entry for each module that ends up in the module order, or the outcome is
  // an error.
  return evaluate_stylesheet_emission_admission_from_projection(
      entrypoints, projection.linker_inputs, ResolvedDependencyIndex(resolved_dependencies),
      metadata, projection.derivations, item_inputs, options);
}

}  // namespace zavel_bundler::emission_items_link
