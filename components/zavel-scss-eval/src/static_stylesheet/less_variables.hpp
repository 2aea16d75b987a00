// What a Less reference stands for where that is statically known: a
// variable ("@name"), an indirect reference ("@@name", the variable named by
// another variable's value) and a property reference ("$name", a property of
// an enclosing block). Answers come as text with the escape flag, for native
// edits, or as abstract resolutions, for the value-resolution report.
//
// Invariants: a reference is looked up from the scope it is read in, the
// innermost declaration winning and, within a scope, the last one; Less
// evaluates lazily, so a value's own references are read from the scope of
// the reference being resolved, not of the declaration. Cycles end at the
// active set; nesting ends at a depth budget (text) or at the fuel (abstract),
// so no input, however deep its chains, exhausts the stack. Nothing is
// guessed: a text resolver that cannot decide answers none. Pure functions
// apart from the active set the caller owns; any thread.
#pragma once

#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/less_values.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-scss-eval/src/static_stylesheet/value_resolution_model.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zavel_scss_eval::static_stylesheet::less_variables {

/// The module data every lookup reads; borrowed from the caller for the
/// duration of one call. `detached_rulesets` are the module's ruleset
/// declarations in source order, which `isdefined`, `isruleset`, values
/// naming a ruleset and ruleset calls read, and `source` is the module text
/// their offsets index; both are empty in a context without rulesets.
struct StaticLessLookupContext {
  std::span<const scopes::StaticStylesheetScope> scopes;
  const declarations::StaticLessVariableDeclarationMap& variables;
  const declarations::StaticLessPropertyDeclarationMap& properties;
  std::span<const model::StaticLessDetachedRulesetDeclaration> detached_rulesets{};
  std::string_view source{};
};

/// How many resolutions may nest on one path before a text resolver gives
/// up with none: a chain longer than this is left as written rather than
/// followed on the stack.
inline constexpr std::size_t STATIC_LESS_RESOLUTION_DEPTH_LIMIT = 256;

/// Counts one nesting step on `depth` for as long as it lives; past `limit`
/// steps `entered` is false and the step must answer without going deeper.
class StaticLessDepthStep {
public:
  StaticLessDepthStep(std::size_t& depth, std::size_t limit) : depth_(depth), limit_(limit) {
    ++depth_;
  }
  ~StaticLessDepthStep() { --depth_; }
  StaticLessDepthStep(const StaticLessDepthStep&) = delete;
  StaticLessDepthStep& operator=(const StaticLessDepthStep&) = delete;
  bool entered() const { return depth_ <= limit_; }

private:
  std::size_t& depth_;
  std::size_t limit_;
};

/// The (scope index, name) keys being resolved on the current path, and how
/// deep that path is. A top-level resolution starts with an empty one.
struct StaticLessActiveSet {
  std::set<std::pair<std::size_t, std::string>> keys;
  std::size_t depth = 0;
};

/// The declaration of `name` visible from `scope`: the key in that scope,
/// else in each enclosing one; none at the root or past the scope list.
const declarations::StaticStylesheetVariableDeclaration*
find_static_less_variable_declaration(const StaticLessLookupContext& context, std::size_t scope,
                                      std::string_view name);

/// The value of the property `key` ("$" and the name) visible from `scope`.
const std::string* find_static_less_property_declaration(const StaticLessLookupContext& context,
                                                         std::size_t scope, std::string_view key);

/// "@name" for an indirect "@@name" whose name is made of ASCII letters,
/// digits, "-" and "_"; none for anything else.
std::optional<std::string> static_less_indirect_variable_pointer_name(std::string_view name);

/// The variable a pointer's resolved `value` names: the trimmed text (the
/// content of a quoted string) with one leading "@" dropped, which must be a
/// non-empty run of ASCII letters, digits, "-" and "_"; "@" and that run.
std::optional<std::string> static_less_indirect_variable_target_name(std::string_view value);

