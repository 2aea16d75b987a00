/*
 * Works out which values the variables of SCSS @for, @each and @while loops take, either joined
 * into one abstract value per variable or as one frame of bindings per iteration. Headers are read
 * under the bindings in force before the loop; a @while also needs its body, whose assignments
 * give the step that is then walked from the start value until the condition fails. Nested loops
 * are folded in the order given, each header being read once per frame built so far, so an inner
 * bound can depend on an outer variable. When a loop can't be worked out, the frame functions
 * return nothing, while the joined ones fall back to a wider value such as Top. Nothing is kept
 * between calls.
 */
#include "zavel-scss-eval/src/control_flow/loop_values.hpp"

#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/header_values.hpp"
#include "zavel-scss-eval/src/control_flow/static_loop_frames.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <limits>
#include <set>
#include <span>
#include <utility>

namespace zavel_scss_eval::control_flow::loop_values {
namespace {

using header_values::scss_header_value_from_bindings;
using static_loop_frames::MAX_STATIC_LOOP_ITERATIONS;
// One cap serves for the distinct values of a set, the steps of a @while walk and the combined
// frames of nested loops, which bounds the work done for a loop that would not end.
constexpr std::size_t MAX_STATIC_LOOP_VALUES = MAX_STATIC_LOOP_ITERATIONS;

using zavel_abstract_value::AbstractCssValueV0;
using zavel_abstract_value::property_value::abstract_css_value_from_text;
using zavel_abstract_value::property_value::join_abstract_css_values;
using zavel_syntax::SyntaxKind;
using Bindings = static_stylesheet::variables::ScssVariableBindings;
using IntegerSet = std::set<int32_t>;
using Token = zavel_parser::lex::Token;

// The start of every join here. Left unjoined it means no value at all, which is how a loop that
// does not run is told from one whose values are unknown.
const AbstractCssValueV0 BOTTOM{AbstractCssValueV0::Bottom{}};
// Stands for any value, and is used where a variable is known to change but its values can't be
// listed.
const AbstractCssValueV0 TOP{AbstractCssValueV0::Top{}};

// The frames of an @each `header` whose source is read under `bindings`.
std::optional<std::vector<static_loop_frames::StaticScssLoopBindingFrame>>
each_loop_binding_frames(std::string_view header, const Bindings& bindings) {
  return static_loop_frames::parse_static_scss_each_loop_binding_frames(
      header,
      [&bindings](std::string_view source) { return static_each_source_text(source, bindings); });
}

std::string_view trim(std::string_view text) { return zavel_value_lattice::trim_white_space(text); }

char lower_ascii(char byte) {
  // Only A to Z change, so the bytes of multi-byte UTF-8 characters pass through as they are.
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  // Only `text` is folded, so `lower` must already be lower case. Lengths must match too: a mere
  // prefix is not equal.
  return std::ranges::equal(text, lower,
                            [](char byte, char expected) { return lower_ascii(byte) == expected; });
}

// The one text a value stands for, owned.
std::optional<std::string> single_text(const AbstractCssValueV0& value) {
  const std::optional<std::string_view> text = header_values::single_substitution_text(value);
  if (!text) return std::nullopt;
  // The copy matters because callers pass temporaries, and a view into one would dangle once the
  // call's full expression ends.
  return std::string(*text);
}

// Whether the trimmed `text` is one "$" reference and nothing else.
bool is_lone_variable_reference(std::string_view text) {
  // The size test keeps a bare "$" out, and the name must reach the very end, so "$a" passes and
  // "$a + 1" does not.
  return text.size() > 1 && text.front() == '$' &&
         static_stylesheet::variables::variable_name_end(text, 1) == text.size();
}

// Reads the whole text as one integer: "12" and "+5" pass, while "12px", "1.5" and an empty text
// give nothing.
std::optional<int32_t> parse_static_for_loop_integer(std::string_view text) {
  // `from_chars` takes a "-" but no "+", and never white space.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // After a dropped "+" a digit must follow; otherwise `from_chars` would take the "-" of "+-5"
    // and read -5.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  }
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The error covers an empty text and a number out of range, such as 2147483648. The end test
  // covers anything left over, such as the "px" of "3px".
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Reduces the text before parsing it, so a member that only becomes an integer by reduction still
// counts. An @for bound gets no such step here and must already be an integer when it reaches the
// parser. The result is trimmed again because the parser takes no white space.
std::optional<int32_t> parse_static_while_integer_text(std::string_view text) {
  const std::string reduced = value_eval::reduce_static_scss_value(std::string(trim(text)));
  return parse_static_for_loop_integer(trim(reduced));
}

AbstractCssValueV0 abstract_css_value_from_integer(int32_t value) {
  return abstract_css_value_from_text(std::to_string(value));
}

AbstractCssValueV0 abstract_css_value_from_static_integers(const IntegerSet& integers) {
  // An empty set leaves Bottom in place, and `static_while_loop_binding_frames` relies on that to
  // see a loop with no iterations.
  AbstractCssValueV0 joined = BOTTOM;
  for (const int32_t value : integers) {
    joined = join_abstract_css_values(joined, abstract_css_value_from_integer(value));
  }
  return joined;
}

// The integers of a value: its one text, or every member of a set, each of
// which must read as one.
template <class ParseInteger>
std::optional<std::vector<int32_t>> integers_of(const AbstractCssValueV0& value,
                                                ParseInteger&& parse_integer) {
  const std::vector<std::string> texts = header_values::candidate_texts(value);
  // A value with no candidate texts is unknown, not a value with zero integers, so a present
  // result holds at least one integer.
  if (texts.empty()) return std::nullopt;
  std::vector<int32_t> integers;
  for (const std::string& text : texts) {
    const std::optional<int32_t> integer = parse_integer(text);
    // One member that is no integer voids the whole list. Dropping just that member would leave
    // out iterations the loop may run.
    if (!integer) return std::nullopt;
    integers.push_back(*integer);
  }
  return integers;
}

std::optional<std::vector<int32_t>> parse_static_for_loop_bound_values(std::string_view text,
                                                                       const Bindings& bindings) {
  return integers_of(scss_header_value_from_bindings(text, bindings),
                     [](std::string_view member) { return parse_static_for_loop_integer(member); });
}

std::optional<std::vector<int32_t>> static_while_integer_values(const AbstractCssValueV0& value) {
  return integers_of(
      value, [](std::string_view member) { return parse_static_while_integer_text(member); });
}

// Every value an @for runs through for every pair of bounds; absent past 64.
std::optional<IntegerSet> static_for_loop_value_set(std::span<const int32_t> starts,
                                                    std::span<const int32_t> ends, bool inclusive) {
  IntegerSet set;
  for (const int32_t start : starts) {
    for (const int32_t end : ends) {
      const auto values = static_loop_frames::static_scss_for_loop_values(start, end, inclusive);
      if (!values) return std::nullopt;
      // Pairs overlap, and the set keeps each value once: start 1 with inclusive ends 3 and 5
      // gives 1 to 5, five values and not eight.
      set.insert(values->begin(), values->end());
      // Tested after each pair, so many bounds can't build up a large set before the limit is
      // noticed.
      if (set.size() > MAX_STATIC_LOOP_VALUES) return std::nullopt;
    }
  }
  return set;
}

// The @for variable and the set of values it runs through, when `header`
// reads as an @for whose bounds both evaluate; the set is absent past 64.
struct ForLoopValues {
  std::string variable;
  std::optional<IntegerSet> values;
};

std::optional<ForLoopValues> static_for_loop_values(std::string_view header,
                                                    const Bindings& bindings) {
  const auto parsed = static_loop_frames::parse_static_scss_for_loop_header(header);
  if (!parsed) return std::nullopt;
  const auto starts = parse_static_for_loop_bound_values(parsed->start, bindings);
  const auto ends = parse_static_for_loop_bound_values(parsed->end, bindings);
  // An absent result lets the callers go on to read the header as another kind of loop. A present
  // result with absent `values` stops them, since the header is then known to be an @for.
  if (!starts || !ends) return std::nullopt;
  return ForLoopValues{.variable = parsed->variable,
                       .values = static_for_loop_value_set(*starts, *ends, parsed->inclusive)};
}

// ---- @while bodies ----

bool is_body_trivia(SyntaxKind kind) {
  return kind == SyntaxKind::Whitespace || kind == SyntaxKind::LineComment ||
         kind == SyntaxKind::BlockComment || kind == SyntaxKind::SassIndentedNewline ||
         kind == SyntaxKind::ScssSilentComment;
}

// The tokens of `text` read as indented Sass; views into `text`.
std::vector<Token> indented_tokens(std::string_view text) {
  // Bodies cut out of braces are lexed in this dialect too. That is why the walks below accept
  // both a semicolon and the indented statement ends, and count braces as well.
  zavel_parser::lex::Tokenizer<> tokenizer(text, zavel_syntax::StyleDialect::Sass);
  tokenizer.tokenize();
  return tokenizer.take_tokens();
}

// The index of the first token at or after `from` that is no trivia, or the
// end.
std::size_t next_non_trivia(std::span<const Token> tokens, std::size_t from) {
  while (from < tokens.size() && is_body_trivia(tokens[from].kind)) ++from;
  return from;
}

// Returns the text between the first indent and the dedent that matches it, as a view into
// `slice`.
std::optional<std::string_view> indented_body_text(std::string_view slice) {
  const std::vector<Token> tokens = indented_tokens(slice);
  std::optional<uint32_t> body_start;
  int64_t depth = 0;
  for (const Token& token : tokens) {
    if (!body_start) {
      // A statement that ends before any indent means the block has no indented body.
      if (token.kind == SyntaxKind::Semicolon) return std::nullopt;
      if (token.kind == SyntaxKind::SassOptionalSemicolon) return std::nullopt;
      if (token.kind == SyntaxKind::SassIndent) {
        body_start = token.range.end;
        depth = 1;
      }
      continue;
    }
    if (token.kind == SyntaxKind::SassIndent) ++depth;
    // The first indent sets the depth to 1 and a nested one raises it to 2, so the nested dedent
    // only brings it back to 1. The body ends at the dedent that reaches 0.
    if (token.kind == SyntaxKind::SassDedent && --depth == 0) {
      return slice.substr(*body_start, token.range.start - *body_start);
    }
  }
  // Reached when there is no indent, or when the outer one is not closed.
  return std::nullopt;
}

std::optional<int32_t> checked_add(int32_t left, int32_t right) {
  int32_t sum = 0;
  // Overflow is reported instead of computed, since signed overflow is undefined behaviour.
  if (__builtin_add_overflow(left, right, &sum)) return std::nullopt;
  return sum;
}

int32_t saturating_negate(int32_t value) {
  // The minimum has no positive counterpart in 32 bits, so -2147483648 gives 2147483647 instead of
  // overflowing.
  return value == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max()
                                                      : -value;
}

// The integer the expression after the operator at `operator_index` gives:
// up to the first statement end at parenthesis depth 0, evaluated under
// `bindings`.
std::optional<int32_t> static_while_integer_expression_after(std::string_view body,
                                                             std::span<const Token> tokens,
                                                             std::size_t operator_index,
                                                             const Bindings& bindings) {
  const std::size_t first = next_non_trivia(tokens, operator_index + 1);
  if (first >= tokens.size()) return std::nullopt;
  int64_t depth = 0;
  for (std::size_t at = first; at < tokens.size(); ++at) {
    const SyntaxKind kind = tokens[at].kind;
    // Statement ends count only outside parentheses. An indent also ends the expression, since
    // what follows it belongs to a nested block.
    if (depth == 0 && (kind == SyntaxKind::Semicolon || kind == SyntaxKind::SassIndent ||
                       kind == SyntaxKind::SassOptionalSemicolon)) {
      // Token ranges are offsets into the lexed text, so `body` must be the very text that
      // `tokens` came from. For "$i: $i + 2;" with the operator at "+", the cut is "2".
      const uint32_t start = tokens[first].range.start;
      const std::string_view text = trim(body.substr(start, tokens[at].range.start - start));
      const std::optional<std::string> single =
          single_text(scss_header_value_from_bindings(text, bindings));
      // A term that may have several values gives no single step, even if each of them is an
      // integer.
      if (!single) return std::nullopt;
      return parse_static_while_integer_text(*single);
    }
    if (kind == SyntaxKind::LeftParen) ++depth;
    // The depth is tested before it is lowered, so a closing parenthesis without an opening one
    // ends the search with nothing.
    if (kind == SyntaxKind::RightParen && depth-- == 0) return std::nullopt;
  }
  // An expression counts only when a statement end closes it; running out of tokens gives nothing.
  return std::nullopt;
}

bool names_variable(const Token& token, std::string_view canonical) {
  // Both sides are compared in canonical form, so `canonical` must already be canonical while the
  // token may use another spelling of the same name.
  return token.kind == SyntaxKind::ScssVariable &&
         static_stylesheet::variables::canonical_scss_variable_name(token.text()) == canonical;
}

// The variables `body` assigns, first spelling of each canonical name.
std::vector<std::string> assigned_variables(std::string_view body) {
  const std::vector<Token> tokens = indented_tokens(body);
  std::vector<std::string> assigned;
  std::set<std::string> seen;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != SyntaxKind::ScssVariable) continue;
    const std::size_t next = next_non_trivia(tokens, at + 1);
    if (next >= tokens.size()) continue;
    const SyntaxKind kind = tokens[next].kind;
    // Only a variable followed by ":", "+=" or "-=" is assigned, with trivia between them ignored.
    // Any other use is a read.
    if (kind != SyntaxKind::Colon && kind != SyntaxKind::PlusEquals &&
        kind != SyntaxKind::MinusEquals) {
      continue;
    }
    if (seen.insert(static_stylesheet::variables::canonical_scss_variable_name(tokens[at].text()))
            .second) {
      assigned.emplace_back(tokens[at].text());
    }
  }
  return assigned;
}

// ---- @while conditions ----

enum class Comparison : uint8_t { Less, Greater, Equal, NotEqual, LessOrEqual, GreaterOrEqual };

bool compare(int32_t left, Comparison comparison, int32_t right) {
  switch (comparison) {
  case Comparison::Less:
    return left < right;
  case Comparison::Greater:
    return left > right;
  case Comparison::Equal:
    return left == right;
  case Comparison::NotEqual:
    return left != right;
  case Comparison::LessOrEqual:
    return left <= right;
  case Comparison::GreaterOrEqual:
    return left >= right;
  }
  assert(false && "every comparison is handled");
  return false;
}

// Swaps the sides of a comparison and does not negate it: "5 > $i" becomes "$i < 5". Equality and
// inequality read the same from both sides.
Comparison mirrored(Comparison comparison) {
  switch (comparison) {
  case Comparison::Less:
    return Comparison::Greater;
  case Comparison::Greater:
    return Comparison::Less;
  case Comparison::LessOrEqual:
    return Comparison::GreaterOrEqual;
  case Comparison::GreaterOrEqual:
    return Comparison::LessOrEqual;
  case Comparison::Equal:
  case Comparison::NotEqual:
    return comparison;
  }
  assert(false && "every comparison is handled");
  return comparison;
}

struct TokenKindText {
  SyntaxKind kind = SyntaxKind::Unknown;
  // Needed for a delimiter, whose kind alone does not tell which character it is.
  std::string_view text;
};

// Operators of two characters arrive as two tokens: "<=" is a less-than followed by an equals
// sign, and "!=" is a "!" delimiter followed by one. A lone "=" is no comparison and gives
// nothing.
std::optional<Comparison> read_comparison(const std::vector<TokenKindText>& tokens) {
  if (tokens.size() == 1) {
    if (tokens[0].kind == SyntaxKind::LessThan) return Comparison::Less;
    if (tokens[0].kind == SyntaxKind::GreaterThan) return Comparison::Greater;
    return std::nullopt;
  }
  if (tokens.size() != 2 || tokens[1].kind != SyntaxKind::Equals) return std::nullopt;
  switch (tokens[0].kind) {
  case SyntaxKind::Equals:
    return Comparison::Equal;
  case SyntaxKind::Delim:
    if (tokens[0].text != "!") return std::nullopt;
    return Comparison::NotEqual;
  case SyntaxKind::LessThan:
    return Comparison::LessOrEqual;
  case SyntaxKind::GreaterThan:
    return Comparison::GreaterOrEqual;
  default:
    return std::nullopt;
  }
}

bool is_condition_operand_kind(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::Value:
  case SyntaxKind::BinaryExpression:
  case SyntaxKind::UnaryExpression:
  case SyntaxKind::ParenthesizedExpression:
  case SyntaxKind::DimensionValue:
  case SyntaxKind::ColorValue:
  case SyntaxKind::IdentifierValue:
  case SyntaxKind::StringValue:
  case SyntaxKind::NumberValue:
  case SyntaxKind::PercentageValue:
  case SyntaxKind::ComponentValue:
  case SyntaxKind::CustomPropertyValue:
  case SyntaxKind::ScssVariableReference:
  case SyntaxKind::ScssList:
  case SyntaxKind::ScssCondition:
    return true;
  default:
    return false;
  }
}

