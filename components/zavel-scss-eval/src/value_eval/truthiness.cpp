/*
 * Judges whether a Sass condition is true, false or undecidable from its text or syntax tree
 * alone. Text is parsed into a tree first; both ways then meet in one evaluator, which sorts each
 * node into an expression class and recurses through groups, `not`, `and` and `or` down to leaves.
 * Comparisons leave the tree: both operands are taken as text, reduced to values and compared as
 * equal or ordered. An empty optional means undecided throughout, and must not be read as false.
 */
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"

#include "green_tree/src/cursor.hpp"
#include "green_tree/src/red.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/tree_kinds.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/src/value_eval/equality.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <cassert>
#include <charconv>
#include <compare>
#include <cstdint>
#include <vector>

namespace zavel_scss_eval::value_eval::truthiness {
namespace {

using green_tree::CursorNode;
using green_tree::CursorToken;
using zavel_syntax::SyntaxKind;

SyntaxKind kind_of(const CursorNode& node) {
  return zavel_parser::tree_kinds::kind_of(node.green->kind());
}

// A token met by a walk: its kind and its text (a view into the parse's
// interner, or static).
struct TokenText {
  SyntaxKind kind = SyntaxKind::Unknown;
  std::string_view text;
};

bool is_not_operator(const TokenText& token) {
  return is_operator_word(token.kind, token.text, "not");
}

// `comparison` has meaning only when `kind` is Comparison; for Or and And it keeps its default and
// is not read.
struct BinaryOperator {
  enum class Kind : uint8_t { Or, And, Comparison };
  Kind kind = Kind::Comparison;
  ComparisonOperator comparison = ComparisonOperator::Equal;
};

// The operator spelt by the tokens between a binary expression's operands.
std::optional<BinaryOperator> read_operator(const std::vector<TokenText>& tokens) {
  using Kind = BinaryOperator::Kind;
  const auto comparison = [](ComparisonOperator operation) {
    return BinaryOperator{.kind = Kind::Comparison, .comparison = operation};
  };
  // One token can be <, > or an operator word. A single "=" matches none of them and is undecided.
  if (tokens.size() == 1) {
    const TokenText& token = tokens[0];
    if (token.kind == SyntaxKind::LessThan) return comparison(ComparisonOperator::Less);
    if (token.kind == SyntaxKind::GreaterThan) return comparison(ComparisonOperator::Greater);
    if (is_operator_word(token.kind, token.text, "or")) {
      return BinaryOperator{.kind = Kind::Or};
    }
    if (is_operator_word(token.kind, token.text, "and")) {
      return BinaryOperator{.kind = Kind::And};
    }
    return std::nullopt;
  }
  // The two-character operators arrive as two tokens, the second being "=" in each. No token at
  // all, or three and more, ends here as well.
  if (tokens.size() != 2 || tokens[1].kind != SyntaxKind::Equals) return std::nullopt;
  switch (tokens[0].kind) {
  case SyntaxKind::Equals:
    return comparison(ComparisonOperator::Equal);
  case SyntaxKind::Delim:
    // The kind alone does not name the character, so the text must be checked before this counts
    // as !=.
    if (tokens[0].text != "!") return std::nullopt;
    return comparison(ComparisonOperator::NotEqual);
  case SyntaxKind::LessThan:
    return comparison(ComparisonOperator::LessOrEqual);
  case SyntaxKind::GreaterThan:
    return comparison(ComparisonOperator::GreaterOrEqual);
  default:
    return std::nullopt;
  }
}

// Undecided stays undecided; a plain `!` on the optional would turn an empty one into true.
std::optional<bool> negated(std::optional<bool> truthiness) {
  if (!truthiness) return std::nullopt;
  return !*truthiness;
}

// Kleene's three-valued or and and.
std::optional<bool> either(std::optional<bool> left, std::optional<bool> right) {
  // An empty optional equals neither true nor false, so one true side settles the result even when
  // the other is unknown, whereas false needs both sides known.
  if (left == true || right == true) return true;
  if (left == false && right == false) return false;
  return std::nullopt;
}
std::optional<bool> both(std::optional<bool> left, std::optional<bool> right) {
  // De Morgan's law on the function above: false and unknown becomes not (true or unknown), which
  // is false, while true and unknown stays unknown.
  return negated(either(negated(left), negated(right)));
}

// The value of a whole numeric expression (a number with its unit, sums and
// products, parentheses), written with as many digits as tell its double
// apart: the reducer prints six fraction digits, but sass compares in full
// precision, so 1 and 1.0000001 must stay apart.
std::optional<std::string> exact_numeric_expression(std::string_view text) {
  zavel_value_lattice::number::NumericExpressionParser parser(text);
  const auto number = parser.parse_expression();
  // The expression must use up the whole text; a number followed by anything else is not a numeric
  // operand.
  if (!number || !parser.at_end()) return std::nullopt;
  char digits[32];
  // Without a precision argument to_chars writes the shortest digits that read back as the same
  // double, so 1.0000001 keeps all its digits. The longest such form takes 24 characters.
  const auto written = std::to_chars(std::begin(digits), std::end(digits), number->value);
  assert(written.ec == std::errc() && "a finite double fits in 32 characters");
  return std::string(digits, written.ptr) + std::string(number->unit);
}

// A range of the source that tokens must lie within.
struct Window {
  uint32_t start = 0;
  uint32_t end = UINT32_MAX;
};
// Takes in a whole node, for callers that do not look between operands.
constexpr Window UNBOUNDED{};

// Judges the nodes of one green tree. Walks go through one cursor, so one
// evaluator serves one thread and one condition at a time.
class Evaluator {
public:
  // The evaluator reads token texts that belong to the tree's owner, so the tree must outlive it.
  explicit Evaluator(green_tree::TokenTexts texts) : texts_(texts), cursor_(texts) {}

