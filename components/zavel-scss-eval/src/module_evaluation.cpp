/*
 * Turns a stylesheet into an evaluation record by gathering byte-range edits against the unchanged
 * source and applying them together at the end. The Less pipeline parses once, collects scopes and
 * a module, then asks the services for edits step by step: interpolations, indirect references,
 * plain references, property references, literals and last the calls. The steps share the module's
 * memo, whose output budget the replacements are charged to, and the range sets that tell which
 * step owns a byte. Call edits come last because they displace the smaller edits inside them. The
 * finished text must still parse clean if the source did, or no record is given.
 */
#include "zavel-scss-eval/src/module_evaluation.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/less/less_evaluation.hpp"
#include "zavel-scss-eval/src/scss/scss_evaluation.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-scss-eval/src/value_resolution_summary.hpp"

#include <algorithm>
#include <cassert>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::module_evaluation {
namespace {

using declarations::StaticStylesheetByteRange;
using declarations::StaticStylesheetByteRangeSet;
using edits::StaticStylesheetEvaluationEdit;
using model::ZavelScssEvalResolvedReplacementV0;
using model::ZavelScssEvalStaticStylesheetEvaluationV0;
using zavel_parser::facts::ParsedVariableFactKind;
using zavel_syntax::StyleDialect;

// What the call, accessor and ruleset steps report between them.
struct ExpandedCalls {
  std::vector<StaticStylesheetEvaluationEdit> edits;
  // A name can stand in this set and in `kept_mixins` at once, when some of its calls were
  // expanded and others were not; the kept entry wins when definitions are removed.
  std::set<std::string> expanded_mixins;
  std::set<std::string> kept_mixins;
  // Calls left as written. A count above zero lets a module whose text did not change still give a
  // record.
  uint64_t kept_count = 0;

