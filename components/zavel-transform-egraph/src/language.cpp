/*
 * Reads and prints the nodes of CSS rewrite terms and turns raw CSS text into leaves those terms
 * can hold. KIND_ROWS serves both directions: read_node finds an inner kind by text and child
 * count, and node_text indexes the table by kind. One digit reader, read_signed_digits, decides
 * what a number is for leaves and for calc() operands alike. Apart from the constant table and one
 * immutable language object there is no shared state.
 */
#include "zavel-transform-egraph/src/language.hpp"

#include "egraph/src/sexpr.hpp"

#include <charconv>

namespace zavel_transform_egraph::language {

namespace {

// A row is reached by the numeric value of its CssRewriteKind, so a new kind needs its row at the
// same position as in the enum; one inserted elsewhere would shift the texts and arities after it.
struct KindRow {
  std::string_view text;
  uint8_t arity;
};

// One row per kind, in kind order: the one place operator texts and arities
// are stated.
constexpr std::array<KindRow, 17> KIND_ROWS{{
    {"", 0},
    {"", 0},
    {"+", 2},
    {"-", 2},
    {"*", 2},
    {"/", 2},
    {"calc", 1},
    {"unit", 2},
    {"is", 1},
    {"where", 1},
    {"list", 2},
    {"decl", 3},
    {"stale-prefix-decl", 4},
    {"box1", 1},
    {"box2", 2},
    {"box3", 3},
    {"box4", 4},
}};

// A plain range test does not depend on the locale and takes a negative char value, which
// std::isdigit does not.
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A sign-and-digits run: one optional sign, then one or more digits, the
// value inside 64 bits.
std::optional<int64_t> read_signed_digits(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  // Checked before parsing, because from_chars would accept the "-5" that is left of "+-5" once
  // the "+" is dropped.
  for (char c : digits) {
    if (!is_ascii_digit(c)) return std::nullopt;
  }
  // from_chars takes a leading "-" but not a "+", which only drops out.
  const std::string_view parsed = text.front() == '+' ? digits : text;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(parsed.data(), parsed.data() + parsed.size(), value);
  // A value past 64 bits, such as 9223372036854775808, sets the error and so reads as no number.
  if (error != std::errc() || end != parsed.data() + parsed.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string_view operator_text(CssRewriteKind kind) {
  return KIND_ROWS[static_cast<std::size_t>(kind)].text;
}

uint8_t kind_arity(CssRewriteKind kind) { return KIND_ROWS[static_cast<std::size_t>(kind)].arity; }

std::optional<CssRewriteKind> inner_kind_of(std::string_view text, std::size_t child_count) {
  // The search starts past the two leaf rows, whose empty text and arity 0 would otherwise match
  // an empty text without children.
  for (std::size_t i = static_cast<std::size_t>(CssRewriteKind::Add); i < KIND_ROWS.size(); ++i) {
    if (KIND_ROWS[i].text == text && KIND_ROWS[i].arity == child_count) {
      return static_cast<CssRewriteKind>(i);
    }
  }
  return std::nullopt;
}

std::optional<int64_t> read_number_leaf(std::string_view text) { return read_signed_digits(text); }

// The child count alone separates leaves from inner nodes: "+" without children is a Symbol, with
// two it is Add, and with one it is an error.
base::Result<egraph::NodeHead> CssRewriteLanguage::read_node(std::string_view text,
                                                             std::size_t child_count) const {
  if (child_count == 0) {
    if (const std::optional<int64_t> value = read_number_leaf(text)) {
      // The leaf is written anew from the value, so "+5", "05" and "5" all get the leaf "5".
      return egraph::NodeHead{.op = op_of(CssRewriteKind::Num), .leaf = std::to_string(*value)};
    }
    return egraph::NodeHead{.op = op_of(CssRewriteKind::Symbol), .leaf = std::string(text)};
  }
  if (const std::optional<CssRewriteKind> kind = inner_kind_of(text, child_count)) {
    return egraph::NodeHead{.op = op_of(*kind), .leaf = {}};
  }
  return tl::make_unexpected("no node \"" + std::string(text) + "\" with " +
                             std::to_string(child_count) + " children");
}

// For a leaf the result is the caller's own view and lives only as long as that text; for an inner
// kind it points at constant text.
std::string_view CssRewriteLanguage::node_text(egraph::Op op, std::string_view leaf) const {
  const auto kind = static_cast<CssRewriteKind>(op);
  if (kind == CssRewriteKind::Num || kind == CssRewriteKind::Symbol) return leaf;
  return operator_text(kind);
}

const CssRewriteLanguage& css_rewrite_language() {
  static const CssRewriteLanguage LANGUAGE;
  return LANGUAGE;
}

base::Result<egraph::Term> read_css_term(std::string_view text) {
  return egraph::read_term(css_rewrite_language(), text);
}

// For example, "-webkit-Mask" becomes "_2dwebkit_2dmask", since "-" is byte 2d.
std::string egraph_safe_symbol(std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string symbol;
  symbol.reserve(text.size());
  for (char c : text) {
    if (is_ascii_digit(c) || (c >= 'a' && c <= 'z')) {
      symbol.push_back(c);
    } else if (c >= 'A' && c <= 'Z') {
      symbol.push_back(static_cast<char>(c - 'A' + 'a'));
    } else {
      // Without the unsigned type a byte above 0x7f could be negative and index HEX out of range.
      const auto byte = static_cast<unsigned char>(c);
      symbol.push_back('_');
      symbol.push_back(HEX[byte >> 4]);
      symbol.push_back(HEX[byte & 0xf]);
    }
  }
  if (symbol.empty()) return "empty";
  if (is_ascii_digit(symbol.front())) symbol.insert(0, "v_");
  return symbol;
}

std::optional<CalcNumericValue> parse_calc_numeric_value(std::string_view text) {
  std::size_t run = 0;
  // The run takes all leading signs and digits and its shape is judged afterwards: "-5px" splits
  // into "-5" and "px", while "5-3" is one run that read_signed_digits turns down.
  while (run < text.size() && (is_ascii_digit(text[run]) || text[run] == '+' || text[run] == '-')) {
    ++run;
  }
  const std::optional<int64_t> value = read_signed_digits(text.substr(0, run));
  if (!value) return std::nullopt;
  const std::string_view unit = text.substr(run);
  for (char c : unit) {
    if (!is_ascii_letter(c) && c != '%') return std::nullopt;
  }
  return CalcNumericValue{.value = *value, .unit = std::string(unit)};
}

std::string calc_numeric_term(const CalcNumericValue& operand) {
  std::string number = std::to_string(operand.value);
  if (operand.unit.empty()) return number;
  return "(unit " + number + " " + operand.unit + ")";
}

}  // namespace zavel_transform_egraph::language
