/*
 * Gathers what the Less evaluation steps need to know about one sheet and gives them a single
 * object through which to reach the Less modules. collect_static_less_module tokenizes the source
 * and fills a module with declarations, calls, accessors and their ranges, or gives none when a
 * required part cannot be read. The resolving and edit-building methods then take that finished
 * module and pass its tokens, lookup and ranges on to the code that does the work. Results from
 * the builders are moved into the result types of this layer, and a none from them is passed on
 * unchanged.
 */
#include "zavel-scss-eval/src/less/less_services.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/less/less_detached_ruleset_edits.hpp"
#include "zavel-scss-eval/src/less/less_detached_rulesets.hpp"
#include "zavel-scss-eval/src/less/less_interpolation.hpp"
#include "zavel-scss-eval/src/less/less_literal_edits.hpp"
#include "zavel-scss-eval/src/less/less_mixin_edits.hpp"
#include "zavel-scss-eval/src/less/less_mixins.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"

#include <algorithm>
#include <utility>

namespace zavel_scss_eval::static_stylesheet::less_services {

using value_resolution_model::StaticStylesheetAbstractResolution;

namespace {

// What the call, accessor and interpolation builders of the Less modules
// read besides the module: its render context and the ranges of its
// declarations.
struct CallContext {
  // Built anew from the finished module in each method that needs it, so the mixin and ruleset
  // spans must already be filled; with empty spans the builders would get no declaration ranges to
  // skip.
  explicit CallContext(const StaticLessModule& module)
      : render(less_mixin_values::make_static_less_mixin_render_context(
            module.source, module.mixins, module.lookup(), {})),
        mixins(module.mixin_spans), rulesets(module.ruleset_spans) {}
  less_mixin_values::StaticLessMixinRenderContext render;
  declarations::StaticStylesheetByteRangeSet mixins;
  declarations::StaticStylesheetByteRangeSet rulesets;

