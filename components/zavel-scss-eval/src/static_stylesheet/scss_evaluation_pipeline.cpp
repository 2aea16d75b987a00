// The SCSS and indented-syntax module pipeline: the steps in their order,
// the spans each leaves to the others, and whether the answer is evaluated,
// preserved or none.
#include "zavel-scss-eval/src/static_stylesheet/scss_evaluation.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_function_edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_interpolation.hpp"
#include "zavel-scss-eval/src/static_stylesheet/value_resolution_summary.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <string>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_evaluation {
namespace {

using declarations::StaticStylesheetByteRange;
using declarations::StaticStylesheetByteRangeSet;
using edits::StaticStylesheetEvaluationEdit;
using model::ZavelScssEvalResolvedReplacementV0;
using model::ZavelScssEvalStaticStylesheetEvaluationV0;
using reports::StaticStylesheetPreservedCounts;
using zavel_parser::facts::ParsedVariableFactKind;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

using Evaluation = std::optional<ZavelScssEvalStaticStylesheetEvaluationV0>;

template <class Items>
void append_spans(std::vector<StaticStylesheetByteRange>& out, const Items& items) {
  for (const auto& item : items) out.push_back({.start = item.start, .end = item.end});
}

void append_ranges(std::vector<StaticStylesheetByteRange>& out,
                   std::span<const StaticStylesheetByteRange> ranges) {
  out.insert(out.end(), ranges.begin(), ranges.end());
}

template <class Item> void append_all(std::vector<Item>& out, std::vector<Item>&& items) {
  out.insert(out.end(), std::make_move_iterator(items.begin()),
             std::make_move_iterator(items.end()));
}

// Whether the at-keyword `token` is exactly `keyword` (ASCII case folded).
bool is_at_keyword(const zavel_parser::lex::Token& token, std::string_view keyword) {
  return token.kind == SyntaxKind::AtKeyword &&
         zavel_syntax::keyword::CssKeywordText(token.text()).equals(keyword);
}

}  // namespace