  // Takes the step by value and empties it. `merge` leaves names already present behind in the
  // step, which is harmless as the step ends here.
  void take(less_services::StaticLessCallEvaluationEdits step) {
    edits.insert(edits.end(), std::make_move_iterator(step.edits.begin()),
                 std::make_move_iterator(step.edits.end()));
    expanded_mixins.merge(step.expanded_mixins);
    kept_mixins.merge(step.kept_mixins);
    kept_count += step.kept_count;
  }
};

// Whether a byte lies inside parentheses, told by the tokens, which know
// comments and strings.
StaticStylesheetByteRangeSet parenthesised_spans(std::span<const zavel_parser::lex::Token> tokens) {
  std::vector<StaticStylesheetByteRange> spans;
  // Ends of the parentheses still open, innermost last, so a closing one pairs with the nearest.
  std::vector<std::size_t> opened;
  for (const auto& token : tokens) {
    if (token.kind == zavel_syntax::SyntaxKind::LeftParen) {
      opened.push_back(token.range.end);
    } else if (token.kind == zavel_syntax::SyntaxKind::RightParen && !opened.empty()) {
      // The span holds what is between the parentheses and not the parentheses themselves. For
      // `a(b(c))` the inner pair gives 4 to 5 first and the outer one 2 to 6 after it, so spans
      // arrive nested and out of start order. A closing parenthesis with no partner is passed
      // over, and an opening one never closed gives no span.
      spans.push_back({.start = opened.back(), .end = token.range.start});
      opened.pop_back();
    }
  }
  return StaticStylesheetByteRangeSet(std::move(spans));
}

// Whether an arithmetic operator is the nearest byte that is not blank
// before [`start`, `end`) of `source` or after it.
bool is_operand(std::string_view source, std::size_t start, std::size_t end) {
  constexpr std::string_view OPERATORS = "*/+-";
  constexpr std::string_view BLANKS = " \t\r\n\f";
  // At offset 0 there is nothing before, and `start - 1` would wrap round and search the whole
  // source from its end.
  const std::size_t before =
      start == 0 ? std::string_view::npos : source.find_last_not_of(BLANKS, start - 1);
  const std::size_t after = source.find_first_not_of(BLANKS, end);
  return (before != std::string_view::npos &&
          OPERATORS.find(source[before]) != std::string_view::npos) ||
         (after != std::string_view::npos &&
          OPERATORS.find(source[after]) != std::string_view::npos);
}

// `edits` and `replacements` without what lies inside a span some edit of
// `calls` replaces: a rendered call resolved its own arguments, so the
// reference edits inside it would only overlap it.
void drop_static_less_edits_inside_calls(
    std::vector<StaticStylesheetEvaluationEdit>& edits,
    std::vector<ZavelScssEvalResolvedReplacementV0>& replacements,
    std::span<const StaticStylesheetEvaluationEdit> calls) {
  std::vector<StaticStylesheetByteRange> spans;
  spans.reserve(calls.size());
  for (const StaticStylesheetEvaluationEdit& call : calls) {
    // An empty range replaces no bytes, so nothing can lie inside it.
    if (call.start < call.end) spans.push_back({.start = call.start, .end = call.end});
  }
  std::sort(spans.begin(), spans.end(),
            [](const auto& left, const auto& right) { return left.start < right.start; });
  // Looks at the last call span starting at or before `start` and asks whether it reaches `end`.
  // With calls at 10 to 20 and 30 to 50, an edit at 32 to 35 is inside the second, while one at 18
  // to 25 runs past the first and is kept. Insertions, where `start` equals `end`, are never
  // counted as inside.
  const auto inside = [&](uint64_t start, uint64_t end) {
    const auto after = std::upper_bound(
        spans.begin(), spans.end(), start,
        [](uint64_t at, const StaticStylesheetByteRange& span) { return at < span.start; });
    return start < end && after != spans.begin() && end <= std::prev(after)->end;
  };
  std::erase_if(edits, [&](const auto& edit) { return inside(edit.start, edit.end); });
  // The same test is put to the records, so that the report lists no replacement whose edit was
  // dropped with its call.
  std::erase_if(replacements,
                [&](const auto& replaced) { return inside(replaced.start, replaced.end); });
}

}  // namespace