// Walks the tree depth first with its own stack and returns the first match, so an outer
// expression is found before one nested in it.
std::optional<green_tree::SyntaxNode> first_binary_expression(const green_tree::SyntaxNode& root) {
  std::vector<green_tree::SyntaxNode> stack{root};
  while (!stack.empty()) {
    green_tree::SyntaxNode node = std::move(stack.back());
    stack.pop_back();
    if (zavel_syntax::from_raw(node.kind()) == SyntaxKind::BinaryExpression) return node;
    std::vector<green_tree::SyntaxNode> children = node.children();
    // Children are pushed in reverse so that the leftmost is popped first and the search keeps
    // source order.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      stack.push_back(std::move(*child));
    }
  }
  return std::nullopt;
}

// A @while condition read as «side operator side».
struct ComparisonCondition {
  std::string left;
  Comparison comparison = Comparison::Less;
  std::string right;
};

// The callers pass a whole loop header, so `condition` can still begin with "@while". The
// comparison is therefore searched for in the parsed tree instead of being expected at its root.
std::optional<ComparisonCondition> read_comparison_condition(std::string_view condition) {
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_entry_point(
      condition, zavel_syntax::StyleDialect::Scss, zavel_parser::parse::ParseEntryPoint::Value);
  // One diagnostic is enough to reject the condition, so no comparison is read from a tree built
  // by error recovery.
  if (!parse.diagnostics.empty()) return std::nullopt;
  const std::optional<green_tree::SyntaxNode> binary =
      first_binary_expression(parse.syntax()->root());
  if (!binary) return std::nullopt;
  std::vector<green_tree::TextRange> operands;
  std::vector<TokenKindText> operator_tokens;
  for (const green_tree::SyntaxElement& element : binary->children_with_tokens()) {
    const SyntaxKind kind = zavel_syntax::from_raw(element.kind());
    if (element.is_node()) {
      if (is_condition_operand_kind(kind)) operands.push_back(element.text_range());
      continue;
    }
    // Operator tokens are gathered only between the first and the second operand; those before or
    // after, and trivia in between, do not count.
    if (operands.size() != 1 || zavel_syntax::is_trivia(kind) ||
        kind == SyntaxKind::SassIndentedNewline) {
      continue;
    }
    operator_tokens.push_back({kind, element.as_token()->text()});
  }
  if (operands.size() != 2) return std::nullopt;
  const std::optional<Comparison> comparison = read_comparison(operator_tokens);
  if (!comparison) return std::nullopt;
  // Ranges are offsets into the parsed text, so each side is cut from `condition` itself, and
  // copied so that the result does not depend on it.
  const auto side = [condition](green_tree::TextRange range) {
    return std::string(trim(condition.substr(range.start, range.end - range.start)));
  };
  ComparisonCondition read{
      .left = side(operands[0]), .comparison = *comparison, .right = side(operands[1])};
  if (read.left.empty() || read.right.empty()) return std::nullopt;
  return read;
}

