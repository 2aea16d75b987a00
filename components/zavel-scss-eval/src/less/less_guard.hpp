// Less mixin guards (`when (@a > 0) and (iscolor(@c))`) decided statically,
// in three values: true, false, or undecided when the evaluator cannot tell.
// Rendering asks whether a guard holds for one call and whether it depends
// on `default()`; the value tests (colour, keyword, quoted string, unit) are
// shared with the type predicates.
//
// Invariants: nothing fails; every doubt is undecided: an empty condition,
// an unbalanced group, an open string, an operand that does not resolve, a
// comparison that is not one. Nesting past a depth budget is undecided too,
// so no guard, however deep, exhausts the stack. Pure functions, any thread.
#pragma once

#include "zavel-scss-eval/src/less/less_mixin_values.hpp"
#include "zavel-scss-eval/src/less/less_variables.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_guard {

/// A three-valued answer.
enum class StaticLessGuardOutcome : uint8_t { False = 0, True = 1, Undecided = 2 };

/// What a condition is evaluated against: the call's bindings, the values of
/// an enclosing namespace (or a body), the module seen from `scope`, and
/// what `default()` stands for. Borrowed for one evaluation.
struct StaticLessGuardContext {
  const less_mixin_values::StaticLessBindings& bindings;
  const less_mixin_values::StaticLessBindings& outer_bindings;
  less_variables::StaticLessLookupContext module;
  std::size_t scope = 0;
  StaticLessGuardOutcome default_state = StaticLessGuardOutcome::Undecided;
};

/// How deep groups, "not" and nested conditions may go before the answer is
/// undecided.
inline constexpr std::size_t STATIC_LESS_GUARD_DEPTH_LIMIT = 256;

/// `guard` ("when" and a condition; the keyword's case is free and no space
/// need follow it) decided in `context`. Undecided without the keyword.
StaticLessGuardOutcome static_less_mixin_guard_matches(std::string_view guard,
                                                       const StaticLessGuardContext& context);

/// One condition: "true"/"false", groups, "," (or), "and", "not", the type
/// tests (iscolor, isnumber, ispixel, ispercentage, isem, isunit, isdefined,
/// isruleset, isurl, isstring, iskeyword), `default()`, and one comparison
/// (=, <, <=, =<, >, >=) of two resolved operands. A comparison with "==",
/// "!=" or "=>" is undecided: the compiler refuses the first two and matches
/// nothing with the third.
StaticLessGuardOutcome static_less_guard_expression_matches(std::string_view condition,
                                                            const StaticLessGuardContext& context);

/// A condition with no bindings and an empty module, `default()` false.
StaticLessGuardOutcome static_less_value_condition_matches(std::string_view condition);

/// Whether the condition after the first "when" (up to a next one) calls
/// `default()`.
bool static_less_mixin_guard_depends_on_default(std::string_view guard);

/// Whether a colour reader accepts `value`: hexadecimal, named, rgb(), hsl(),
/// hwb(), color(), color-mix(), oklab() or oklch().
bool static_less_guard_value_is_color(std::string_view value);

/// A name of ASCII letters, digits, "-" and "_" that is no colour, no number
/// and none of "null", "true", "false".
bool static_less_guard_value_is_keyword(std::string_view value);

/// The offset just after the quote closing the string `text` starts with.
std::optional<std::size_t> static_less_guard_quoted_string_end(std::string_view text);

/// The unit a unit argument names: "%", a quoted string's content, or a name.
std::optional<std::string> static_less_guard_unit_text(std::string_view text);

}  // namespace zavel_scss_eval::static_stylesheet::less_guard
