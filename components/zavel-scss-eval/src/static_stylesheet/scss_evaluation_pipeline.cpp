// The SCSS and indented-syntax module pipeline: the steps in their order,
// the spans each leaves to the others, and whether the answer is evaluated,
// preserved or none.
#include "zavel-scss-eval/src/static_stylesheet/scss_evaluation.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_function_edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_interpolation.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/static_stylesheet/value_resolution_summary.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <set>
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

// Whether the stylesheet shares its global variables with modules it loads:
// an `@import`, or a `@use` of a module "as *", whose variables a top-level
// assignment here sets and whose code, or that of modules loaded later,
// reads them where this text cannot see.
bool shares_variables_with_loaded_modules(std::span<const zavel_parser::lex::Token> tokens) {
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (is_at_keyword(tokens[at], "@import")) return true;
    if (!is_at_keyword(tokens[at], "@use")) continue;
    bool after_as = false;
    for (std::size_t next = at + 1; next < tokens.size(); ++next) {
      const SyntaxKind kind = tokens[next].kind;
      if (kind == SyntaxKind::Semicolon || kind == SyntaxKind::SassIndentedNewline ||
          kind == SyntaxKind::SassOptionalSemicolon) {
        break;
      }
      if (tokens::is_static_stylesheet_trivia(kind)) continue;
      if (after_as && kind == SyntaxKind::Star) return true;
      after_as = kind == SyntaxKind::Ident &&
                 zavel_syntax::keyword::CssKeywordText(tokens[next].text()).equals("as");
    }
  }
  return false;
}

// The canonical names of the variables `text` still reads (module members
// such as `math.$pi` are another module's).
std::set<std::string, std::less<>> variables_read(std::string_view text, StyleDialect dialect) {
  std::set<std::string, std::less<>> read;
  for (const auto& token : zavel_parser::parse::tokenize(text, dialect).tokens) {
    if (token.kind == SyntaxKind::BlockComment) {
      // A loud comment interpolates: any variable named in one may be read.
      const std::string_view comment = token.text();
      for (std::size_t at = comment.find('$'); at != std::string_view::npos;
           at = comment.find('$', at + 1)) {
        const std::size_t end =
            variable_references::static_stylesheet_variable_name_end(comment, at + 1);
        if (end > at + 1) {
          read.insert(names::canonical_static_scss_variable_name(comment.substr(at, end - at)));
        }
      }
      continue;
    }
    if (token.kind != SyntaxKind::ScssVariable) continue;
    if (token.range.start > 0 && text[token.range.start - 1] == '.') continue;
    read.insert(names::canonical_static_scss_variable_name(token.text()));
  }
  return read;
}

struct Assembled {
  std::vector<StaticStylesheetEvaluationEdit> edits;
  std::string evaluated;
};

// `folds` applied to `source` after the removals of the `kept` declarations,
// except those of a variable that the output still reads: a callable, a
// branch or an include left as written may read it where it runs. Keeping a
// declaration keeps what its value reads, so this repeats until nothing more
// is kept. None when the edits conflict.
std::optional<Assembled> assemble_declaration_removals(
    std::string_view source, StyleDialect dialect,
    std::span<const declarations::StaticStylesheetScopedVariableDeclaration> kept,
    std::vector<StaticStylesheetEvaluationEdit> folds) {
  std::set<std::string, std::less<>> retained;
  for (;;) {
    Assembled assembled;
    for (const auto& declaration : kept) {
      if (retained.contains(names::canonical_static_scss_variable_name(declaration.name))) continue;
      for (const auto& range : declaration.ranges) {
        assembled.edits.push_back({.replacement = {}, .start = range.start, .end = range.end});
      }
    }
    assembled.edits.insert(assembled.edits.end(), folds.begin(), folds.end());
    auto evaluated = edits::apply_static_stylesheet_evaluation_edits(source, assembled.edits);
    if (!evaluated) return std::nullopt;
    const auto read = variables_read(*evaluated, dialect);
    bool grew = false;
    for (const auto& declaration : kept) {
      const std::string name = names::canonical_static_scss_variable_name(declaration.name);
      if (read.contains(name) && retained.insert(name).second) grew = true;
    }
    if (!grew) {
      assembled.evaluated = std::move(*evaluated);
      return assembled;
    }
  }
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
  if (shares_variables_with_loaded_modules(tokens)) return std::nullopt;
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

  // The declaration removals are made at assembly, once it is known which
  // declarations text staying in the output still reads.
  std::vector<StaticStylesheetEvaluationEdit> all_edits;
  std::vector<ZavelScssEvalResolvedReplacementV0> replacements;
  std::vector<StaticStylesheetByteRange> statement_spans;
  for (const auto& declaration : kept) append_ranges(statement_spans, declaration.ranges);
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
  auto assembled = assemble_declaration_removals(source, dialect, kept, std::move(all_edits));
  if (!assembled) return std::nullopt;
  if (assembled->evaluated == source && raw_includes == 0) return std::nullopt;
  return reports::build_static_stylesheet_evaluation_report_with_control_flow_evidence(
      source, dialect, std::move(assembled->evaluated), std::move(assembled->edits),
      std::move(replacements), {.raw_includes = raw_includes}, counters);
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_evaluation