bool static_scss_side_is_binding(std::string_view side, std::string_view variable) {
  const std::string_view trimmed = trim(side);
  // The side must be the variable alone: "$i" matches, but "$i + 1" does not, because the limit
  // would then apply to another number than the variable's value.
  return is_lone_variable_reference(trimmed) &&
         static_stylesheet::variables::canonical_scss_variable_name(trimmed) ==
             static_stylesheet::variables::canonical_scss_variable_name(variable);
}

// The values of x while `x comparison limit` holds, stepping from `start`;
// absent when that runs past 64 values or overflows.
bool add_stepped_values(int32_t start, Comparison comparison, int32_t limit, StaticWhileStep step,
                        IntegerSet& values) {
  // On failure `values` may already hold part of the walk, so the caller has to drop the whole
  // set.
  switch (step.kind) {
  case StaticWhileStep::Kind::Known: {
    // With no change per iteration the walk can't reach an end, so a zero step is refused before
    // the condition is even tested.
    if (step.step == 0) return false;
    int32_t x = start;
    // The condition is tested before each value is added, as @while does: start 1, "< 5" and step
    // 2 add 1 and 3, then stop at 5.
    for (std::size_t added = 0; compare(x, comparison, limit); ++added) {
      // Exactly the limit may be added; one step more fails. This also ends a walk that moves away
      // from its limit, such as "$i > 0" with step 1.
      if (added == MAX_STATIC_LOOP_VALUES) return false;
      values.insert(x);
      const std::optional<int32_t> next = checked_add(x, step.step);
      if (!next) return false;
      x = *next;
    }
    return true;
  }
  case StaticWhileStep::Kind::NoUsableStep:
    // Without a step only one case is certain: the condition fails at the start, so the loop adds
    // nothing. If it holds, the later values are unknown.
    return !compare(start, comparison, limit);
  case StaticWhileStep::Kind::NoBody: {
    // With no body to read, each integer from the start towards the limit is taken: start 1 and "<
    // 5" give 1 to 4. The bounds use 64 bits so that `limit` - 1 and `limit` + 1 can't overflow at
    // the ends of the 32-bit range.
    int64_t low = 0;
    int64_t high = -1;
    switch (comparison) {
    case Comparison::Less:
      low = start, high = int64_t{limit} - 1;
      break;
    case Comparison::LessOrEqual:
      low = start, high = limit;
      break;
    case Comparison::Greater:
      low = int64_t{limit} + 1, high = start;
      break;
    case Comparison::GreaterOrEqual:
      low = limit, high = start;
      break;
    case Comparison::Equal:
    case Comparison::NotEqual:
      // Equality and inequality don't say in which direction the variable moves, so there is no
      // range to take.
      return false;
    }
    // The condition already fails at the start, so the loop does not run; that is a success that
    // adds nothing.
    if (high < low) return true;
    if (high - low + 1 > static_cast<int64_t>(MAX_STATIC_LOOP_VALUES)) return false;
    // A range that is not empty lies between `start` and `limit`, so each value fits the cast back
    // to 32 bits.
    for (int64_t x = low; x <= high; ++x) values.insert(static_cast<int32_t>(x));
    return true;
  }
  }
  assert(false && "every step kind is handled");
  return false;
}

