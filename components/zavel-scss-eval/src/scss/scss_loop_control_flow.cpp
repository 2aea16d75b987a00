/*
 * Unrolls loops by rendering the body text once per iteration with its variables replaced by
 * values, and joining the copies. For a stylesheet, `walk_loops` finds the outermost blocks and
 * `render_loop` picks the renderer for the keyword; `@for` and `@each` prepare one set of bindings
 * per iteration, while `@while` computes the next set from the body's assignments. The three share
 * `render_body` and `finish`, and a value that cannot be resolved gives up the loop. A mixin body
 * is instead rewritten in rounds, each reading the text the last one left. Names must be canonical
 * before they are looked up in bindings.
 */
#include "zavel-scss-eval/src/scss/scss_loop_control_flow.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/static_loop_frames.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>
#include <utility>

namespace zavel_scss_eval::static_stylesheet::scss_loop_control_flow {
namespace {

using declarations::StaticStylesheetByteRange;
using model::StaticValueResolutionOutcome;
using model::ZavelScssEvalResolvedReplacementV0;
using zavel_parser::lex::Token;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;
using Replacements = std::vector<ZavelScssEvalResolvedReplacementV0>;
using Names = std::set<std::string, std::less<>>;

constexpr std::size_t NONE = std::numeric_limits<std::size_t>::max();

bool is_scss_or_sass(StyleDialect dialect) {
  return dialect == StyleDialect::Scss || dialect == StyleDialect::Sass;
}

SyntaxKind block_opener(StyleDialect dialect) {
  return dialect == StyleDialect::Sass ? SyntaxKind::SassIndent : SyntaxKind::LeftBrace;
}

SyntaxKind block_closer(StyleDialect dialect) {
  return dialect == StyleDialect::Sass ? SyntaxKind::SassDedent : SyntaxKind::RightBrace;
}

// `text`, a bound value, read as an output value: its rendering when that
// resolves.
std::optional<std::string> resolved_output_value(std::string_view text) {
  auto answer = scss_evaluation::evaluate_static_scss_function_output_value(text);
  if (answer.outcome != StaticValueResolutionOutcome::Resolved || !answer.rendered_value) {
    return std::nullopt;
  }
  return std::move(answer.rendered_value);
}

// Where the values of a loop body are resolved: where each stands in the
// stylesheet, or all at one place (a mixin body, whose text is not the
// stylesheet's).
struct BodyPlace {
  std::size_t body_start = 0;
  // When set, this offset stands in for each place in the body, and `render_body` keeps no
  // replacement records.
  std::optional<std::size_t> fixed{};
  /// The stylesheet variables the copies of one loop have read, by
  /// canonical name: every place in a loop body sees the same declarations
  /// (none is kept inside a loop), so each is resolved once per loop.
  mutable std::map<std::string, std::optional<std::string>, std::less<>> stylesheet_values{};
  // With `body_start` 40 a reference at 7 in the body resolves at 47; with `fixed` 12 it resolves
  // at 12.
  std::size_t at(std::size_t in_body) const { return fixed ? *fixed : body_start + in_body; }
};

// The block of the loop keyword at `index` from the opener found after it
// and that opener's partner.
std::optional<StaticScssLoopBlock> make_block(std::string_view source, StyleDialect dialect,
                                              std::span<const Token> tokens, std::size_t index,
                                              std::size_t open, std::size_t close) {
  // For `@for $i from 1 through 3 { ... }` the header is what lies between keyword and opener,
  // trimmed. The body stays untrimmed, since offsets found in it are later added to `body_start`.
  const std::size_t header_start = tokens[index].range.end;
  const std::size_t header_end = tokens[open].range.start;
  const std::size_t body_start = tokens[open].range.end;
  const std::size_t body_end = tokens[close].range.start;
  // Ranges out of order would make the unsigned lengths below wrap.
  if (header_end < header_start || body_end < body_start || body_end > source.size()) {
    return std::nullopt;
  }
  return StaticScssLoopBlock{.keyword = std::string(tokens[index].text()),
                             .header = std::string(zavel_value_lattice::trim_white_space(
                                 source.substr(header_start, header_end - header_start))),
                             .body = std::string(source.substr(body_start, body_end - body_start)),
                             .start = tokens[index].range.start,
                             .end = tokens[close].range.end,
                             .next_token_index = close + 1,
                             .body_start = body_start,
                             .dialect = dialect};
}

// The loop blocks of one token list, found through tables built once: the
// next opener from every index and every opener's partner, so that a walk
// over many loop keywords stays linear.
class LoopBlockFinder {
public:
  // `tokens` and `source` are held as views and must outlive the finder. The opener table has one
  // entry more than there are tokens, so the lookup after the last token still lands on `NONE`.
  LoopBlockFinder(std::string_view source, StyleDialect dialect, std::span<const Token> tokens)
      : source_(source), dialect_(dialect), tokens_(tokens),
        partners_(tokens::static_stylesheet_block_partners(tokens, 0, tokens.size())),
        next_opener_(tokens.size() + 1, NONE) {
    const SyntaxKind opener = block_opener(dialect);
    // Filled from the back: with openers at 3 and 8, entries 4 to 8 hold 8 and the ones after hold
    // `NONE`.
    for (std::size_t at = tokens.size(); at-- > 0;) {
      next_opener_[at] = tokens[at].kind == opener ? at : next_opener_[at + 1];
    }
  }