  // The recursive core: the class of the node picks the method, and each step down adds one to
  // `depth`.
  std::optional<bool> truthiness(const CursorNode& node, std::size_t depth) {
    // Bounds the recursion, so that deeply nested input ends as undecided instead of exhausting
    // the stack.
    if (depth > MAX_EXPRESSION_DEPTH) return std::nullopt;
    switch (expression_class(kind_of(node))) {
    case ExpressionClass::Leaf:
      return leaf_node_truthiness(node);
    case ExpressionClass::Group:
      return group_truthiness(node, depth);
    case ExpressionClass::Binary:
      return binary_truthiness(node, depth);
    case ExpressionClass::Unary:
      return unary_truthiness(node, depth);
    case ExpressionClass::None:
      break;
    }
    // Any other node (the root, an interpolation) stands for what its first
    // decidable child node says.
    std::optional<bool> found;
    // The children are visited without the shared cursor, so the recursion in the callback is free
    // to start cursor walks of its own.
    green_tree::for_each_child(*node.green, node.start, texts_,
                               [&](green_tree::GreenChild child, uint32_t start, uint32_t end) {
                                 if (const green_tree::GreenNode* green = child.as_node()) {
                                   found = truthiness(CursorNode{green, start, end, 0}, depth + 1);
                                 }
                                 // Stops at the first child with an answer; undecided children and
                                 // bare tokens are passed over.
                                 return !found;
                               });
    return found;
  }

private:
  std::optional<bool> leaf_node_truthiness(const CursorNode& node) {
    const auto text = trimmed_node_text(node);
    if (!text) return std::nullopt;
    return static_scss_leaf_truthiness(*text);
  }

  // Judges wrappers such as parentheses by what they hold. One expression child decides for the
  // group, and brackets around it do not matter, because they are tokens and not child nodes.
  std::optional<bool> group_truthiness(const CursorNode& node, std::size_t depth) {
    const std::vector<CursorNode> children = expression_children(node);
    if (children.empty()) {
      // A group without expression children may still hold one bare token, which is then read as a
      // leaf. Asking for two tokens is enough to tell one from more; an empty pair of parentheses
      // has two and is undecided.
      if (non_trivia_tokens(node, UNBOUNDED, 2).size() != 1) return std::nullopt;
      return leaf_node_truthiness(node);
    }
    if (children.size() == 1) return truthiness(children[0], depth + 1);
    // Two children are judged only when the first begins with `not`; other pairs, and longer
    // lists, stay undecided.
    if (children.size() == 2 && starts_with_not(children[0])) {
      return negated(truthiness(children[1], depth + 1));
    }
    return std::nullopt;
  }

