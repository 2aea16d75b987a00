// The value work inside a Less mixin body: a value resolved against the
// call's bindings, the body's own variables and their values, a property
// looked up in the body, the declaration values of a rendered body reduced,
// "!important" added to every declaration, and the "@arguments" value.
//
// Invariants: a name is looked up in the call's bindings first, then in the
// bindings of an enclosing namespace, then in the module from the call's
// scope. Every answer is whole or absent; absent means outside the supported
// subset, and the renderer leaves the call as written. Pure functions, any
// thread.
#pragma once

#include "zavel-scss-eval/src/less/less_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_argument_binding.hpp"

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_mixin_values {

/// Variable name ("@a") to value text, with whether it is an escape (a
/// string to Less, whatever it reads like).
using StaticLessBindings = std::map<std::string, less_values::StaticLessValueText, std::less<>>;

/// Mixin declarations by trimmed name: their indices, in declaration order.
using StaticLessMixinDeclarationIndex =
    std::map<std::string, std::vector<std::size_t>, std::less<>>;

/// What every render step reads. `source` is the text the declarations'
/// offsets index (the module, or a namespace's body); the module data are
/// borrowed from the caller for the duration of one render. Built by
/// `make_static_less_mixin_render_context`, which indexes the declarations
/// by name so that finding a call's candidates is a lookup, not a scan.
struct StaticLessMixinRenderContext {
  std::string_view source;
  std::span<const model::StaticLessMixinDeclaration> mixin_declarations;
  less_variables::StaticLessLookupContext module;
  StaticLessBindings outer_bindings;
  StaticLessMixinDeclarationIndex declarations_by_name;
};

/// The context of `declarations` (of `source`) with their name index.
StaticLessMixinRenderContext make_static_less_mixin_render_context(
    std::string_view source, std::span<const model::StaticLessMixinDeclaration> declarations,
    less_variables::StaticLessLookupContext module, StaticLessBindings outer_bindings);

/// `value` with its references replaced, from `bindings`, then
/// `outer_bindings`, then the module as seen from `scope`, and reduced.
/// None when a reference has no value, or the value or its result is not a
/// safe literal (";", braces, a flag). A reference is spliced as
/// `less_variables::splice_static_less_references` writes it; a value that
/// holds an escape is not reduced and comes back flagged.
std::optional<less_values::StaticLessValueText> resolve_static_less_mixin_value_text_with_bindings(
    std::string_view value, const StaticLessBindings& bindings,
    const StaticLessBindings& outer_bindings, std::size_t scope,
    const less_variables::StaticLessLookupContext& module);

/// The text of `resolve_static_less_mixin_value_text_with_bindings`.
std::optional<std::string> resolve_static_less_mixin_value_with_bindings(
    std::string_view value, const StaticLessBindings& bindings,
    const StaticLessBindings& outer_bindings, std::size_t scope,
    const less_variables::StaticLessLookupContext& module);

/// Whether the trimmed `value` is "@" and the name of a detached ruleset
/// visible from `scope`: such a value is passed on as written.
bool static_less_value_is_detached_ruleset_reference(
    std::string_view value, std::size_t scope,
    std::span<const scopes::StaticStylesheetScope> scopes,
    std::span<const model::StaticLessDetachedRulesetDeclaration> declarations);

/// The variables `body` declares, by position; none when one cannot be cut
/// out cleanly.
std::optional<std::vector<model::StaticLessMixinBodyLocalDeclaration>>
collect_static_less_mixin_body_local_declarations(std::string_view body);

/// `bindings` with the body's own variables added in order, each resolved
/// against the values so far: a later local sees the parameters and every
/// earlier local, and replaces a parameter of its name.
std::optional<StaticLessBindings>
static_less_mixin_body_scoped_values(std::string_view body, std::size_t scope,
                                     const StaticLessBindings& bindings,
                                     const StaticLessMixinRenderContext& context);

/// A property looked up in a body.
struct StaticLessBodyPropertyValue {
  enum class Kind : uint8_t { Found, NotFound, Unsupported };
  Kind kind = Kind::NotFound;
  std::string value;  // for `Found`
  bool operator==(const StaticLessBodyPropertyValue&) const = default;
};

/// The value of the property `name` (no "$") declared at the top of `body`,
/// its references resolved with `scoped_values` and from `scope`.
/// Unsupported for an unsafe name, a body that does not read, a cycle or a
/// value that does not resolve to a safe literal.
StaticLessBodyPropertyValue
static_less_body_property_value(std::string_view body, std::string_view name,
                                const StaticLessBindings& scoped_values, std::size_t scope,
                                const StaticLessMixinRenderContext& context);

/// The declaration values of a rendered body (`name: value` statements),
/// each trimmed; none when a value never ends or its brackets do not pair.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>>
collect_static_less_mixin_body_declaration_value_ranges(std::string_view text);

/// `text` with every declaration value reduced; none when the values
/// cannot be read.
std::optional<std::string> resolve_static_less_mixin_body_declaration_values(std::string_view text);

/// Every `;`-ended declaration of `text` trimmed and suffixed " !important;",
/// joined by one space. None when one already has a flag or text follows
/// the last ";".
std::optional<std::string> apply_static_less_mixin_call_importance(std::string_view text);

/// "@arguments" of a call: the values bound to the non-pattern parameters,
/// in parameter order, joined with one space, as Less prints them. None when
/// a value is empty or holds "...", ";" or a brace.
std::optional<std::string>
static_less_mixin_arguments_value(const scss_argument_binding::StaticScssBoundArguments& bound);

}  // namespace zavel_scss_eval::static_stylesheet::less_mixin_values