  std::optional<StaticScssLoopBlock> block(std::size_t index) const {
    // `index` must be a token of the list; the search starts behind it, so the keyword's own entry
    // is not read.
    const std::size_t open = next_opener_[index + 1];
    if (open == NONE || open + 1 >= tokens_.size()) return std::nullopt;
    if (open >= partners_.size() || partners_[open] == tokens::NO_BLOCK_PARTNER) {
      return std::nullopt;
    }
    return make_block(source_, dialect_, tokens_, index, open, partners_[open]);
  }

private:
  std::string_view source_;
  StyleDialect dialect_;
  std::span<const Token> tokens_;
  std::vector<std::size_t> partners_;
  std::vector<std::size_t> next_opener_;
};

// Where an unrolled loop of the indented syntax stands: the blanks before
// its keyword and before its body's first line. Copies are laid out with
// their lines moved from the body's column to the keyword's, so that each
// copy's statements stay siblings of what surrounds the loop.
struct SassLoopLayout {
  std::string keyword_indent;
  std::string body_indent;
};

// The blanks between the start of the line holding `offset` and `offset`;
// none when other text stands there.
std::optional<std::string> line_indent_before(std::string_view text, std::size_t offset) {
  if (offset > text.size()) return std::nullopt;
  // The search ends at `offset - 1` so that a line break at `offset` itself is not taken, and
  // offset 0 is set apart because the subtraction would wrap. For a loop at 4 whose line starts at
  // 2, the run is the two characters between.
  const std::size_t newline = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  const std::size_t line = newline == std::string_view::npos ? 0 : newline + 1;
  const std::string_view run = text.substr(line, offset - line);
  // Other text before the offset means the line is shared, and no column can be given for the
  // copies.
  if (run.find_first_not_of(" \t") != std::string_view::npos) return std::nullopt;
  return std::string(run);
}

// The copies of a Sass loop laid out at the keyword's column, followed by
// the line break and indentation the loop's block ended with.
std::optional<std::string> lay_out_sass_copies(std::span<const std::string> copies,
                                               std::string_view body,
                                               const SassLoopLayout& layout) {
  std::string laid;
  // `first` covers all the copies and decides the line break; `first_line` is reset per copy and
  // decides whether there is indentation to strip.
  bool first = true;
  for (const std::string& copy : copies) {
    std::size_t line = 0;
    for (bool first_line = true; line < copy.size(); first_line = false) {
      std::size_t end = copy.find('\n', line);
      if (end == std::string::npos) end = copy.size();
      std::string_view text = std::string_view(copy).substr(line, end - line);
      line = end + 1;
      if (text.find_first_not_of(" \t\r") == std::string_view::npos) continue;
      // A copy begins behind the indent token, so its first line has no blanks to take off. Later
      // lines lose the body's column and gain the keyword's: with columns 4 and 2, a nested line
      // at 6 lands at 4.
      if (!first_line) {
        // A line with other blanks than the body's, such as tabs against spaces, cannot be moved
        // by cutting a prefix.
        if (!text.starts_with(layout.body_indent)) return std::nullopt;
        text.remove_prefix(layout.body_indent.size());
      }
      // The very first line gets no indentation because the blanks before the keyword are outside
      // the replaced range.
      if (!first) laid.append("\n").append(layout.keyword_indent);
      laid += text;
      first = false;
    }
  }
  const std::size_t newline = body.rfind('\n');
  // The body's last line break and blanks lead to the statement after the loop; without them that
  // statement would join the last copy's line.
  if (newline != std::string_view::npos &&
      body.find_first_not_of(" \t", newline + 1) == std::string_view::npos) {
    if (laid.empty()) return std::string(body.substr(newline + 1));
    laid += body.substr(newline);
  }
  return laid;
}

// The iterations joined: in SCSS one after the other; in the indented
// syntax each starting on its own line, laid out at the loop's column when
// `layout` says where that is.
std::optional<StaticScssLoopRender> finish(std::vector<std::string> copies,
                                           Replacements replacements,
                                           const StaticScssLoopBlock& block,
                                           const std::optional<SassLoopLayout>& layout) {
  std::string joined;
  if (block.dialect == StyleDialect::Sass && layout) {
    auto laid = lay_out_sass_copies(copies, block.body, *layout);
    if (!laid) return std::nullopt;
    joined = std::move(*laid);
  } else {
    for (const std::string& copy : copies) {
      // Without a line break the last statement of one copy and the first of the next would share
      // a line.
      if (block.dialect == StyleDialect::Sass && !joined.empty() && joined.back() != '\n') {
        joined += '\n';
      }
      joined += copy;
    }
  }
  // Tested on the joined text, so a variable or control rule left in one copy refuses the whole
  // loop. A nested loop carried into a copy is refused this way as well.
  if (!static_scss_loop_replacement_is_static_css_subset(joined)) return std::nullopt;
  return StaticScssLoopRender{.text = std::move(joined), .replacements = std::move(replacements)};
}

// Works on the body's original offsets: the deletions and replacements are gathered first and
// applied together at the end. The text and its records come back together, or neither does when
// one reference fails.
std::optional<std::pair<std::string, Replacements>>
render_body(std::string_view body, const BodyPlace& place, const StaticScssBindings& bindings,
            const StaticScssEvaluationContext& context,
            std::span<const StaticStylesheetByteRange> removed) {
  const auto references =
      variable_references::collect_static_stylesheet_variable_references_with_options(body, {});
  if (!references) return std::nullopt;
  std::vector<edits::StaticStylesheetEvaluationEdit> changes;
  // References inside a deleted range are skipped below, since two edits would then cover the same
  // bytes.
  for (const StaticStylesheetByteRange& range : removed) {
    changes.push_back({.replacement = "", .start = range.start, .end = range.end});
  }
  Replacements replacements;
  const bool sass = context.dialect == StyleDialect::Sass;
  for (const auto& reference : *references) {
    if (declarations::static_stylesheet_position_is_inside_any(removed, reference.start)) continue;
    // A bound name resolves to its text read as an output value, as the
    // resolver reads it; only the others need the resolver itself.
    const std::string name = names::canonical_static_scss_variable_name(reference.name);
    const auto bound = bindings.find(name);
    std::optional<std::string> value;
    if (bound != bindings.end()) {
      value = resolved_output_value(bound->second);
    } else {
      // The value is resolved at the first place that reads the name and reused by later
      // references and copies, so a `BodyPlace` must not be shared between loops.
      auto known = place.stylesheet_values.find(name);
      if (known == place.stylesheet_values.end()) {
        known =
            place.stylesheet_values
                .emplace(name, resolve_static_scss_value_statically(
                                   reference.name, bindings, place.at(reference.start), context))
                .first;
      }
      value = known->second;
    }
    // The value must also fit where the reference stands, since the copy is plain text that is
    // read anew.
    if (!value || !safety::static_scss_reference_replacement_keeps_meaning(
                      body, reference.start, reference.end, *value, sass)) {
      return std::nullopt;
    }
    // A mixin body keeps no records: its offsets are not the stylesheet's.
    if (!place.fixed) {
      // A reference at 7 to 9 in a body starting at 40 is recorded as 47 to 49. This must run
      // before the edit below moves the value away.
      replacements.push_back(
          reports::resolved_replacement_value(reference.name, place.body_start + reference.start,
                                              place.body_start + reference.end, *value));
    }
    changes.push_back(
        {.replacement = std::move(*value), .start = reference.start, .end = reference.end});
  }
  auto text = edits::apply_static_stylesheet_evaluation_edits(body, std::move(changes));
  if (!text) return std::nullopt;
  return std::pair{std::move(*text), std::move(replacements)};
}

// The body rendered once under each of `iterations`, the copies joined.
std::optional<StaticScssLoopRender>
render_iterations(const StaticScssLoopBlock& block, std::span<const StaticScssBindings> iterations,
                  const BodyPlace& place, const std::optional<SassLoopLayout>& layout,
                  const StaticScssEvaluationContext& context) {
  std::vector<std::string> copies;
  Replacements replacements;
  // The copies and their records grow in step, in iteration order. With no iterations the joined
  // text is empty in SCSS, and an edit made from it deletes the loop.
  for (const StaticScssBindings& iteration : iterations) {
    auto body = render_body(block.body, place, iteration, context, {});
    if (!body) return std::nullopt;
    copies.push_back(std::move(body->first));
    replacements.insert(replacements.end(), std::make_move_iterator(body->second.begin()),
                        std::make_move_iterator(body->second.end()));
  }
  return finish(std::move(copies), std::move(replacements), block, layout);
}

// Both bounds are resolved under the outer bindings, before the loop variable is bound, at the
// loop's `offset`. A value then becomes a copy of the bindings plus the loop variable, so `from 1
// through 3` gives three sets holding 1, 2 and 3.
std::optional<StaticScssLoopRender> render_for(const StaticScssLoopBlock& block,
                                               const StaticScssBindings& bindings,
                                               std::size_t offset, const BodyPlace& place,
                                               const std::optional<SassLoopLayout>& layout,
                                               const StaticScssEvaluationContext& context) {
  const auto header = static_loop_frames::parse_static_scss_for_loop_header(block.header);
  if (!header) return std::nullopt;
  const auto first =
      resolve_static_scss_for_loop_bound_with_bindings(header->start, bindings, offset, context);
  if (!first) return std::nullopt;
  const auto last =
      resolve_static_scss_for_loop_bound_with_bindings(header->end, bindings, offset, context);
  if (!last) return std::nullopt;
  const auto values =
      static_loop_frames::static_scss_for_loop_values(*first, *last, header->inclusive);
  if (!values) return std::nullopt;
  const std::string variable = names::canonical_static_scss_variable_name(header->variable);
  std::vector<StaticScssBindings> iterations;
  for (const int32_t value : *values) {
    iterations.push_back(bindings);
    // Replaces an outer binding of the same name, which the loop variable shadows inside the body.
    iterations.back().insert_or_assign(variable, std::to_string(value));
  }
  return render_iterations(block, iterations, place, layout, context);
}

// The header parser splits the list into frames and is handed a callback that resolves a source
// expression under the outer bindings.
std::optional<StaticScssLoopRender> render_each(const StaticScssLoopBlock& block,
                                                const StaticScssBindings& bindings,
                                                std::size_t offset, const BodyPlace& place,
                                                const std::optional<SassLoopLayout>& layout,
                                                const StaticScssEvaluationContext& context) {
  const auto resolve_source = [&](std::string_view source) {
    return resolve_static_scss_value_statically(source, bindings, offset, context);
  };
  const auto frames =
      static_loop_frames::parse_static_scss_each_loop_binding_frames(block.header, resolve_source);
  if (!frames) return std::nullopt;
  std::vector<StaticScssBindings> iterations;
  for (const auto& frame : *frames) {
    iterations.push_back(bindings);
    // A frame may bind several names, as in `$key, $value in $map`; they go together into the one
    // set of that iteration.
    for (const auto& [name, value] : frame) {
      iterations.back().insert_or_assign(names::canonical_static_scss_variable_name(name), value);
    }
  }
  return render_iterations(block, iterations, place, layout, context);
}

// Where the value of the assignment whose first value token is `first` ends:
// (value end, statement end) as offsets into the body.
std::optional<std::pair<std::size_t, std::size_t>>
assignment_end(std::span<const Token> tokens, std::size_t first, StyleDialect dialect) {
  const bool sass = dialect == StyleDialect::Sass;
  // Counted apart, so that a terminator inside either kind of group does not end the value.
  std::size_t parentheses = 0;
  std::size_t brackets = 0;
  for (std::size_t at = first; at < tokens.size(); ++at) {
    const SyntaxKind kind = tokens[at].kind;
    // The two syntaxes end a statement differently: in the indented one a line break does, in SCSS
    // a semicolon or the block's closer.
    const bool ends =
        sass ? kind == SyntaxKind::SassIndentedNewline || kind == SyntaxKind::SassDedent ||
                   kind == SyntaxKind::SassOptionalSemicolon
             : kind == SyntaxKind::Semicolon || kind == SyntaxKind::RightBrace ||
                   kind == SyntaxKind::SassDedent || kind == SyntaxKind::SassOptionalSemicolon;
    if (ends && parentheses == 0 && brackets == 0) {
      // For `$i: 5;` at offset 0 this gives 5 and 6, so deleting the statement takes the semicolon
      // along.
      return std::pair{std::size_t{tokens[at].range.start}, std::size_t{tokens[at].range.end}};
    }
    std::size_t* depth =
        kind == SyntaxKind::LeftParen || kind == SyntaxKind::RightParen
            ? &parentheses
            : (kind == SyntaxKind::LeftBracket || kind == SyntaxKind::RightBracket ? &brackets
                                                                                   : nullptr);
    if (depth == nullptr) continue;
    if (kind == SyntaxKind::LeftParen || kind == SyntaxKind::LeftBracket) {
      ++*depth;
    } else if (*depth == 0) {
      // The closer belongs to a group opened before the value, so the end cannot be told.
      return std::nullopt;
    } else {
      --*depth;
    }
  }
  // The last line of an indented body may end with the text itself; value and statement then both
  // end at the last token. SCSS has to show a terminator.
  if (!sass || tokens.empty()) return std::nullopt;
  return std::pair{std::size_t{tokens.back().range.end}, std::size_t{tokens.back().range.end}};
}

// The top-level assignments of a `@while` body; none when the body is not
// one the loop can be unrolled with.
std::optional<std::vector<StaticScssWhileAssignment>>
while_assignments(std::span<const Token> tokens, StyleDialect dialect) {
  const bool sass = dialect == StyleDialect::Sass;
  std::vector<StaticScssWhileAssignment> assignments;
  std::size_t depth = 0;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const SyntaxKind kind = tokens[at].kind;
    if (kind == SyntaxKind::LeftBrace || kind == SyntaxKind::SassIndent) {
      ++depth;
      continue;
    }
    if (kind == SyntaxKind::RightBrace || kind == SyntaxKind::SassDedent) {
      if (depth == 0) return std::nullopt;
      --depth;
      continue;
    }
    if (kind != SyntaxKind::ScssVariable) continue;
    // In the indented syntax the body's first line stands unindented, so
    // its later lines are one indent in.
    const bool top = sass ? depth <= 1 : depth == 0;
    const std::size_t next = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
    if (!top) {
      // An assignment in a nested block would change the variable for the
      // iterations after it, which no copy carries.
      if (tokens::static_stylesheet_token_starts_assignment(tokens, at)) return std::nullopt;
      continue;
    }
    if (next >= tokens.size()) return std::nullopt;
    using Operator = StaticScssWhileAssignment::Operator;
    Operator op;
    switch (tokens[next].kind) {
    case SyntaxKind::Colon:
      op = Operator::Assign;
      break;
    case SyntaxKind::PlusEquals:
      op = Operator::Add;
      break;
    case SyntaxKind::MinusEquals:
      op = Operator::Subtract;
      break;
    default:
      // Followed by something else, the variable is being read, not assigned.
      continue;
    }
    const std::size_t value = tokens::static_stylesheet_skip_trivia_tokens(tokens, next + 1);
    if (value >= tokens.size()) return std::nullopt;
    const auto end = assignment_end(tokens, value, dialect);
    if (!end) return std::nullopt;
    // The tokens come from the body alone, so these offsets count from the body's start.
    assignments.push_back({.name = std::string(tokens[at].text()),
                           .statement_start = tokens[at].range.start,
                           .statement_end = end->second,
                           .value_start = tokens[value].range.start,
                           .value_end = end->first,
                           .op = op});
  }
  return assignments;
}

std::optional<StaticScssLoopRender>
render_while(const StaticScssLoopBlock& block, std::span<const Token> body_tokens,
             const StaticScssBindings& bindings, std::size_t offset, const BodyPlace& place,
             const std::optional<SassLoopLayout>& layout,
             const StaticScssEvaluationContext& context, Names* assigned) {
  const auto assignments = while_assignments(body_tokens, block.dialect);
  // Without an assignment nothing could change the condition between rounds.
  if (!assignments || assignments->empty()) return std::nullopt;
  const auto references =
      variable_references::collect_static_stylesheet_variable_references_with_options(block.body,
                                                                                      {});
  if (!references) return std::nullopt;
  // Copies are rendered with the values the assignments leave, not the ones the round began with.
  // Reading `$i` ahead of `$i: $i + 1` when it is 1 would print 2 where 1 belongs, so such a body
  // is refused.
  for (const auto& reference : *references) {
    const std::string name = names::canonical_static_scss_variable_name(reference.name);
    for (const StaticScssWhileAssignment& assignment : *assignments) {
      if (names::canonical_static_scss_variable_name(assignment.name) != name) continue;
      // A variable may not be read before the body assigns it.
      if (reference.start < assignment.statement_start) return std::nullopt;
      break;
    }
  }
  std::vector<StaticStylesheetByteRange> removed;
  // The assignments are cut from each copy, as a `$` left in the output would be refused by
  // `finish`. Their names go to a caller that asks for them, who has to look for reads after the
  // loop.
  for (const StaticScssWhileAssignment& assignment : *assignments) {
    removed.push_back({.start = assignment.statement_start, .end = assignment.statement_end});
    if (assigned) assigned->insert(names::canonical_static_scss_variable_name(assignment.name));
  }
  std::vector<std::string> copies;
  Replacements replacements;
  StaticScssBindings current = bindings;
  // `current` holds the values a round starts with and `next` those it ends with; the condition
  // reads the first and the copy shows the second.
  for (std::size_t rendered = 0;;) {
    const auto condition = scss_evaluation::resolve_static_scss_function_value_with_bindings(
        block.header, current, offset, scss_evaluation::STATIC_SCSS_EVALUATION_FUEL, context);
    // An answer that is not `Top` passes when it has text, because `truthiness` judges that text.
    if (condition.outcome == StaticValueResolutionOutcome::Top || !condition.rendered_value) {
      return std::nullopt;
    }
    const std::optional<bool> truth = context.truthiness(*condition.rendered_value);
    if (!truth) return std::nullopt;
    // This is where a loop can succeed; when the condition is false from the start there are no
    // copies.
    if (!*truth) return finish(std::move(copies), std::move(replacements), block, layout);
    StaticScssBindings next = current;
    // Applied in source order on `next`, so an assignment sees the ones before it: `$i: $i + 1;
    // $j: $i` with `$i` at 1 leaves both at 2.
    for (const StaticScssWhileAssignment& assignment : *assignments) {
      if (assignment.value_end < assignment.value_start) return std::nullopt;
      const std::string value(zavel_value_lattice::trim_white_space(
          std::string_view(block.body)
              .substr(assignment.value_start, assignment.value_end - assignment.value_start)));
      using Operator = StaticScssWhileAssignment::Operator;
      // A compound assignment is spelled out for the resolver: `$i += 2` is resolved as `$i + 2`,
      // with `$i` still at its old value.
      const std::string expression =
          assignment.op == Operator::Assign
              ? value
              : assignment.name + (assignment.op == Operator::Add ? " + " : " - ") + value;
      auto resolved = resolve_static_scss_value_statically(
          expression, next, place.at(assignment.value_start), context);
      if (!resolved) return std::nullopt;
      next.insert_or_assign(names::canonical_static_scss_variable_name(assignment.name),
                            std::move(*resolved));
    }
    // No progress: the loop would never end.
    if (next == current) return std::nullopt;
    auto body = render_body(block.body, place, next, context, removed);
    if (!body) return std::nullopt;
    copies.push_back(std::move(body->first));
    replacements.insert(replacements.end(), std::make_move_iterator(body->second.begin()),
                        std::make_move_iterator(body->second.end()));
    current = std::move(next);
    // Counted after rendering: a loop that reaches the limit is given up even if its next
    // condition would be false, so a successful one has fewer copies than the limit.
    if (++rendered == MAX_STATIC_SCSS_WHILE_ITERATIONS) return std::nullopt;
  }
}

// Whether an identifier of `tokens` calls one of the stylesheet's functions.
bool calls_own_function(std::span<const Token> tokens, const StaticScssEvaluationContext& context) {
  if (context.functions.empty()) return false;
  std::unordered_set<std::string> own;
  for (const auto& function : context.functions) {
    own.insert(static_stylesheet::variables::canonical_scss_callable_name(function.name));
  }
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != SyntaxKind::Ident ||
        !own.contains(
            static_stylesheet::variables::canonical_scss_callable_name(tokens[at].text()))) {
      continue;
    }
    // The name must be followed by `(`, trivia aside; the same word as a plain value is no call.
    const std::size_t next = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
    if (next < tokens.size() && tokens[next].kind == SyntaxKind::LeftParen) return true;
  }
  return false;
}