std::vector<ScssControlFlowBindingValue> top_bindings(const std::vector<std::string>& names) {
  std::vector<ScssControlFlowBindingValue> bindings;
  for (const std::string& name : names) bindings.push_back({.name = name, .value = TOP});
  return bindings;
}

// One frame per iteration of one loop under `bindings`, as the contexts
// walk reads it.
std::optional<std::vector<ScssControlFlowBindingFrame>>
loop_binding_frames(const ScssControlFlowLoopContext& context, const Bindings& bindings) {
  const std::optional<std::string_view> body =
      context.body ? std::optional<std::string_view>(*context.body) : std::nullopt;
  const std::string_view header = trim(context.header);
  // The at-word is matched in any letter case. A header without it, such as a bare condition, can
  // still be read as a @while at the end of this function.
  if (header.size() >= 6 && equals_ignoring_ascii_case(header.substr(0, 6), "@while")) {
    return static_while_loop_binding_frames(context.header, body, bindings);
  }
  if (const std::optional<ForLoopValues> for_loop =
          static_for_loop_values(context.header, bindings)) {
    // The header is a known @for here, so too many values ends the reading instead of trying it as
    // an @each.
    if (!for_loop->values) return std::nullopt;
    std::vector<ScssControlFlowBindingFrame> frames;
    // The set is sorted, so frames come in ascending order even for an @for that counts down, and
    // a value shared by several pairs of bounds gives one frame.
    for (const int32_t value : *for_loop->values) {
      frames.push_back(
          {{.name = for_loop->variable, .value = abstract_css_value_from_integer(value)}});
    }
    return frames;
  }
  if (const auto each = each_loop_binding_frames(context.header, bindings)) {
    std::vector<ScssControlFlowBindingFrame> frames;
    for (const static_loop_frames::StaticScssLoopBindingFrame& each_frame : *each) {
      ScssControlFlowBindingFrame& frame = frames.emplace_back();
      // An @each with several variables puts them all in the same frame, so values that belong to
      // one iteration stay together.
      for (const auto& [name, text] : each_frame) {
        frame.push_back({.name = name, .value = abstract_css_value_from_text(text)});
      }
    }
    return frames;
  }
  return static_while_loop_binding_frames(context.header, body, bindings);
}

}  // namespace

