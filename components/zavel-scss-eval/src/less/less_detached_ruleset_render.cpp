#include "zavel-scss-eval/src/less/less_detached_ruleset_render.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/less/less_detached_rulesets.hpp"
#include "zavel-scss-eval/src/less/less_mixins.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"

#include <set>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_detached_ruleset_render {
namespace {

using less_mixin_values::StaticLessBindings;
using less_mixin_values::StaticLessMixinRenderContext;
using model::StaticLessDetachedRulesetDeclaration;
using RenderKind = StaticLessDetachedRulesetRenderOutcome::Kind;
using ReadKind = StaticLessDetachedRulesetReadOutcome::Kind;
using zavel_syntax::StyleDialect;

std::string_view body_of(const StaticLessDetachedRulesetDeclaration& declaration,
                         std::string_view source) {
  if (declaration.body_end > source.size() || declaration.body_start > declaration.body_end) {
    return {};
  }
  return source.substr(declaration.body_start, declaration.body_end - declaration.body_start);
}

// Whether `text` (lexed as `tokens`) still calls a mixin or a ruleset; a
// call list that does not collect counts as a call.
bool holds_call(std::string_view text, std::span<const zavel_parser::lex::Token> tokens) {
  const auto mixins = less_mixins::collect_static_less_mixin_calls(text, tokens);
  return !mixins || !mixins->empty() ||
         !less_detached_rulesets::collect_static_less_detached_ruleset_calls(text, tokens).empty();
}

// The values of the variables `body` reads that its declaration can see,
// each resolved from the declaration's scope; the body's own locals are
// left to the body. None when one of them does not resolve.
std::optional<StaticLessBindings>
declaration_scope_values(std::string_view body, const std::set<std::string, std::less<>>& own,
                         const StaticLessDetachedRulesetDeclaration& declaration,
                         const StaticLessMixinRenderContext& context) {
  const auto references =
      variable_references::collect_static_stylesheet_variable_references_with_options(
          body, {.less = true, .admit_less_property = true});
  if (!references) return std::nullopt;
  StaticLessBindings values;
  for (const auto& reference : *references) {
    if (own.contains(reference.name) || values.contains(reference.name) ||
        !less_variables::find_static_less_variable_declaration(context.module, declaration.scope,
                                                               reference.name)) {
      continue;
    }
    less_variables::StaticLessActiveSet active;
    auto value = less_variables::resolve_static_less_variable_value_in_scope(
        reference.name, declaration.scope, context.module, active);
    if (!value) return std::nullopt;
    values.emplace(reference.name, std::move(*value));
  }
  return values;
}

// The names of the variables `body` declares; none when they cannot be cut
// out.
std::optional<std::set<std::string, std::less<>>> local_names(std::string_view body) {
  const auto locals = less_mixin_values::collect_static_less_mixin_body_local_declarations(body);
  if (!locals) return std::nullopt;
  std::set<std::string, std::less<>> names;
  for (const auto& local : *locals) names.insert(local.name);
  return names;
}

// A ruleset's body made ready to render or read: its text and tokens, the
// module's context without the bindings of an enclosing namespace (a ruleset
// body sees only the module), the names the body declares and the values it
// reads from where the ruleset was declared.
struct PreparedBody {
  std::string_view text;
  std::vector<zavel_parser::lex::Token> tokens;
  const StaticLessMixinRenderContext& given;
  std::optional<StaticLessMixinRenderContext> without_bindings;
  std::set<std::string, std::less<>> own;
  StaticLessBindings seen;

  const StaticLessMixinRenderContext& context() const {
    return without_bindings ? *without_bindings : given;
  }
};

// None for a body that is more than declarations, holds a ruleset call (or,
// unless `mixin_calls` may stay, a mixin call), or whose values do not
// resolve.
std::optional<PreparedBody> prepare(const StaticLessDetachedRulesetDeclaration& declaration,
                                    const StaticLessMixinRenderContext& given, bool mixin_calls) {
  const std::string_view text = body_of(declaration, given.module.source);
  if (!safety::static_less_mixin_body_is_static_declaration_subset(text)) return std::nullopt;
  PreparedBody body{.text = text,
                    .tokens = zavel_parser::parse::tokenize(text, StyleDialect::Less).tokens,
                    .given = given,
                    .without_bindings = std::nullopt,
                    .own = {},
                    .seen = {}};
  const bool calls_ruleset =
      !less_detached_rulesets::collect_static_less_detached_ruleset_calls(text, body.tokens)
           .empty();
  if (calls_ruleset || (!mixin_calls && holds_call(text, body.tokens))) return std::nullopt;
  if (!given.outer_bindings.empty()) {
    body.without_bindings.emplace(given);
    body.without_bindings->outer_bindings.clear();
  }
  auto own = local_names(text);
  if (!own) return std::nullopt;
  body.own = std::move(*own);
  auto seen = declaration_scope_values(text, body.own, declaration, body.context());
  if (!seen) return std::nullopt;
  body.seen = std::move(*seen);
  return body;
}

}  // namespace

