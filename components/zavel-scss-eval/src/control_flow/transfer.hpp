// What the control-flow value analysis reads off an abstract value as it
// passes a branch: here, whether the value is statically truthy.
//
// Invariant: pure functions of the value, any thread.
#pragma once

#include <optional>
#include <string_view>

namespace zavel_abstract_value {
struct AbstractCssValueV0;
}  // namespace zavel_abstract_value

namespace zavel_scss_eval::control_flow::transfer {

/// The truthiness label ("truthy", "falsey") of `value`: an exact or raw
/// value by the literal truthiness of its text; a finite set by the one
/// truthiness its members agree on, members of unknown truthiness left out
/// (none when they disagree or none is known); bottom and top have none.
std::optional<std::string_view>
scss_static_truthiness_label(const zavel_abstract_value::AbstractCssValueV0& value);

}  // namespace zavel_scss_eval::control_flow::transfer
