// Typed CSS values: what kind of thing a declared value is (a length, a
// number, a colour, a keyword ...) and, for the numeric kinds, its number and
// unit, so that analyses compare values across units (an inch against 96
// pixels). A small lattice of its own: equal scalars stay exact, scalars of
// one family form a finite set, anything else is top.
//
// Invariants: nothing fails: a text that cannot be typed gives no scalar, an
// incompatible join gives top, a unit without a conversion factor gives no
// comparable number. Sets keep the first of equal scalars in the order of
// first appearance. Pure functions, any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace zavel_abstract_value::typed_value {

using Scalar = AbstractCssTypedScalarValueV0;
using Typed = AbstractCssTypedValueV0;

/// The scalar of one declared value text (trimmed), from its declared-value
/// class; absent for empty text, var()/env()/attr(), unknown functions and
/// forms, and numbers that do not read back with the class's shape (a
/// number with a unit, an integer with a fraction).
std::optional<Scalar> abstract_css_typed_scalar_from_text(std::string_view text);

/// "dimension:length" ... "dimension:resolution", "number", "integer",
/// "color", "keyword", "quotedString", "url", "image", "transform",
/// "cssWide"; a view of a constant.
std::string_view abstract_css_typed_scalar_kind_label(const Scalar& scalar);

/// The scalar's label for `Exact`; else "compound", "finiteSet", "top".
std::string_view abstract_css_typed_value_kind_label(const Typed& typed);

/// Whether both scalars have the same kind label: lengths share a family only
/// with lengths, and a number does not share one with an integer.
bool typed_scalars_share_family(const Scalar& left, const Scalar& right);

/// `Exact` when exactly one distinct scalar is given, else `FiniteSet` of the
/// distinct scalars (empty when none is given, never top).
Typed finite_typed_value_set_from_iter(std::span<const Scalar> scalars);

/// The least upper bound of two typed payloads; an absent side gives a copy
/// of the other, two absent sides give none.
std::optional<Typed> join_abstract_css_typed_values(const std::optional<Typed>& left,
                                                    const std::optional<Typed>& right);

/// The scalar's number in its family's canonical unit (px, %, deg, s, dppx)
/// with the family: 0 for numbers and integers, then 1 length, 2 percentage,
/// 3 angle, 4 time, 5 resolution. Absent for units without a fixed factor
/// (font-relative and viewport lengths), unreadable numbers and every other
/// kind.
std::optional<std::pair<uint8_t, double>> typed_scalar_comparable_number(const Scalar& scalar);

/// Compares two values by their typed numbers: both must be exact with an
/// exact scalar payload whose comparable numbers lie in one family (1in
/// against 96px, never 1em against 16px). Numbers within 1e-9 of each
/// other are equal and neither less nor greater, so that no pair is both
/// equal and strictly ordered. Absent when the values cannot be compared.
std::optional<bool> compare_abstract_css_values_with_typed_payloads(
    const AbstractCssValueV0& left, CssValueComparison comparison, const AbstractCssValueV0& right);

}  // namespace zavel_abstract_value::typed_value