// Tokenizes the body on its own, so token offsets count from the body's start. The order of the
// tests matters: a call of an own function refuses the loop whatever its keyword, `@while` leaves
// before the assignment test because it carries its assignments from round to round, and what
// remains must assign nothing.
std::optional<StaticScssLoopRender>
render_loop(const StaticScssLoopBlock& block, const StaticScssBindings& bindings,
            std::size_t offset, const BodyPlace& place, const std::optional<SassLoopLayout>& layout,
            const StaticScssEvaluationContext& context, Names* assigned) {
  const auto tokens = zavel_parser::parse::tokenize(block.body, block.dialect).tokens;
  if (calls_own_function(tokens, context)) return std::nullopt;
  if (block.keyword == "@while") {
    return render_while(block, tokens, bindings, offset, place, layout, context, assigned);
  }
  // An assignment in a copy would neither reach the next copy nor outlive
  // the loop.
  if (!tokens::static_stylesheet_assignment_token_indices(tokens).empty()) return std::nullopt;
  if (block.keyword == "@each") return render_each(block, bindings, offset, place, layout, context);
  // A keyword other than the two above ends here, so the block must come from a token that passed
  // `static_scss_token_is_loop_at_keyword`.
  return render_for(block, bindings, offset, place, layout, context);
}

