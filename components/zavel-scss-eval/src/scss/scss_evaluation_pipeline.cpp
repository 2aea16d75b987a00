// The SCSS and indented-syntax module pipeline: the steps in their order,
// the spans each leaves to the others, and whether the answer is evaluated,
// preserved or none.
#include "zavel-scss-eval/src/scss/scss_evaluation.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/scss/scss_function_edits.hpp"
#include "zavel-scss-eval/src/scss/scss_interpolation.hpp"
#include "zavel-scss-eval/src/scss/scss_loop_control_flow.hpp"
#include "zavel-scss-eval/src/scss/scss_mixin_control_flow.hpp"
#include "zavel-scss-eval/src/scss/scss_mixin_edits.hpp"
#include "zavel-scss-eval/src/scss/scss_value_resolution.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_arguments.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <variant>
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

// Charges the replacements of `edits` against the evaluation's output
// budget; false past it.
bool charge_replacements(const StaticScssEvaluationContext& context,
                         std::span<const StaticStylesheetEvaluationEdit> edits) {
  std::size_t bytes = 0;
  for (const auto& edit : edits) bytes += edit.replacement.size();
  return charge_static_scss_evaluation_output(context, bytes);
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

// What an output text still reads: the canonical names of the variables
// it names (module members such as `math.$pi` are another module's) and of
// the functions it calls (a name followed by "(").
struct OutputReads {
  std::set<std::string, std::less<>> variables;
  std::set<std::string, std::less<>> functions;
};

// Every "$name" and "name(" in `text`, the text of a token that the lexer
// keeps whole although it may interpolate: a loud comment, a quoted string
// or a `url(...)`. Over-reading only keeps a declaration that could go.
void add_embedded_reads(std::string_view text, OutputReads& reads) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const std::size_t end = variable_references::static_stylesheet_variable_name_end(text, at);
    if (end == at) continue;
    if (at > 0 && text[at - 1] == '$') {
      reads.variables.insert(
          names::canonical_static_scss_variable_name(text.substr(at - 1, end - at + 1)));
    } else if (end < text.size() && text[end] == '(') {
      reads.functions.insert(
          static_stylesheet::variables::canonical_scss_callable_name(text.substr(at, end - at)));
    }
    at = end;
  }
}

// The built-ins that read a variable or a function by a name given as text.
constexpr std::string_view NAME_LOOKUPS[] = {"variable-exists", "global-variable-exists",
                                             "function-exists", "get-function"};

// Every word and quoted string in the arguments of the call whose "(" is
// `open`, read as the name of a variable and of a function.
void add_looked_up_names(std::span<const zavel_parser::lex::Token> tokens, std::size_t open,
                         OutputReads& reads) {
  const auto close = tokens::static_stylesheet_matching_token_index(
      tokens, open, SyntaxKind::LeftParen, SyntaxKind::RightParen);
  const std::size_t end = close.value_or(tokens.size());
  for (std::size_t at = open + 1; at < end; ++at) {
    std::string_view word = tokens[at].text();
    if (tokens[at].kind == SyntaxKind::String && word.size() >= 2) {
      word = word.substr(1, word.size() - 2);
    } else if (tokens[at].kind != SyntaxKind::Ident) {
      continue;
    }
    reads.variables.insert(names::canonical_static_scss_variable_name("$" + std::string(word)));
    reads.functions.insert(static_stylesheet::variables::canonical_scss_callable_name(word));
  }
}