std::optional<ZavelScssEvalStaticStylesheetEvaluationV0>
derive_static_less_stylesheet_module_evaluation(
    std::string_view source, const less_services::StaticLessEvaluatorServices& less) {
  // One parse gives the facts and tells whether the source reads clean.
  const auto parsed = zavel_parser::facts::parse_style_fact_source(source, StyleDialect::Less);
  // Kept for the last check, which holds the output to clean parsing only if the source parsed
  // clean.
  const bool source_reads_clean = parsed.diagnostics.empty();
  const auto facts = zavel_parser::facts::facts_from_cst(source, parsed);
  const auto scopes = scopes::collect_static_stylesheet_scopes(source, StyleDialect::Less);
  if (!scopes) return std::nullopt;
  const auto collected =
      less_services::collect_static_less_module(source, facts.variables, *scopes, less);
  if (!collected) return std::nullopt;
  const less_services::StaticLessModule& module = *collected;
  // `fits` and the final budget check dereference the memo without testing it.
  assert(module.memo && "a collected module carries its evaluation's memo");
  // Each replacement below is written into the output once more: charged.
  const auto fits = [&](const std::string& replacement) {
    // Asking is paying: a call charges the budget as well as testing it, so a replacement should
    // be put to this once.
    return module.memo->charge(replacement.size());
  };
  const auto all_fit = [&](const std::vector<StaticStylesheetEvaluationEdit>& step) {
    // Stops at the first edit that does not fit; the rest go uncharged, which does not matter
    // because callers then give up the module. A step without edits fits.
    return std::all_of(step.begin(), step.end(),
                       [&](const auto& edit) { return fits(edit.replacement); });
  };

  auto interpolations = less.collect_static_less_interpolation_edits(module);
  if (!interpolations || !all_fit(*interpolations)) return std::nullopt;

  std::vector<StaticStylesheetEvaluationEdit> all_edits;
  std::vector<ZavelScssEvalResolvedReplacementV0> replacements;
  // The declarations go; their uses are replaced by values below.
  for (const auto& [key, declaration] : module.variables) {
    // A variable declared several times has several ranges, and each one is blanked.
    for (const auto& range : declaration.ranges) {
      all_edits.push_back({.replacement = {}, .start = range.start, .end = range.end});
    }
  }

  // References inside these ranges get no edit of their own, since the removal of the declaration
  // already covers their bytes.
  const StaticStylesheetByteRangeSet in_declaration =
      StaticStylesheetByteRangeSet::of_less_declarations(module.variables);
  // Variable references inside ruleset calls belong to the call; property
  // references there are replaced here.
  const StaticStylesheetByteRangeSet property_owned(module.excluded);
  const StaticStylesheetByteRangeSet variable_owned =
      property_owned.joined(StaticStylesheetByteRangeSet(module.ruleset_call_spans));

  auto indirect = less.collect_static_less_indirect_variable_reference_edits(
      module, in_declaration.joined(variable_owned));
  if (!indirect || !all_fit(indirect->edits)) return std::nullopt;
  // The list is still empty here, so assigning over it loses nothing; later steps append to it.
  replacements = std::move(indirect->replacements);
  all_edits.insert(all_edits.end(), std::make_move_iterator(indirect->edits.begin()),
                   std::make_move_iterator(indirect->edits.end()));
  const StaticStylesheetByteRangeSet indirect_spans(std::move(indirect->covered));

  const StaticStylesheetByteRangeSet in_mixin_call(module.mixin_call_spans);
  variable_references::ParenthesisDepthScanner depths(source);
  const auto in_parentheses = parenthesised_spans(module.tokens);
  // A reference whose value would read otherwise where it stands stays as
  // written, and so does its declaration.
  const auto splice = [&](std::size_t start, std::size_t end,
                          less_values::StaticLessValueText value) {
    return less_evaluation::static_less_reference_splice_text(
        source, start, end, in_parentheses.contains(start), std::move(value));
  };
  for (const auto& fact : facts.variables) {
    if (fact.kind != ParsedVariableFactKind::LessReference) continue;
    std::size_t position = fact.start;
    if (indirect_spans.contains(position) ||
        variable_references::static_stylesheet_variable_reference_is_named_argument_label(
            source, fact.start, fact.end, depths)) {
      continue;
    }
    const auto indirect_here =
        less_evaluation::static_less_indirect_variable_reference_at(source, position);
    // For `@@name` at 10, a fact named `@` at 10 is skipped here, and the inner fact at 11 steps
    // back to 10 below and takes the name and end of the whole reference. Handling both would edit
    // the same bytes twice.
    if (fact.name == "@" && indirect_here) continue;
    std::string name = fact.name;
    std::size_t end = fact.end;
    if (less_evaluation::static_less_variable_reference_is_indirect_inner(source, position)) {
      // Stepping back from offset 0 would wrap the unsigned position.
      if (position == 0) return std::nullopt;
      --position;
      auto outer = less_evaluation::static_less_indirect_variable_reference_at(source, position);
      if (!outer) return std::nullopt;
      name = std::move(outer->first);
      end = outer->second;
    } else if (indirect_here) {
      name = indirect_here->first;
      end = indirect_here->second;
    }
    // Tested after the step back, so that an indirect reference is judged by its first byte and
    // not by its inner name.
    if (in_declaration.contains(position) || variable_owned.contains(position)) continue;
    const auto scope = scopes::static_stylesheet_innermost_scope(*scopes, position);
    if (!scope) return std::nullopt;
    // A detached ruleset passed to a mixin is a block and not a value to write in place, so the
    // reference is left for the call steps.
    if (in_mixin_call.contains(position) && less.static_less_value_is_detached_ruleset_reference(
                                                name, *scope, *scopes, module.rulesets)) {
      continue;
    }
    // Inside parentheses or beside an operator the value is an operand Less
    // computes with, at the precision it has before it is printed.
    // A negated one is a number to negate (`-floor(1px)` is a word to Less).
    const bool negated = position > 0 && source[position - 1] == '-';
    auto value =
        !negated && (in_parentheses.contains(position) || is_operand(source, position, end))
            ? less.resolve_static_less_variable_splice_text_in_scope(name, *scope, module)
            : less.resolve_static_less_variable_value_in_scope(name, *scope, module);
    // A value that cannot be resolved ends the whole evaluation, whereas a missing splice text
    // below only leaves this one reference as written.
    if (!value) return std::nullopt;
    auto text = splice(position, end, std::move(*value));
    if (!text) continue;
    if (!fits(*text)) return std::nullopt;
    // The record must be made before the next line moves the text into the edit.
    replacements.push_back(reports::resolved_replacement_value(name, position, end, *text));
    auto edit = less_variables::static_less_reference_edit(source, position, end, std::move(*text));
    if (!edit) return std::nullopt;
    all_edits.push_back(std::move(*edit));
  }

  for (const auto& token : module.tokens) {
    if (token.kind != zavel_syntax::SyntaxKind::LessPropertyVariableToken) continue;
    const std::size_t start = token.range.start;
    if (in_declaration.contains(start) || property_owned.contains(start)) continue;
    const auto scope = scopes::static_stylesheet_innermost_scope(*scopes, start);
    if (!scope) return std::nullopt;
    const std::string key(token.text());
    auto value =
        less.resolve_static_less_property_value_in_scope_with_position(key, *scope, module, 0);
    if (!value) return std::nullopt;
    auto text = splice(start, token.range.end, std::move(*value));
    if (!text) continue;
    if (!fits(*text)) return std::nullopt;
    replacements.push_back(reports::resolved_replacement_value(key, start, token.range.end, *text));
    all_edits.push_back({.replacement = std::move(*text), .start = start, .end = token.range.end});
  }

  auto literals =
      less.collect_static_less_literal_value_edits(module, in_declaration.joined(property_owned));
  if (!literals || !all_fit(*literals)) return std::nullopt;
  all_edits.insert(all_edits.end(), std::make_move_iterator(literals->begin()),
                   std::make_move_iterator(literals->end()));
  all_edits.insert(all_edits.end(), std::make_move_iterator(interpolations->begin()),
                   std::make_move_iterator(interpolations->end()));

  // Rendered calls were charged as they were rendered; accessors read a
  // value each, charged here.
  auto accessors = less.collect_static_less_detached_ruleset_accessor_evaluation_edits(module);
  if (!accessors || !all_fit(accessors->edits)) return std::nullopt;
  auto ruleset_edits =
      less.collect_static_less_detached_ruleset_evaluation_edits(module, accessors->kept_rulesets);
  if (!ruleset_edits) return std::nullopt;
  ExpandedCalls calls;
  calls.take(std::move(*ruleset_edits));
  // Accessors name no mixins, so both name sets stay empty and only the edits and the kept count
  // carry over.
  calls.take({.edits = std::move(accessors->edits), .kept_count = accessors->kept_count});
  auto mixin_accessor_edits = less.collect_static_less_mixin_accessor_evaluation_edits(module);
  if (!mixin_accessor_edits || !all_fit(mixin_accessor_edits->edits)) return std::nullopt;
  calls.take(std::move(*mixin_accessor_edits));
  // Unlike the steps above, no answer here is not a refusal: mixin calls stay as written and the
  // pipeline goes on. Whether the budget was the cause is settled by the exhaustion check below.
  if (auto mixin_edits = less.collect_static_less_mixin_evaluation_edits(module)) {
    calls.take(std::move(*mixin_edits));
  }
  // Has to come after the last `take`, so that all calls are known, and before their edits join
  // the list: a call edit lies inside its own span and would drop itself.
  drop_static_less_edits_inside_calls(all_edits, replacements, calls.edits);
  all_edits.insert(all_edits.end(), std::make_move_iterator(calls.edits.begin()),
                   std::make_move_iterator(calls.edits.end()));
  // A mixin goes once every call of it was expanded.
  for (const auto& mixin : module.mixins) {
    // Definitions that share a canonical name share one verdict: a single kept call of that name
    // keeps them all, even if other calls were expanded.
    const std::string name = names::canonical_static_less_mixin_name(mixin.name);
    if (calls.expanded_mixins.contains(name) && !calls.kept_mixins.contains(name)) {
      all_edits.push_back({.replacement = {},
                           .start = static_cast<std::size_t>(mixin.start),
                           .end = static_cast<std::size_t>(mixin.end)});
    }
  }

  // Weighs the complete list, so it must follow the last step that adds an edit: a reference left
  // as written still needs the declaration that the first step blanked.
  all_edits = less.keep_static_less_declarations_still_named(module, std::move(all_edits));
  // Less is evaluated whole or not at all: a step that overran the output
  // budget may have left its part as written, and the module stays so too.
  if (module.memo->exhausted()) return std::nullopt;
  auto evaluated = edits::apply_static_stylesheet_evaluation_edits(source, all_edits);
  if (!evaluated) return std::nullopt;
  // Unchanged text is no evaluation unless some call was deliberately left as written, which the
  // record then still reports.
  if (*evaluated == source && calls.kept_count == 0) return std::nullopt;
  // An evaluation never makes a sheet that reads clean into one that does
  // not: whatever step cut a statement apart, the module stays as written.
  if (source_reads_clean &&
      !zavel_parser::parse::parse_only(*evaluated, StyleDialect::Less).diagnostics.empty()) {
    return std::nullopt;
  }
  // Summarizes the original source, not the evaluated text, in which the references are already
  // gone.
  auto value_resolution = value_resolution_summary::summarize_static_stylesheet_value_resolution(
      source, StyleDialect::Less, less);
  if (!value_resolution) return std::nullopt;
  return reports::build_static_stylesheet_evaluation_report_with_value_resolution(
      source, StyleDialect::Less, std::move(*evaluated), std::move(all_edits),
      std::move(replacements), std::move(*value_resolution), {}, {});
}