// Whether one of `names` is read in `tokens` from `from` on.
bool reads_any_from(std::span<const Token> tokens, std::size_t from, const Names& names) {
  if (names.empty()) return false;
  for (std::size_t at = from; at < tokens.size(); ++at) {
    // An occurrence of the name is enough, a new assignment included, so a loop may be kept though
    // nothing reads its value.
    if (tokens[at].kind == SyntaxKind::ScssVariable &&
        names.contains(names::canonical_static_scss_variable_name(tokens[at].text()))) {
      return true;
    }
  }
  return false;
}

// Whether one of `names` is read in a callable body of `context`, which may
// run after the loop wherever it is written.
bool callable_reads_any(std::span<const Token> tokens, const Names& names,
                        const StaticScssEvaluationContext& context) {
  if (names.empty()) return false;
  for (const Token& token : tokens) {
    if (token.kind != SyntaxKind::ScssVariable ||
        !names.contains(names::canonical_static_scss_variable_name(token.text()))) {
      continue;
    }
    if (scss_declarations::static_scss_position_is_in_function_body(context.functions,
                                                                    token.range.start) ||
        scss_declarations::static_scss_position_is_in_mixin_body(context.mixins,
                                                                 token.range.start)) {
      return true;
    }
  }
  return false;
}

// The walk over the outermost loops of a stylesheet outside `excluded`:
// `visit(block)` for each block, `missing()` for a keyword without one.
template <class Visit, class Missing>
void walk_loops(std::string_view source, StyleDialect dialect, std::span<const Token> tokens,
                std::span<const StaticStylesheetByteRange> excluded, const Visit& visit,
                const Missing& missing) {
  // The text test spares building the tables for a stylesheet without loops.
  if (!is_scss_or_sass(dialect) || !static_scss_source_contains_loop_candidate(source)) return;
  const declarations::StaticStylesheetByteRangeSet skipped(
      std::vector(excluded.begin(), excluded.end()));
  const LoopBlockFinder finder(source, dialect, tokens);
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (!static_scss_token_is_loop_at_keyword(tokens[at]) ||
        skipped.contains(tokens[at].range.start)) {
      continue;
    }
    const auto block = finder.block(at);
    if (!block) {
      // The walk goes on with the next token, so one keyword without a block does not hide later
      // loops.
      missing();
      continue;
    }
    visit(*block);
    // The loop's `++at` then lands on the token after the block: with `next_token_index` 12, `at`
    // becomes 11 and then 12. Loops nested in the block are passed over and remain part of it.
    at = block->next_token_index - 1;
  }
}

