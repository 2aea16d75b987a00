/*
 * Turns detached ruleset accessors and calls into replacement edits over byte ranges of the
 * module's source. The accessor pass goes first, because the call pass takes the keys it could not
 * settle as `referenced` and combines them with its own `kept` keys to choose which declarations
 * to delete. Both passes skip the same nested positions and find a name's declaration through the
 * same scope lookup. The rendering itself happens elsewhere, and its outcome kind decides between
 * an edit, a counted keep and giving up on the whole module.
 */
#include "zavel-scss-eval/src/less/less_detached_ruleset_edits.hpp"

#include "zavel-scss-eval/src/less/less_detached_ruleset_render.hpp"
#include "zavel-scss-eval/src/less/less_detached_rulesets.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"

namespace zavel_scss_eval::static_stylesheet::less_detached_ruleset_edits {
namespace {

using model::StaticLessDetachedRulesetDeclaration;

// Calls and accessors written inside a declaration's body are rendered with
// that body, not on their own.
struct Skipped {
  // Borrowed from the caller, so a Skipped must not outlive that set; `rulesets` is its own copy
  // of the ranges.
  const declarations::StaticStylesheetByteRangeSet& mixins;
  declarations::StaticStylesheetByteRangeSet rulesets;
  bool contains(std::size_t position) const {
    return mixins.contains(position) || rulesets.contains(position);
  }
};

Skipped skipped_ranges(const declarations::StaticStylesheetByteRangeSet& mixins,
                       const less_mixin_values::StaticLessMixinRenderContext& context) {
  return {.mixins = mixins,
          .rulesets = declarations::StaticStylesheetByteRangeSet(
              less_detached_rulesets::static_less_detached_ruleset_ranges_from_declarations(
                  context.module.detached_rulesets))};
}

// The innermost scope of `position` and the declaration `name` means there;
// none when either is missing.
std::optional<std::pair<std::size_t, const StaticLessDetachedRulesetDeclaration*>>
scope_and_declaration(std::string_view name, std::size_t position,
                      const less_mixin_values::StaticLessMixinRenderContext& context) {
  const auto scope = scopes::static_stylesheet_innermost_scope(context.module.scopes, position);
  if (!scope) return std::nullopt;
  const auto* declaration = less_detached_rulesets::find_static_less_detached_ruleset_declaration(
      name, *scope, context.module.scopes, context.module.detached_rulesets);
  if (!declaration) return std::nullopt;
  // The scope is the one around `position`, which can differ from `declaration->scope`. Rendering
  // needs the first, the keys the second.
  return std::pair{*scope, declaration};
}

}  // namespace

std::optional<StaticLessDetachedRulesetAccessorEdits>
collect_static_less_detached_ruleset_accessor_evaluation_edits(
    std::span<const model::StaticLessDetachedRulesetAccessor> accessors,
    const declarations::StaticStylesheetByteRangeSet& mixin_declaration_ranges,
    const less_mixin_values::StaticLessMixinRenderContext& context) {
  StaticLessDetachedRulesetAccessorEdits result;
  // An empty result, not none: nothing to read is a success, and the call pass still has to run.
  if (accessors.empty()) return result;
  const Skipped skipped = skipped_ranges(mixin_declaration_ranges, context);
  using Kind = less_detached_ruleset_render::StaticLessDetachedRulesetReadOutcome::Kind;
  for (const model::StaticLessDetachedRulesetAccessor& accessor : accessors) {
    if (skipped.contains(accessor.start)) continue;
    const auto found = scope_and_declaration(accessor.name, accessor.start, context);
    // Edits already gathered in `result` are dropped with it, so a partly evaluated module never
    // reaches the caller.
    if (!found) return std::nullopt;
    const auto& [scope, declaration] = *found;
    auto read = less_detached_ruleset_render::render_static_less_detached_ruleset_accessor(
        *declaration, accessor.lookup, scope, context);
    switch (read.kind) {
    case Kind::Unsupported:
      return std::nullopt;
    case Kind::NotFound:
      // Keyed by where the ruleset is declared, to match the removal loop's key. An unanswered
      // accessor in scope 3 that reads a ruleset of scope 0 records (0, name); recording 3 would
      // let the declaration be deleted.
      result.referenced.emplace(declaration->scope, declaration->name);
      ++result.kept_count;
      break;
    case Kind::Found:
      // Adds no key: once replaced, this accessor no longer needs the declaration.
      result.edits.push_back(
          {.replacement = std::move(read.value), .start = accessor.start, .end = accessor.end});
      break;
    }
  }
  return result;
}

std::optional<StaticLessDetachedRulesetCallEdits>
collect_static_less_detached_ruleset_evaluation_edits(
    std::span<const model::StaticLessDetachedRulesetCall> calls,
    const declarations::StaticStylesheetByteRangeSet& mixin_declaration_ranges,
    const StaticLessDetachedRulesetKeys& referenced,
    const less_mixin_values::StaticLessMixinRenderContext& context) {
  // No early return for empty `calls`, since unused declarations must still be removed below.
  StaticLessDetachedRulesetCallEdits result;
  const Skipped skipped = skipped_ranges(mixin_declaration_ranges, context);
  StaticLessDetachedRulesetKeys kept;
  using Kind = less_detached_ruleset_render::StaticLessDetachedRulesetRenderOutcome::Kind;
  for (const model::StaticLessDetachedRulesetCall& call : calls) {
    if (skipped.contains(call.start)) continue;
    const auto found = scope_and_declaration(call.name, call.start, context);
    if (!found) return std::nullopt;
    const auto& [scope, declaration] = *found;
    // Fresh for each call, so mixins active in one expansion are not taken for recursion in the
    // next.
    less_mixin_render::StaticLessMixinActiveSet active;
    auto rendered = less_detached_ruleset_render::render_static_less_detached_ruleset_body(
        *declaration, scope, context, active);
    switch (rendered.kind) {
    case Kind::Unsupported:
      return std::nullopt;
    case Kind::Unresolved:
      kept.emplace(declaration->scope, declaration->name);
      ++result.kept_count;
      break;
    case Kind::Rendered:
      // Only calls really replaced contribute names; a kept call expands nothing in the output.
      result.expanded_mixin_names.merge(rendered.result.mixin_names);
      result.edits.push_back(
          {.replacement = std::move(rendered.result.text), .start = call.start, .end = call.end});
      break;
    }
  }
  // Must follow the call loop, as `kept` is complete only then.
  for (const StaticLessDetachedRulesetDeclaration& declaration : context.module.detached_rulesets) {
    if (mixin_declaration_ranges.contains(declaration.start)) continue;
    const std::pair<uint64_t, std::string> key{declaration.scope, declaration.name};
    // Declarations sharing scope and name share a key, so one kept call preserves them all.
    if (referenced.contains(key) || kept.contains(key)) continue;
    result.edits.push_back({.replacement = {}, .start = declaration.start, .end = declaration.end});
  }
  return result;
}

}  // namespace zavel_scss_eval::static_stylesheet::less_detached_ruleset_edits
