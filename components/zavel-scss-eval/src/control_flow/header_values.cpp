/*
 * Evaluates the text of a control-flow header in stages that go from precise to coarse. Existence
 * calls are rewritten first when a lexical view is given. Variables are then enumerated over their
 * candidate texts, replaced by single texts, or as a last resort joined without looking at the
 * rest of the header. Each substituted text ends in the static evaluation, which reduces it and
 * folds it to a truth value when its syntax tree has the shape of a condition. The same shape
 * test, run with neutral operands, decides whether the last resort may use the variables' own
 * values at all.
 */
#include "zavel-scss-eval/src/control_flow/header_values.hpp"

#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/scss_metadata.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <utility>

namespace zavel_scss_eval::control_flow::header_values {

namespace {

using zavel_abstract_value::AbstractCssValueV0;
using zavel_abstract_value::property_value::abstract_css_value_from_text;
using zavel_abstract_value::property_value::join_abstract_css_values;
using zavel_syntax::SyntaxKind;
namespace truthiness = value_eval::truthiness;

// `text` with each "$" reference (a bare "$" too) replaced by what
// `replacement_for` gives for its canonical name; none when it gives none.
template <class ReplacementFor>
std::optional<std::string> substitute_references(std::string_view text,
                                                 ReplacementFor&& replacement_for) {
  // `copied` is the offset of the first byte of `text` not yet written out, so the spans have to
  // come in ascending order without overlap. For "$size > 1" with a span of 0 to 5 and the
  // replacement "4", the loop writes "4", sets `copied` to 5, and the tail " > 1" completes "4 >
  // 1".
  std::string substituted;
  std::size_t copied = 0;
  for (const static_stylesheet::variables::VariableReferenceSpan span :
       static_stylesheet::variables::variable_reference_spans(text)) {
    // The canonical name is a temporary that dies at the end of this statement. The returned view
    // must therefore point into something longer lived, such as the bindings or a literal, and not
    // into the name it was given.
    const std::optional<std::string_view> replacement =
        replacement_for(static_stylesheet::variables::canonical_scss_variable_name(
            text.substr(span.start, span.end - span.start)));
    // One reference without a replacement discards the whole text, so a half-substituted header is
    // not passed on.
    if (!replacement) return std::nullopt;
    substituted.append(text.substr(copied, span.start - copied));
    substituted.append(*replacement);
    copied = span.end;
  }
  substituted.append(text.substr(copied));
  return substituted;
}

// Whether the header is shaped like a condition whatever its variables
// hold. Variable references are no operands of the shape test, so each
// stands in for the test as a plain number, which brings no operator of
// its own.
bool header_has_boolean_shape(std::string_view header) {
  // This callback has an answer for each name, so the result holds a text and can be dereferenced
  // below without a test.
  const std::optional<std::string> operands =
      substitute_references(header, [](const std::string&) { return std::string_view("0"); });
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_entry_point(
      *operands, zavel_syntax::StyleDialect::Scss, zavel_parser::parse::ParseEntryPoint::Value);
  // A header that does not parse without diagnostics does not count as a condition, which sends
  // the caller on to the join of its variables.
  return parse.diagnostics.empty() &&
         static_scss_header_boolean_expression_node(parse.syntax()->root());
}

// Keeps the children that are operands, in document order. Nodes without an expression class are
// dropped, so the callers can tell shapes apart by the number that remains.
std::vector<green_tree::SyntaxNode> expression_children(const green_tree::SyntaxNode& node) {
  std::vector<green_tree::SyntaxNode> children = node.children();
  std::erase_if(children, [](const green_tree::SyntaxNode& child) {
    return truthiness::expression_class(zavel_syntax::from_raw(child.kind())) ==
           truthiness::ExpressionClass::None;
  });
  return children;
}

SyntaxKind kind_of(const green_tree::SyntaxToken& token) {
  return zavel_syntax::from_raw(token.kind());
}

// Appends to `tokens` the non-trivia tokens of `node`, in preorder, that lie
// within `window`, until it holds `limit`.
void collect_non_trivia_tokens(const green_tree::SyntaxNode& node, green_tree::TextRange window,
                               std::size_t limit, std::vector<green_tree::SyntaxToken>& tokens) {
  for (const green_tree::SyntaxElement& element : node.children_with_tokens()) {
    // `tokens` is shared by the whole recursion, so this test also ends the outer levels once an
    // inner one has reached the limit.
    if (tokens.size() >= limit) return;
    const green_tree::TextRange range = element.text_range();
    if (const std::optional<green_tree::SyntaxNode> child = element.as_node()) {
      // This overlap test is deliberately loose and lets in a child that merely touches the
      // window. The exact test is made on each token below, which must lie wholly inside.
      if (range.end >= window.start && range.start <= window.end) {
        collect_non_trivia_tokens(*child, window, limit, tokens);
      }
      continue;
    }
    const green_tree::SyntaxToken token = *element.as_token();
    if (truthiness::is_trivia_kind(kind_of(token)) || range.start < window.start ||
        range.end > window.end) {
      continue;
    }
    tokens.push_back(token);
  }
}

std::vector<green_tree::SyntaxToken> non_trivia_tokens(const green_tree::SyntaxNode& node,
                                                       green_tree::TextRange window,
                                                       std::size_t limit) {
  std::vector<green_tree::SyntaxToken> tokens;
  collect_non_trivia_tokens(node, window, limit, tokens);
  return tokens;
}

// Read the name as "the first token is the `not` operator": true means that `not` was found. A
// node with nothing but trivia has no first token and gives false.
bool first_token_is_not_operator(const green_tree::SyntaxNode& node) {
  const std::optional<green_tree::SyntaxToken> first =
      static_scss_header_first_non_trivia_token(node);
  return first && static_scss_header_token_is_not_operator(*first);
}

// `tokens` is what stands between two operands. One token can be a comparison or a logical
// operator; two tokens must end in "=", as in "==", "<=", ">=" and "!=". A single "=", an
// arithmetic sign or an empty gap gives false.
bool is_condition_operator(const std::vector<green_tree::SyntaxToken>& tokens) {
  if (tokens.size() == 1) {
    const green_tree::SyntaxToken& token = tokens.front();
    switch (kind_of(token)) {
    case SyntaxKind::GreaterThan:
    case SyntaxKind::LessThan:
    case SyntaxKind::DoubleAmpersand:
    case SyntaxKind::ColumnCombinator:
    case SyntaxKind::KeywordAnd:
    case SyntaxKind::KeywordOr:
      return true;
    // The words `and` and `or` can arrive as plain identifiers as well as keywords, so the text
    // decides here.
    case SyntaxKind::Ident:
      return truthiness::is_operator_word(SyntaxKind::Ident, token.text(), "or") ||
             truthiness::is_operator_word(SyntaxKind::Ident, token.text(), "and");
    default:
      return false;
    }
  }
  if (tokens.size() != 2 || kind_of(tokens[1]) != SyntaxKind::Equals) return false;
  const SyntaxKind first = kind_of(tokens.front());
  // "!" has no kind of its own in this test. It comes as a generic delimiter, which has to be told
  // from others by its text.
  return first == SyntaxKind::Equals || first == SyntaxKind::GreaterThan ||
         first == SyntaxKind::LessThan ||
         (first == SyntaxKind::Delim && static_scss_header_token_text(tokens.front()) == "!");
}

scss_metadata::MetadataExistence existence_of(lexical::ExistenceAnswer answer) {
  // This tests whether there is an answer, not what it says. A known "no" is a present value and
  // has to reach the next line.
  if (!answer) return scss_metadata::MetadataExistence::Unknown;
  return *answer ? scss_metadata::MetadataExistence::Found
                 : scss_metadata::MetadataExistence::NotFound;
}

// The declarations visible where a header stands. A mixin or function not
// declared before it is unknown rather than absent: the lexical view does
// not see the modules the source loads.
class HeaderMetadataContext final : public scss_metadata::ScssMetadataContext {
public:
  // Keeps a reference, so the lexical view must outlive the context. The one use below builds it
  // on the stack for a single call.
  HeaderMetadataContext(const lexical::LexicalScssBindings& lexical, uint32_t offset)
      : lexical_(lexical), offset_(offset) {}