std::optional<ZavelScssEvalStaticStylesheetEvaluationV0>
derive_static_stylesheet_module_evaluation(std::string_view source, StyleDialect dialect,
                                           const less_services::StaticLessEvaluatorServices& less) {
  switch (dialect) {
  case StyleDialect::Css:
    return std::nullopt;
  case StyleDialect::Scss:
  case StyleDialect::Sass: {
    // Facts are collected here for the SCSS pipeline only; the Less one draws its own from the
    // parse it also needs for diagnostics.
    const auto facts = zavel_parser::parse::collect_style_facts(source, dialect);
    return scss_evaluation::derive_static_scss_stylesheet_module_evaluation(source, dialect,
                                                                            facts.variables);
  }
  case StyleDialect::Less:
    return derive_static_less_stylesheet_module_evaluation(source, less);
  }
  // Reached only by a dialect value that no case names; it gets the same answer as plain CSS.
  return std::nullopt;
}

// Runs with default-constructed services, a temporary that lives until the inner call has
// returned.
std::optional<ZavelScssEvalStaticStylesheetEvaluationV0>
derive_static_stylesheet_module_evaluation(std::string_view source, StyleDialect dialect) {
  return derive_static_stylesheet_module_evaluation(source, dialect,
                                                    less_services::StaticLessEvaluatorServices());
}

}  // namespace zavel_scss_eval::static_stylesheet::module_evaluation
