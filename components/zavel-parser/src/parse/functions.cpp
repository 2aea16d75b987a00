// Function calls: the name, the parenthesised arguments, and the checks the
// math, colour and reference functions make on their arguments.
#include "zavel-parser/src/parse/parser.hpp"

#include "zavel-parser/src/diagnostics.hpp"
#include "zavel-parser/src/parse/flat_value.hpp"
#include "zavel-parser/src/token_cursor.hpp"

#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <optional>
#include <span>

namespace zavel_parser::parse {

using syntax_helpers::ArgumentHead;
using zavel_syntax::keyword::CssKeywordText;

namespace {

// What a lookahead over the top-level arguments of a call found.
struct ArgumentScan {
  // The number of arguments, when the call's `)` was reached; 0 when the
  // last argument is empty, as in `f()` and `f(a,)`.
  std::optional<std::size_t> count;
  // Whether an argument is empty: a comma with nothing before it, or a
  // trailing comma.
  bool has_empty_argument = false;
  bool has_top_level_comma = false;
  // Whether, read as a comma-separated list up to where the scan ended, an
  // item is empty: as `has_empty_argument`, and also when the scan ended on
  // a stop right after a comma.
  bool has_empty_list_item = false;
  // Whether a bracket or brace stands inside the arguments. Without one, the
  // call's other lookaheads, which count parentheses alone or parentheses
  // and brackets apart, end where this one did and find the same commas.
  bool has_brackets = false;
  // Whether the arguments are closed and flat (flat_value.hpp).
  bool is_flat = false;
  // Whether no token of `CALL_BREAKING_KINDS` stands among the arguments.
  bool is_plain = true;
  // Whether a `=`, `<`, `>` or `:` stands among the top-level arguments: no
  // expression of plain CSS holds one (`alpha(opacity=0)`, `type(<number>)`).
  bool has_comparison_or_colon = false;
};

// The `StopSet::kind_bit`s of the kinds an argument scan handles besides its
// stops; every kind without a bit of its own shares one with
// `SassIndentedNewline`, which is trivia.
constexpr uint64_t WATCHED_ARGUMENT_BITS = [] {
  uint64_t bits = 0;
  for (SyntaxKind kind :
       {SyntaxKind::Whitespace, SyntaxKind::LineComment, SyntaxKind::BlockComment,
        SyntaxKind::SassIndentedNewline, SyntaxKind::Comma, SyntaxKind::LeftParen,
        SyntaxKind::RightParen, SyntaxKind::LeftBracket, SyntaxKind::RightBracket,
        SyntaxKind::LeftBrace, SyntaxKind::RightBrace, SyntaxKind::Semicolon, SyntaxKind::Equals,
        SyntaxKind::LessThan, SyntaxKind::GreaterThan, SyntaxKind::Colon}) {
    bits |= StopSet::kind_bit(kind);
  }
  return bits;
}();

// How deep a scan of arguments reads nested groups itself. A group deeper
// down is read through its summary (`Parser::nested_group`), made once for
// it and every group inside it: each token is then read by the few calls
// closest around it, not by every call around it, however deep calls nest,
// while the shallow nesting of everyday values costs no summary.
constexpr std::size_t ARGUMENT_SCAN_INLINE_DEPTH = 4;

// Scans the arguments after the `(` at `open_index` of the tokens of
// `parser`, all bracket kinds counted as one depth and interpolation bodies
// passed over; a stop ends the scan without a count.
ArgumentScan scan_arguments(const Parser& parser, std::size_t open_index, const StopSet& stops) {
  const std::span<const lex::Token> tokens = parser.tokens();
  ArgumentScan scan;
  std::size_t depth = 0;
  std::size_t commas = 0;
  bool argument_is_filled = false;
  bool seen_any = false;
  FlatValueTracker flat;
  // The kinds the loop looks at one by one: trivia, separators, brackets
  // and stops. Any other token just fills its argument.
  const uint64_t watched_bits = stops.bits() | WATCHED_ARGUMENT_BITS;
  for (std::size_t i = open_index + 1; i < tokens.size(); ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if ((StopSet::kind_bit(kind) & watched_bits) == 0) {
      flat.step(kind, depth == 0);
      seen_any = true;
      argument_is_filled = true;
      continue;
    }
    if (syntax_helpers::is_trivia(kind)) {
      flat.step(kind, true);
      continue;
    }
    if (depth == 0 && kind == SyntaxKind::RightParen) {
      scan.count = argument_is_filled ? commas + 1 : 0;
      scan.has_empty_argument |= seen_any && !argument_is_filled;
      scan.is_flat = flat.is_flat();
      break;
    }
    if (syntax_helpers::value_scan_ends_at(stops, kind, depth == 0)) break;
    flat.step(kind, depth == 0);
    if (CALL_BREAKING_KINDS.contains(kind)) scan.is_plain = false;
    seen_any = true;
    if (depth == 0 && kind == SyntaxKind::Comma) {
      scan.has_empty_argument |= !argument_is_filled;
      scan.has_top_level_comma = true;
      ++commas;
      argument_is_filled = false;
      continue;
    }
    argument_is_filled = true;
    switch (kind) {
    case SyntaxKind::Equals:
    case SyntaxKind::LessThan:
    case SyntaxKind::GreaterThan:
    case SyntaxKind::Colon:
      scan.has_comparison_or_colon |= depth == 0;
      break;
    case SyntaxKind::LeftBracket:
    case SyntaxKind::LeftBrace:
    case SyntaxKind::LeftParen: {
      scan.has_brackets |= kind != SyntaxKind::LeftParen;
      if (depth + 1 < ARGUMENT_SCAN_INLINE_DEPTH) {
        ++depth;
        break;
      }
      // Below the arguments' own level only a statement end among the
      // stops ends the scan, and only brackets and call-breaking tokens
      // count.
      const Parser::NestedGroupSummary& group = parser.nested_group(i);
      if (const auto stop = group.first_stop(stops)) {
        scan.has_brackets |= stop->before.has_brackets;
        scan.is_plain &= !stop->before.is_breaking;
        i = tokens.size();
        break;
      }
      scan.has_brackets |= group.flags.has_brackets;
      scan.is_plain &= !group.flags.is_breaking;
      flat.step_over_group(group.flags.is_breaking);
      i = group.close ? *group.close : tokens.size();
      break;
    }
    case SyntaxKind::RightBracket:
    case SyntaxKind::RightBrace:
      scan.has_brackets = true;
      if (depth > 0) --depth;
      break;
    case SyntaxKind::RightParen:
      if (depth > 0) --depth;
      break;
    default:
      i = parser.skip_interpolation_body(i);
      break;
    }
  }
  scan.has_empty_list_item = scan.has_empty_argument || !argument_is_filled;
  return scan;
}

// Whether the arguments after the `(` at `open_index` of the tokens of
// `parser`, up to `stops`, hold at their top level a token that no
// expression of the preprocessors reads: an `=` that is no part of `==`,
// `!=`, `<=` or `>=` (`alpha(opacity=0)`), or a `<` or `>` with no operand
// on one side (`type(<number>)`).
[[gnu::noinline]] bool has_preprocessor_raw_token(const Parser& parser, std::size_t open_index,
                                                  const StopSet& stops) {
  const std::span<const lex::Token> tokens = parser.tokens();
  const auto is_adjacent = [&](std::size_t first) {
    return tokens[first].range.end == tokens[first + 1].range.start;
  };
  const token_cursor::TokenCursor cursor(tokens);
  syntax_helpers::BracketDepth depth;
  // The kind of the significant token before, at the top level or not.
  SyntaxKind before = SyntaxKind::LeftParen;
  for (std::size_t i = open_index + 1; i < tokens.size(); ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (syntax_helpers::is_trivia(kind)) continue;
    const bool is_top_level = depth.is_top_level();
    if (kind == SyntaxKind::RightParen && is_top_level) return false;
    if (syntax_helpers::value_scan_ends_at(stops, kind, is_top_level)) return false;
    depth.step(kind);
    if (is_top_level && kind == SyntaxKind::Equals) {
      const bool joins_next =
          i + 1 < tokens.size() && tokens[i + 1].kind == SyntaxKind::Equals && is_adjacent(i);
      const bool joins_previous =
          (tokens[i - 1].kind == SyntaxKind::Equals || tokens[i - 1].kind == SyntaxKind::LessThan ||
           tokens[i - 1].kind == SyntaxKind::GreaterThan ||
           (tokens[i - 1].kind == SyntaxKind::Delim && tokens[i - 1].text() == "!")) &&
          is_adjacent(i - 1);
      if (!joins_next && !joins_previous) return true;
    } else if (is_top_level && (kind == SyntaxKind::LessThan || kind == SyntaxKind::GreaterThan)) {
      const SyntaxKind after = cursor.kind_after(i);
      if (before == SyntaxKind::LeftParen || before == SyntaxKind::Comma ||
          after == SyntaxKind::RightParen || after == SyntaxKind::Comma) {
        return true;
      }
    }
    before = kind;
    i = parser.skip_interpolation_body(i);
  }
  return false;
}

// The first significant token of the arguments after the `(` at
// `open_index`; none when they are empty or a token of `stops` ends them.
const lex::Token* first_argument_token(std::span<const lex::Token> tokens, std::size_t open_index,
                                       const StopSet& stops) {
  const std::size_t first = token_cursor::TokenCursor(tokens).next_significant(open_index);
  if (first >= tokens.size()) return nullptr;
  const lex::Token& token = tokens[first];
  if (token.kind == SyntaxKind::RightParen || stops.contains(token.kind)) return nullptr;
  return &token;
}

// Whether `head`, the first significant token of a CSS call's arguments
// (none when they are empty or missing), fits `rule`.
bool argument_head_fits(ArgumentHead rule, const lex::Token* head) {
  if (rule == ArgumentHead::Any) return true;
  if (head == nullptr) return false;
  switch (rule) {
  case ArgumentHead::Any:
    return true;
  case ArgumentHead::CustomProperty:
    return head->kind == SyntaxKind::CustomPropertyName;
  case ArgumentHead::CustomPropertyOrName:
    return head->kind == SyntaxKind::CustomPropertyName || head->kind == SyntaxKind::Ident;
  case ArgumentHead::Name:
    return head->kind == SyntaxKind::Ident;
  case ArgumentHead::InKeyword:
    return CssKeywordText(head->text()).equals("in");
  }
  assert(false && "every rule is handled above");
  return true;
}

// Whether `kind` names a function whose value stands in for the call before
// the value around it is read: `var()`, `env()`, `attr()` and `if()`.
bool is_substitution_function(std::optional<SyntaxKind> kind) {
  return kind == SyntaxKind::VarFunction || kind == SyntaxKind::EnvFunction ||
         kind == SyntaxKind::AttrFunction || kind == SyntaxKind::IfFunction;
}

// Whether a call of a substitution function stands anywhere among the
// arguments after the `(` at `open_index`, up to their `)` or a token of
// `stops`: the arguments are then read only once it is replaced, so their
// count and head cannot be told from the source (`color-mix(var(--a), red,
// 85%)`).
[[gnu::noinline]] bool holds_substitution_call(std::span<const lex::Token> tokens,
                                               std::size_t open_index, const StopSet& stops) {
  std::size_t depth = 0;
  for (std::size_t i = open_index + 1; i < tokens.size(); ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (kind == SyntaxKind::LeftParen) {
      ++depth;
    } else if (kind == SyntaxKind::RightParen) {
      if (depth == 0) return false;
      --depth;
    } else if (syntax_helpers::value_scan_ends_at(stops, kind, depth == 0)) {
      return false;
    } else if (kind == SyntaxKind::Ident && i + 1 < tokens.size() &&
               tokens[i + 1].kind == SyntaxKind::LeftParen &&
               is_substitution_function(
                   syntax_helpers::specialized_function_kind(tokens[i].text()))) {
      return true;
    }
  }
  return false;
}

// The statement ends, in the order of `first_statement_ends`.
constexpr std::array<SyntaxKind, 4> STATEMENT_END_KINDS = {
    SyntaxKind::Semicolon, SyntaxKind::RightBrace, SyntaxKind::SassDedent,
    SyntaxKind::SassOptionalSemicolon};

std::optional<std::size_t> statement_end_index(SyntaxKind kind) {
  const auto found = std::ranges::find(STATEMENT_END_KINDS, kind);
  if (found == STATEMENT_END_KINDS.end()) return std::nullopt;
  return static_cast<std::size_t>(found - STATEMENT_END_KINDS.begin());
}

}  // namespace

std::optional<Parser::NestedGroupSummary::StatementEnd>
Parser::NestedGroupSummary::first_stop(const StopSet& stops) const {
  std::optional<StatementEnd> first;
  for (std::size_t k = 0; k < STATEMENT_END_KINDS.size(); ++k) {
    const std::optional<StatementEnd>& end = first_statement_ends[k];
    if (end && stops.contains(STATEMENT_END_KINDS[k]) && (!first || end->at < first->at)) {
      first = end;
    }
  }
  return first;
}

const Parser::NestedGroupSummary& Parser::nested_group(std::size_t open) const {
  if (const auto found = nested_groups_.find(open); found != nested_groups_.end()) {
    return found->second;
  }
  // One pass sums up the group and every group nested in it, each as its
  // closer comes, with a stack of the groups still open: however deep they
  // nest, each token is read once.
  struct OpenGroup {
    std::size_t open = 0;
    NestedGroupSummary summary;
  };
  std::vector<OpenGroup> stack{{.open = open, .summary = {}}};
  // The last bracket and call-breaking token read: a group's flags are set
  // when one stands after its opener (every token read lies after `open`,
  // so 0 is none).
  std::size_t last_bracket = 0;
  std::size_t last_breaking = 0;
  const auto flags_after = [&](std::size_t opener) {
    return NestedGroupFlags{.has_brackets = last_bracket > opener,
                            .is_breaking = last_breaking > opener};
  };
  // For each statement end, how many groups from the bottom of the stack
  // have met one: the groups opened since are the ones still to meet it.
  std::array<std::size_t, STATEMENT_END_KINDS.size()> met{};
  // Notes a statement end of kind `k` at `at` in every open group that has
  // met none, `inner` being the flags that a group summed up before read
  // before it.
  const auto meet_statement_end = [&](std::size_t k, uint32_t at, NestedGroupFlags inner) {
    for (std::size_t g = met[k]; g < stack.size(); ++g) {
      const NestedGroupFlags before = flags_after(stack[g].open);
      stack[g].summary.first_statement_ends[k] = NestedGroupSummary::StatementEnd{
          .at = at,
          .before = {.has_brackets = before.has_brackets || inner.has_brackets,
                     .is_breaking = before.is_breaking || inner.is_breaking}};
    }
    met[k] = stack.size();
  };
  const auto close_innermost = [&](std::optional<uint32_t> close) {
    OpenGroup group = std::move(stack.back());
    stack.pop_back();
    group.summary.close = close;
    group.summary.flags = flags_after(group.open);
    for (std::size_t& count : met) count = std::min(count, stack.size());
    nested_groups_.insert_or_assign(group.open, std::move(group.summary));
  };
  for (std::size_t i = open + 1; i < tokens_.size() && !stack.empty(); ++i) {
    const SyntaxKind kind = tokens_[i].kind;
    if (const std::optional<std::size_t> k = statement_end_index(kind)) {
      meet_statement_end(*k, static_cast<uint32_t>(i), {});
    }
    switch (kind) {
    case SyntaxKind::LeftBracket:
    case SyntaxKind::LeftBrace:
    case SyntaxKind::LeftParen: {
      if (kind != SyntaxKind::LeftParen) last_bracket = last_breaking = i;
      const auto found = nested_groups_.find(i);
      if (found == nested_groups_.end()) {
        stack.push_back({.open = i, .summary = {}});
        break;
      }
      // Summed up by an earlier pass: its tokens count without a reading.
      const NestedGroupSummary& inner = found->second;
      for (std::size_t k = 0; k < STATEMENT_END_KINDS.size(); ++k) {
        if (const auto& end = inner.first_statement_ends[k])
          meet_statement_end(k, end->at, end->before);
      }
      if (inner.flags.has_brackets) last_bracket = i + 1;
      if (inner.flags.is_breaking) last_breaking = i + 1;
      i = inner.close ? *inner.close : tokens_.size();
      break;
    }
    case SyntaxKind::RightBracket:
    case SyntaxKind::RightBrace:
      last_bracket = last_breaking = i;
      close_innermost(static_cast<uint32_t>(i));
      break;
    case SyntaxKind::RightParen:
      close_innermost(static_cast<uint32_t>(i));
      break;
    default:
      if (CALL_BREAKING_KINDS.contains(kind)) last_breaking = i;
      i = skip_interpolation_body(i);
      break;
    }
  }
  while (!stack.empty()) close_innermost(std::nullopt);
  return nested_groups_.at(open);
}

void Parser::parse_function_call(const StopSet& stops) {
  last_call_is_plain_ = false;
  if (recover_if_too_deep()) return;
  const GroupNesting group(*this);
  // A member of a Sass module (`math.div(…)`) is called through its
  // namespace; it is no CSS function, so the CSS tables do not apply to it.
  const std::size_t name_index = module_member_at(pos_).value_or(pos_);
  const bool is_module_member = name_index != pos_;
  const bool has_name = name_index < tokens_.size();
  // A name that is no CSS function has the traits of an unknown one.
  const syntax_helpers::FunctionTraits& traits = syntax_helpers::function_traits(
      has_name && !is_module_member ? tokens_[name_index].text() : std::string_view());
  const std::optional<SyntaxKind> specialized = traits.specialized_kind;
  // The branches of `if()` are separated by semicolons, which end neither
  // its arguments nor the call.
  const bool is_if = specialized == SyntaxKind::IfFunction;
  std::optional<StopSet> if_stops;
  const StopSet& call_stops =
      is_if ? if_stops.emplace(
                  stops.without(SyntaxKind::Semicolon).without(SyntaxKind::SassOptionalSemicolon))
            : stops;

  const std::size_t open = name_index + 1;
  const bool has_open = has_name && kind_at(open) == SyntaxKind::LeftParen;
  bool is_closed = false;
  ArgumentScan arguments;
  if (has_open) {
    arguments = scan_arguments(*this, open, call_stops);
    is_closed = arguments.has_brackets
                    ? scan_group(open, SyntaxKind::RightParen, call_stops).is_closed
                    : arguments.count.has_value();
  }

  // The fallback of `var()`, `env()` and `attr()`, all after the first
  // comma, is any run of tokens, none included (`var(--a,)`): an empty item
  // there is no error, an empty first argument still is. Asked only of
  // arguments with an empty item.
  const auto empty_items_are_fallback = [&] {
    return specialized != SyntaxKind::IfFunction && is_substitution_function(specialized) &&
           kind_at(significant_from(open + 1)) != SyntaxKind::Comma;
  };

  start_node(is_closed ? SyntaxKind::FunctionCall : SyntaxKind::BogusFunctionCall);
  if (specialized) start_node(*specialized);
  while (pos_ <= name_index && !at_end()) token_current();  // the namespace, the dot, the name
  if (at(SyntaxKind::LeftParen)) {
    token_current();
    start_node(is_closed ? SyntaxKind::FunctionArguments : SyntaxKind::BogusFunctionArguments);
    const StopSet argument_stops = syntax_helpers::function_argument_recovery(call_stops);
    // A comma of the arguments selects the list, also where the caller's
    // stops hold commas. Without brackets and commas among the stops, the
    // argument scan ended where a scan of the value would, and saw the same.
    const bool is_argument_scan_exact =
        !arguments.has_brackets && !call_stops.contains(SyntaxKind::Comma);
    const auto arguments_are_list = [&] {
      if (argument_stops.contains(current())) return false;
      if (is_argument_scan_exact) return arguments.has_top_level_comma;
      return scan_value(argument_stops.without(SyntaxKind::Comma)).has_top_level_comma;
    };
    // Arguments that hold a token no expression reads are kept as component
    // values: in CSS a top-level `=`, `<`, `>` or `:` (`alpha(opacity=0)`,
    // `type(<number>)`); in the preprocessors, whose expressions compare and
    // whose keyword arguments have colons, such a token outside a comparison.
    const auto arguments_are_raw = [&] {
      return arguments.has_comparison_or_colon &&
             (dialect_ == StyleDialect::Css ||
              has_preprocessor_raw_token(*this, open, argument_stops));
    };
    if (is_if || traits.takes_conditions || arguments_are_raw()) {
      parse_component_value_list_until(argument_stops);
    } else if (dialect_ == StyleDialect::Css && is_argument_scan_exact && arguments.is_flat &&
               nesting_allows(1)) {
      // As in a declaration: the expression grammar would build the same.
      parse_flat_css_value(
          {.has_top_level_comma = arguments.has_top_level_comma,
           .has_empty_item = arguments.has_empty_list_item && !empty_items_are_fallback()},
          argument_stops);
    } else if (arguments_are_list()) {
      const bool is_bogus = (is_argument_scan_exact ? arguments.has_empty_list_item
                                                    : scan_value(argument_stops).has_empty_item) &&
                            !empty_items_are_fallback();
      if (is_scss_like()) {
        // A comma may end the arguments of a SCSS call: a second look tells
        // that from an empty argument.
        parse_scss_arguments(argument_stops,
                             is_bogus && scss_arguments_have_empty_one(argument_stops)
                                 ? SyntaxKind::BogusValueList
                                 : SyntaxKind::ValueList);
      } else {
        parse_value_list_until(argument_stops, is_bogus);
      }
    } else if (is_scss_like()) {
      parse_scss_arguments(argument_stops, std::nullopt);
    } else {
      parse_value_until(argument_stops);
    }
    finish_node();
    if (at(SyntaxKind::RightParen)) {
      token_current();
    } else {
      record_diagnostic(diagnostics::UNTERMINATED_FUNCTION_CALL);
    }
  }

  // The checks are those of the CSS functions, made in CSS alone. A
  // preprocessor's compiler is the judge of its calls: Sass and Less pass a
  // call of `var`, `env`, `attr` or `color-mix` through whatever its
  // arguments (`var(var(--a))`, `color-mix(red, blue, 1%)`, `var($name)`), and
  // have functions of their own under the names of the math functions, with
  // other signatures (`round($x)`, `min($list...)`).
  if (traits.has_argument_checks && dialect_ == StyleDialect::Css) {
    // A substitution function's own arguments are checked as written; the
    // checks of any other call hold only when no substitution stands among
    // its arguments, which is asked only of a failed check.
    const auto is_checked = [&] {
      return is_substitution_function(specialized) || !has_open ||
             !holds_substitution_call(tokens_, open, call_stops);
    };
    if (arguments.count && !traits.accepts_argument_count(*arguments.count) && is_checked()) {
      record_diagnostic_at(name_index, diagnostics::INVALID_ARGUMENT_COUNT);
    }
    if (arguments.has_empty_argument && traits.requires_filled_arguments && is_checked()) {
      record_diagnostic_at(name_index, diagnostics::EMPTY_ARGUMENT);
    }
    if (!argument_head_fits(traits.argument_head,
                            has_open ? first_argument_token(tokens_, open, call_stops) : nullptr) &&
        is_checked()) {
      record_diagnostic_at(name_index, diagnostics::INVALID_ARGUMENT_HEAD);
    }
  }
  if (specialized) finish_node();
  finish_node();
  last_call_is_plain_ = is_closed && arguments.is_plain;
}

}  // namespace zavel_parser::parse