  // The lookup behind this answers "yes" or nothing, so the result is Found or Unknown. Mixins
  // behave the same way, while the two variable queries below can also give NotFound.
  scss_metadata::MetadataExistence function_exists(std::string_view name) const override {
    return existence_of(lexical_.visible_callable_metadata_exists(
        lexical::ScssCallableKind::Function, name, offset_));
  }
  scss_metadata::MetadataExistence mixin_exists(std::string_view name) const override {
    return existence_of(
        lexical_.visible_callable_metadata_exists(lexical::ScssCallableKind::Mixin, name, offset_));
  }
  scss_metadata::MetadataExistence variable_exists(std::string_view name) const override {
    return existence_of(lexical_.visible_variable_metadata_exists(name, offset_));
  }
  scss_metadata::MetadataExistence global_variable_exists(std::string_view name) const override {
    return existence_of(lexical_.global_variable_metadata_exists(name, offset_));
  }

private:
  const lexical::LexicalScssBindings& lexical_;
  uint32_t offset_;
};

}  // namespace

std::vector<std::string> candidate_texts(const AbstractCssValueV0& value) {
  if (const auto* exact = std::get_if<AbstractCssValueV0::Exact>(&value.shape)) {
    return {exact->value};
  }
  if (const auto* raw = std::get_if<AbstractCssValueV0::Raw>(&value.shape)) return {raw->value};
  if (const auto* set = std::get_if<AbstractCssValueV0::FiniteSet>(&value.shape)) {
    return set->values;
  }
  // An empty list tells the enumeration to give up. An empty finite set leads to the same result
  // through the branch above.
  return {};
}

std::optional<std::string_view> single_substitution_text(const AbstractCssValueV0& value) {
  if (const auto* exact = std::get_if<AbstractCssValueV0::Exact>(&value.shape)) {
    return exact->value;
  }
  if (const auto* raw = std::get_if<AbstractCssValueV0::Raw>(&value.shape)) return raw->value;
  if (const auto* set = std::get_if<AbstractCssValueV0::FiniteSet>(&value.shape)) {
    // With two or more members no single text is right, so the caller has to enumerate or fall
    // back.
    if (set->values.size() == 1) return set->values.front();
  }
  return std::nullopt;
}

AbstractCssValueV0 scss_header_value_with_bindings(
    std::string_view header, const lexical::LexicalScssBindings& lexical, uint32_t offset,
    const static_stylesheet::variables::ScssVariableBindings& bindings) {
  const HeaderMetadataContext context(lexical, offset);
  // The rewrite comes before the variables are replaced, and its result goes through the same
  // evaluation as any other header.
  if (const std::optional<std::string> rewritten =
          scss_metadata::reduce_static_scss_metadata_with_context(header, context)) {
    return scss_header_value_from_bindings(*rewritten, bindings);
  }
  // Without a rewrite, the presence of an existence call in the text is enough for top. Going on
  // would evaluate the header as if the call were ordinary text.
  if (lexical::static_scss_metadata_exists_call_may_need_resolution(header)) {
    return AbstractCssValueV0{AbstractCssValueV0::Top{}};
  }
  return scss_header_value_from_bindings(header, bindings);
}

AbstractCssValueV0 scss_header_value_from_bindings(
    std::string_view header, const static_stylesheet::variables::ScssVariableBindings& bindings) {
  const std::vector<std::string> names =
      static_stylesheet::variables::variable_names_in_text(header);
  if (names.empty()) return static_scss_header_abstract_value(header);
  // With "1" and "2" as the candidates of `$size`, the header "$size > 1" is evaluated as "1 > 1"
  // and as "2 > 1", and the two results are joined.
  if (std::optional<AbstractCssValueV0> enumerated =
          scss_header_value_from_binding_combinations(header, names, bindings)) {
    return std::move(*enumerated);
  }
  if (const std::optional<std::string> substituted =
          substitute_static_scss_header_variables(header, bindings)) {
    return static_scss_header_abstract_value(*substituted);
  }
  // A condition's value is "true" or "false", whatever its operands hold;
  // only a header that may stand for one of its variables takes their join.
  if (header_has_boolean_shape(header)) return AbstractCssValueV0{AbstractCssValueV0::Top{}};
  // Bottom adds nothing to a join, so it is the right start. An unbound variable enters as top,
  // because nothing is known about what it holds.
  AbstractCssValueV0 joined{AbstractCssValueV0::Bottom{}};
  for (const std::string& name : names) {
    joined = join_abstract_css_values(
        joined, static_stylesheet::variables::static_scss_binding_value(bindings, name)
                    .value_or(AbstractCssValueV0{AbstractCssValueV0::Top{}}));
  }
  return joined;
}

std::optional<AbstractCssValueV0> scss_header_value_from_binding_combinations(
    std::string_view header, const std::vector<std::string>& names,
    const static_stylesheet::variables::ScssVariableBindings& bindings) {
  // Starts from one empty combination, not from none, so that the first variable has something to
  // extend. Variables with 3 and 4 candidates grow the list from 1 to 3 to 12.
  std::vector<ScssBindingCombination> combinations(1);
  for (const std::string& name : names) {
    const std::optional<AbstractCssValueV0> value =
        static_stylesheet::variables::static_scss_binding_value(bindings, name);
    if (!value) return std::nullopt;
    const std::vector<std::string> candidates = candidate_texts(*value);
    // The size is checked before anything is built. Two variables with 8 candidates each reach
    // exactly 64 and pass; a third with 2 would make 128 and ends the enumeration. An empty
    // candidate list has to stop here too, or the product would become empty and the join would
    // stay at bottom.
    if (candidates.empty() || combinations.size() * candidates.size() > MAX_HEADER_COMBINATIONS) {
      return std::nullopt;
    }
    // The substitution looks names up in canonical form, so the key has to be stored in that form.
    const std::string canonical = static_stylesheet::variables::canonical_scss_variable_name(name);
    std::vector<ScssBindingCombination> extended;
    extended.reserve(combinations.size() * candidates.size());
    for (const ScssBindingCombination& combination : combinations) {
      for (const std::string& candidate : candidates) {
        ScssBindingCombination& copy = extended.emplace_back(combination);
        copy[canonical] = candidate;
      }
    }
    combinations = std::move(extended);
  }
  AbstractCssValueV0 joined{AbstractCssValueV0::Bottom{}};
  for (const ScssBindingCombination& combination : combinations) {
    const std::optional<std::string> substituted =
        substitute_static_scss_header_variable_combination(header, combination);
    // One failure drops the results joined so far, since a join that lacks a combination would
    // claim too few possible values.
    if (!substituted) return std::nullopt;
    joined = join_abstract_css_values(joined, static_scss_header_abstract_value(*substituted));
  }
  return joined;
}

// Reduces first and classifies the result afterwards, so a header that reduces to a literal is
// judged as that literal.
AbstractCssValueV0 static_scss_header_abstract_value(std::string_view text) {
  const std::string reduced(zavel_value_lattice::trim_white_space(
      value_eval::reduce_static_scss_value(std::string(text))));
  const zavel_syntax::keyword::CssKeywordText keyword(reduced);
  const bool is_literal =
      keyword.equals("true") || keyword.equals("false") || keyword.equals("null");
  // The three literals are folded without a parse. They hold no operator, so the shape test would
  // not recognise them as conditions.
  if (!is_literal) {
    const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_entry_point(
        reduced, zavel_syntax::StyleDialect::Scss, zavel_parser::parse::ParseEntryPoint::Value);
    // Anything that is no condition keeps its text. A @for bound of "10" has to stay "10"; folding
    // it by truthiness would lose the number.
    if (!parse.diagnostics.empty() ||
        !static_scss_header_boolean_expression_node(parse.syntax()->root())) {
      return abstract_css_value_from_text(reduced);
    }
  }
  const std::optional<bool> truthiness =
      value_eval::truthiness::static_scss_literal_truthiness(reduced);
  // A condition whose truth is not known also keeps its reduced text and does not become a guess.
  if (!truthiness) return abstract_css_value_from_text(reduced);
  return abstract_css_value_from_text(*truthiness ? "true" : "false");
}

std::optional<std::string> substitute_static_scss_header_variables(
    std::string_view text, const static_stylesheet::variables::ScssVariableBindings& bindings) {
  return substitute_references(
      text, [&](const std::string& canonical) -> std::optional<std::string_view> {
        const auto found = bindings.find(canonical);
        if (found == bindings.end()) return std::nullopt;
        // The view points into the value stored in `bindings`, which outlives the callback, as the
        // substitution needs.
        return single_substitution_text(found->second);
      });
}

std::optional<std::string>
substitute_static_scss_header_variable_combination(std::string_view text,
                                                   const ScssBindingCombination& combination) {
  // Without this test a text without references would come back unchanged and look like a
  // successful substitution. An enumeration over no names ends here with no result.
  if (combination.empty()) return std::nullopt;
  return substitute_references(
      text, [&](const std::string& canonical) -> std::optional<std::string_view> {
        const auto found = combination.find(canonical);
        if (found == combination.end()) return std::nullopt;
        return found->second;
      });
}

// Decides by the tree alone and recurses through the root and through groups, so "((1 == 2))" is
// judged by its inner comparison.
bool static_scss_header_boolean_expression_node(const green_tree::SyntaxNode& node) {
  switch (zavel_syntax::from_raw(node.kind())) {
  case SyntaxKind::Root:
    return std::ranges::any_of(node.children(), [](const green_tree::SyntaxNode& child) {
      return static_scss_header_boolean_expression_node(child);
    });
  case SyntaxKind::Value:
  case SyntaxKind::ParenthesizedExpression:
  case SyntaxKind::ScssCondition:
  case SyntaxKind::LessCondition: {
    // Two tokens are enough to ask for: `not` and anything after it. A `not` standing alone is no
    // condition.
    if (first_token_is_not_operator(node) &&
        non_trivia_tokens(node, node.text_range(), 2).size() == 2) {
      return true;
    }
    const std::vector<green_tree::SyntaxNode> children = expression_children(node);
    // Two operands side by side make a list, not a condition, unless the first one starts with
    // `not`. A single operand is a wrapper and is judged by its content.
    if (children.size() == 2) return first_token_is_not_operator(children.front());
    if (children.size() == 1) return static_scss_header_boolean_expression_node(children.front());
    return false;
  }
  case SyntaxKind::BinaryExpression: {
    const std::vector<green_tree::SyntaxNode> children = expression_children(node);
    if (children.size() != 2) return false;
    // Only the gap between the operands is searched. In "1 <= 2", with operands at 0 to 1 and 5 to
    // 6, the window is 1 to 5 and yields "<" and "=". The limit is 3 because an operator has at
    // most two tokens, and a third one proves that the gap holds something else.
    return is_condition_operator(
        non_trivia_tokens(node, {children[0].text_range().end, children[1].text_range().start}, 3));
  }
  // Separates `not` from the other unary operators: a sign in front of a number makes no
  // condition.
  case SyntaxKind::UnaryExpression:
    return first_token_is_not_operator(node);
  default:
    return false;
  }
}

std::optional<std::string> static_scss_header_token_text(const green_tree::SyntaxToken& token) {
  return truthiness::syntax_token_text(token);
}

std::optional<green_tree::SyntaxToken>
static_scss_header_first_non_trivia_token(const green_tree::SyntaxNode& node) {
  return truthiness::cst_node_first_non_trivia_token(node);
}

bool static_scss_header_token_is_not_operator(const green_tree::SyntaxToken& token) {
  return truthiness::cst_token_is_not_operator(token);
}

}  // namespace zavel_scss_eval::control_flow::header_values