// Lists the variables a loop header sets. "@for $i from 1 through $n" gives "$i" alone, since only
// the part before the keyword is searched. A header that does not split at its keyword, such as
// "@while $i < $n", gives the variables of the whole text.
std::vector<std::string> loop_carried_bindings(std::string_view header) {
  // "from" as a whole word, words split at Unicode white space.
  bool has_from = false;
  std::size_t word_start = 0;
  for (std::size_t at = 0; at <= header.size();) {
    zavel_syntax::utf8::CodePoint point{0, 1};
    if (at < header.size()) point = zavel_syntax::utf8::decode(header, at);
    if (at == header.size() || zavel_syntax::utf8::is_white_space(point.value)) {
      // The comparison is for whole words, so a variable called "$from" does not make the header
      // an @for.
      has_from = has_from ||
                 equals_ignoring_ascii_case(header.substr(word_start, at - word_start), "from");
      word_start = at + point.length;
    }
    at += point.length;
  }
  const auto split =
      static_loop_frames::static_scss_split_header_at_keyword(header, has_from ? "from" : "in");
  return static_stylesheet::variables::variable_names_in_text_preserving_order(split ? split->first
                                                                                     : header);
}

std::optional<std::string> static_each_source_text(std::string_view source,
                                                   const Bindings& bindings) {
  const std::string_view trimmed = trim(source);
  // A lone variable is looked up directly, and an unbound one gives nothing. Other sources go
  // through the header evaluation below. Either way the result must be one text, as a list can't
  // be split into items while several texts are possible.
  if (is_lone_variable_reference(trimmed)) {
    const auto bound = static_stylesheet::variables::static_scss_binding_value(bindings, trimmed);
    if (!bound) return std::nullopt;
    return single_text(*bound);
  }
  return single_text(scss_header_value_from_bindings(source, bindings));
}

