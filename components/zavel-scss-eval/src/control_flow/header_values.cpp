#include "zavel-scss-eval/src/control_flow/header_values.hpp"

#include "green_tree/src/cursor.hpp"
#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/scss_metadata.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"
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

// `text` with each "$" reference (a bare "$" too) replaced by what
// `replacement_for` gives for its canonical name; none when it gives none.
template <class ReplacementFor>
std::optional<std::string> substitute_references(std::string_view text,
                                                 ReplacementFor&& replacement_for) {
  std::string substituted;
  std::size_t copied = 0;
  for (const variables::VariableReferenceSpan span : variables::variable_reference_spans(text)) {
    const std::optional<std::string_view> replacement = replacement_for(
        variables::canonical_scss_variable_name(text.substr(span.start, span.end - span.start)));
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
  const std::optional<std::string> operands =
      substitute_references(header, [](const std::string&) { return std::string_view("0"); });
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_entry_point(
      *operands, zavel_syntax::StyleDialect::Scss, zavel_parser::parse::ParseEntryPoint::Value);
  return parse.diagnostics.empty() &&
         static_scss_header_boolean_expression_node(parse.syntax()->root());
}

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  return std::ranges::equal(text, lower, [](char byte, char expected) {
    return (byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte) == expected;
  });
}

bool is_trivia_kind(SyntaxKind kind) {
  return zavel_syntax::is_trivia(kind) || kind == SyntaxKind::SassIndentedNewline;
}

bool is_expression_kind(SyntaxKind kind) {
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
  case SyntaxKind::Value:
  case SyntaxKind::ParenthesizedExpression:
  case SyntaxKind::ScssList:
  case SyntaxKind::ScssCondition:
  case SyntaxKind::LessCondition:
  case SyntaxKind::BinaryExpression:
  case SyntaxKind::UnaryExpression:
    return true;
  default:
    return false;
  }
}

std::vector<green_tree::SyntaxNode> expression_children(const green_tree::SyntaxNode& node) {
  std::vector<green_tree::SyntaxNode> children = node.children();
  std::erase_if(children, [](const green_tree::SyntaxNode& child) {
    return !is_expression_kind(zavel_syntax::from_raw(child.kind()));
  });
  return children;
}

// One non-trivia token of a node: its kind, text and range.
struct HeaderToken {
  SyntaxKind kind = SyntaxKind::Unknown;
  std::string_view text;
  uint32_t start = 0;
  uint32_t end = 0;
};

// The non-trivia tokens of `node` in preorder that lie within [from, to),
// at most `limit` of them.
std::vector<HeaderToken> non_trivia_tokens(const green_tree::SyntaxNode& node, uint32_t from,
                                           uint32_t to, std::size_t limit) {
  struct Visitor {
    const green_tree::TokenTexts& texts;
    uint32_t from;
    uint32_t to;
    std::size_t limit;
    std::vector<HeaderToken> tokens;

    bool enter(const green_tree::CursorNode& entered) {
      return entered.end >= from && entered.start <= to;
    }
    void leave(const green_tree::CursorNode&) {}
    bool token(const green_tree::CursorToken& token) {
      const SyntaxKind kind = zavel_syntax::from_raw(token.green.kind());
      if (is_trivia_kind(kind) || token.start < from || token.end > to) return true;
      tokens.push_back({kind, texts.text(token.green), token.start, token.end});
      return tokens.size() < limit;
    }
  };
  const green_tree::TokenTexts& texts = node.tree().token_texts();
  Visitor visitor{texts, from, to, limit, {}};
  green_tree::TreeCursor cursor(texts);
  cursor.walk(node.green(), node.text_range().start, visitor);
  return std::move(visitor.tokens);
}

bool first_token_is_not_operator(const green_tree::SyntaxNode& node) {
  const green_tree::TextRange range = node.text_range();
  const std::vector<HeaderToken> first = non_trivia_tokens(node, range.start, range.end, 1);
  return !first.empty() &&
         (first[0].kind == SyntaxKind::KeywordNot ||
          (first[0].kind == SyntaxKind::Ident && equals_ignoring_ascii_case(first[0].text, "not")));
}

bool is_condition_operator(const std::vector<HeaderToken>& tokens) {
  if (tokens.size() == 1) {
    const HeaderToken& token = tokens.front();
    switch (token.kind) {
    case SyntaxKind::GreaterThan:
    case SyntaxKind::LessThan:
    case SyntaxKind::DoubleAmpersand:
    case SyntaxKind::ColumnCombinator:
    case SyntaxKind::KeywordAnd:
    case SyntaxKind::KeywordOr:
      return true;
    case SyntaxKind::Ident:
      return equals_ignoring_ascii_case(token.text, "or") ||
             equals_ignoring_ascii_case(token.text, "and");
    default:
      return false;
    }
  }
  if (tokens.size() != 2 || tokens[1].kind != SyntaxKind::Equals) return false;
  const HeaderToken& first = tokens.front();
  return first.kind == SyntaxKind::Equals || first.kind == SyntaxKind::GreaterThan ||
         first.kind == SyntaxKind::LessThan ||
         (first.kind == SyntaxKind::Delim && first.text == "!");
}

scss_metadata::MetadataExistence existence_of(lexical::ExistenceAnswer answer) {
  if (!answer) return scss_metadata::MetadataExistence::Unknown;
  return *answer ? scss_metadata::MetadataExistence::Found
                 : scss_metadata::MetadataExistence::NotFound;
}

// The declarations visible where a header stands. A mixin or function not
// declared before it is unknown rather than absent: the lexical view does
// not see the modules the source loads.
class HeaderMetadataContext final : public scss_metadata::ScssMetadataContext {
public:
  HeaderMetadataContext(const lexical::LexicalScssBindings& lexical, uint32_t offset)
      : lexical_(lexical), offset_(offset) {}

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
  return {};
}