// Lines after the first of `text` prefixed with `indentation`, its leading
// blanks dropped: an unrolled loop placed where a Sass include stood.
std::string indent_continuation_lines(std::string_view text, std::string_view indentation) {
  const std::size_t first = text.find_first_not_of(" \t");
  text = first == std::string_view::npos ? std::string_view{} : text.substr(first);
  std::string indented;
  std::size_t line = 0;
  while (line < text.size()) {
    std::size_t end = text.find('\n', line);
    end = end == std::string_view::npos ? text.size() : end + 1;
    // The first line gets none, and blanks a later line has of its own are kept: with two blanks
    // of `indentation`, a line at column 2 moves to 4.
    if (line > 0) indented += indentation;
    indented += text.substr(line, end - line);
    line = end;
  }
  return indented;
}

}  // namespace

bool static_scss_token_is_loop_at_keyword(const Token& token) {
  // Sass reads its control rules case-sensitively: "@FOR" is a CSS at-rule.
  return token.kind == SyntaxKind::AtKeyword &&
         (token.text() == "@for" || token.text() == "@each" || token.text() == "@while");
}

// A quick test on the raw text, so a match in a comment or a string counts too. A true answer
// needs confirming on tokens; a false one lets callers skip the work.
bool static_scss_source_contains_loop_candidate(std::string_view text) {
  const CssKeywordText folded(text);
  return folded.contains("@for") || folded.contains("@each") || folded.contains("@while");
}