// Gives one value that covers all iterations, for callers that don't need to know which variable
// gets which part. The @for reading comes first; what it does not recognize is treated as an
// @each, and a header with no source after "in" is evaluated as a plain value.
AbstractCssValueV0 loop_carried_value(std::string_view header, const Bindings& bindings) {
  if (const std::optional<ForLoopValues> for_loop = static_for_loop_values(header, bindings)) {
    if (!for_loop->values) return TOP;
    return abstract_css_value_from_static_integers(*for_loop->values);
  }
  const auto split = static_loop_frames::static_scss_split_header_at_keyword(header, "in");
  const std::string_view source = split ? trim(split->second) : std::string_view();
  if (source.empty()) return scss_header_value_from_bindings(header, bindings);
  if (const std::optional<std::string> text = static_each_source_text(source, bindings)) {
    const auto items = static_loop_frames::parse_static_scss_each_single_values(*text);
    // Fewer than two items, or more than the limit, are not joined here; the header is evaluated
    // as a whole instead.
    if (!items || items->size() < 2 || items->size() > MAX_STATIC_LOOP_VALUES) {
      return scss_header_value_from_bindings(header, bindings);
    }
    AbstractCssValueV0 joined = BOTTOM;
    for (const std::string& item : *items) {
      joined = join_abstract_css_values(joined, abstract_css_value_from_text(item));
    }
    return joined;
  }
  // The source has no single text, so the values of the variables it names are joined to stand for
  // the items. A name without a binding contributes Top.
  const std::vector<std::string> names =
      static_stylesheet::variables::variable_names_in_text(source);
  if (names.empty()) return scss_header_value_from_bindings(header, bindings);
  AbstractCssValueV0 joined = BOTTOM;
  for (const std::string& name : names) {
    joined = join_abstract_css_values(
        joined,
        static_stylesheet::variables::static_scss_binding_value(bindings, name).value_or(TOP));
  }
  return joined;
}

std::vector<ScssControlFlowBindingValue> loop_carried_binding_values(std::string_view header,
                                                                     const Bindings& bindings) {
  const auto frames = each_loop_binding_frames(header, bindings);
  // Frames let each variable keep its own values. Two frames with $k: a, $v: 1 and $k: b, $v: 2
  // merge to a or b for $k and 1 or 2 for $v, where the fallback below gives both names the same
  // value.
  if (frames && frames->size() >= 2) {
    std::vector<ScssControlFlowBindingValue> merged;
    for (const static_loop_frames::StaticScssLoopBindingFrame& frame : *frames) {
      for (const auto& [name, text] : frame) {
        const std::string canonical =
            static_stylesheet::variables::canonical_scss_variable_name(name);
        // The linear search keeps the order and the spelling in which names were first seen, while
        // matching them by canonical name.
        const auto same =
            std::ranges::find_if(merged, [&](const ScssControlFlowBindingValue& seen) {
              return static_stylesheet::variables::canonical_scss_variable_name(seen.name) ==
                     canonical;
            });
        AbstractCssValueV0 value = abstract_css_value_from_text(text);
        if (same == merged.end()) {
          merged.push_back({.name = name, .value = std::move(value)});
        } else {
          same->value = join_abstract_css_values(same->value, value);
        }
      }
    }
    if (!merged.empty()) return merged;
  }
  // The value is worked out once from the whole header and then copied to each variable the header
  // sets.
  const AbstractCssValueV0 value = loop_carried_value(header, bindings);
  std::vector<ScssControlFlowBindingValue> carried;
  for (std::string& name : loop_carried_bindings(header)) {
    carried.push_back({.name = std::move(name), .value = value});
  }
  return carried;
}

// The result is a view into `source`, so it is valid only as long as that text is.
std::optional<std::string_view>
control_flow_block_body_text(std::string_view source,
                             const model::ZavelScssEvalControlFlowBlockV0& block) {
  const uint64_t start = block.source_span_start;
  const uint64_t end = block.source_span_end;
  // Checked first because the span comes with the block and is not tied to this `source`: a
  // reversed or too long span, or one that cuts a UTF-8 character, gives nothing instead of a bad
  // slice.
  if (start > end || end > source.size() || !zavel_syntax::utf8::is_boundary(source, start) ||
      !zavel_syntax::utf8::is_boundary(source, end)) {
    return std::nullopt;
  }
  const std::string_view slice = source.substr(start, end - start);
  // The first opening and the last closing brace are taken, so nested rules stay inside: "@while
  // $i < 3 { a { b: c } }" gives " a { b: c } ". Empty braces give an empty body, which is not the
  // same as an absent one.
  const std::size_t open = slice.find('{');
  const std::size_t close = slice.rfind('}');
  if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
    return slice.substr(open + 1, close - open - 1);
  }
  return indented_body_text(slice);
}