std::optional<ZavelScssEvalStaticStylesheetEvaluationV0>
derive_static_scss_stylesheet_module_evaluation(
    std::string_view source, StyleDialect dialect,
    std::span<const zavel_parser::facts::ParsedVariableFact> facts) {
  const auto preserved = [&](StaticStylesheetPreservedCounts counts) -> Evaluation {
    return reports::build_static_stylesheet_preserved_evaluation_report_with_counts(source, dialect,
                                                                                    counts);
  };

  // Collection.
  const auto tokens = zavel_parser::parse::tokenize(source, dialect).tokens;
  const auto functions =
      scss_declarations::collect_static_scss_function_declarations(source, dialect, tokens);
  if (!functions) return std::nullopt;
  const auto mixins =
      scss_declarations::collect_static_scss_mixin_declarations(source, dialect, tokens);
  if (!mixins) return std::nullopt;
  const zavel_syntax::keyword::CssKeywordText folded(source);
  const bool has_loop_keyword =
      folded.contains("@for") || folded.contains("@each") || folded.contains("@while");
  const bool declares_variable = std::ranges::any_of(
      facts, [](const auto& fact) { return fact.kind == ParsedVariableFactKind::ScssDeclaration; });
  if (!declares_variable && functions->empty() && mixins->empty() && !has_loop_keyword) {
    return std::nullopt;
  }
  const auto scopes = scopes::collect_static_stylesheet_scopes(source, dialect);
  if (!scopes) return std::nullopt;

  std::vector<StaticStylesheetByteRange> function_spans;
  append_spans(function_spans, *functions);
  std::vector<StaticStylesheetByteRange> mixin_spans;
  append_spans(mixin_spans, *mixins);
  std::vector<StaticStylesheetByteRange> declaration_spans = function_spans;
  append_ranges(declaration_spans, mixin_spans);
  const StaticStylesheetByteRangeSet in_callable_declaration(declaration_spans);
  // FIXME: loop candidates (`collect_static_scss_loop_candidate_ranges`) are
  // to join the spans whose variable declarations are not kept.
  const auto calls = scss_calls::collect_static_scss_function_calls(source, tokens, *functions)
                         .value_or(std::vector<scss_calls::StaticScssFunctionCall>{});
  std::vector<StaticStylesheetByteRange> call_spans;
  append_spans(call_spans, calls);
  // FIXME: the spans of includes (`collect_static_scss_mixin_include_calls_with_options`)
  // are to be left to the include step.
  const auto interpolation_spans =
      scss_interpolation::collect_static_scss_interpolation_ranges(tokens);

  const auto declarations =
      declarations::collect_static_scss_variable_declarations(source, dialect, facts, *scopes);
  if (!declarations) return std::nullopt;
  const StaticStylesheetByteRangeSet in_call(call_spans);
  std::vector<declarations::StaticStylesheetScopedVariableDeclaration> kept;
  for (const auto& declaration : *declarations) {
    const std::size_t start = declaration.declaration.start;
    if (in_callable_declaration.contains(start) || in_call.contains(start)) continue;
    kept.push_back(declaration);
  }

  std::vector<StaticStylesheetEvaluationEdit> all_edits;
  std::vector<ZavelScssEvalResolvedReplacementV0> replacements;
  std::vector<StaticStylesheetByteRange> statement_spans;
  for (const auto& declaration : kept) {
    for (const auto& range : declaration.ranges) {
      all_edits.push_back({.replacement = {}, .start = range.start, .end = range.end});
    }
    append_ranges(statement_spans, declaration.ranges);
  }
  const scss_visibility::StaticScssVariableIndex index(source, *scopes, kept);
  const StaticScssEvaluationContext context{
      .functions = *functions,
      .mixins = *mixins,
      .variables = index,
      .truthiness = value_eval::truthiness::static_scss_literal_truthiness,
      .dialect = dialect};

  // Top-level `@if` chains. FIXME: a chain is to be folded into its selected
  // branch (`static_scss_mixin_control_flow_chain` and the selection and
  // rendering beside it), and with every chain folded the functions no
  // branch uses removed; until then every chain outside a callable counts as
  // undecided.
  reports::StaticScssControlFlowCounters counters;
  std::vector<StaticStylesheetByteRange> control_flow_spans;
  uint64_t preserved_branches = 0;
  if (folded.contains("@if")) {
    for (const auto& token : tokens) {
      if (is_at_keyword(token, "@if") && !in_callable_declaration.contains(token.range.start)) {
        ++preserved_branches;
      }
    }
  }
  if (preserved_branches != 0) {
    auto value_resolution =
        value_resolution_summary::summarize_static_stylesheet_value_resolution(source, dialect);
    if (!value_resolution) return std::nullopt;
    return reports::build_static_stylesheet_evaluation_report_with_value_resolution(
        source, dialect, std::string(source), {}, {}, std::move(*value_resolution),
        {.dynamic_branches = preserved_branches}, counters);
  }

  // Loops. FIXME: static loops are to be unrolled
  // (`collect_static_scss_loop_evaluation_edits`); until then every loop
  // outside a callable is left as written.
  uint64_t preserved_loops = 0;
  if (has_loop_keyword) {
    for (const auto& token : tokens) {
      if ((is_at_keyword(token, "@for") || is_at_keyword(token, "@each") ||
           is_at_keyword(token, "@while")) &&
          !in_callable_declaration.contains(token.range.start)) {
        ++preserved_loops;
      }
    }
  }
  if (preserved_loops != 0) return preserved({.dynamic_loops = preserved_loops});

  // Top-level variable references: a module member, and a reference another
  // step owns, are left alone.
  std::vector<StaticStylesheetByteRange> owned = statement_spans;
  append_ranges(owned, declaration_spans);
  append_ranges(owned, call_spans);
  append_ranges(owned, control_flow_spans);
  append_ranges(owned, interpolation_spans);
  const StaticStylesheetByteRangeSet owned_elsewhere(std::move(owned));
  for (const auto& fact : facts) {
    if (fact.kind != ParsedVariableFactKind::ScssReference) continue;
    const std::size_t position = fact.start;
    if (position > 0 && position <= source.size() && source[position - 1] == '.') continue;
    if (owned_elsewhere.contains(position)) continue;
    scss_variables::StaticScssResolutionSet active;
    auto value = scss_variables::resolve_static_scss_variable_value_at_position(index, fact.name,
                                                                                position, active);
    if (!value) return preserved({});
    replacements.push_back(
        reports::resolved_replacement_value(fact.name, fact.start, fact.end, *value));
    all_edits.push_back({.replacement = std::move(*value), .start = fact.start, .end = fact.end});
  }

  // Calls, includes and interpolation.
  if (auto function_folds = scss_function_edits::collect_static_scss_function_evaluation_edits(
          source, tokens, context, control_flow_spans)) {
    if (function_folds->preserved_count != 0) {
      return preserved({.raw_calls = function_folds->preserved_count});
    }
    append_all(all_edits, std::move(function_folds->edits));
    append_all(replacements, std::move(function_folds->replacements));
  }
  // FIXME: includes of own mixins are to be rendered
  // (`collect_static_scss_mixin_evaluation_edits`), an include that does not
  // render counted and setting the raw-include flag.
  const uint64_t raw_includes = 0;
  std::vector<StaticStylesheetByteRange> interpolation_exclusions = function_spans;
  append_ranges(interpolation_exclusions, mixin_spans);
  append_ranges(interpolation_exclusions, control_flow_spans);
  append_ranges(interpolation_exclusions, statement_spans);
  auto interpolations = scss_interpolation::collect_static_scss_interpolation_evaluation_edits(
      tokens, index, interpolation_exclusions);
  if (!interpolations) return std::nullopt;
  if (interpolations->preserved_count != 0) {
    return preserved({.dynamic_interpolations = interpolations->preserved_count});
  }
  append_all(all_edits, std::move(interpolations->edits));
  append_all(replacements, std::move(interpolations->replacements));

  // Assembly.
  auto evaluated = edits::apply_static_stylesheet_evaluation_edits(source, all_edits);
  if (!evaluated) return std::nullopt;
  if (*evaluated == source && raw_includes == 0) return std::nullopt;
  return reports::build_static_stylesheet_evaluation_report_with_control_flow_evidence(
      source, dialect, std::move(*evaluated), std::move(all_edits), std::move(replacements),
      {.raw_includes = raw_includes}, counters);
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_evaluation