// Finds one block by scanning forward from the keyword at `index`. A further call scans again,
// which suits a few lookups; `LoopBlockFinder` answers the same question from its tables.
std::optional<StaticScssLoopBlock> static_scss_loop_block(std::string_view source,
                                                          StyleDialect dialect,
                                                          std::span<const Token> tokens,
                                                          std::size_t index) {
  const SyntaxKind opener = block_opener(dialect);
  std::size_t open = index + 1;
  while (open < tokens.size() && tokens[open].kind != opener) ++open;
  // Covers both no opener and an opener that is the last token, which can have no closer.
  if (open + 1 >= tokens.size()) return std::nullopt;
  const auto close =
      tokens::static_stylesheet_matching_token_index(tokens, open, opener, block_closer(dialect));
  if (!close) return std::nullopt;
  return make_block(source, dialect, tokens, index, open, *close);
}

// Reports the same blocks that `collect_static_scss_loop_evaluation_edits` visits for the same
// arguments, whether or not they can be unrolled. Keywords without a block are left out.
std::vector<StaticStylesheetByteRange>
collect_static_scss_loop_candidate_ranges(std::string_view source, StyleDialect dialect,
                                          std::span<const Token> tokens,
                                          std::span<const StaticStylesheetByteRange> excluded) {
  std::vector<StaticStylesheetByteRange> ranges;
  walk_loops(
      source, dialect, tokens, excluded,
      [&](const StaticScssLoopBlock& block) {
        ranges.push_back({.start = block.start, .end = block.end});
      },
      [] {});
  return ranges;
}