  // Finds the operator by position: it is whatever stands between the two operand nodes, so
  // exactly two are required.
  std::optional<bool> binary_truthiness(const CursorNode& node, std::size_t depth) {
    const std::vector<CursorNode> children = expression_children(node);
    if (children.size() != 2) return std::nullopt;
    const CursorNode& left = children[0];
    const CursorNode& right = children[1];
    const auto operation =
        read_operator(non_trivia_tokens(node, {left.end, right.start}, SIZE_MAX));
    if (!operation) return std::nullopt;
    switch (operation->kind) {
    case BinaryOperator::Kind::Or:
      // Both sides are judged even when the left is undecided, since the right can still settle
      // the result: $x or true is true whatever $x holds.
      return either(truthiness(left, depth + 1), truthiness(right, depth + 1));
    case BinaryOperator::Kind::And:
      return both(truthiness(left, depth + 1), truthiness(right, depth + 1));
    case BinaryOperator::Kind::Comparison:
      break;
    }
    // A comparison needs the values of its operands, not their truthiness: false == false is true
    // although both sides are false.
    const auto left_text = trimmed_node_text(left);
    const auto right_text = trimmed_node_text(right);
    if (!left_text || !right_text) return std::nullopt;
    return static_scss_comparison_operands_truthiness(*left_text, operation->comparison,
                                                      *right_text);
  }

  // The first token must be `not`; other unary expressions, such as a sign before a number, are
  // undecided here.
  std::optional<bool> unary_truthiness(const CursorNode& node, std::size_t depth) {
    if (!starts_with_not(node)) return std::nullopt;
    // The operand is the last child that is no further `not`.
    const std::vector<CursorNode> children = expression_children(node);
    // Searching from the end passes over children that begin with `not` themselves. When no other
    // child is left, the result is undecided.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      if (!starts_with_not(*child)) return negated(truthiness(*child, depth + 1));
    }
    return std::nullopt;
  }

  // The direct child nodes of the four expression classes, in order.
  std::vector<CursorNode> expression_children(const CursorNode& node) const {
    std::vector<CursorNode> children;
    green_tree::for_each_child(*node.green, node.start, texts_,
                               [&](green_tree::GreenChild child, uint32_t start, uint32_t end) {
                                 const green_tree::GreenNode* green = child.as_node();
                                 // Operators, brackets and white space are tokens and drop out
                                 // here, as do nodes of class None. The methods above rely on this
                                 // when they count operands.
                                 if (green != nullptr &&
                                     expression_class(zavel_parser::tree_kinds::kind_of(
                                         green->kind())) != ExpressionClass::None) {
                                   children.push_back(CursorNode{green, start, end, 0});
                                 }
                                 return true;
                               });
    return children;
  }

  // Looks at the first token at any depth, so a node wrapping another that begins with `not`
  // counts as well.
  bool starts_with_not(const CursorNode& node) {
    const std::vector<TokenText> first = non_trivia_tokens(node, UNBOUNDED, 1);
    return !first.empty() && is_not_operator(first[0]);
  }

  // The first `limit` non-trivia tokens below `node` in preorder that lie
  // wholly within `window`; subtrees outside it are not entered.
  std::vector<TokenText> non_trivia_tokens(const CursorNode& node, Window window,
                                           std::size_t limit) {
    struct Visitor {
      const green_tree::TokenTexts& texts;
      Window window;
      std::size_t limit;
      std::vector<TokenText> found;
      bool enter(const CursorNode& entered) const {
        // The comparisons are strict, so an operand that only touches the edge of the window is
        // skipped with all its tokens.
        return entered.end > window.start && entered.start < window.end;
      }
      void leave(const CursorNode&) const {}
      bool token(const CursorToken& token) {
        // Tokens come in source order, so the first one past the window ends the walk.
        if (token.start >= window.end) return false;
        const auto kind = zavel_parser::tree_kinds::kind_of(token.green.kind());
        // Trivia and tokens before the window are passed over without counting towards the limit.
        if (is_trivia_kind(kind) || token.start < window.start) return true;
        found.push_back(TokenText{kind, texts.text(token.green)});
        return found.size() < limit;
      }
    };
    Visitor visitor{texts_, window, limit, {}};
    // The visitor tests the limit only after storing a token, so without this check a limit of
    // zero would still return one.
    if (limit > 0) cursor_.walk(*node.green, node.start, visitor);
    // The explicit move avoids a copy: a member of a local object is not moved from by itself on
    // return.
    return std::move(visitor.found);
  }