/// The text `name` ("@a" or "@@a") stands for in `scope`, reduced unless it
/// came out of an escape. None for an undeclared name, a cycle, a value that
/// is not a safe literal or composite, any reference that does not resolve,
/// or nesting past the depth budget.
std::optional<less_values::StaticLessValueText>
resolve_static_less_variable_value_in_scope(std::string_view name, std::size_t scope,
                                            const StaticLessLookupContext& context,
                                            StaticLessActiveSet& active);

/// What a reference standing inside parentheses (a call's or mixin call's
/// arguments, a media feature, an expression) writes for `value` there, so
/// that Less reads it as it reads the reference; none where the reference
/// must stay as written. An escaped text, to Less a string and no colour or
/// number (`lighten(@v, 10%)` with `@v: e('red')` is refused,
/// `lighten(red, 10%)` is not), is written back as an escaped string, and
/// none where no escaped string reads back to it. A comma list is none:
/// spliced into a call it would be as many arguments (`length(@list)`
/// counts the list, `length(a, b, c)` reads only `a`).
std::optional<std::string>
static_less_parenthesised_splice_text(less_values::StaticLessValueText value);

/// Whether `value` written over the reference at [`start`, `end`) of
/// `text`, which is not all of `text`, stays the one value it is to Less.
/// Not when it computes (Less computes `1px + 1em` before `length()` reads
/// it), when the text right against it would join it into one word (`@a@a`
/// is two values, `1px1px` one; `-@a` negates a colour, `-#fff` is a word),
/// when an operator beside it or parentheses around it alone would take only
/// part of it or a string (`@a * 2` of `1px 2px` is refused, `1px 4px` is
/// not), or when it stands inside url(), where Less reads a variable only as
/// a string or a word. An `escaped` value is a string to an operator.
bool static_less_splice_stands_apart(std::string_view text, std::size_t start, std::size_t end,
                                     std::string_view value, bool escaped);

/// The text the property reference `key` ("$color") stands for in `scope`.
/// `position` is where the reference stands; it does not change the answer.
std::optional<less_values::StaticLessValueText>
resolve_static_less_property_value_in_scope_with_position(std::string_view key, std::size_t scope,
                                                          const StaticLessLookupContext& context,
                                                          StaticLessActiveSet& active,
                                                          std::size_t position);

/// `text` with its property references replaced by their values from
/// `scope`, reduced unless an escape was spliced in. None when a value holds
/// ";", a brace or a "!" other than "!=", or a reference does not resolve.
std::optional<less_values::StaticLessValueText>
resolve_static_less_property_value_text_with_position(std::string_view text, std::size_t scope,
                                                      const StaticLessLookupContext& context,
                                                      StaticLessActiveSet& active,
                                                      std::size_t position);

/// The abstract answer for `name` in `scope`, spending one unit of `fuel` per
/// nested step: top "fuelExhausted" at 0, top "unresolvedReference" for an
/// undeclared name, top "cycle" for a name already on the path, raw for what
/// is kept as written, resolved otherwise.
value_resolution_model::StaticStylesheetAbstractResolution
resolve_static_less_variable_abstract_value_in_scope(std::string_view name, std::size_t scope,
                                                     const StaticLessLookupContext& context,
                                                     StaticLessActiveSet& active, uint64_t fuel);

/// The abstract answer for the property reference `key` in `scope`.
value_resolution_model::StaticStylesheetAbstractResolution
resolve_static_less_property_abstract_value_in_scope(std::string_view key, std::size_t scope,
                                                     const StaticLessLookupContext& context,
                                                     StaticLessActiveSet& active, uint64_t fuel);

/// The abstract answer for `value` with its property references resolved
/// from `scope`, each with a full fuel budget.
value_resolution_model::StaticStylesheetAbstractResolution
resolve_static_less_property_references_in_value(std::string_view value, std::size_t scope,
                                                 const StaticLessLookupContext& context,
                                                 StaticLessActiveSet& active);

}  // namespace zavel_scss_eval::static_stylesheet::less_variables
