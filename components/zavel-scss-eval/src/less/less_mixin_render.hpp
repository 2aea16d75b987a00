// One Less mixin call rendered into the plain declarations it stands for,
// and one mixin accessor into the value it looks up. Rendering picks the
// declarations of the call's name whose patterns accept it, binds the
// arguments, decides guards (with `default()` true only when no other
// candidate applied), substitutes the body's variables, expands the calls
// nested in the body and adds "!important" when the call asks for it.
//
// Invariants: what cannot be decided is reported, never guessed: a call
// that is not decidable stays as written (`Unresolved`, `NoDeclaration`), one
// outside the supported subset refuses the evaluation (`Unsupported`). A
// mixin is never expanded inside its own expansion, and expansions nest at
// most to a depth budget. With the evaluation's memo in the context, a call
// made again on the same path is rendered once, and every rendered byte is
// charged against the output budget (past it a render is unsupported). Pure
// functions apart from the active set and the memo the caller owns; any
// thread.
#pragma once

#include "zavel-scss-eval/src/less/less_guard.hpp"
#include "zavel-scss-eval/src/less/less_mixin_values.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_mixin_render {

using less_mixin_values::StaticLessBindings;
using less_mixin_values::StaticLessMixinRenderContext;

/// How deep mixin expansions may nest before a call is left unresolved.
inline constexpr std::size_t STATIC_LESS_MIXIN_RENDER_DEPTH_LIMIT = 256;

/// The trimmed mixin and namespace names being expanded on the current path,
/// and how deep that path is; a top-level render starts with an empty one.
struct StaticLessMixinActiveSet {
  std::set<std::string, std::less<>> names;
  std::size_t depth = 0;
};

/// What rendering one declaration for one call gives.
struct StaticLessMixinBodyRenderOutcome {
  enum class Kind : uint8_t { Rendered, GuardFalse, Unresolved, Unsupported };
  Kind kind = Kind::Unresolved;
  model::StaticLessMixinRenderResult result{};  // for `Rendered`
};

/// What one declaration gives an accessor.
struct StaticLessMixinAccessorDeclarationOutcome {
  enum class Kind : uint8_t { Found, GuardFalse, GuardUndecided, NotFound, Unsupported };
  Kind kind = Kind::NotFound;
  model::StaticLessMixinAccessorRenderResult result{};  // for `Found`
};

/// `call`, standing in scope `scope` of the module, rendered.
model::StaticLessMixinCallRenderOutcome
render_static_less_mixin_call(const model::StaticLessMixinCall& call, std::size_t scope,
                              const StaticLessMixinRenderContext& context,
                              StaticLessMixinActiveSet& active);

/// One candidate `declaration` rendered for `call` with `default()` standing
/// for `default_mode`. An `Unsupported` answer leaves the declaration's name
/// in `active` for the caller to remove.
StaticLessMixinBodyRenderOutcome render_static_less_mixin_body(
    const model::StaticLessMixinDeclaration& declaration, const model::StaticLessMixinCall& call,
    std::size_t scope, const StaticLessMixinRenderContext& context,
    StaticLessMixinActiveSet& active, less_guard::StaticLessGuardOutcome default_mode);

/// `body` with its own variable declarations removed and every variable and
/// property reference replaced: by `bindings` and the body's locals, the
/// context's outer bindings, or the module from `scope`. None when one has
/// no value.
std::optional<std::string>
render_static_less_mixin_body_variables(std::string_view body, std::size_t scope,
                                        const StaticLessBindings& bindings,
                                        const StaticLessMixinRenderContext& context);

/// `text` with each mixin call statement in it replaced by its rendering (a
/// call whose guards are all false is removed; one that stays undecided is
/// kept as written). None when a call is unsupported or the calls do not
/// collect.
std::optional<model::StaticLessMixinRenderResult>
render_static_less_mixin_body_nested_calls(std::string_view text, std::size_t scope,
                                           const StaticLessMixinRenderContext& context,
                                           StaticLessMixinActiveSet& active);

/// Whether `default()` cannot decide between `candidates` for `call`: some
/// default-dependent guard holds with `default()` true and some with it
/// false.
bool static_less_mixin_default_retry_is_ambiguous(
    std::span<const model::StaticLessMixinDeclaration* const> candidates,
    const model::StaticLessMixinCall& call, std::size_t scope,
    const StaticLessMixinRenderContext& context);

/// `accessor` looked up. Two declarations that both supply the value make it
/// `Unsupported`.
model::StaticLessMixinAccessorRenderOutcome
render_static_less_mixin_accessor(const model::StaticLessMixinAccessor& accessor, std::size_t scope,
                                  const StaticLessMixinRenderContext& context);

/// The `lookup` ("@name" or a property name) in one candidate `declaration`.
StaticLessMixinAccessorDeclarationOutcome render_static_less_mixin_accessor_declaration(
    const model::StaticLessMixinDeclaration& declaration, const model::StaticLessMixinCall& call,
    std::string_view lookup, std::size_t scope, const StaticLessMixinRenderContext& context,
    less_guard::StaticLessGuardOutcome default_mode);

}  // namespace zavel_scss_eval::static_stylesheet::less_mixin_render