  // Every token's text, trivia included, then trimmed; none when a token has
  // no text.
  std::optional<std::string> trimmed_node_text(const CursorNode& node) {
    struct Visitor {
      const green_tree::TokenTexts& texts;
      std::string text;
      bool complete = true;
      bool enter(const CursorNode&) const { return true; }
      void leave(const CursorNode&) const {}
      bool token(const CursorToken& token) {
        const std::string_view token_text = texts.text(token.green);
        // A token without text makes the rest useless, so the walk stops here and the partial text
        // is dropped below instead of being judged as if it were whole.
        complete = !token_text.empty();
        text += token_text;
        return complete;
      }
    };
    Visitor visitor{texts_, {}};
    cursor_.walk(*node.green, node.start, visitor);
    if (!visitor.complete) return std::nullopt;
    return std::string(zavel_value_lattice::trim_white_space(visitor.text));
  }

  green_tree::TokenTexts texts_;
  green_tree::TreeCursor cursor_;
};

}  // namespace

// This table steers the whole evaluation. A kind added to one of the classes also changes how many
// operands the group, binary and unary methods count in their parents.
ExpressionClass expression_class(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::IdentifierValue:
  case SyntaxKind::StringValue:
  case SyntaxKind::UnicodeRangeValue:
  case SyntaxKind::NumberValue:
  case SyntaxKind::PercentageValue:
  case SyntaxKind::DimensionValue:
  case SyntaxKind::ColorValue:
  case SyntaxKind::UrlValue:
  case SyntaxKind::ComponentValue:
  case SyntaxKind::CustomPropertyValue:
  case SyntaxKind::AttributeValue:
    return ExpressionClass::Leaf;
  case SyntaxKind::Value:
  case SyntaxKind::ParenthesizedExpression:
  case SyntaxKind::ScssList:
  case SyntaxKind::ScssCondition:
  case SyntaxKind::LessCondition:
    return ExpressionClass::Group;
  case SyntaxKind::BinaryExpression:
    return ExpressionClass::Binary;
  case SyntaxKind::UnaryExpression:
    return ExpressionClass::Unary;
  // Kinds not listed are not judged themselves; the evaluator looks through them for a child it
  // can decide.
  default:
    return ExpressionClass::None;
  }
}

// Indented Sass uses line breaks as structure, so their token is not trivia to the syntax library,
// yet it says nothing about a value and is skipped here.
bool is_trivia_kind(SyntaxKind kind) {
  return zavel_syntax::is_trivia(kind) || kind == SyntaxKind::SassIndentedNewline;
}

// Sass's operator words are case-sensitive: «AND» is an unquoted string, and
// «true AND false» a list, which is true.
bool is_operator_word(SyntaxKind kind, std::string_view text, std::string_view word) {
  // A word may arrive as an identifier or as a keyword token. Only the identifier is compared by
  // its text; the keyword is known by its kind.
  if (kind == SyntaxKind::Ident) return text == word;
  if (word == "not") return kind == SyntaxKind::KeywordNot;
  if (word == "and") return kind == SyntaxKind::KeywordAnd;
  return word == "or" && kind == SyntaxKind::KeywordOr;
}

