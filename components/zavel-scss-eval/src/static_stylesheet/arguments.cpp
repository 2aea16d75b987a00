/*
 * Checks and takes apart the texts of SCSS call arguments and parameters, and turns a function's
 * return text into an abstract value. Splitting and named-value reading share one safety test, and
 * a single unsafe piece rejects the whole input rather than being dropped. Return values are
 * reduced first and then parsed again if they may still hold an operator, so that an expression
 * left standing is reported as raw text and not as an exact value.
 */
#include "zavel-scss-eval/src/static_stylesheet/arguments.hpp"

#include "green_tree/src/cursor.hpp"
#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/split.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <cstddef>

namespace zavel_scss_eval::static_stylesheet::arguments {

namespace {

std::string_view trim(std::string_view text) { return zavel_value_lattice::trim_white_space(text); }

namespace split = zavel_syntax::split;

// Arguments as `ScssArgumentNestingScan` reads them.
constexpr split::TopLevelSplit ARGUMENTS{.separator = ',',
                                         .nesting =
                                             split::PARENTHESES | split::BRACKETS | split::STRINGS,
                                         .balance = split::Balance::Strict,
                                         .empty = split::EmptyPiece::Fails};

// Finds an operation the reducer left standing: sass would evaluate it (or
// refuse it), so the text as written is not the value sass prints.
struct OperationVisitor {
  // Once set, the flag stays set, so nodes visited later cannot hide an operation already found.
  bool has_operation = false;

  bool enter(const green_tree::CursorNode& node) {
    const zavel_syntax::SyntaxKind kind = zavel_syntax::from_raw(node.green->kind());
    has_operation = has_operation || kind == zavel_syntax::SyntaxKind::BinaryExpression ||
                    kind == zavel_syntax::SyntaxKind::UnaryExpression;
    return !has_operation;
  }
  void leave(const green_tree::CursorNode&) {}
  bool token(const green_tree::CursorToken&) { return !has_operation; }
};

// Whether `text` may hold an operation at all: every operator has one of
// these characters or is one of these words, and most values have neither,
// which spares them the parse.
bool may_hold_operation(std::string_view text) {
  // False positives are fine here: "inline-block" has a "-" and merely costs a parse, while "red"
  // skips it.
  if (text.find_first_of("+-*/%=<>!") != std::string_view::npos) return true;
  const zavel_syntax::keyword::CssKeywordText words(text);
  return words.contains("and") || words.contains("or") || words.contains("not");
}

bool holds_unfolded_operation(std::string_view text) {
  if (!may_hold_operation(text)) return false;
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_entry_point(
      text, zavel_syntax::StyleDialect::Scss, zavel_parser::parse::ParseEntryPoint::Value);
  // Text that does not parse cleanly counts as holding an operation, so the caller falls back to
  // raw instead of claiming an exact value.
  if (!parse.diagnostics.empty()) return true;
  green_tree::TreeCursor cursor(parse.token_texts());
  OperationVisitor visitor;
  cursor.walk(*parse.green, parse.source_offset, visitor);
  return visitor.has_operation;
}

}  // namespace

// `$a != 1` passes, while `1 !important` and a "!" at the very end fail. Text without any "!"
// passes.
bool static_scss_bang_usage_is_comparison_only(std::string_view text) {
  for (std::size_t at = text.find('!'); at != std::string_view::npos; at = text.find('!', at + 1)) {
    if (at + 1 >= text.size() || text[at + 1] != '=') return false;
  }
  return true;
}

// The searches ignore quoting, so `"a;b"` is refused too, and the brace test also refuses
// interpolation such as `#{$a}`.
bool scss_call_argument_is_safe(std::string_view text) {
  return !text.empty() && text.find("...") == std::string_view::npos &&
         text.find_first_of(";{}") == std::string_view::npos &&
         static_scss_bang_usage_is_comparison_only(text);
}

// Empty text is a call without arguments and gives an empty list, which differs from none, the
// answer for text that is refused. In `1px, rgb(1, 2, 3)` only the first comma separates, giving
// two pieces.
std::optional<std::vector<std::string>> split_scss_call_arguments(std::string_view text) {
  text = trim(text);
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  bool safe = true;
  const bool held =
      split::for_each_top_level_piece<ARGUMENTS>(text, [&](std::string_view piece, std::size_t) {
        // The flag latches: after one unsafe piece nothing more is collected, and the pieces
        // gathered so far are discarded below.
        safe = safe && scss_call_argument_is_safe(piece);
        if (safe) pieces.emplace_back(piece);
      });
  if (!held || !safe) return std::nullopt;
  return pieces;
}

// Only the first colon outside nesting separates name from value: `$a: (b: c)` gives "$a" and "(b:
// c)", while `(b: c)` alone is positional. A top-level colon after anything but a whole variable
// name, as in `a: 1`, is rejected, and so is an empty value. A positional result carries no text
// and has not been through the safety test.
ScssNamedValueSplit scss_named_value_from_text(std::string_view text) {
  ScssArgumentNestingScan scan;
  std::optional<std::size_t> colon;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    if (!scan.step(byte)) return ScssRejectedValue{};
    if (byte == ':' && !colon && scan.at_top_level()) colon = at;
  }
  if (!scan.is_closed()) return ScssRejectedValue{};
  if (!colon) return ScssPositionalValue{};
  const std::string_view name = trim(text.substr(0, *colon));
  const std::string_view value = trim(text.substr(*colon + 1));
  const bool is_variable = name.size() > 1 && name.front() == '$' &&
                           static_stylesheet::variables::variable_name_end(name, 1) == name.size();
  if (!is_variable || !scss_call_argument_is_safe(value)) return ScssRejectedValue{};
  return ScssNamedValue{.name = std::string(name), .value = std::string(value)};
}

// What follows the name is ignored, so `$a: 10px` gives "$a" with its "$" kept. A lone "$" or a
// rest parameter such as `$args...` gives none.
std::optional<std::string> scss_parameter_name_from_text(std::string_view text) {
  text = trim(text);
  if (text.empty() || text.front() != '$' || text.find("...") != std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t end = static_stylesheet::variables::variable_name_end(text, 1);
  if (end <= 1) return std::nullopt;
  return std::string(text.substr(0, end));
}

zavel_abstract_value::AbstractCssValueV0 static_scss_return_abstract_value(std::string_view text) {
  using zavel_abstract_value::AbstractCssValueV0;
  const std::string reduced = value_eval::reduce_static_scss_value(std::string(text));
  AbstractCssValueV0 value =
      zavel_abstract_value::property_value::abstract_css_value_from_text(reduced);
  // The canonical writer accepts «1px - 4» as it stands; sass prints -3px.
  if (std::holds_alternative<AbstractCssValueV0::Exact>(value.shape) &&
      holds_unfolded_operation(reduced)) {
    return AbstractCssValueV0{AbstractCssValueV0::Raw{.value = std::string(trim(reduced))}};
  }
  return value;
}

}  // namespace zavel_scss_eval::static_stylesheet::arguments