OutputReads output_reads(std::string_view text, StyleDialect dialect) {
  OutputReads reads;
  const auto tokens = zavel_parser::parse::tokenize(text, dialect).tokens;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const auto& token = tokens[at];
    switch (token.kind) {
    case SyntaxKind::BlockComment:
    case SyntaxKind::String:
    case SyntaxKind::BadString:
    case SyntaxKind::Url:
    case SyntaxKind::BadUrl:
      add_embedded_reads(token.text(), reads);
      break;
    case SyntaxKind::ScssVariable:
      if (token.range.start == 0 || text[token.range.start - 1] != '.') {
        reads.variables.insert(names::canonical_static_scss_variable_name(token.text()));
      }
      break;
    case SyntaxKind::Ident: {
      const std::size_t next = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
      if (next >= tokens.size() || tokens[next].kind != SyntaxKind::LeftParen) break;
      std::string name = static_stylesheet::variables::canonical_scss_callable_name(token.text());
      if (std::ranges::find(NAME_LOOKUPS, name) != std::end(NAME_LOOKUPS)) {
        add_looked_up_names(tokens, next, reads);
      }
      reads.functions.insert(std::move(name));
      break;
    }
    default:
      break;
    }
  }
  return reads;
}

struct Assembled {
  std::vector<StaticStylesheetEvaluationEdit> edits;
  std::string evaluated;
};

// A removal the pipeline takes back when the output still reads what it
// removes: a variable declaration, or a function that no folded branch used.
struct Removal {
  std::string name;  // canonical
  bool function = false;
  std::vector<StaticStylesheetByteRange> ranges;
};

// The `removals` that the output still needs are dropped, then the others
// and `folds` are applied to `source`: a callable, a branch or an include
// left as written may read a variable, or call a function, where it runs.
// What is kept is read in turn, so this repeats until nothing more is kept.
// None when the edits conflict.
std::optional<Assembled>
assemble_removals(std::string_view source, StyleDialect dialect, std::span<const Removal> removals,
                  const std::vector<StaticStylesheetEvaluationEdit>& folds) {
  std::vector<bool> retained(removals.size(), false);
  for (;;) {
    Assembled assembled;
    for (std::size_t at = 0; at < removals.size(); ++at) {
      if (retained[at]) continue;
      for (const auto& range : removals[at].ranges) {
        assembled.edits.push_back({.replacement = {}, .start = range.start, .end = range.end});
      }
    }
    assembled.edits.insert(assembled.edits.end(), folds.begin(), folds.end());
    auto evaluated = edits::apply_static_stylesheet_evaluation_edits(source, assembled.edits);
    if (!evaluated) return std::nullopt;
    const OutputReads reads = output_reads(*evaluated, dialect);
    bool grew = false;
    for (std::size_t at = 0; at < removals.size(); ++at) {
      const auto& still = removals[at].function ? reads.functions : reads.variables;
      if (!retained[at] && still.contains(removals[at].name)) retained[at] = grew = true;
    }
    if (!grew) {
      assembled.evaluated = std::move(*evaluated);
      return assembled;
    }
  }
}

// The calls of `names` (canonical function names) in `body`, a branch body
// lexed as SCSS, sorted by place; none when one is not closed or its
// arguments do not split.
std::optional<std::vector<scss_calls::StaticScssFunctionCall>>
branch_body_calls(std::string_view body, const std::set<std::string, std::less<>>& names) {
  const auto tokens = zavel_parser::parse::tokenize(body, StyleDialect::Scss).tokens;
  std::vector<scss_calls::StaticScssFunctionCall> calls;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != SyntaxKind::Ident ||
        !names.contains(
            static_stylesheet::variables::canonical_scss_callable_name(tokens[at].text()))) {
      continue;
    }
    const std::size_t open = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
    if (open >= tokens.size() || tokens[open].kind != SyntaxKind::LeftParen) continue;
    const auto close = tokens::static_stylesheet_matching_token_index(
        tokens, open, SyntaxKind::LeftParen, SyntaxKind::RightParen);
    if (!close) return std::nullopt;
    const std::size_t inside = tokens[open].range.end;
    auto arguments = scss_arguments::split_static_scss_function_arguments(
        body.substr(inside, tokens[*close].range.start - inside));
    if (!arguments) return std::nullopt;
    calls.push_back({.name = std::string(tokens[at].text()),
                     .arguments = std::move(*arguments),
                     .start = tokens[at].range.start,
                     .end = tokens[*close].range.end});
  }
  std::ranges::sort(calls, [](const auto& left, const auto& right) {
    return std::pair(left.start, left.end) < std::pair(right.start, right.end);
  });
  return calls;
}