// Loops stand alone here: one that cannot be unrolled adds 1 to `preserved_loop_count` and the
// walk goes on, so the result can hold edits next to preserved loops.
StaticScssLoopEvaluationEdits
collect_static_scss_loop_evaluation_edits(std::string_view source, StyleDialect dialect,
                                          std::span<const Token> tokens,
                                          std::span<const StaticStylesheetByteRange> excluded,
                                          const StaticScssEvaluationContext& context) {
  StaticScssLoopEvaluationEdits result;
  walk_loops(
      source, dialect, tokens, excluded,
      [&](const StaticScssLoopBlock& block) {
        Names assigned;
        std::optional<SassLoopLayout> layout;
        if (dialect == StyleDialect::Sass) {
          auto keyword_indent = line_indent_before(source, block.start);
          auto body_indent = line_indent_before(source, block.body_start);
          // Without both columns the copies cannot be laid out, so the loop stays before anything
          // is rendered.
          if (!keyword_indent || !body_indent) {
            ++result.preserved_loop_count;
            return;
          }
          layout = SassLoopLayout{.keyword_indent = std::move(*keyword_indent),
                                  .body_indent = std::move(*body_indent)};
        }
        // The bindings start empty: a stylesheet loop reads its outer variables from the
        // stylesheet at their own places.
        auto render = render_loop(block, {}, block.start, BodyPlace{.body_start = block.body_start},
                                  layout, context, &assigned);
        // The copies drop the assignments of a `@while`: its variable keeps
        // the value it had before the loop for whatever reads it later.
        if (render && !assigned.empty()) {
          // Tokens are in order of start, so a binary search finds the first one at or behind the
          // block's end.
          const auto after = std::lower_bound(
              tokens.begin(), tokens.end(), block.end,
              [](const Token& token, std::size_t offset) { return token.range.start < offset; });
          if (reads_any_from(tokens, static_cast<std::size_t>(after - tokens.begin()), assigned) ||
              callable_reads_any(tokens, assigned, context)) {
            // Dropping the render here sends the loop to the preserved count below.
            render.reset();
          }
        }
        if (!render) {
          ++result.preserved_loop_count;
          return;
        }
        result.edits.push_back(
            {.replacement = std::move(render->text), .start = block.start, .end = block.end});
        result.replacements.insert(result.replacements.end(),
                                   std::make_move_iterator(render->replacements.begin()),
                                   std::make_move_iterator(render->replacements.end()));
      },
      [&] { ++result.preserved_loop_count; });
  return result;
}

// Passes neither a layout nor a place for the assigned names: an indented loop's copies keep their
// own columns, and a caller with a `@while` has to find later reads of its variables itself.
std::optional<StaticScssLoopRender>
render_static_scss_loop_block_with_bindings(const StaticScssLoopBlock& block,
                                            const StaticScssBindings& bindings, std::size_t offset,
                                            const StaticScssEvaluationContext& context) {
  return render_loop(block, bindings, offset, BodyPlace{.body_start = block.body_start},
                     std::nullopt, context, nullptr);
}

// `bindings` must be keyed by canonical names. `body_start` has to be the body's offset in the
// stylesheet, since it shifts both the places of resolution and the recorded ranges.
std::optional<std::pair<std::string, Replacements>>
render_static_scss_loop_body(std::string_view body, std::size_t body_start,
                             const StaticScssBindings& bindings,
                             const StaticScssEvaluationContext& context,
                             std::span<const StaticStylesheetByteRange> removed) {
  return render_body(body, BodyPlace{.body_start = body_start}, bindings, context, removed);
}

