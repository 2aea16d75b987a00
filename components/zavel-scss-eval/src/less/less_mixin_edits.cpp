/*
 * Turns the mixin uses of a Less module into text edits and then decides which mixin declarations
 * can go. The two builders walk the uses found in the tokens, pass over those that start inside a
 * skipped range, find the innermost scope and hand the use to the renderer, then sort the outcome
 * into edits, a kept count and two name sets. The removal step takes such name sets as input, so
 * it has to run after the uses have been rendered.
 */
#include "zavel-scss-eval/src/less/less_mixin_edits.hpp"

#include "zavel-scss-eval/src/less/less_mixin_render.hpp"
#include "zavel-scss-eval/src/less/less_mixins.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"

namespace zavel_scss_eval::static_stylesheet::less_mixin_edits {
namespace {

// Looks at the first byte of a use, so a use belongs to the declaration it begins in. The struct
// holds references, so both range sets must outlive the call.
bool is_skipped(StaticLessMixinSkippedRanges skipped, std::size_t position) {
  return skipped.mixin_declarations.contains(position) ||
         skipped.detached_ruleset_declarations.contains(position);
}

}  // namespace

std::optional<StaticLessMixinEvaluationEdits> collect_static_less_mixin_evaluation_edits(
    std::span<const zavel_parser::lex::Token> tokens, StaticLessMixinSkippedRanges skipped,
    const less_mixin_values::StaticLessMixinRenderContext& context) {
  const auto calls = less_mixins::collect_static_less_mixin_calls(context.source, tokens);
  const auto suffixed =
      less_mixins::collect_static_less_unsupported_mixin_call_suffix_ranges(context.source, tokens);
  if (!calls || !suffixed) return std::nullopt;
  StaticLessMixinEvaluationEdits result;
  for (const auto& [start, end] : *suffixed) {
    if (!is_skipped(skipped, start)) ++result.kept_count;
  }
  using Kind = model::StaticLessMixinCallRenderOutcome::Kind;
  for (const model::StaticLessMixinCall& call : *calls) {
    if (is_skipped(skipped, call.start)) continue;
    const auto scope = scopes::static_stylesheet_innermost_scope(context.module.scopes, call.start);
    if (!scope) return std::nullopt;
    // Each call starts its own expansion path. A set carried over from an earlier call could make
    // an unrelated one look recursive.
    less_mixin_render::StaticLessMixinActiveSet active;
    auto rendered = less_mixin_render::render_static_less_mixin_call(call, *scope, context, active);
    switch (rendered.kind) {
    case Kind::Unsupported:
      // Edits gathered so far are dropped too: the caller gets the whole set or none.
      return std::nullopt;
    case Kind::NoDeclaration:
      break;
    case Kind::Unresolved:
      // A namespaced call is recorded under its namespace, the declaration that stands at this
      // level: `#ns > .m()` keeps `#ns`, a plain `.m()` keeps `.m`.
      result.unresolved_mixin_names.insert(
          names::canonical_static_less_mixin_name(call.namespace_name.value_or(call.name)));
      ++result.kept_count;
      break;
    case Kind::Rendered:
    // With all guards false the call expands to nothing, so its edit has an empty replacement. The
    // mixin still counts as resolved.
    case Kind::GuardsFalse:
      result.resolved_mixin_names.merge(rendered.result.mixin_names);
      result.edits.push_back({.replacement = rendered.kind == Kind::Rendered
                                                 ? std::move(rendered.result.text)
                                                 : std::string(),
                              .start = call.start,
                              .end = call.end});
      break;
    }
  }
  return result;
}

// Same walk as for calls, but without an active set: the accessor renderer refuses bodies that
// hold calls, so there is no path to follow.
std::optional<StaticLessMixinEvaluationEdits> collect_static_less_mixin_accessor_evaluation_edits(
    std::span<const zavel_parser::lex::Token> tokens, StaticLessMixinSkippedRanges skipped,
    const less_mixin_values::StaticLessMixinRenderContext& context) {
  const auto accessors = less_mixins::collect_static_less_mixin_accessors(context.source, tokens);
  if (!accessors) return std::nullopt;
  StaticLessMixinEvaluationEdits result;
  using Kind = model::StaticLessMixinAccessorRenderOutcome::Kind;
  for (const model::StaticLessMixinAccessor& accessor : *accessors) {
    if (is_skipped(skipped, accessor.start)) continue;
    const auto scope =
        scopes::static_stylesheet_innermost_scope(context.module.scopes, accessor.start);
    if (!scope) return std::nullopt;
    auto rendered = less_mixin_render::render_static_less_mixin_accessor(accessor, *scope, context);
    switch (rendered.kind) {
    case Kind::Unsupported:
      return std::nullopt;
    case Kind::NoDeclaration:
      break;
    case Kind::Unresolved:
      result.unresolved_mixin_names.insert(names::canonical_static_less_mixin_name(accessor.name));
      ++result.kept_count;
      break;
    case Kind::Found:
      result.resolved_mixin_names.insert(rendered.result->mixin_name);
      result.edits.push_back({.replacement = std::move(rendered.result->value),
                              .start = accessor.start,
                              .end = accessor.end});
      break;
    }
  }
  return result;
}

std::vector<edits::StaticStylesheetEvaluationEdit>
collect_static_less_mixin_declaration_removal_edits(
    std::span<const model::StaticLessMixinDeclaration> declarations,
    const std::set<std::string>& resolved, const std::set<std::string>& unresolved) {
  std::vector<edits::StaticStylesheetEvaluationEdit> removals;
  for (const model::StaticLessMixinDeclaration& declaration : declarations) {
    const std::string name = names::canonical_static_less_mixin_name(declaration.name);
    // Both tests go by name, so declarations sharing a name stay or go together. A mixin that no
    // use named is in neither set and stays.
    if (!resolved.contains(name) || unresolved.contains(name)) continue;
    removals.push_back({.replacement = {}, .start = declaration.start, .end = declaration.end});
  }
  return removals;
}

}  // namespace zavel_scss_eval::static_stylesheet::less_mixin_edits
