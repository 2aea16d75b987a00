/*
 * Fills the record of collectors with the readers of the pass domains. Readers whose signature
 * already matches the record's function pointer are bound directly, while the @value and custom
 * property readers go through small adapters that convert their results to the shared fact or
 * removal types. The record is built once and handed out by reference, so a lookup costs no more
 * than reading a pointer.
 */
#include "zavel-transform-passes/src/runtime/pass_collectors.hpp"

#include "zavel-transform-passes/src/domains/css_modules_values.hpp"
#include "zavel-transform-passes/src/domains/custom_property.hpp"
#include "zavel-transform-passes/src/domains/keyframes.hpp"
#include "zavel-transform-passes/src/domains/nesting.hpp"
#include "zavel-transform-passes/src/lib.hpp"

namespace zavel_transform_passes::runtime::pass_collectors {
namespace {

// The facts of a domain as the semantic check compares them; each domain's
// fact has a name, a value, a kind label and a span.
template <class DomainFact>
std::vector<TransformSemanticFactV0> semantic_facts_of(std::vector<DomainFact> domain_facts) {
  // The list is taken by value so that names and values can be moved out of it instead of copied;
  // order and number of the facts stay as the domain gave them.
  std::vector<TransformSemanticFactV0> facts;
  facts.reserve(domain_facts.size());
  for (DomainFact& fact : domain_facts) {
    // The kind becomes an owned string, so the fact does not depend on the domain's label. An
    // example: a fact with name "a", value "red" and span 4 to 10 becomes subject "a", detail
    // "red" and the same span.
    facts.push_back({.kind_label = std::string(fact.kind),
                     .subject = std::move(fact.name),
                     .detail = std::move(fact.value),
                     .start = fact.start,
                     .end = fact.end});
  }
  return facts;
}

// Adapts the domain's own fact type to the signature of `IrFactCollector`, which a plain function
// pointer must match exactly.
std::vector<TransformSemanticFactV0> css_modules_value_facts(const TransformIrV0& ir,
                                                             StyleDialect dialect) {
  return semantic_facts_of(
      domains::css_modules_values::collect_css_modules_value_semantic_facts_from_ir(ir, dialect));
}

// Registrations and exports read the same in every dialect.
std::vector<TransformSemanticFactV0> css_custom_property_facts(const TransformIrV0& ir,
                                                               StyleDialect) {
  // The dialect is accepted only to fit the shared pointer type and is not passed on.
  return semantic_facts_of(
      domains::custom_property::collect_css_custom_property_semantic_facts_from_ir(ir));
}

// Keeps just the candidates of the domain's result, since the pointer type returns a plain list.
// The three name lists have the same type, so swapping two of them would still compile; their
// order must follow both the pointer type and the domain's reader.
std::vector<TransformSemanticRemovalCandidate> css_modules_value_removals(
    const TransformIrV0& ir, StyleDialect dialect, std::span<const std::string> reachable_names,
    std::span<const std::string> keyframe_names, std::span<const std::string> class_names) {
  return domains::css_modules_values::collect_tree_shake_css_modules_value_replacements_from_ir(
             ir, dialect, reachable_names, keyframe_names, class_names)
      .candidates;
}

// The counterpart for custom properties: here the reachable names are custom property names, not
// @value names.
std::vector<TransformSemanticRemovalCandidate> css_custom_property_removals(
    const TransformIrV0& ir, StyleDialect dialect, std::span<const std::string> reachable_names,
    std::span<const std::string> keyframe_names, std::span<const std::string> class_names) {
  return domains::custom_property::collect_tree_shake_css_custom_property_replacements_from_ir(
             ir, dialect, reachable_names, keyframe_names, class_names)
      .candidates;
}

}  // namespace

// The reference stays valid until static destruction at program exit, so callers may keep it
// instead of copying the record.
const TransformPassCollectorsV0& default_transform_pass_collectors() {
  // Initialised on the first call, which the language makes safe when several threads arrive
  // together. Designated initialisers must follow the declaration order of the record, and a
  // member left out would stay null, which counts as unbound. Readers of source text and readers
  // of the IR fill separate members, so a new domain reader that has both forms needs both
  // entries.
  static const TransformPassCollectorsV0 collectors{
      .expand_nested_selector = domains::nesting::expand_nested_selector,
      .css_modules_value_semantic_facts = css_modules_value_facts,
      .css_custom_property_semantic_facts = css_custom_property_facts,
      .tree_shake_keyframe_removals =
          domains::keyframes::collect_tree_shake_css_keyframe_removals_from_ir,
      .tree_shake_value_replacements = css_modules_value_removals,
      .tree_shake_custom_property_replacements = css_custom_property_removals,
      .referenced_keyframe_names = domains::keyframes::collect_referenced_keyframe_names_from_ir,
      .longhand_merge_candidates =
          domains::shorthand::collect_longhand_merge_proof_candidates_with_lexer,
      .stale_vendor_prefixes = &stale_vendor_prefix_candidate_collector(),
      .scope_flatten_candidates =
          domains::cascade_flatten::collect_scope_flatten_proof_candidates_with_lexer,
      .scope_flatten_candidates_from_ir =
          domains::cascade_flatten::collect_scope_flatten_proof_candidates_from_ir,
      .layer_flatten_candidates =
          domains::cascade_flatten::collect_layer_flatten_proof_candidates_with_lexer,
      .layer_flatten_candidates_from_ir =
          domains::cascade_flatten::collect_layer_flatten_proof_candidates_from_ir,
      .layer_inversion_candidates =
          domains::cascade_flatten::collect_layer_inversion_declarations_with_lexer,
      .layer_inversion_candidates_from_ir =
          domains::cascade_flatten::collect_layer_inversion_declarations_from_ir,
      .static_supports_candidates =
          domains::static_eval::collect_static_supports_proof_candidates_with_lexer,
      .static_supports_candidates_from_ir =
          domains::static_eval::collect_static_supports_proof_candidates_from_ir,
  };
  return collectors;
}

}  // namespace zavel_transform_passes::runtime::pass_collectors