std::optional<std::string>
resolve_static_scss_value_statically(std::string_view text, const StaticScssBindings& bindings,
                                     std::size_t offset,
                                     const StaticScssEvaluationContext& context) {
  auto answer = scss_evaluation::resolve_static_scss_function_value_with_bindings(
      text, bindings, offset, scss_evaluation::STATIC_SCSS_EVALUATION_FUEL, context);
  if (answer.outcome != StaticValueResolutionOutcome::Resolved || !answer.rendered_value) {
    return std::nullopt;
  }
  return std::move(answer.rendered_value);
}

// Accepts a whole number with an optional sign: `3`, `-2` and `+4` pass, while `3px`, `1.5` and a
// lone sign give none.
std::optional<int32_t> resolve_static_scss_for_loop_bound_with_bindings(
    std::string_view bound, const StaticScssBindings& bindings, std::size_t offset,
    const StaticScssEvaluationContext& context) {
  const auto value = resolve_static_scss_value_statically(bound, bindings, offset, context);
  if (!value) return std::nullopt;
  std::string_view text = zavel_value_lattice::trim_white_space(*value);
  const bool negative = !text.empty() && text.front() == '-';
  // `from_chars` reads no `+`, so the sign is taken off first and a minus is put back by hand.
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  // Read as 64 bits so that the most negative 32-bit value fits its sign.
  int64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const int64_t signed_value = negative ? -magnitude : magnitude;
  // The value -2147483648 passes, though its magnitude is one more than the largest 32-bit value;
  // 2147483648 without the sign does not.
  if (signed_value < std::numeric_limits<int32_t>::min() ||
      signed_value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(signed_value);
}

// A search of plain text, so a `$` or one of these words in a string or comment refuses the text
// as well. Plain at-rules such as `@media` pass.
bool static_scss_loop_replacement_is_static_css_subset(std::string_view text) {
  if (text.find('$') != std::string_view::npos) return false;
  const CssKeywordText folded(text);
  for (const std::string_view word : {"@mixin", "@function", "@return", "@include", "@content",
                                      "@if", "@for", "@each", "@while"}) {
    if (folded.contains(word)) return false;
  }
  return true;
}

std::optional<std::string> render_static_scss_mixin_loop_control_flow_body(
    std::string_view body, StyleDialect dialect, const StaticScssBindings& bindings,
    std::string_view indentation, std::size_t offset, const StaticScssEvaluationContext& context) {
  if (!is_scss_or_sass(dialect) || !static_scss_source_contains_loop_candidate(body)) {
    return std::string(body);
  }
  return render_static_scss_mixin_loop_control_flow_body_with_fuel(
      body, dialect, bindings, indentation, offset, context, MAX_STATIC_SCSS_MIXIN_LOOP_ROUNDS);
}

// One round unrolls the loops it finds and puts the results into a new text, which the next round
// reads again. `fuel` is the number of rounds left; with 0 on entry the answer is none even for a
// body without loops.
std::optional<std::string> render_static_scss_mixin_loop_control_flow_body_with_fuel(
    std::string_view body, StyleDialect dialect, const StaticScssBindings& bindings,
    std::string_view indentation, std::size_t offset, const StaticScssEvaluationContext& context,
    uint64_t fuel) {
  std::string current(body);
  for (; fuel > 0; --fuel) {
    // Tokenized again in each round because the edits of the last one moved the offsets.
    const auto tokens = zavel_parser::parse::tokenize(current, dialect).tokens;
    std::vector<edits::StaticStylesheetEvaluationEdit> changes;
    for (std::size_t at = 0; at < tokens.size(); ++at) {
      if (!static_scss_token_is_loop_at_keyword(tokens[at])) continue;
      auto block = static_scss_loop_block(current, dialect, tokens, at);
      // Stricter than the stylesheet walk: a single loop that fails gives up the whole body.
      if (!block) return std::nullopt;
      Names assigned;
      // A mixin body's text is not the stylesheet's: every value of it is
      // resolved at the place the rendering reads the stylesheet from.
      auto render = render_loop(*block, bindings, offset,
                                BodyPlace{.body_start = block->body_start, .fixed = offset},
                                std::nullopt, context, &assigned);
      // A variable assigned by a `@while` must not be read after it in the body, since the copies
      // no longer carry the assignments.
      if (!render || reads_any_from(tokens, block->next_token_index, assigned)) return std::nullopt;
      // Copies of an indented loop were joined without a layout, so their later lines get the
      // caller's indentation here.
      std::string text =
          dialect == StyleDialect::Sass && !indentation.empty() && !render->text.empty()
              ? indent_continuation_lines(render->text, indentation)
              : std::move(render->text);
      changes.push_back({.replacement = std::move(text), .start = block->start, .end = block->end});
      at = block->next_token_index - 1;
    }
    // No loop keyword is left as a token, so a match of the text test, say in a comment, ends
    // here.
    if (changes.empty()) return current;
    auto rendered = edits::apply_static_stylesheet_evaluation_edits(current, std::move(changes));
    if (!rendered) return std::nullopt;
    current = std::move(*rendered);
    if (!static_scss_source_contains_loop_candidate(current)) return current;
  }
  return std::nullopt;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_loop_control_flow
