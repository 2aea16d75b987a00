// The small term language in which calc() arithmetic, :is()/:where()
// selector lists, four-value box shorthands and vendor-prefixed declarations
// are stated for the e-graph: its seventeen node kinds with their operator
// texts and fixed arities, how a leaf text reads (a signed 64-bit number or
// an interned symbol), how any text is made a safe symbol, and how one calc()
// operand is parsed and written as a term.
//
// Invariant: pure functions of their arguments; nothing here fails on input,
// an unreadable text is an absent value or an error message. Any thread.
// The text form itself (quoting, white space, explicit stacks) is the e-graph
// library's; this module only says what a node's text means.
#pragma once

#include "egraph/src/term.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_transform_egraph::language {

/// The node kinds, in their fixed order. A `Num` and a `Symbol` are leaves;
/// every other kind has the arity `kind_arity` gives.
enum class CssRewriteKind : uint8_t {
  Num,
  Symbol,
  Add,
  Sub,
  Mul,
  Div,
  Calc,
  Unit,
  Is,
  Where,
  List,
  Declaration,
  StalePrefixDeclaration,
  Box1,
  Box2,
  Box3,
  Box4,
};

/// The kind names a debug print shows, in kind order.
constexpr std::array<std::string_view, 17> enum_texts(CssRewriteKind) {
  return {"Num",
          "Symbol",
          "Add",
          "Sub",
          "Mul",
          "Div",
          "Calc",
          "Unit",
          "Is",
          "Where",
          "List",
          "Declaration",
          "StalePrefixDeclaration",
          "Box1",
          "Box2",
          "Box3",
          "Box4"};
}

/// The operator text of an inner kind ("+", "unit", "stale-prefix-decl", …);
/// empty for the two leaf kinds, whose text is their value.
std::string_view operator_text(CssRewriteKind kind);

/// The number of children a node of `kind` has; 0 for the leaves.
uint8_t kind_arity(CssRewriteKind kind);

/// The inner kind whose operator text is `text` and whose arity is
/// `child_count`; none when no kind has both (so "unit" with one child, or an
/// unknown operator, reads as nothing).
std::optional<CssRewriteKind> inner_kind_of(std::string_view text, std::size_t child_count);

/// The value of a leaf text that reads as a number: the whole text is an
/// optional "+" or "-" and one or more ASCII digits, and the value fits a
/// signed 64-bit integer. None otherwise ("+", "1a", "px", a digit string
/// past the 64-bit range), and such a leaf is a symbol.
std::optional<int64_t> read_number_leaf(std::string_view text);

/// The language as the e-graph library reads and prints it: an operator is a
/// `CssRewriteKind`; a leaf is a `Num` (its decimal text, so "+5" reads as
/// "5") when `read_number_leaf` takes it, else a `Symbol` with its text; a
/// list reads only as a kind with that operator text and arity. Immutable.
class CssRewriteLanguage final : public egraph::Language {
public:
  [[nodiscard]] base::Result<egraph::NodeHead> read_node(std::string_view text,
                                                         std::size_t child_count) const override;
  [[nodiscard]] std::string_view node_text(egraph::Op op, std::string_view leaf) const override;
};

/// The one instance every reader and printer of these terms uses.
const CssRewriteLanguage& css_rewrite_language();

/// The operator of `kind` in e-graph nodes and terms.
constexpr egraph::Op op_of(CssRewriteKind kind) { return static_cast<egraph::Op>(kind); }

/// `text` read as a term of the language; an error names what did not read.
[[nodiscard]] base::Result<egraph::Term> read_css_term(std::string_view text);

/// `text` made a symbol leaf that holds only lower-case ASCII letters, digits
/// and "_" and never reads as a number: digits and lower-case letters stay,
/// upper-case letters become lower case, every other byte becomes "_" and
/// two lower-case hex digits; an empty result is "empty" and one that starts
/// with a digit gets "v_" in front. Distinct texts may share a symbol ("" and
/// "empty", "A" and "a").
std::string egraph_safe_symbol(std::string_view text);

/// One calc() operand: an integer and the unit written after it.
struct CalcNumericValue {
  int64_t value = 0;
  std::string unit{};  // ASCII letters and "%" only, case kept; may be empty
  bool operator==(const CalcNumericValue&) const = default;
};

/// The operand `text` writes: a sign-and-digits run that is one optional
/// sign and at least one digit fitting 64 bits, then a unit of ASCII letters
/// and "%" only. None for anything else ("1.5px", "1e3", "--3", "px", "").
std::optional<CalcNumericValue> parse_calc_numeric_value(std::string_view text);

/// The operand's term text: the decimal value alone without a unit, else
/// "(unit V U)" with the unit as written. A "%" unit stands unquoted here;
/// compare such a text with a printed term only after reading both.
std::string calc_numeric_term(const CalcNumericValue& operand);

}  // namespace zavel_transform_egraph::language