std::optional<std::string> syntax_token_text(const green_tree::SyntaxToken& token) {
  // The tree gives a token its fixed text or the text it stores, and an
  // empty text when it knows neither; no token it reads here is empty.
  const std::string_view text = token.text();
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// Goes depth first in source order, so the token found is the first one in the text, however
// deeply it is nested.
std::optional<green_tree::SyntaxToken>
cst_node_first_non_trivia_token(const green_tree::SyntaxNode& node) {
  for (const green_tree::SyntaxElement& element : node.children_with_tokens()) {
    if (const std::optional<green_tree::SyntaxNode> child = element.as_node()) {
      // A child holding nothing but trivia gives no token, and the search goes on with its next
      // sibling.
      if (auto found = cst_node_first_non_trivia_token(*child)) return found;
      continue;
    }
    const green_tree::SyntaxToken token = *element.as_token();
    if (!is_trivia_kind(zavel_syntax::from_raw(token.kind()))) return token;
  }
  return std::nullopt;
}

bool cst_token_is_not_operator(const green_tree::SyntaxToken& token) {
  return is_operator_word(zavel_syntax::from_raw(token.kind()), token.text(), "not");
}

// Parses the text as an SCSS value and judges the resulting tree. Blank text has no value and is
// undecided, not false.
std::optional<bool> static_scss_literal_truthiness(std::string_view text) {
  const std::string_view trimmed = zavel_value_lattice::trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  const zavel_parser::parse::ParseResult parsed = zavel_parser::parse::parse_entry_point(
      trimmed, zavel_syntax::StyleDialect::Scss, zavel_parser::parse::ParseEntryPoint::Value);
  // A tree built from faulty text may not say what the text says, so it is not judged at all.
  if (!parsed.diagnostics.empty()) return std::nullopt;
  // The evaluator reads from `parsed`, which therefore has to stay alive until the answer is
  // computed.
  Evaluator evaluator(parsed.token_texts());
  const green_tree::GreenNode& root = *parsed.green;
  return evaluator.truthiness(CursorNode{&root, 0, root.text_len(), 0}, 0);
}

// Judges a node where it stands in a larger tree. Its own range gives the starting offsets, and
// those of its descendants follow from them, so the operator window compares like with like.
std::optional<bool> static_scss_cst_truthiness_for_node(const green_tree::SyntaxNode& node) {
  Evaluator evaluator(node.tree().token_texts());
  const green_tree::TextRange range = node.text_range();
  return evaluator.truthiness(CursorNode{&node.green(), range.start, range.end, 0}, 0);
}

// Only null and false are false in Sass, so 0 and "" are true. A leading "$" is a variable and an
// opening parenthesis may be a call; either could yield null or false, so both are undecided.
std::optional<bool> static_scss_leaf_truthiness(std::string_view text) {
  const std::string_view trimmed = zavel_value_lattice::trim_white_space(text);
  if (trimmed.empty() || trimmed.front() == '$' || trimmed.find('(') != std::string_view::npos)
    return std::nullopt;
  // Sass's keywords are case-sensitive: «NULL» and «False» are unquoted
  // strings, which are true like every other string.
  return trimmed != "null" && trimmed != "false";
}

// Both operands must reduce to known values first; one that does not leaves the comparison
// undecided, even for ==.
std::optional<bool> static_scss_comparison_operands_truthiness(std::string_view left,
                                                               ComparisonOperator operation,
                                                               std::string_view right) {
  const auto left_operand = static_scss_comparable_operand(left);
  const auto right_operand = static_scss_comparable_operand(right);
  if (!left_operand || !right_operand) return std::nullopt;
  const auto equal = [&] {
    return equality::static_scss_values_equal(*left_operand, *right_operand);
  };
  // Takes the test as a plain function pointer, which works because the lambdas passed below
  // capture nothing. Operands that have no order as numbers make the result undecided rather than
  // false.
  const auto ordered = [&](bool (*holds)(std::weak_ordering)) -> std::optional<bool> {
    const auto order = equality::static_scss_number_order(*left_operand, *right_operand);
    if (!order) return std::nullopt;
    return holds(*order);
  };
  switch (operation) {
  case ComparisonOperator::Equal:
    return equal();
  case ComparisonOperator::NotEqual:
    return negated(equal());
  case ComparisonOperator::Less:
    return ordered([](std::weak_ordering order) { return order < 0; });
  case ComparisonOperator::LessOrEqual:
    return ordered([](std::weak_ordering order) { return order <= 0; });
  case ComparisonOperator::Greater:
    return ordered([](std::weak_ordering order) { return order > 0; });
  case ComparisonOperator::GreaterOrEqual:
    return ordered([](std::weak_ordering order) { return order >= 0; });
  }
  // Reached only by a value outside the enumeration; with assertions switched off the answer is
  // undecided.
  assert(false && "unhandled ComparisonOperator");
  return std::nullopt;
}

// An undecided result gets no label. The labels are string literals, so the views stay valid.
std::optional<std::string_view> truthiness_label(std::optional<bool> truthiness) {
  if (!truthiness) return std::nullopt;
  return *truthiness ? "truthy" : "falsey";
}

std::optional<std::string> static_scss_comparable_operand(std::string_view text) {
  const std::string_view trimmed = zavel_value_lattice::trim_white_space(text);
  // The exact form must be tried before the reduction. Rounded to six digits, 1.0000001 would read
  // as 1, and 1 == 1.0000001 would come out true.
  if (auto exact = exact_numeric_expression(trimmed)) return exact;
  std::string reduced = reduce_static_scss_value(std::string(trimmed));
  // A "$" is a variable the reduction could not replace; parentheses are
  // calls it could not fold, var() and env() among them.
  if (reduced.empty() || reduced.find_first_of("$()") != std::string::npos) return std::nullopt;
  return reduced;
}

}  // namespace zavel_scss_eval::value_eval::truthiness