// Adds up what one pass through the body does to `variable`: "$i: $i + 2; $i -= 1;" gives a step
// of 1. An absent body is reported apart from a body whose step can't be read, because
// `add_stepped_values` assumes a range for the first and not for the second.
StaticWhileStep static_while_assignment_step(std::optional<std::string_view> body,
                                             std::string_view variable, const Bindings& bindings) {
  using Kind = StaticWhileStep::Kind;
  if (!body) return {.kind = Kind::NoBody};
  const std::vector<Token> tokens = indented_tokens(*body);
  const std::string canonical =
      static_stylesheet::variables::canonical_scss_variable_name(variable);
  const StaticWhileStep no_step{.kind = Kind::NoUsableStep};
  int64_t depth = 0;
  int32_t sum = 0;
  bool has_term = false;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const SyntaxKind kind = tokens[at].kind;
    if (kind == SyntaxKind::LeftBrace) ++depth;
    // A closing brace with no opening one means the body was not cut cleanly, so no step is taken
    // from it.
    if (kind == SyntaxKind::RightBrace && depth-- == 0) return no_step;
    if (!names_variable(tokens[at], canonical)) continue;
    const std::size_t next = next_non_trivia(tokens, at + 1);
    if (next >= tokens.size()) continue;
    std::optional<std::size_t> operator_index;
    bool negate = false;
    switch (tokens[next].kind) {
    case SyntaxKind::Colon: {
      const std::size_t self = next_non_trivia(tokens, next + 1);
      // A plain assignment counts only in the form of the variable itself plus or minus a term.
      // "$i: 5" and "$i: 2 + $i" give no usable step.
      if (self >= tokens.size() || !names_variable(tokens[self], canonical)) return no_step;
      const std::size_t sign = next_non_trivia(tokens, self + 1);
      if (sign >= tokens.size() ||
          (tokens[sign].kind != SyntaxKind::Plus && tokens[sign].kind != SyntaxKind::Minus)) {
        return no_step;
      }
      operator_index = sign;
      negate = tokens[sign].kind == SyntaxKind::Minus;
      break;
    }
    case SyntaxKind::PlusEquals:
      operator_index = next;
      break;
    case SyntaxKind::MinusEquals:
      operator_index = next;
      negate = true;
      break;
    default:
      // This also covers the right-hand "$i" of "$i: $i + 2", which the walk meets next and which
      // "+" follows, so the assignment is not counted twice.
      continue;  // the variable is only read here
    }
    // An assignment inside nested braces need not run once per iteration, so its term can't be
    // added to a fixed step. Mere reads at that depth have already been skipped above.
    if (depth != 0) return no_step;
    const std::optional<int32_t> term =
        static_while_integer_expression_after(*body, tokens, *operator_index, bindings);
    if (!term) return no_step;
    const std::optional<int32_t> next_sum =
        checked_add(sum, negate ? saturating_negate(*term) : *term);
    if (!next_sum) return no_step;
    sum = *next_sum;
    has_term = true;
  }
  // A body that does not assign the variable has no step, which is kept apart from assignments
  // that cancel out: those give a known step of 0, which the walk refuses.
  if (!has_term) return no_step;
  return {.kind = Kind::Known, .step = sum};
}

std::optional<std::vector<ScssControlFlowBindingValue>>
static_while_condition_loop_binding_values(std::string_view condition, const Bindings& bindings,
                                           const std::vector<std::string>& variables,
                                           StaticWhileStep step) {
  // The walk follows one variable against fixed limits; with several candidates it is not known
  // which one moves.
  if (variables.size() != 1) return std::nullopt;
  const std::string& variable = variables.front();
  const std::optional<ComparisonCondition> read = read_comparison_condition(trim(condition));
  if (!read) return std::nullopt;
  const auto bound = static_stylesheet::variables::static_scss_binding_value(bindings, variable);
  if (!bound) return std::nullopt;
  // The value bound before the loop is the start, and each of its candidates is walked.
  const auto starts = static_while_integer_values(*bound);
  if (!starts) return std::nullopt;
  Comparison comparison = read->comparison;
  std::optional<std::vector<int32_t>> limits;
  if (static_scss_side_is_binding(read->left, variable)) {
    limits = static_while_integer_values(scss_header_value_from_bindings(read->right, bindings));
  } else if (static_scss_side_is_binding(read->right, variable)) {
    limits = static_while_integer_values(scss_header_value_from_bindings(read->left, bindings));
    // The walk expects the variable on the left, so with "5 > $i" the limit is read from the left
    // side and the comparison is turned around.
    comparison = mirrored(comparison);
  } else {
    return std::nullopt;
  }
  if (!limits) return std::nullopt;
  IntegerSet values;
  for (const int32_t start : *starts) {
    for (const int32_t limit : *limits) {
      // One pair that can't be followed voids the result, since the values of the others alone
      // would be incomplete. Starts 1 and 2 with limit "< 5" and step 2 give 1, 3 and 2, 4, joined
      // as 1 to 4.
      if (!add_stepped_values(start, comparison, limit, step, values)) return std::nullopt;
      if (values.size() > MAX_STATIC_LOOP_VALUES) return std::nullopt;
    }
  }
  // If the condition fails for each pair, the set is empty and the variable is bound to Bottom;
  // the result is still present.
  return std::vector<ScssControlFlowBindingValue>{
      {.name = variable, .value = abstract_css_value_from_static_integers(values)}};
}