// A branch body folded into the text that replaces its chain, with the
// replacements of what it folded and the functions it used.
struct FoldedBranch {
  std::string text;
  std::vector<ZavelScssEvalResolvedReplacementV0> replacements;
  std::set<std::string, std::less<>> used_functions;
  scss_mixin_control_flow::StaticScssControlFlowCounters counters;
};

// `body`, which stands at `offset` of the stylesheet, with its calls of own
// functions and its variable references resolved where they stand, then its
// nested chains decided. None when a call or reference does not resolve or
// the body does not render.
std::optional<FoldedBranch> fold_branch(std::string_view body, std::size_t offset,
                                        const StaticScssEvaluationContext& context,
                                        const scss_variables::StaticScssBindings& known) {
  std::set<std::string, std::less<>> function_names;
  for (const auto& function : context.functions) {
    function_names.insert(
        static_stylesheet::variables::canonical_scss_callable_name(function.name));
  }
  const auto calls = branch_body_calls(body, function_names);
  if (!calls) return std::nullopt;
  const auto references =
      variable_references::collect_static_stylesheet_variable_references_with_options(body, {});
  if (!references) return std::nullopt;

  FoldedBranch folded;
  std::vector<StaticStylesheetEvaluationEdit> body_edits;
  for (const auto& call : *calls) {
    scss_calls::StaticScssFunctionCall placed = call;
    placed.start += offset;
    placed.end += offset;
    auto answer = resolve_static_scss_function_call_abstract_value(placed, context,
                                                                   STATIC_SCSS_EVALUATION_FUEL);
    if (answer.outcome == model::StaticValueResolutionOutcome::Top || !answer.rendered_value) {
      return std::nullopt;
    }
    folded.used_functions.insert(
        static_stylesheet::variables::canonical_scss_callable_name(call.name));
    folded.replacements.push_back(reports::resolved_replacement_value(
        "function:" + call.name, placed.start, placed.end, *answer.rendered_value));
    body_edits.push_back(
        {.replacement = std::move(*answer.rendered_value), .start = call.start, .end = call.end});
  }
  for (const auto& reference : *references) {
    if (std::ranges::any_of(*calls, [&](const auto& call) {
          return call.start <= reference.start && reference.start < call.end;
        })) {
      continue;
    }
    auto answer = resolve_static_scss_function_value_with_bindings(
        reference.name, {}, reference.start + offset, STATIC_SCSS_EVALUATION_FUEL, context);
    if (answer.outcome == model::StaticValueResolutionOutcome::Top || !answer.rendered_value) {
      return std::nullopt;
    }
    folded.replacements.push_back(reports::resolved_replacement_value(
        reference.name, reference.start + offset, reference.end + offset, *answer.rendered_value));
    body_edits.push_back({.replacement = std::move(*answer.rendered_value),
                          .start = reference.start,
                          .end = reference.end});
  }
  const auto evaluated = edits::apply_static_stylesheet_evaluation_edits(body, body_edits);
  if (!evaluated) return std::nullopt;
  auto rendered = scss_mixin_control_flow::render_static_scss_mixin_control_flow_body(
      *evaluated, context.dialect, known);
  if (!rendered) return std::nullopt;
  folded.text = std::move(rendered->text);
  folded.counters = rendered->control_flow_counters;
  return folded;
}

// A rendered branch that still holds a variable or a construct the
// top level cannot leave behind is not static.
bool is_static_branch(std::string_view text) {
  if (text.find('$') != std::string_view::npos) return false;
  const zavel_syntax::keyword::CssKeywordText folded(text);
  for (const std::string_view keyword :
       {"@mixin", "@function", "@return", "@include", "@content", "@for", "@each", "@while"}) {
    if (folded.contains(keyword)) return false;
  }
  return true;
}

}  // namespace