std::optional<std::string_view> single_substitution_text(const AbstractCssValueV0& value) {
  if (const auto* exact = std::get_if<AbstractCssValueV0::Exact>(&value.shape)) {
    return exact->value;
  }
  if (const auto* raw = std::get_if<AbstractCssValueV0::Raw>(&value.shape)) return raw->value;
  if (const auto* set = std::get_if<AbstractCssValueV0::FiniteSet>(&value.shape)) {
    if (set->values.size() == 1) return set->values.front();
  }
  return std::nullopt;
}

AbstractCssValueV0
scss_header_value_with_bindings(std::string_view header,
                                const lexical::LexicalScssBindings& lexical, uint32_t offset,
                                const variables::ScssVariableBindings& bindings) {
  const HeaderMetadataContext context(lexical, offset);
  if (const std::optional<std::string> rewritten =
          scss_metadata::reduce_static_scss_metadata_with_context(header, context)) {
    return scss_header_value_from_bindings(*rewritten, bindings);
  }
  if (lexical::static_scss_metadata_exists_call_may_need_resolution(header)) {
    return AbstractCssValueV0{AbstractCssValueV0::Top{}};
  }
  return scss_header_value_from_bindings(header, bindings);
}

AbstractCssValueV0
scss_header_value_from_bindings(std::string_view header,
                                const variables::ScssVariableBindings& bindings) {
  const std::vector<std::string> names = variables::variable_names_in_text(header);
  if (names.empty()) return static_scss_header_abstract_value(header);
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
  AbstractCssValueV0 joined{AbstractCssValueV0::Bottom{}};
  for (const std::string& name : names) {
    joined = join_abstract_css_values(joined,
                                      variables::static_scss_binding_value(bindings, name)
                                          .value_or(AbstractCssValueV0{AbstractCssValueV0::Top{}}));
  }
  return joined;
}

std::optional<AbstractCssValueV0>
scss_header_value_from_binding_combinations(std::string_view header,
                                            const std::vector<std::string>& names,
                                            const variables::ScssVariableBindings& bindings) {
  std::vector<ScssBindingCombination> combinations(1);
  for (const std::string& name : names) {
    const std::optional<AbstractCssValueV0> value =
        variables::static_scss_binding_value(bindings, name);
    if (!value) return std::nullopt;
    const std::vector<std::string> candidates = candidate_texts(*value);
    if (candidates.empty() || combinations.size() * candidates.size() > MAX_HEADER_COMBINATIONS) {
      return std::nullopt;
    }
    const std::string canonical = variables::canonical_scss_variable_name(name);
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
    if (!substituted) return std::nullopt;
    joined = join_abstract_css_values(joined, static_scss_header_abstract_value(*substituted));
  }
  return joined;
}

AbstractCssValueV0 static_scss_header_abstract_value(std::string_view text) {
  const std::string reduced(zavel_value_lattice::trim_white_space(
      value_eval::reduce_static_scss_value(std::string(text))));
  const bool is_literal = equals_ignoring_ascii_case(reduced, "true") ||
                          equals_ignoring_ascii_case(reduced, "false") ||
                          equals_ignoring_ascii_case(reduced, "null");
  if (!is_literal) {
    const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_entry_point(
        reduced, zavel_syntax::StyleDialect::Scss, zavel_parser::parse::ParseEntryPoint::Value);
    if (!parse.diagnostics.empty() ||
        !static_scss_header_boolean_expression_node(parse.syntax()->root())) {
      return abstract_css_value_from_text(reduced);
    }
  }
  const std::optional<bool> truthiness =
      value_eval::truthiness::static_scss_literal_truthiness(reduced);
  if (!truthiness) return abstract_css_value_from_text(reduced);
  return abstract_css_value_from_text(*truthiness ? "true" : "false");
}

std::optional<std::string>
substitute_static_scss_header_variables(std::string_view text,
                                        const variables::ScssVariableBindings& bindings) {
  return substitute_references(
      text, [&](const std::string& canonical) -> std::optional<std::string_view> {
        const auto found = bindings.find(canonical);
        if (found == bindings.end()) return std::nullopt;
        return single_substitution_text(found->second);
      });
}

std::optional<std::string>
substitute_static_scss_header_variable_combination(std::string_view text,
                                                   const ScssBindingCombination& combination) {
  if (combination.empty()) return std::nullopt;
  return substitute_references(
      text, [&](const std::string& canonical) -> std::optional<std::string_view> {
        const auto found = combination.find(canonical);
        if (found == combination.end()) return std::nullopt;
        return found->second;
      });
}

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
    const green_tree::TextRange range = node.text_range();
    if (first_token_is_not_operator(node) &&
        non_trivia_tokens(node, range.start, range.end, 2).size() == 2) {
      return true;
    }
    const std::vector<green_tree::SyntaxNode> children = expression_children(node);
    if (children.size() == 2) return first_token_is_not_operator(children.front());
    if (children.size() == 1) return static_scss_header_boolean_expression_node(children.front());
    return false;
  }
  case SyntaxKind::BinaryExpression: {
    const std::vector<green_tree::SyntaxNode> children = expression_children(node);
    if (children.size() != 2) return false;
    return is_condition_operator(
        non_trivia_tokens(node, children[0].text_range().end, children[1].text_range().start, 3));
  }
  case SyntaxKind::UnaryExpression:
    return first_token_is_not_operator(node);
  default:
    return false;
  }
}

}  // namespace zavel_scss_eval::control_flow::header_values
