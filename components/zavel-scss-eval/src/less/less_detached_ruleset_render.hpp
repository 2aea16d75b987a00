// One Less detached ruleset call rendered into the plain declarations it
// stands for, and one accessor into the value it reads out of the ruleset.
//
// Less reads a ruleset's variables where it was declared first and only
// then where it is called, so a name visible from the declaration keeps
// that value however the caller shadows it; properties ("$name") and the
// variables the declaration cannot see come from the call's block.
//
// Invariants: what cannot be decided is reported, never guessed: a call
// whose body still holds a call after its mixins are expanded stays as
// written (`Unresolved`), an accessor whose lookup the body does not declare
// is `NotFound`, and anything outside the supported subset refuses the
// evaluation (`Unsupported`). Expansion shares the mixin renderer's active
// set, so a mixin that runs a ruleset that calls it again is caught. Pure
// functions apart from that set; any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/less/less_mixin_render.hpp"
#include "zavel-scss-eval/src/less/less_mixin_values.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_detached_ruleset_render {

/// What rendering one call gives.
struct StaticLessDetachedRulesetRenderOutcome {
  enum class Kind : uint8_t {
    Rendered,     // `result` holds the declarations and the mixins expanded
    Unresolved,   // the call stays as written and keeps its declaration
    Unsupported,  // outside the supported subset: the evaluation is refused
  };
  Kind kind = Kind::Unresolved;
  model::StaticLessMixinRenderResult result{};
  bool operator==(const StaticLessDetachedRulesetRenderOutcome&) const = default;
};

/// What reading one accessor gives.
struct StaticLessDetachedRulesetReadOutcome {
  enum class Kind : uint8_t { Found, NotFound, Unsupported };
  Kind kind = Kind::NotFound;
  std::string value{};  // for `Found`
  bool operator==(const StaticLessDetachedRulesetReadOutcome&) const = default;
};

/// The body of `declaration` (in `context.module.source`) rendered for a
/// call standing in `scope`: its variables replaced, its mixin calls
/// expanded through `context` and `active`, its values reduced.
/// Unsupported for a body that is more than declarations, holds a ruleset
/// call, or has a variable or nested call that cannot be rendered.
StaticLessDetachedRulesetRenderOutcome render_static_less_detached_ruleset_body(
    const model::StaticLessDetachedRulesetDeclaration& declaration, std::size_t scope,
    const less_mixin_values::StaticLessMixinRenderContext& context,
    less_mixin_render::StaticLessMixinActiveSet& active);

/// `lookup` ("@name" or a property name) read out of `declaration` for an
/// accessor standing in `scope`: a variable the body declares, or a
/// property declared at the top of the body. Unsupported for a body that is
/// more than declarations, calls anything, or whose values do not resolve.
StaticLessDetachedRulesetReadOutcome render_static_less_detached_ruleset_accessor(
    const model::StaticLessDetachedRulesetDeclaration& declaration, std::string_view lookup,
    std::size_t scope, const less_mixin_values::StaticLessMixinRenderContext& context);

/// The property `name` (no "$") declared at the top of `body` (lexed as
/// `tokens`), its value resolved with the body's `values` and from `scope`;
/// none when it is not declared there or does not resolve.
std::optional<std::string> resolve_static_less_detached_ruleset_accessor_property_value(
    std::string_view body, std::span<const zavel_parser::lex::Token> tokens, std::string_view name,
    const less_mixin_values::StaticLessBindings& values, std::size_t scope,
    const less_mixin_values::StaticLessMixinRenderContext& context);

}  // namespace zavel_scss_eval::static_stylesheet::less_detached_ruleset_render