StaticLessDetachedRulesetRenderOutcome
render_static_less_detached_ruleset_body(const StaticLessDetachedRulesetDeclaration& declaration,
                                         std::size_t scope,
                                         const StaticLessMixinRenderContext& given,
                                         less_mixin_render::StaticLessMixinActiveSet& active) {
  const auto answer = [](RenderKind kind) {
    return StaticLessDetachedRulesetRenderOutcome{.kind = kind, .result = {}};
  };
  const auto body = prepare(declaration, given, true);
  if (!body) return answer(RenderKind::Unsupported);
  const StaticLessMixinRenderContext& context = body->context();
  const auto substituted = less_mixin_render::render_static_less_mixin_body_variables(
      body->text, scope, body->seen, context);
  if (!substituted) return answer(RenderKind::Unsupported);
  auto expanded = less_mixin_render::render_static_less_mixin_body_nested_calls(*substituted, scope,
                                                                                context, active);
  if (!expanded) return answer(RenderKind::Unsupported);
  const auto rendered_tokens =
      zavel_parser::parse::tokenize(expanded->text, StyleDialect::Less).tokens;
  if (holds_call(expanded->text, rendered_tokens)) return answer(RenderKind::Unresolved);
  auto text = less_mixin_values::resolve_static_less_mixin_body_declaration_values(expanded->text);
  if (!text) return answer(RenderKind::Unsupported);
  // Each call of a ruleset writes its body again: charged, as a mixin's is.
  if (context.module.memo && !context.module.memo->charge(text->size())) {
    return answer(RenderKind::Unsupported);
  }
  return {.kind = RenderKind::Rendered,
          .result = {.text = std::move(*text), .mixin_names = std::move(expanded->mixin_names)}};
}

StaticLessDetachedRulesetReadOutcome render_static_less_detached_ruleset_accessor(
    const StaticLessDetachedRulesetDeclaration& declaration, std::string_view lookup,
    std::size_t scope, const StaticLessMixinRenderContext& given) {
  const auto answer = [](ReadKind kind, std::string value = {}) {
    return StaticLessDetachedRulesetReadOutcome{.kind = kind, .value = std::move(value)};
  };
  const auto body = prepare(declaration, given, false);
  if (!body) return answer(ReadKind::Unsupported);
  const StaticLessMixinRenderContext& context = body->context();
  const auto values = less_mixin_values::static_less_mixin_body_scoped_values(body->text, scope,
                                                                              body->seen, context);
  if (!values) return answer(ReadKind::Unsupported);
  if (safety::static_less_variable_name_is_safe(lookup)) {
    // Only what the body itself declares can be read out of it.
    const auto found = values->find(lookup);
    if (!body->own.contains(lookup) || found == values->end()) return answer(ReadKind::NotFound);
    return answer(ReadKind::Found, found->second.text);
  }
  auto value = resolve_static_less_detached_ruleset_accessor_property_value(
      body->text, body->tokens, lookup, *values, scope, context);
  if (!value) return answer(ReadKind::NotFound);
  return answer(ReadKind::Found, std::move(*value));
}

std::optional<std::string> resolve_static_less_detached_ruleset_accessor_property_value(
    std::string_view body, std::span<const zavel_parser::lex::Token> tokens, std::string_view name,
    const StaticLessBindings& values, std::size_t scope,
    const StaticLessMixinRenderContext& context) {
  const auto body_scopes = scopes::collect_static_stylesheet_scopes(body, StyleDialect::Less);
  if (!body_scopes) return std::nullopt;
  const auto properties = declarations::collect_static_less_property_declarations_with_body_start(
      body, tokens, *body_scopes, true);
  if (!properties) return std::nullopt;
  const auto found = properties->find({0, "$" + std::string(name)});
  if (found == properties->end()) return std::nullopt;
  return less_mixin_values::resolve_static_less_mixin_value_with_bindings(
      found->second, values, context.outer_bindings, scope, context.module);
}

}  // namespace zavel_scss_eval::static_stylesheet::less_detached_ruleset_render
