// Abstract CSS values: what a declaration value can be when it is known only
// partly (nothing, one text, one of several texts, a text kept as written,
// anything), with the join that control-flow analyses meet branches with; and
// the abstract value of one property in one cascade branch, narrowed from the
// declarations that may set it.
//
// Invariants: nothing fails: a text that cannot be read statically becomes
// raw, bottom or an absent typed payload, and a narrowing without a matching
// declaration gives bottom. Texts compare byte by byte unless a contract says
// "canonical"; sets are sorted by bytes and distinct and have no size limit
// here (bounding them is the caller's business). Pure functions, any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_abstract_value::property_value {

/// The texts a value stands for: none for bottom, the one text of an exact
/// or raw value, the members of a finite set, and "<top>" for top.
std::vector<std::string> flatten_css_value_set(const AbstractCssValueV0& value);

/// The value of one declared text: bottom when it trims to nothing; exact
/// with the canonical form and its typed scalar (when it has one) when it has
/// a canonical form; raw with the trimmed text otherwise.
AbstractCssValueV0 abstract_css_value_from_text(std::string_view text);

/// The least upper bound. Bottom is the identity and top absorbs; equal raw
/// texts stay raw and equal exact texts stay exact with their payloads
/// joined; anything else is the set of both sides' texts (no
/// canonicalisation): bottom when empty, exact when one text, else a finite
/// set whose payload is the typed join of its members' canonical scalars.
AbstractCssValueV0 join_abstract_css_values(const AbstractCssValueV0& left,
                                            const AbstractCssValueV0& right);

/// Whether the trimmed texts are identical or share one canonical form.
bool abstract_css_values_canonically_equal(std::string_view left, std::string_view right);

/// The name, two hyphens included, of the first custom property the text
/// reads through "var(" (matched case-sensitively): "var(  --gap, 4px)"
/// gives "--gap". Absent when there is no "var(" or what follows it is not
/// a custom-property name.
std::optional<std::string> referenced_custom_property_name(std::string_view text);

/// A custom-property reference when `value` reads one, else exact with the
/// canonical form of `value` (its trimmed text when it has none).
AbstractPropertyValueV0
abstract_property_value_from_single_candidate(std::string_view property_name,
                                              const std::optional<std::string>& pseudo_state,
                                              std::string_view value);

/// The value of `property_name` in the cascade branch given by a pseudo
/// state, a condition context and (when `exact_layer`) a layer, out of
/// `candidates`. A candidate matches when it sets the property, requires no
/// pseudo state or the requested one, has exactly the requested condition
/// context, and, with `exact_layer`, the requested layer name and order. With
/// `exact_layer` and several matches that all carry comparable source
/// orders, the one with the greatest (cascade rank, source order) wins, the
/// later of equals; otherwise the matches' distinct canonical forms give
/// bottom, one value or a finite set. The record keeps the request, the
/// counts and the candidates' own spellings of the result for display.
AbstractPropertyValueNarrowingV0 narrow_abstract_property_value_for_cascade_branch(
    std::string_view property_name, const std::optional<std::string>& requested_pseudo_state,
    std::span<const std::string> requested_condition_context,
    const std::optional<std::string>& requested_layer_name,
    std::optional<int32_t> requested_layer_order, bool exact_layer,
    std::span<const AbstractPropertyValueCandidateV0> candidates);

}  // namespace zavel_abstract_value::property_value

namespace zavel_abstract_value::typed_value {

/// Compares two values by their typed numbers: both must be exact with an
/// exact scalar payload whose comparable numbers lie in one family (1in
/// against 96px, never 1em against 16px). Numbers within 1e-9 of each
/// other are equal and neither less nor greater, so that no pair is both
/// equal and strictly ordered. Absent when the values cannot be compared.
std::optional<bool> compare_abstract_css_values_with_typed_payloads(
    const AbstractCssValueV0& left, CssValueComparison comparison, const AbstractCssValueV0& right);

}  // namespace zavel_abstract_value::typed_value