  // Pairs the two range sets for the mixin builders, which take them as one argument. The detached
  // ruleset builders are given the mixin set alone.
  less_mixin_edits::StaticLessMixinSkippedRanges skipped() const {
    return {.mixin_declarations = mixins, .detached_ruleset_declarations = rulesets};
  }
};

std::optional<StaticLessCallEvaluationEdits>
as_call_edits(std::optional<less_mixin_edits::StaticLessMixinEvaluationEdits> built) {
  // None means that the builder gave up, which differs from a result with an empty edit list, so
  // it must not become an empty result.
  if (!built) return std::nullopt;
  // The resolved names become the expanded mixins and the unresolved ones the kept mixins.
  // Swapping the two would report a mixin whose calls remain as one that was expanded.
  return StaticLessCallEvaluationEdits{.edits = std::move(built->edits),
                                       .kept_count = built->kept_count,
                                       .expanded_mixins = std::move(built->resolved_mixin_names),
                                       .kept_mixins = std::move(built->unresolved_mixin_names)};
}

}  // namespace

std::optional<std::vector<model::StaticLessMixinDeclaration>>
StaticLessEvaluatorServices::collect_static_less_mixin_declarations(std::string_view source,
                                                                    Tokens tokens) const {
  return less_mixins::collect_static_less_mixin_declarations(source, tokens);
}

std::optional<std::vector<model::StaticLessMixinCall>>
StaticLessEvaluatorServices::collect_static_less_mixin_calls(std::string_view source,
                                                             Tokens tokens) const {
  return less_mixins::collect_static_less_mixin_calls(source, tokens);
}

std::optional<std::vector<model::StaticLessMixinAccessor>>
StaticLessEvaluatorServices::collect_static_less_mixin_accessors(std::string_view source,
                                                                 Tokens tokens) const {
  return less_mixins::collect_static_less_mixin_accessors(source, tokens);
}

// Unlike the mixin collectors, this one also takes the scopes, so they have to be collected before
// it can run.
std::optional<std::vector<model::StaticLessDetachedRulesetDeclaration>>
StaticLessEvaluatorServices::collect_static_less_detached_ruleset_declarations(
    std::string_view source, Tokens tokens,
    std::span<const scopes::StaticStylesheetScope> scopes) const {
  return less_detached_rulesets::collect_static_less_detached_ruleset_declarations(source, tokens,
                                                                                   scopes);
}

std::optional<std::vector<model::StaticLessDetachedRulesetCall>>
StaticLessEvaluatorServices::collect_static_less_detached_ruleset_calls(std::string_view source,
                                                                        Tokens tokens) const {
  return less_detached_rulesets::collect_static_less_detached_ruleset_calls(source, tokens);
}

std::optional<std::vector<model::StaticLessDetachedRulesetAccessor>>
StaticLessEvaluatorServices::collect_static_less_detached_ruleset_accessors(std::string_view source,
                                                                            Tokens tokens) const {
  return less_detached_rulesets::collect_static_less_detached_ruleset_accessors(source, tokens);
}

std::optional<std::string>
StaticLessEvaluatorServices::preserve_static_less_dynamic_escaped_string_value(
    std::string_view value) const {
  return less_evaluation::StaticLessDynamicValues()
      .preserve_static_less_dynamic_escaped_string_value(value);
}

bool StaticLessEvaluatorServices::static_less_value_is_detached_ruleset_reference(
    std::string_view value, std::size_t scope,
    std::span<const scopes::StaticStylesheetScope> scopes,
    std::span<const model::StaticLessDetachedRulesetDeclaration> rulesets) const {
  return less_mixin_values::static_less_value_is_detached_ruleset_reference(value, scope, scopes,
                                                                            rulesets);
}

std::optional<less_values::StaticLessValueText>
StaticLessEvaluatorServices::resolve_static_less_variable_value_in_scope(
    std::string_view name, std::size_t scope, const StaticLessModule& module) const {
  // The active set is made per query and filled during the resolution, so names met in one query
  // cannot affect the next. The splice, property and abstract variants below do the same.
  less_variables::StaticLessActiveSet active;
  return less_variables::resolve_static_less_variable_value_in_scope(name, scope, module.lookup(),
                                                                     active);
}

std::optional<less_values::StaticLessValueText>
StaticLessEvaluatorServices::resolve_static_less_variable_splice_text_in_scope(
    std::string_view name, std::size_t scope, const StaticLessModule& module) const {
  less_variables::StaticLessActiveSet active;
  return less_variables::resolve_static_less_variable_splice_text(name, scope, module.lookup(),
                                                                  active);
}

// Passes `position` along with the scope, which the abstract property variant does not take.
std::optional<less_values::StaticLessValueText>
StaticLessEvaluatorServices::resolve_static_less_property_value_in_scope_with_position(
    std::string_view key, std::size_t scope, const StaticLessModule& module,
    std::size_t position) const {
  less_variables::StaticLessActiveSet active;
  return less_variables::resolve_static_less_property_value_in_scope_with_position(
      key, scope, module.lookup(), active, position);
}

// Returns a resolution and not an optional, so there is no none to test for here. `fuel` goes
// through unchanged, so the caller sets the limit.
StaticStylesheetAbstractResolution
StaticLessEvaluatorServices::resolve_static_less_variable_abstract_value_in_scope(
    std::string_view name, std::size_t scope, const StaticLessModule& module, uint64_t fuel) const {
  less_variables::StaticLessActiveSet active;
  return less_variables::resolve_static_less_variable_abstract_value_in_scope(
      name, scope, module.lookup(), active, fuel);
}

StaticStylesheetAbstractResolution
StaticLessEvaluatorServices::resolve_static_less_property_abstract_value_in_scope(
    std::string_view key, std::size_t scope, const StaticLessModule& module, uint64_t fuel) const {
  less_variables::StaticLessActiveSet active;
  return less_variables::resolve_static_less_property_abstract_value_in_scope(
      key, scope, module.lookup(), active, fuel);
}

std::optional<std::vector<edits::StaticStylesheetEvaluationEdit>>
StaticLessEvaluatorServices::collect_static_less_interpolation_edits(
    const StaticLessModule& module) const {
  // The two sets are built directly instead of through CallContext, because interpolation needs no
  // mixin render context.
  const declarations::StaticStylesheetByteRangeSet mixins(module.mixin_spans);
  const declarations::StaticStylesheetByteRangeSet rulesets(module.ruleset_spans);
  return less_interpolation::collect_static_less_interpolation_edits(
      module.source, module.tokens, module.lookup(), mixins, rulesets);
}

std::optional<less_evaluation::StaticLessIndirectReferenceEdits>
StaticLessEvaluatorServices::collect_static_less_indirect_variable_reference_edits(
    const StaticLessModule& module,
    const declarations::StaticStylesheetByteRangeSet& excluded) const {
  return less_evaluation::collect_static_less_indirect_variable_reference_edits(
      module.source, module.lookup(), excluded);
}

std::optional<std::vector<edits::StaticStylesheetEvaluationEdit>>
StaticLessEvaluatorServices::collect_static_less_literal_value_edits(
    const StaticLessModule& module,
    const declarations::StaticStylesheetByteRangeSet& excluded) const {
  // Reads the tokens and the excluded ranges and nothing else of the module, so literal edits do
  // not depend on any variable lookup.
  return less_literal_edits::collect_static_less_literal_value_edits(module.tokens, excluded);
}

std::optional<StaticLessDetachedRulesetAccessorEdits>
StaticLessEvaluatorServices::collect_static_less_detached_ruleset_accessor_evaluation_edits(
    const StaticLessModule& module) const {
  const CallContext context(module);
  auto built =
      less_detached_ruleset_edits::collect_static_less_detached_ruleset_accessor_evaluation_edits(
          module.ruleset_accessors, context.mixins, context.render);
  if (!built) return std::nullopt;
  // The names the builder reports as referenced leave here as kept_rulesets. The builder for
  // detached ruleset calls takes a set of that name, so a caller that hands this one on has to run
  // the accessors first.
  return StaticLessDetachedRulesetAccessorEdits{.edits = std::move(built->edits),
                                                .kept_count = built->kept_count,
                                                .kept_rulesets = std::move(built->referenced)};
}

std::optional<StaticLessCallEvaluationEdits>
StaticLessEvaluatorServices::collect_static_less_detached_ruleset_evaluation_edits(
    const StaticLessModule& module,
    const std::set<std::pair<std::size_t, std::string>>& kept_rulesets) const {
  const CallContext context(module);
  auto built = less_detached_ruleset_edits::collect_static_less_detached_ruleset_evaluation_edits(
      module.ruleset_calls, context.mixins, kept_rulesets, context.render);
  if (!built) return std::nullopt;
  // kept_mixins is always empty here: this step reports the mixins it expanded, and a caller
  // cannot learn from it which ones were kept.
  return StaticLessCallEvaluationEdits{.edits = std::move(built->edits),
                                       .kept_count = built->kept_count,
                                       .expanded_mixins = std::move(built->expanded_mixin_names),
                                       .kept_mixins = {}};
}

std::optional<StaticLessCallEvaluationEdits>
StaticLessEvaluatorServices::collect_static_less_mixin_accessor_evaluation_edits(
    const StaticLessModule& module) const {
  const CallContext context(module);
  // Works from the token list and not from module.mixin_accessors, with the ranges of mixin and
  // detached ruleset declarations given as skipped.
  return as_call_edits(less_mixin_edits::collect_static_less_mixin_accessor_evaluation_edits(
      module.tokens, context.skipped(), context.render));
}

std::optional<StaticLessCallEvaluationEdits>
StaticLessEvaluatorServices::collect_static_less_mixin_evaluation_edits(
    const StaticLessModule& module) const {
  const CallContext context(module);
  // Reads the tokens and not module.mixin_calls, which may be empty because its collector failed.
  return as_call_edits(less_mixin_edits::collect_static_less_mixin_evaluation_edits(
      module.tokens, context.skipped(), context.render));
}

// Takes the edits by value and moves them on, so the caller should pass its list with std::move
// and use the returned one. There is no none: the result is a plain list.
std::vector<edits::StaticStylesheetEvaluationEdit>
StaticLessEvaluatorServices::keep_static_less_declarations_still_named(
    const StaticLessModule& module,
    std::vector<edits::StaticStylesheetEvaluationEdit> edits) const {
  return less_evaluation::keep_static_less_declarations_still_named(module.tokens, std::move(edits),
                                                                    module.lookup(), module.mixins);
}

namespace {

// Whether the statement at `start` is a statement of its own: nothing but
// trivia stands between it and the block's "{", the "}" or ";" before it,
// or the start of the sheet. "b\n@a: 0px;" is one declaration of the
// property "b @a" to the parser, whose "@a: 0px;" no step may take apart.
bool starts_statement(Tokens tokens, std::size_t start) {
  // The binary search needs the tokens in source order. It finds the first token at or after
  // `start`, and the walk below begins with the token before that one.
  auto at = std::lower_bound(tokens.begin(), tokens.end(), start,
                             [](const zavel_parser::lex::Token& token, std::size_t offset) {
                               return token.range.start < offset;
                             });
  while (at != tokens.begin()) {
    --at;
    // Blanks and comments are passed over, and the first other token decides alone. In "a { @b:
    // 1px; }" that token is "{" and the answer is true; in "b\n@a: 0px;" it is "b" and the answer
    // is false.
    if (tokens::is_static_stylesheet_trivia(at->kind)) continue;
    return at->kind == zavel_syntax::SyntaxKind::LeftBrace ||
           at->kind == zavel_syntax::SyntaxKind::RightBrace ||
           at->kind == zavel_syntax::SyntaxKind::Semicolon;
  }
  // Only trivia, or nothing at all, precedes the statement, so it is the first of the sheet.
  return true;
}

}  // namespace

// Runs in a fixed order: tokens, then the lists of mixins and rulesets, then their ranges, then
// the variables, which need those ranges, and last the properties and the memo. A none from here
// means that the sheet as a whole is not evaluated from this module; a half-filled module is never
// returned.
std::optional<StaticLessModule>
collect_static_less_module(std::string_view source,
                           std::span<const zavel_parser::facts::ParsedVariableFact> facts,
                           std::span<const scopes::StaticStylesheetScope> scopes,
                           const StaticLessEvaluatorServices& less) {
  // The module refers to the source and the scopes without copying them, so both have to outlive
  // it.
  StaticLessModule module{.source = source, .scopes = scopes};
  // The tokens are stored in the module, so the collectors here and the edit builders later work
  // on the same list.
  module.tokens = zavel_parser::parse::tokenize(source, zavel_syntax::StyleDialect::Less).tokens;
  const Tokens tokens = module.tokens;
  auto mixins = less.collect_static_less_mixin_declarations(source, tokens);
  if (!mixins) return std::nullopt;
  auto rulesets = less.collect_static_less_detached_ruleset_declarations(source, tokens, scopes);
  if (!rulesets) return std::nullopt;
  auto ruleset_calls = less.collect_static_less_detached_ruleset_calls(source, tokens);
  if (!ruleset_calls) return std::nullopt;
  auto ruleset_accessors = less.collect_static_less_detached_ruleset_accessors(source, tokens);
  if (!ruleset_accessors) return std::nullopt;
  auto mixin_calls = less.collect_static_less_mixin_calls(source, tokens);
  auto mixin_accessors = less.collect_static_less_mixin_accessors(source, tokens);
  if (!mixin_accessors) return std::nullopt;
  module.mixins = std::move(*mixins);
  module.rulesets = std::move(*rulesets);
  module.ruleset_calls = std::move(*ruleset_calls);
  module.ruleset_accessors = std::move(*ruleset_accessors);
  // Mixin calls are the one list whose failure does not end the collection: the list and the
  // ranges made from it then stay empty.
  if (mixin_calls) module.mixin_calls = std::move(*mixin_calls);
  module.mixin_accessors = std::move(*mixin_accessors);

  // The ranges are made from the lists in the module, so those must be in place first. The element
  // type is spelled out because a vector does not deduce the type of a span parameter.
  module.mixin_spans = static_less_spans<model::StaticLessMixinDeclaration>(module.mixins);
  module.mixin_call_spans = static_less_spans<model::StaticLessMixinCall>(module.mixin_calls);
  module.mixin_accessor_spans =
      static_less_spans<model::StaticLessMixinAccessor>(module.mixin_accessors);
  module.ruleset_spans =
      static_less_spans<model::StaticLessDetachedRulesetDeclaration>(module.rulesets);
  module.ruleset_call_spans = static_less_detached_ruleset_ranges_from_calls(module.ruleset_calls);
  module.ruleset_accessor_spans =
      static_less_detached_ruleset_ranges_from_accessors(module.ruleset_accessors);
  // The ranges of mixin calls and ruleset calls are left out on purpose of this loop, so only
  // declarations and accessors are excluded. The four lists are joined one after another, neither
  // sorted nor merged, and must be complete before the variables are collected.
  for (const auto* spans : {&module.mixin_spans, &module.ruleset_spans,
                            &module.ruleset_accessor_spans, &module.mixin_accessor_spans}) {
    module.excluded.insert(module.excluded.end(), spans->begin(), spans->end());
  }

  auto variables = declarations::collect_static_less_variable_declarations(source, facts, scopes,
                                                                           module.excluded, less);
  if (!variables) return std::nullopt;
  // One range that does not start a statement declines the whole module. Dropping just that
  // declaration would leave its references without the value the sheet seems to give them.
  for (const auto& [key, declaration] : *variables) {
    for (const StaticStylesheetByteRange& range : declaration.ranges) {
      if (!starts_statement(tokens, range.start)) return std::nullopt;
    }
  }
  auto properties = declarations::collect_static_less_property_declarations_with_body_start(
      source, tokens, scopes, false);
  if (!properties) return std::nullopt;
  module.variables = std::move(*variables);
  module.properties = std::move(*properties);
  // Made last, when no step can decline any more, and sized by the source length. It lives on the
  // heap, so its address stays the same when the module is moved out to the caller.
  module.memo = std::make_unique<less_variables::StaticLessEvaluationMemo>(source.size());
  return module;
}

std::vector<StaticStylesheetByteRange> static_less_detached_ruleset_ranges_from_calls(
    std::span<const model::StaticLessDetachedRulesetCall> calls) {
  // The argument is already a span, so the element type is deduced here and need not be spelled
  // out.
  return static_less_spans(calls);
}

std::vector<StaticStylesheetByteRange> static_less_detached_ruleset_ranges_from_accessors(
    std::span<const model::StaticLessDetachedRulesetAccessor> accessors) {
  return static_less_spans(accessors);
}

}  // namespace zavel_scss_eval::static_stylesheet::less_services
