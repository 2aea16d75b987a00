// What an SCSS variable's value is at a place: as text, with the variables
// its value refers to substituted, existence tests answered and the result
// reduced; or, with a fuel budget, as an abstract answer that says how far
// the resolution got and why it stopped. Also the existence tests
// (`variable-exists` and kin) answered from what a place sees, for plain
// values and for values inside a function body.
//
// Invariants: a nested reference is resolved at the start of the
// declaration that holds it, so every nested step looks strictly further
// back in the text and a self-reference reads the previous declaration of
// its name. Cycles are caught with the caller's resolution set, which every
// operation leaves as it found it. Text resolution nests at most
// `MAX_STATIC_SCSS_TEXT_RESOLUTION_DEPTH` deep and no resolved text grows
// past `MAX_STATIC_SCSS_RESOLVED_TEXT_BYTES`, so hostile chains end. Each
// declaration's value is resolved once per index and kept there, so a chain
// whose links each name the previous one twice costs linear work. Pure
// functions apart from that memo; one thread per index.
#pragma once

#include "zavel-scss-eval/src/scss/scss_declarations.hpp"
#include "zavel-scss-eval/src/scss/scss_visibility.hpp"
#include "zavel-scss-eval/src/static_stylesheet/value_resolution_model.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

namespace zavel_scss_eval::static_stylesheet::scss_variables {

using scss_visibility::StaticScssVariableIndex;
using value_resolution_model::StaticStylesheetAbstractResolution;

/// How deep a text resolution follows references before it gives up: the
/// text answer has no fuel, and a chain as long as a stylesheet must not
/// take the stack with it. Far beyond what hand-written sheets nest.
inline constexpr std::size_t MAX_STATIC_SCSS_TEXT_RESOLUTION_DEPTH = 512;

/// The longest resolved text kept: a value that doubles at each step of a
/// chain stops here rather than filling memory.
inline constexpr std::size_t MAX_STATIC_SCSS_RESOLVED_TEXT_BYTES = 64 * 1024;

/// The resolutions in progress on the current path: (canonical name, scope
/// index, byte position).
using StaticScssResolutionSet = std::set<std::tuple<std::string, std::size_t, std::size_t>>;

/// The value of `name` visible from `scope` at `position`, as text; none on
/// a cycle, without a visible declaration, for a value that is not a safe
/// literal after reduction, or when a reference does not resolve.
std::optional<std::string>
resolve_static_scss_variable_value_in_scope(const StaticScssVariableIndex& index,
                                            std::string_view name, std::size_t scope,
                                            std::size_t position, StaticScssResolutionSet& active);

/// The same from the innermost scope holding `position`; none outside
/// every scope.
std::optional<std::string>
resolve_static_scss_variable_value_at_position(const StaticScssVariableIndex& index,
                                               std::string_view name, std::size_t position,
                                               StaticScssResolutionSet& active);

/// The abstract answer for `name` at `position` with `fuel` nesting levels
/// left: top with "unresolvedReference", "fuelExhausted" or "cycle"; raw
/// with "unsupportedDynamic" for a value that is not evaluated statically;
/// otherwise the reduced value. Never fails.
StaticStylesheetAbstractResolution resolve_static_scss_variable_abstract_value_at_position(
    const StaticScssVariableIndex& index, std::string_view name, std::size_t position,
    StaticScssResolutionSet& active, uint64_t fuel);

/// The same from `scope`, for a place that is not where the question is
/// written (a function body asks the root scope at its call's place).
StaticStylesheetAbstractResolution resolve_static_scss_variable_abstract_value_in_scope(
    const StaticScssVariableIndex& index, std::string_view name, std::size_t scope,
    std::size_t position, StaticScssResolutionSet& active, uint64_t fuel);

/// `text` with its existence tests answered as seen from `position`: a
/// variable test from the scopes there, a global one from the root; a
/// function test is true for sass's global functions. None when nothing
/// was rewritten.
std::optional<std::string>
reduce_static_scss_metadata_with_variable_context(std::string_view text, std::size_t position,
                                                  const StaticScssVariableIndex& index);

/// The answer for `value`, the text an expression reduced to, unless that
/// is raw and still calls a function other than the native `if()`: then
/// the raw answer of `source`, the expression before its last reduction,
/// with reason unsupported-dynamic, so that the report shows the call as
/// written rather than a half-reduced text.
StaticStylesheetAbstractResolution
resolved_static_abstract_value_preserving_callable_raw(std::string_view source,
                                                       std::string_view value);

/// Whether `value`, which refers to variables, holds a "/" outside quoted
/// strings: sass divides where an operand is a variable and keeps a slash
/// between literals, so once the variables are replaced by their texts the
/// meaning of the "/" is lost, and such a value is not resolved.
bool static_scss_value_divides_variables(std::string_view value);

/// Variables bound by a call, a loop or an include: canonical name (no
/// "$", "_" read as "-") to value text, ordered by name.
using StaticScssBindings = std::map<std::string, std::string, std::less<>>;

/// What a function body's existence tests see besides the stylesheet's
/// variables. Borrows everything.
struct StaticScssFunctionMetadataContext {
  std::span<const scss_declarations::StaticScssFunctionDeclaration> functions;
  std::span<const scss_declarations::StaticScssMixinDeclaration> mixins;
  const StaticScssVariableIndex& variables;
};

/// `text`, a value inside a function body evaluated at `position` with the
/// `bound` names (parameters and locals), with its existence
/// tests answered: callables declared at or before `position` or global
/// built-ins exist, other plain names do not (unless the stylesheet loads
/// modules); a bound name exists; other variables as the variable context
/// answers. None when nothing was rewritten.
std::optional<std::string> reduce_static_scss_metadata_with_function_context(
    std::string_view text, const StaticScssBindings& bound, std::size_t position,
    const StaticScssFunctionMetadataContext& context);

}  // namespace zavel_scss_eval::static_stylesheet::scss_variables