std::vector<ScssControlFlowBindingValue>
while_loop_carried_binding_values(std::string_view source,
                                  const model::ZavelScssEvalControlFlowBlockV0& block,
                                  const Bindings& bindings) {
  const std::optional<std::string_view> body = control_flow_block_body_text(source, block);
  std::vector<std::string> variables = loop_carried_bindings(block.header_text);
  if (body) {
    std::set<std::string> assigned;
    for (const std::string& name : assigned_variables(*body)) {
      assigned.insert(static_stylesheet::variables::canonical_scss_variable_name(name));
    }
    const auto is_assigned = [&assigned](const std::string& name) {
      return assigned.contains(static_stylesheet::variables::canonical_scss_variable_name(name));
    };
    // A condition such as "$i < $n" names two variables. If the body assigns only "$i", dropping
    // "$n" leaves the single variable the walk needs. If it assigns neither, both are kept.
    if (std::ranges::any_of(variables, is_assigned)) {
      std::erase_if(variables, [&](const std::string& name) { return !is_assigned(name); });
    }
  }
  // The empty case is split off so that `front` is not called on an empty list. With several
  // variables left the step does not matter, because the next call refuses them.
  const StaticWhileStep step =
      variables.empty() ? StaticWhileStep{.kind = StaticWhileStep::Kind::NoBody}
                        : static_while_assignment_step(body, variables.front(), bindings);
  auto values =
      static_while_condition_loop_binding_values(block.header_text, bindings, variables, step);
  // Each variable still in the list becomes Top. One dropped above gets no entry here, as the body
  // leaves it unchanged.
  if (!values) return top_bindings(variables);
  return std::move(*values);
}

std::optional<std::vector<ScssControlFlowBindingFrame>>
static_while_loop_binding_frames(std::string_view header, std::optional<std::string_view> body,
                                 const Bindings& bindings) {
  const std::vector<std::string> variables = loop_carried_bindings(header);
  // No narrowing by assignments happens here, so "$i < $n" gives nothing even when only "$i"
  // changes.
  if (variables.size() != 1) return std::nullopt;
  const StaticWhileStep step = static_while_assignment_step(body, variables.front(), bindings);
  const auto values = static_while_condition_loop_binding_values(header, bindings, variables, step);
  if (!values || values->size() != 1) return std::nullopt;
  const ScssControlFlowBindingValue& binding = values->front();
  // Bottom means that the condition fails from the start: zero iterations, returned as an empty
  // list and not as absent.
  if (std::holds_alternative<AbstractCssValueV0::Bottom>(binding.value.shape)) {
    return std::vector<ScssControlFlowBindingFrame>{};
  }
  const auto* set = std::get_if<AbstractCssValueV0::FiniteSet>(&binding.value.shape);
  // Only a finite set is split into frames, one for each member; a value of another shape gives
  // nothing.
  if (set == nullptr) return std::nullopt;
  std::vector<ScssControlFlowBindingFrame> frames;
  for (const std::string& member : set->values) {
    frames.push_back({{.name = binding.name, .value = abstract_css_value_from_text(member)}});
  }
  return frames;
}

// Builds the frames of nested loops, with `contexts` ordered from the outermost in. With $i from 1
// through 2 outside and $j from 1 through $i inside, the frames are (1, 1), (2, 1) and (2, 2).
std::optional<std::vector<ScssControlFlowBindingFrame>>
loop_carried_binding_frames_for_contexts(const std::vector<ScssControlFlowLoopContext>& contexts,
                                         const Bindings& bindings) {
  // No loops gives an absent result, while loops that do not run give an empty list.
  if (contexts.empty()) return std::nullopt;
  // One empty frame is the seed: the first loop is read once, under the plain bindings. With no
  // frame at all the walk would yield nothing.
  std::vector<ScssControlFlowBindingFrame> frames(1);
  for (const ScssControlFlowLoopContext& context : contexts) {
    std::vector<ScssControlFlowBindingFrame> next;
    for (const ScssControlFlowBindingFrame& frame : frames) {
      // Each frame gets its own copy, so the values of one outer iteration don't reach the next.
      // Keys are canonical, and a loop variable replaces an outer binding of the same name.
      Bindings frame_bindings = bindings;
      for (const ScssControlFlowBindingValue& binding : frame) {
        frame_bindings.insert_or_assign(
            static_stylesheet::variables::canonical_scss_variable_name(binding.name),
            binding.value);
      }
      const auto loop_frames = loop_binding_frames(context, frame_bindings);
      if (!loop_frames) return std::nullopt;
      for (const ScssControlFlowBindingFrame& loop_frame : *loop_frames) {
        // The limit counts combined frames over all outer ones, so two nested loops of 10
        // iterations each already exceed it.
        if (next.size() == MAX_STATIC_LOOP_VALUES) return std::nullopt;
        ScssControlFlowBindingFrame& combined = next.emplace_back(frame);
        // Inner bindings go after the outer ones. When both use the same name, the inner one is
        // assigned last on the next level and so wins.
        combined.insert(combined.end(), loop_frame.begin(), loop_frame.end());
      }
    }
    // A loop with no iterations leaves this empty, and the contexts after it then add nothing and
    // are not read.
    frames = std::move(next);
  }
  return frames;
}

}  // namespace zavel_scss_eval::control_flow::loop_values