std::optional<ZavelScssEvalStaticStylesheetEvaluationV0>
derive_static_scss_stylesheet_module_evaluation(
    std::string_view source, StyleDialect dialect,
    std::span<const zavel_parser::facts::ParsedVariableFact> facts) {
  const auto preserved = [&](StaticStylesheetPreservedCounts counts) -> Evaluation {
    return build_static_stylesheet_preserved_evaluation_report_with_counts(source, dialect, counts);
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
  // A callable that assigns a global variable changes it wherever it is
  // called, which the resolution of the sheet's variables does not follow.
  for (const auto& span : declaration_spans) {
    const std::string_view body = source.substr(span.start, span.end - span.start);
    if (zavel_syntax::keyword::CssKeywordText(body).contains("!global")) return std::nullopt;
  }
  const StaticStylesheetByteRangeSet in_callable_declaration(declaration_spans);
  const auto loop_spans = scss_loop_control_flow::collect_static_scss_loop_candidate_ranges(
      source, dialect, tokens, declaration_spans);
  const auto calls = scss_calls::collect_static_scss_function_calls(source, tokens, *functions)
                         .value_or(std::vector<scss_calls::StaticScssFunctionCall>{});
  std::vector<StaticStylesheetByteRange> call_spans;
  append_spans(call_spans, calls);
  std::vector<StaticStylesheetByteRange> include_spans;
  append_spans(include_spans, scss_calls::collect_static_scss_mixin_include_calls_with_options(
                                  source, dialect, tokens, *mixins, true)
                                  .value_or(std::vector<scss_calls::StaticScssMixinIncludeCall>{}));
  const auto interpolation_spans =
      scss_interpolation::collect_static_scss_interpolation_ranges(tokens);

  const auto declarations =
      declarations::collect_static_scss_variable_declarations(source, dialect, facts, *scopes);
  if (!declarations) return std::nullopt;
  std::vector<StaticStylesheetByteRange> not_kept = declaration_spans;
  append_ranges(not_kept, loop_spans);
  append_ranges(not_kept, call_spans);
  const StaticStylesheetByteRangeSet declared_elsewhere(std::move(not_kept));
  std::vector<declarations::StaticStylesheetScopedVariableDeclaration> kept;
  for (const auto& declaration : *declarations) {
    if (!declared_elsewhere.contains(declaration.declaration.start)) kept.push_back(declaration);
  }

  // The declaration removals are made at assembly, once it is known which
  // declarations text staying in the output still reads.
  std::vector<Removal> removals;
  std::vector<StaticStylesheetByteRange> statement_spans;
  for (const auto& declaration : kept) {
    removals.push_back({.name = names::canonical_static_scss_variable_name(declaration.name),
                        .ranges = declaration.ranges});
    append_ranges(statement_spans, declaration.ranges);
  }
  const scss_visibility::StaticScssVariableIndex index(source, *scopes, kept);
  const StaticScssEvaluationContext context{
      .functions = *functions,
      .mixins = *mixins,
      .variables = index,
      .truthiness = value_eval::truthiness::static_scss_literal_truthiness,
      .dialect = dialect,
      .memo = std::make_shared<StaticScssEvaluationMemo>(StaticScssEvaluationMemo{
          .output_budget = output_budget::evaluation_output_budget(source.size())})};

  // Top-level `@if` chains: each is replaced by the branch it takes, once
  // that branch folds into plain CSS.
  reports::StaticScssControlFlowCounters counters;
  std::vector<StaticStylesheetEvaluationEdit> control_flow_edits;
  std::vector<ZavelScssEvalResolvedReplacementV0> control_flow_replacements;
  uint64_t preserved_branches = 0;
  const bool has_if = folded.contains("@if");
  if (has_if) {
    const scss_variables::StaticScssBindings known;
    std::set<std::string, std::less<>> used_functions;
    for (std::size_t at = 0; at < tokens.size();) {
      if (!is_at_keyword(tokens[at], "@if") ||
          !tokens::static_stylesheet_token_begins_statement(tokens, at) ||
          in_callable_declaration.contains(tokens[at].range.start)) {
        ++at;
        continue;
      }
      const auto chain = scss_mixin_control_flow::static_scss_mixin_control_flow_chain(
          source, dialect, tokens, at);
      if (!chain) return std::nullopt;
      at = chain->next_index;
      const auto plan = scss_mixin_control_flow::static_scss_control_flow_value_prune_plan(
          source, dialect, known);
      counters += plan.control_flow_counters;
      const auto selection = scss_mixin_control_flow::static_scss_mixin_selected_control_flow_body(
          chain->branches, plan);
      using Kind = scss_mixin_control_flow::StaticScssControlFlowBranchSelection::Kind;
      if (selection.kind == Kind::Undecidable) {
        ++preserved_branches;
        continue;
      }
      const bool taken = selection.kind == Kind::Branch;
      auto branch = fold_branch(taken ? std::string_view(selection.body) : std::string_view(),
                                taken ? selection.body_start : 0, context, known);
      if (!branch) return std::nullopt;
      counters += branch->counters;
      if (!is_static_branch(branch->text) ||
          !charge_static_scss_evaluation_output(context, branch->text.size())) {
        ++preserved_branches;
        continue;
      }
      append_all(control_flow_replacements, std::move(branch->replacements));
      used_functions.merge(branch->used_functions);
      control_flow_edits.push_back(
          {.replacement = std::move(branch->text), .start = chain->start, .end = chain->end});
    }
    if (preserved_branches != 0) {
      auto value_resolution =
          scss_value_resolution::summarize_static_scss_stylesheet_value_resolution(source, dialect);
      if (!value_resolution) return std::nullopt;
      return reports::build_static_stylesheet_evaluation_report_with_value_resolution(
          source, dialect, std::string(source), {}, {}, std::move(*value_resolution),
          {.dynamic_branches = preserved_branches}, counters);
    }
    // Every chain folded: a function no folded branch uses goes, unless the
    // output still calls it (assembly takes such removals back).
    scss_function_edits::extend_static_scss_used_function_dependencies(used_functions, *functions);
    for (const auto& function : *functions) {
      std::string name = static_stylesheet::variables::canonical_scss_callable_name(function.name);
      if (used_functions.contains(name)) continue;
      removals.push_back({.name = std::move(name),
                          .function = true,
                          .ranges = {{.start = function.start, .end = function.end}}});
    }
  }
  std::vector<StaticStylesheetByteRange> control_flow_spans;
  append_spans(control_flow_spans, control_flow_edits);
  for (const auto& removal : removals) {
    if (removal.function) append_ranges(control_flow_spans, removal.ranges);
  }

  // Loops.
  std::vector<StaticStylesheetByteRange> loop_exclusions = declaration_spans;
  append_ranges(loop_exclusions, control_flow_spans);
  auto loops = scss_loop_control_flow::collect_static_scss_loop_evaluation_edits(
      source, dialect, tokens, loop_exclusions, context);
  if (loops.preserved_loop_count != 0) {
    return preserved({.dynamic_loops = loops.preserved_loop_count});
  }
  if (!charge_replacements(context, loops.edits)) {
    return preserved({.dynamic_loops = loops.edits.size()});
  }
  append_spans(control_flow_spans, loops.edits);

  // Top-level variable references: a module member, and a reference another
  // step owns, are left alone.
  std::vector<StaticStylesheetEvaluationEdit> all_edits;
  std::vector<ZavelScssEvalResolvedReplacementV0> replacements;
  std::vector<StaticStylesheetByteRange> owned = statement_spans;
  append_ranges(owned, declaration_spans);
  append_ranges(owned, call_spans);
  append_ranges(owned, include_spans);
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
    if (!value || !charge_static_scss_evaluation_output(context, value->size())) {
      return preserved({});
    }
    // A value that would read otherwise where the reference stands ("-$a"
    // of a negative value, "$a/2") leaves the reference, and with it its
    // declaration, as written.
    if (!safety::static_scss_reference_replacement_keeps_meaning(
            source, fact.start, fact.end, *value, dialect == StyleDialect::Sass)) {
      continue;
    }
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
  uint64_t raw_includes = 0;
  if (auto includes = scss_mixin_edits::collect_static_scss_mixin_evaluation_edits(
          source, tokens, context, control_flow_spans)) {
    append_all(all_edits, std::move(includes->edits));
    raw_includes = includes->preserved_include_count;
    counters += includes->control_flow_counters;
  }
  std::vector<StaticStylesheetByteRange> interpolation_exclusions = function_spans;
  append_ranges(interpolation_exclusions, mixin_spans);
  append_ranges(interpolation_exclusions, control_flow_spans);
  append_ranges(interpolation_exclusions, statement_spans);
  // A call or include is folded whole, its arguments with it, or kept as
  // written with what it reads.
  append_ranges(interpolation_exclusions, call_spans);
  append_ranges(interpolation_exclusions, include_spans);
  auto interpolations = scss_interpolation::collect_static_scss_interpolation_evaluation_edits(
      tokens, index, interpolation_exclusions);
  if (!interpolations) return std::nullopt;
  if (!charge_replacements(context, interpolations->edits)) {
    return preserved({.dynamic_interpolations = interpolations->edits.size()});
  }
  if (interpolations->preserved_count != 0) {
    return preserved({.dynamic_interpolations = interpolations->preserved_count});
  }
  append_all(all_edits, std::move(interpolations->edits));
  append_all(replacements, std::move(interpolations->replacements));

  // Assembly: the declaration removals come first, then the folds in step
  // order, the chains and loops last.
  append_all(replacements, std::move(control_flow_replacements));
  append_all(replacements, std::move(loops.replacements));
  append_all(all_edits, std::move(control_flow_edits));
  append_all(all_edits, std::move(loops.edits));
  auto assembled = assemble_removals(source, dialect, removals, all_edits);
  if (!assembled) return std::nullopt;
  if (assembled->evaluated == source && raw_includes == 0) return std::nullopt;
  auto value_resolution =
      scss_value_resolution::summarize_static_scss_stylesheet_value_resolution(source, dialect);
  if (!value_resolution) return std::nullopt;
  return reports::build_static_stylesheet_evaluation_report_with_value_resolution(
      source, dialect, std::move(assembled->evaluated), std::move(assembled->edits),
      std::move(replacements), std::move(*value_resolution), {.raw_includes = raw_includes},
      counters);
}

std::optional<ZavelScssEvalStaticStylesheetEvaluationV0>
build_static_stylesheet_preserved_evaluation_report_with_counts(
    std::string_view source, StyleDialect dialect, StaticStylesheetPreservedCounts preserved) {
  auto value_resolution =
      scss_value_resolution::summarize_static_scss_stylesheet_value_resolution(source, dialect);
  if (!value_resolution) return std::nullopt;
  using Value = zavel_abstract_value::AbstractCssValueV0;
  const bool raw_or_top = std::ranges::any_of(value_resolution->values, [](const auto& value) {
    return std::holds_alternative<Value::Raw>(value.abstract_value.shape) ||
           std::holds_alternative<Value::Top>(value.abstract_value.shape);
  });
  if (!raw_or_top && preserved == StaticStylesheetPreservedCounts{}) return std::nullopt;
  return reports::build_static_stylesheet_evaluation_report_with_value_resolution(
      source, dialect, std::string(source), {}, {}, std::move(*value_resolution), preserved, {});
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_evaluation
