// Truthiness read off the typed payload of an abstract value: a number, a
// dimension or a CSS-wide keyword is always truthy, a keyword is falsey only
// as null or false, and kinds whose text may hide a call are unknown.
//
// Invariant: pure functions of the value, any thread.
#pragma once

#include <optional>
#include <string_view>

namespace zavel_abstract_value {
struct AbstractCssValueV0;
struct AbstractCssTypedScalarValueV0;
struct AbstractCssTypedValueV0;
}  // namespace zavel_abstract_value

namespace zavel_scss_eval::control_flow::typed_truthiness {

/// The typed payload slot of an exact or finite-set `value` (holding none
/// when it has no payload); null for the other kinds. Points into `value`.
const std::optional<zavel_abstract_value::AbstractCssTypedValueV0>*
typed_payload(const zavel_abstract_value::AbstractCssValueV0& value);

/// The truthiness label ("truthy", "falsey") of the typed payload of an exact
/// or finite-set `value`: a scalar's truthiness, or the one truthiness all
/// scalars of a finite set share (none when any is unknown, they disagree or
/// there are none). None for a compound or top payload, a value without
/// payload and every other kind of value.
std::optional<std::string_view>
typed_truthiness_label(const zavel_abstract_value::AbstractCssValueV0& value);

/// The truthiness of one typed scalar: true for dimensions, numbers,
/// integers and CSS-wide keywords; colours and quoted strings true unless
/// their text holds "(" (unknown); keywords false when the trimmed text is
/// null or false (ASCII case folded), else true; urls, images and transforms
/// unknown.
std::optional<bool>
typed_scalar_truthiness(const zavel_abstract_value::AbstractCssTypedScalarValueV0& scalar);

}  // namespace zavel_scss_eval::control_flow::typed_truthiness
