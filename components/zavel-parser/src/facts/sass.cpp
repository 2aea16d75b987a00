#include "zavel-parser/src/facts/sass.hpp"

#include "green_tree/src/cursor.hpp"
#include "zavel-parser/src/facts/css_modules.hpp"
#include "zavel-parser/src/facts/scan.hpp"
#include "zavel-parser/src/facts/variables.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-parser/src/token_cursor.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <tuple>
#include <utility>

namespace zavel_parser::facts::sass {
namespace {

using css_modules::css_module_value_statement_end;
using lex::TextRange;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;
namespace utf8 = zavel_syntax::utf8;
using TokenSpan = std::span<const lex::Token>;
using token_cursor::TokenCursor;

// `;`, `{`, `}` and their indented-Sass forms: where a statement or its
// prelude ends, at any depth.
bool ends_statement(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::Semicolon:
  case SyntaxKind::LeftBrace:
  case SyntaxKind::RightBrace:
  case SyntaxKind::SassIndent:
  case SyntaxKind::SassDedent:
  case SyntaxKind::SassOptionalSemicolon:
    return true;
  default:
    return false;
  }
}

bool is_keyword(const lex::Token& token, std::string_view keyword) {
  return CssKeywordText(token.text()).equals(keyword);
}

bool is_at_keyword(const lex::Token& token, std::string_view keyword) {
  return token.kind == SyntaxKind::AtKeyword && is_keyword(token, keyword);
}

// The at-rules whose prelude is a SassScript expression, where a name and
// "(" call a function as anywhere in a value.
bool takes_value_expression(const lex::Token& token) {
  static constexpr std::array<std::string_view, 9> KEYWORDS = {
      "@return", "@if", "@else", "@each", "@for", "@while", "@debug", "@warn", "@error"};
  return std::ranges::any_of(
      KEYWORDS, [&token](std::string_view keyword) { return is_keyword(token, keyword); });
}

std::string_view without_leading(std::string_view text, char sigil) {
  return text.substr(std::min(text.find_first_not_of(sigil), text.size()));
}

// -- Unicode white space --------------------------------------------------------

bool is_white_space_code_point(uint32_t code_point) {
  return (code_point >= 0x09 && code_point <= 0x0D) || code_point == 0x20 || code_point == 0x85 ||
         code_point == 0xA0 || code_point == 0x1680 ||
         (code_point >= 0x2000 && code_point <= 0x200A) || code_point == 0x2028 ||
         code_point == 0x2029 || code_point == 0x202F || code_point == 0x205F ||
         code_point == 0x3000;
}

// Bytes that are not UTF-8 are code points of their own, as `utf8` reads
// them, and none of them is white space.
std::string_view trim_white_space_end(std::string_view text) {
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (!utf8::is_boundary(text, start)) --start;
    if (!is_white_space_code_point(utf8::decode(text, start).value)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const utf8::CodePoint first = utf8::decode(text, 0);
    if (!is_white_space_code_point(first.value)) break;
    text.remove_prefix(first.length);
  }
  return trim_white_space_end(text);
}

// The texts of the tokens in [first, end), one after the other.
std::string concatenated_text(TokenSpan tokens, std::size_t first, std::size_t end) {
  std::string text;
  for (std::size_t i = first; i < end; ++i) text += tokens[i].text();
  return text;
}

// -- The tree -------------------------------------------------------------------

bool is_style_sheet(std::optional<SyntaxKind> kind) {
  return kind == SyntaxKind::Stylesheet || kind == SyntaxKind::ScssStylesheet ||
         kind == SyntaxKind::LessStylesheet;
}

bool is_scss_or_sass(StyleDialect dialect) {
  return dialect == StyleDialect::Scss || dialect == StyleDialect::Sass;
}

// The nodes of a preorder walk that enclose the node being visited, among
// those the walk entered, innermost last, each with a value.
template <class Value> class EnclosingNodes {
public:
  /// Moves the walk to `node`: forgets the entered nodes that end before it.
  /// An empty node moves nothing, since it may sit at the very end of a
  /// node that still encloses it.
  void visit(const scan::WalkedNode& node) {
    if (node.range.start == node.range.end) return;
    while (!open_.empty() && open_.back().end <= node.range.start) open_.pop_back();
  }
  void enter(const scan::WalkedNode& node, Value value) {
    open_.push_back({node.range.end, std::move(value)});
  }
  /// The value of the innermost entered node around the visited one.
  const Value* innermost() const { return open_.empty() ? nullptr : &open_.back().value; }

private:
  struct Open {
    uint32_t end = 0;
    Value value;
  };
  std::vector<Open> open_;
};

// Calls `read(tokens, top_level)` with the tokens of every outermost node of
// one of `kinds` that holds one of `keyword_starts`, in document order. A
// node inside another such node is passed over: its tokens are among the
// outer one's already. `top_level` says whether the node stands directly in
// the style sheet. Only nodes around a keyword are walked: a node of `kinds`
// without one among its tokens gives the readers nothing, and neither does
// any node inside it.
template <class Read>
void read_outermost_nodes(std::string_view source, const parse::ParseResult& result,
                          std::span<const uint32_t> keyword_starts,
                          std::initializer_list<SyntaxKind> kinds, Read&& read) {
  if (keyword_starts.empty()) return;
  std::vector<lex::Token> tokens;
  uint32_t covered_end = 0;
  std::optional<SyntaxKind> wrapper_parent_kind;
  scan::walk_nodes_holding(result, keyword_starts, [&](const scan::WalkedNode& node) {
    // A known CSS at-rule stands alone inside a generic at-rule node, which
    // is what takes the rule's place among its siblings.
    if (node.kind == SyntaxKind::AtRule) wrapper_parent_kind = node.parent_kind;
    if (node.range.start < covered_end || std::ranges::find(kinds, node.kind) == kinds.end()) {
      return true;
    }
    covered_end = node.range.end;
    const std::optional<SyntaxKind> place =
        node.parent_kind == SyntaxKind::AtRule ? wrapper_parent_kind : node.parent_kind;
    scan::tokens_in_range(source, result.token_views(), node.range, tokens);
    read(TokenSpan(tokens), is_style_sheet(place));
    return true;
  });
}

// -- Names after at-keywords ------------------------------------------------------

struct IncludeNameIndices {
  std::size_t member = 0;
  std::optional<std::size_t> namespace_index;
};

std::optional<std::size_t> callable_name_index(TokenSpan tokens, std::size_t at_keyword) {
  const std::size_t limit = css_module_value_statement_end(tokens, at_keyword + 1);
  const TokenCursor cursor(tokens, 0, limit);
  const std::size_t name = cursor.next_significant(at_keyword);
  if (!cursor.is_kind(name, SyntaxKind::Ident)) return std::nullopt;
  // A dotted name (`@mixin ns.m`) declares nothing.
  if (cursor.kind_after(name) == SyntaxKind::Dot) return std::nullopt;
  return name;
}

std::optional<IncludeNameIndices> include_name_indices(TokenSpan tokens, std::size_t at_keyword,
                                                       std::size_t statement_end) {
  const TokenCursor cursor(tokens, 0, statement_end);
  const std::size_t first = cursor.next_significant(at_keyword);
  if (!cursor.is_kind(first, SyntaxKind::Ident)) return std::nullopt;
  const std::size_t dot = cursor.next_significant(first);
  if (!cursor.is_kind(dot, SyntaxKind::Dot)) return IncludeNameIndices{first, std::nullopt};
  const std::size_t member = cursor.next_significant(dot);
  if (!cursor.is_kind(member, SyntaxKind::Ident)) return std::nullopt;
  return IncludeNameIndices{member, first};
}

// -- Symbols --------------------------------------------------------------------

std::pair<std::string_view, std::string_view> symbol_kind_and_role(ParsedSassSymbolFactKind kind) {
  switch (kind) {
  case ParsedSassSymbolFactKind::VariableDeclaration:
    return {"variable", "declaration"};
  case ParsedSassSymbolFactKind::VariableReference:
    return {"variable", "reference"};
  case ParsedSassSymbolFactKind::MixinDeclaration:
    return {"mixin", "declaration"};
  case ParsedSassSymbolFactKind::MixinInclude:
    return {"mixin", "include"};
  case ParsedSassSymbolFactKind::FunctionDeclaration:
    return {"function", "declaration"};
  case ParsedSassSymbolFactKind::FunctionCall:
    return {"function", "call"};
  }
  assert(false && "every symbol fact kind has its texts");
  return {};
}

ParsedSassSymbolFact symbol_fact(std::string_view name,
                                 std::optional<std::string_view> namespace_name,
                                 ParsedSassSymbolFactKind kind, TextRange range) {
  ParsedSassSymbolFact fact;
  fact.name = std::string(name);
  if (namespace_name) fact.namespace_name = std::string(*namespace_name);
  std::tie(fact.symbol_kind, fact.role) = symbol_kind_and_role(kind);
  fact.start = range.start;
  fact.end = range.end;
  fact.kind = kind;
  return fact;
}

// `name` trimmed with every `_` read as `-`, written into `out`, whose
// buffer is reused from call to call.
void normalise_function_name(std::string_view name, std::string& out) {
  out.assign(trim_white_space(name));
  std::ranges::replace(out, '_', '-');
}

ParsedSassSymbolFact variable_fact(TokenSpan tokens, std::size_t index) {
  const lex::Token& token = tokens[index];
  const std::string_view name = without_leading(token.text(), '$');
  if (!variables::scss_variable_token_is_declaration(tokens, index)) {
    return symbol_fact(name, sass_member_namespace_before(tokens, index),
                       ParsedSassSymbolFactKind::VariableReference, token.range);
  }
  // A declaration spans the name alone, without its `$`.
  TextRange range = token.range;
  if (token.text().starts_with('$') && range.start < range.end) ++range.start;
  return symbol_fact(name, std::nullopt, ParsedSassSymbolFactKind::VariableDeclaration, range);
}

// -- Callable signatures ------------------------------------------------------------

// What one mixin or function declaration node tells about its callable.
struct SassCallableDeclarationMetadata {
  std::vector<ParsedSassCallableParameterFact> parameters;
  bool accepts_content = false;
  bool is_top_level = false;
};

// The declaration's fact kind and the range of its name.
using SassCallableKey = std::tuple<ParsedSassSymbolFactKind, uint32_t, uint32_t>;

// The parameter one piece [first, end) of a parameter list declares: its
// first variable, with what follows a colon as the default.
std::optional<ParsedSassCallableParameterFact>
callable_parameter(TokenSpan tokens, std::size_t first, std::size_t end) {
  std::size_t variable = first;
  while (variable < end && tokens[variable].kind != SyntaxKind::ScssVariable) ++variable;
  if (variable == end) return std::nullopt;
  ParsedSassCallableParameterFact parameter;
  parameter.name = std::string(without_leading(tokens[variable].text(), '$'));
  std::size_t colon = variable + 1;
  while (colon < end && tokens[colon].kind != SyntaxKind::Colon) ++colon;
  if (colon < end) {
    // `$a: 1...` is a variadic parameter whose default is 1.
    const std::string written = concatenated_text(tokens, colon + 1, end);
    std::string_view value = trim_white_space(written);
    while (value.ends_with("...")) value.remove_suffix(3);
    value = trim_white_space(value);
    if (!value.empty()) parameter.default_value = std::string(value);
  }
  parameter.variadic =
      trim_white_space(concatenated_text(tokens, variable + 1, end)).ends_with("...");
  return parameter;
}

// The parameters of the list in parentheses right after the callable's name.
// A callable written without one has none, whatever parentheses its body
// holds; so has one whose list is not closed before its body opens.
std::vector<ParsedSassCallableParameterFact> callable_parameters(TokenSpan tokens,
                                                                 std::size_t name) {
  std::vector<ParsedSassCallableParameterFact> parameters;
  const TokenCursor cursor(tokens);
  const std::size_t open = cursor.next_significant(name);
  if (!cursor.is_kind(open, SyntaxKind::LeftParen)) return parameters;
  std::optional<std::size_t> close;
  std::size_t depth = 0;
  for (std::size_t i = open; i < tokens.size() && !close; ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (ends_statement(kind)) return parameters;
    if (kind == SyntaxKind::LeftParen) ++depth;
    if (kind == SyntaxKind::RightParen && --depth == 0) close = i;
  }
  if (!close) return parameters;
  // Commas inside parentheses, brackets or interpolations separate values,
  // not parameters.
  syntax_helpers::BracketDepth nesting;
  std::size_t interpolations = 0;
  std::size_t piece = open + 1;
  for (std::size_t i = open + 1; i <= *close; ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (i == *close ||
        (kind == SyntaxKind::Comma && nesting.is_top_level() && interpolations == 0)) {
      if (auto parameter = callable_parameter(tokens, piece, i)) {
        parameters.push_back(std::move(*parameter));
      }
      piece = i + 1;
      continue;
    }
    nesting.step(kind);
    if (kind == SyntaxKind::ScssInterpolationStart) ++interpolations;
    if (kind == SyntaxKind::ScssInterpolationEnd && interpolations > 0) --interpolations;
  }
  return parameters;
}

// The declaration a callable node makes, keyed by its name; none for a node
// without a name.
std::optional<std::pair<SassCallableKey, SassCallableDeclarationMetadata>>
callable_declaration(TokenSpan tokens, ParsedSassSymbolFactKind kind) {
  const auto at_keyword = std::ranges::find(tokens, SyntaxKind::AtKeyword, &lex::Token::kind);
  if (at_keyword == tokens.end()) return std::nullopt;
  const std::optional<std::size_t> name =
      callable_name_index(tokens, static_cast<std::size_t>(at_keyword - tokens.begin()));
  if (!name) return std::nullopt;
  SassCallableDeclarationMetadata metadata;
  metadata.parameters = callable_parameters(tokens, *name);
  return std::pair{SassCallableKey{kind, tokens[*name].range.start, tokens[*name].range.end},
                   std::move(metadata)};
}

// The callables a file declares, by fact kind and name range, so that each
// declaration fact finds its own with one lookup.
using SassCallableDeclarations = std::map<SassCallableKey, SassCallableDeclarationMetadata>;

// Reads every mixin and function declaration node. A `@content` belongs to
// the callable declaration nearest around it, and only a mixin takes one.
// `keyword_starts` are the starts, ascending, of the `@mixin`, `@function`
// and `@content` at-keywords of the parse: only nodes around one of them can
// declare a callable that a fact names, or decide whose a `@content` is.
SassCallableDeclarations collect_callable_declarations(std::string_view source,
                                                       const parse::ParseResult& result,
                                                       std::span<const uint32_t> keyword_starts) {
  SassCallableDeclarations declarations;
  // Null for a function or a callable without a name: neither takes content.
  EnclosingNodes<SassCallableDeclarationMetadata*> callables;
  std::vector<lex::Token> tokens;
  scan::walk_nodes_holding(result, keyword_starts, [&](const scan::WalkedNode& node) {
    callables.visit(node);
    if (node.kind == SyntaxKind::ScssContentRule) {
      if (SassCallableDeclarationMetadata* const* mixin = callables.innermost(); mixin && *mixin) {
        (*mixin)->accepts_content = true;
      }
      return true;
    }
    const bool is_mixin = node.kind == SyntaxKind::ScssMixinDeclaration;
    if (!is_mixin && node.kind != SyntaxKind::ScssFunctionDeclaration) return true;
    scan::tokens_in_range(source, result.token_views(), node.range, tokens);
    auto declaration =
        callable_declaration(tokens, is_mixin ? ParsedSassSymbolFactKind::MixinDeclaration
                                              : ParsedSassSymbolFactKind::FunctionDeclaration);
    if (!declaration) {
      callables.enter(node, nullptr);
      return true;
    }
    declaration->second.is_top_level = is_style_sheet(node.parent_kind);
    SassCallableDeclarationMetadata& entry =
        declarations.insert_or_assign(declaration->first, std::move(declaration->second))
            .first->second;
    callables.enter(node, is_mixin ? &entry : nullptr);
    return true;
  });
  return declarations;
}

// The tokens of a node right below the root, and the index among the token
// views of the parse of its first token.
struct RootChildTokens {
  std::size_t first_view = 0;
  std::vector<lex::Token> tokens;
};

// The token lists of the nodes right below the root, in order: the style
// sheet and whatever recovery node follows it.
std::vector<RootChildTokens> root_child_token_lists(std::string_view source,
                                                    const parse::ParseResult& result) {
  std::vector<RootChildTokens> lists;
  const std::vector<parse::SyntaxTokenView>& views = result.token_views();
  green_tree::for_each_child(
      *result.green, result.source_offset, result.token_texts(),
      [&](const green_tree::GreenChild& child, uint32_t start, uint32_t end) {
        if (!child.is_node()) return true;
        RootChildTokens& list = lists.emplace_back();
        list.first_view = static_cast<std::size_t>(
            scan::views_in_range(views, {start, end}).data() - views.data());
        scan::tokens_in_range(source, views, {start, end}, list.tokens);
        return true;
      });
  return lists;
}

// -- Module edges ---------------------------------------------------------------

// Strips apostrophes and quotation marks, in any mix, from both ends.
std::string_view without_quotes(std::string_view text) {
  const auto is_quote = [](char c) { return c == '\'' || c == '"'; };
  while (!text.empty() && is_quote(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_quote(text.back())) text.remove_suffix(1);
  return text;
}

// The namespace `@use` binds when none is given: the file name of the
// source without its leading `_` and without anything from its first `.`.
std::string_view default_use_namespace(std::string_view source) {
  const std::size_t separator = source.find_last_of("/\\:");
  std::string_view name =
      separator == std::string_view::npos ? source : source.substr(separator + 1);
  name = without_leading(name, '_');
  return name.substr(0, name.find('.'));
}

std::optional<std::size_t> first_top_level_word(TokenSpan tokens, std::size_t first,
                                                std::size_t end,
                                                std::initializer_list<std::string_view> words) {
  std::optional<std::size_t> found;
  for (std::string_view word : words) {
    const std::optional<std::size_t> index =
        syntax_helpers::top_level_token_text_index(tokens, first, end, word);
    if (index && (!found || *index < *found)) found = index;
  }
  return found;
}

void read_use_namespace(TokenSpan tokens, std::size_t first, std::size_t end,
                        ParsedSassModuleEdgeFact& edge) {
  const std::optional<std::size_t> as =
      syntax_helpers::top_level_token_text_index(tokens, first, end, "as");
  if (!as) {
    edge.namespace_kind = "default";
    const std::string_view name = default_use_namespace(edge.source);
    if (!name.empty()) edge.namespace_name = std::string(name);
    return;
  }
  const TokenCursor cursor(tokens, 0, end);
  const std::size_t name = cursor.next_significant(*as);
  if (cursor.is_kind(name, SyntaxKind::Ident)) {
    edge.namespace_kind = "alias";
    edge.namespace_name = std::string(tokens[name].text());
  } else if (cursor.is_kind(name, SyntaxKind::Star)) {
    edge.namespace_kind = "wildcard";
  } else {
    edge.namespace_kind = "invalid";
  }
}

void read_forward_visibility(TokenSpan tokens, std::size_t first, std::size_t end,
                             ParsedSassModuleEdgeFact& edge) {
  const std::optional<std::size_t> word =
      first_top_level_word(tokens, first, end, {"show", "hide"});
  if (!word) return;
  edge.visibility_filter_kind = is_keyword(tokens[*word], "show") ? "show" : "hide";
  const std::size_t members_end =
      syntax_helpers::top_level_token_text_index(tokens, *word + 1, end, "with").value_or(end);
  std::set<std::string, std::less<>> names;
  std::set<std::string, std::less<>> texts;
  for (std::size_t i = *word + 1; i < members_end; ++i) {
    const lex::Token& token = tokens[i];
    if (token.kind != SyntaxKind::Ident && token.kind != SyntaxKind::ScssVariable) continue;
    if (is_keyword(token, "show") || is_keyword(token, "hide") || is_keyword(token, "with") ||
        is_keyword(token, "as")) {
      continue;
    }
    texts.emplace(token.text());
    const std::string_view name = without_leading(token.text(), '$');
    if (!name.empty()) names.emplace(name);
  }
  edge.visibility_filter_names.assign(names.begin(), names.end());
  edge.visibility_filter_texts.assign(texts.begin(), texts.end());
}

void read_forward_prefix(TokenSpan tokens, std::size_t first, std::size_t end,
                         ParsedSassModuleEdgeFact& edge) {
  const std::optional<std::size_t> as =
      syntax_helpers::top_level_token_text_index(tokens, first, end, "as");
  if (!as) return;
  const std::size_t prefix_first = TokenCursor(tokens, 0, end).next_significant(*as);
  if (prefix_first == end) return;
  const std::size_t prefix_end =
      first_top_level_word(tokens, prefix_first, end, {"show", "hide", "with"}).value_or(end);
  const std::string written = concatenated_text(tokens, prefix_first, prefix_end);
  std::string_view prefix = trim_white_space(written);
  if (prefix.ends_with('*')) prefix.remove_suffix(1);
  prefix = trim_white_space_end(prefix);
  if (!prefix.empty()) edge.forward_prefix = std::string(prefix);
}

bool is_module_source(const lex::Token& token) {
  return token.kind == SyntaxKind::String || token.kind == SyntaxKind::Url;
}

ParsedSassModuleEdgeFact module_edge(const lex::Token& source_token,
                                     ParsedSassModuleEdgeKind kind) {
  ParsedSassModuleEdgeFact edge;
  edge.source = std::string(without_quotes(source_token.text()));
  edge.start = source_token.range.start;
  edge.end = source_token.range.end;
  edge.kind = kind;
  return edge;
}

// Appends the edges the module keyword at `at_keyword` gives, in token order.
void read_module_edges(TokenSpan tokens, std::size_t at_keyword, ParsedSassModuleEdgeKind kind,
                       std::vector<ParsedSassModuleEdgeFact>& edges) {
  const std::size_t first = TokenCursor(tokens).next_significant(at_keyword);
  const std::size_t end = css_module_value_statement_end(tokens, first);
  if (kind == ParsedSassModuleEdgeKind::Import) {
    const TokenCursor statement(tokens, 0, end);
    for (std::size_t i = first; i < end; ++i) {
      if (!is_module_source(tokens[i])) continue;
      ParsedSassModuleEdgeFact edge = module_edge(tokens[i], kind);
      const std::size_t next = statement.next_significant(i);
      edge.has_modifiers = next < end && tokens[next].kind != SyntaxKind::Comma;
      edges.push_back(std::move(edge));
    }
    return;
  }
  if (first >= end || !is_module_source(tokens[first])) return;
  ParsedSassModuleEdgeFact edge = module_edge(tokens[first], kind);
  if (kind == ParsedSassModuleEdgeKind::Use) {
    read_use_namespace(tokens, first + 1, end, edge);
  } else {
    read_forward_visibility(tokens, first + 1, end, edge);
    read_forward_prefix(tokens, first + 1, end, edge);
  }
  edges.push_back(std::move(edge));
}

std::optional<ParsedSassModuleEdgeKind> module_edge_kind(const lex::Token& token) {
  if (token.kind != SyntaxKind::AtKeyword) return std::nullopt;
  if (is_keyword(token, "@use")) return ParsedSassModuleEdgeKind::Use;
  if (is_keyword(token, "@forward")) return ParsedSassModuleEdgeKind::Forward;
  if (is_keyword(token, "@import")) return ParsedSassModuleEdgeKind::Import;
  return std::nullopt;
}

}  // namespace

// -- Token helpers ------------------------------------------------------------------

std::optional<std::string_view> sass_member_namespace_before(TokenSpan tokens, std::size_t index) {
  const std::optional<std::size_t> dot = TokenCursor(tokens).previous_significant(index);
  if (!dot || tokens[*dot].kind != SyntaxKind::Dot) return std::nullopt;
  const std::optional<std::size_t> name = TokenCursor(tokens).previous_significant(*dot);
  if (!name || tokens[*name].kind != SyntaxKind::Ident) return std::nullopt;
  return tokens[*name].text();
}

std::optional<lex::Token> sass_callable_name_after_at_rule(TokenSpan tokens,
                                                           std::size_t at_keyword) {
  const std::optional<std::size_t> name = callable_name_index(tokens, at_keyword);
  if (!name) return std::nullopt;
  return tokens[*name];
}

std::optional<SassIncludeName> sass_include_name_after_at_rule(TokenSpan tokens,
                                                               std::size_t at_keyword) {
  const std::optional<IncludeNameIndices> name = include_name_indices(
      tokens, at_keyword, css_module_value_statement_end(tokens, at_keyword + 1));
  if (!name) return std::nullopt;
  SassIncludeName include;
  include.member = tokens[name->member];
  if (name->namespace_index) include.namespace_name = tokens[*name->namespace_index].text();
  return include;
}

// -- Symbols ----------------------------------------------------------------------------

std::vector<ParsedSassSymbolFact> sass_symbol_facts_from_token_view_with_declared_functions(
    TokenSpan tokens, const DeclaredFunctionSet& declared_functions) {
  std::vector<ParsedSassSymbolFact> facts;
  std::string normalised;
  // A name right after an at-keyword that names something (`@function f(`,
  // `@container name (`) is no call, and neither is a name anywhere after
  // an `@include` in its statement; after one that takes a value
  // (`@return f(`, `@if f(`) it is. Both are tracked going forwards, so that
  // no token is looked at twice.
  bool follows_at_keyword = false;
  bool in_include_statement = false;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const lex::Token& token = tokens[k];
    switch (token.kind) {
    case SyntaxKind::ScssVariable:
      facts.push_back(variable_fact(tokens, k));
      break;
    case SyntaxKind::AtKeyword: {
      const bool is_mixin = is_keyword(token, "@mixin");
      if (is_mixin || is_keyword(token, "@function")) {
        if (const std::optional<std::size_t> name = callable_name_index(tokens, k)) {
          facts.push_back(symbol_fact(tokens[*name].text(), std::nullopt,
                                      is_mixin ? ParsedSassSymbolFactKind::MixinDeclaration
                                               : ParsedSassSymbolFactKind::FunctionDeclaration,
                                      tokens[*name].range));
        }
      } else if (is_keyword(token, "@include")) {
        if (const std::optional<SassIncludeName> name =
                sass_include_name_after_at_rule(tokens, k)) {
          facts.push_back(symbol_fact(name->member.text(), name->namespace_name,
                                      ParsedSassSymbolFactKind::MixinInclude, name->member.range));
        }
      }
      break;
    }
    case SyntaxKind::Ident: {
      if (follows_at_keyword || in_include_statement ||
          TokenCursor(tokens).kind_after(k) != SyntaxKind::LeftParen) {
        break;
      }
      const std::optional<std::string_view> namespace_name =
          sass_member_namespace_before(tokens, k);
      if (!namespace_name) {
        normalise_function_name(token.text(), normalised);
        if (!declared_functions.contains(normalised)) break;
      }
      facts.push_back(symbol_fact(token.text(), namespace_name,
                                  ParsedSassSymbolFactKind::FunctionCall, token.range));
      break;
    }
    default:
      break;
    }
    if (ends_statement(token.kind)) {
      in_include_statement = false;
    } else if (token.kind == SyntaxKind::AtKeyword) {
      in_include_statement = is_keyword(token, "@include");
    }
    if (!syntax_helpers::is_trivia(token.kind)) {
      follows_at_keyword = token.kind == SyntaxKind::AtKeyword && !takes_value_expression(token);
    }
  }
  return facts;
}

std::vector<ParsedSassSymbolFact>
collect_sass_symbol_facts_from_cst(std::string_view source, const parse::ParseResult& result) {
  return collect_sass_symbol_facts_from_cst(source, result, scan::take_census(source, result));
}

std::vector<ParsedSassSymbolFact>
collect_sass_symbol_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                   const scan::TokenCensus& census) {
  // Without variables, callables and includes, only a call written with a
  // namespace can be a symbol: no function is declared for a plain call.
  if (!census.has_scss_variable && !census.has_dotted_call &&
      scan::at_keyword_starts(source, result.token_views(), census,
                              {"@mixin", "@function", "@include"})
          .empty()) {
    return {};
  }
  const std::vector<RootChildTokens> lists = root_child_token_lists(source, result);
  // A call may come before the declaration of its function. The census
  // tells where the at-keywords are, so the lists are not read for them.
  DeclaredFunctionSet declared_functions;
  std::string normalised;
  for (const RootChildTokens& list : lists) {
    const std::span<const lex::Token> tokens = list.tokens;
    for (const uint32_t at_keyword : census.at_keywords) {
      if (at_keyword < list.first_view || at_keyword - list.first_view >= tokens.size()) continue;
      const std::size_t k = at_keyword - list.first_view;
      if (!is_at_keyword(tokens[k], "@function")) continue;
      if (const std::optional<std::size_t> name = callable_name_index(tokens, k)) {
        normalise_function_name(tokens[*name].text(), normalised);
        declared_functions.insert(normalised);
      }
    }
  }
  std::vector<ParsedSassSymbolFact> facts;
  for (const RootChildTokens& list : lists) {
    std::vector<ParsedSassSymbolFact> list_facts =
        sass_symbol_facts_from_token_view_with_declared_functions(list.tokens, declared_functions);
    facts.insert(facts.end(), std::make_move_iterator(list_facts.begin()),
                 std::make_move_iterator(list_facts.end()));
  }

  const bool declares_callables = std::ranges::any_of(facts, [](const ParsedSassSymbolFact& fact) {
    return fact.kind == ParsedSassSymbolFactKind::MixinDeclaration ||
           fact.kind == ParsedSassSymbolFactKind::FunctionDeclaration;
  });
  if (!is_scss_or_sass(result.dialect) || !declares_callables) return facts;
  const SassCallableDeclarations declarations =
      collect_callable_declarations(source, result,
                                    scan::at_keyword_starts(source, result.token_views(), census,
                                                            {"@mixin", "@function", "@content"}));
  for (ParsedSassSymbolFact& fact : facts) {
    const auto found = declarations.find({fact.kind, fact.start, fact.end});
    if (found == declarations.end()) continue;
    fact.signature = std::make_shared<const ParsedSassCallableSignatureFact>(
        ParsedSassCallableSignatureFact{found->second.parameters, found->second.accepts_content});
    fact.is_top_level = found->second.is_top_level;
  }
  return facts;
}

// -- Includes -----------------------------------------------------------------------

std::vector<ParsedSassIncludeFact>
collect_sass_include_facts_from_cst(std::string_view source, const parse::ParseResult& result) {
  return collect_sass_include_facts_from_cst(source, result, scan::take_census(source, result));
}

std::vector<ParsedSassIncludeFact>
collect_sass_include_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                    const scan::TokenCensus& census) {
  std::vector<ParsedSassIncludeFact> facts;
  const std::vector<uint32_t> keywords =
      scan::at_keyword_starts(source, result.token_views(), census, {"@include"});
  // Only outermost include rules are read: the includes of a content block
  // lie among the tokens of the include around it, and each is reported once.
  read_outermost_nodes(
      source, result, keywords, {SyntaxKind::ScssIncludeRule}, [&](TokenSpan tokens, bool) {
        for (std::size_t k = 0; k < tokens.size(); ++k) {
          if (!is_at_keyword(tokens[k], "@include")) continue;
          const std::size_t statement_end = css_module_value_statement_end(tokens, k + 1);
          const std::optional<IncludeNameIndices> name =
              include_name_indices(tokens, k, statement_end);
          if (!name) continue;
          // The name is a significant token of the statement, so the statement
          // has a last one.
          const std::size_t last = *TokenCursor(tokens).previous_significant(statement_end);
          const uint32_t end = tokens[last].range.end;
          std::size_t arguments_end = name->member + 1;
          while (arguments_end < tokens.size() && tokens[arguments_end].range.end <= end) {
            ++arguments_end;
          }
          ParsedSassIncludeFact fact;
          fact.name = std::string(tokens[name->member].text());
          fact.arguments_text = std::string(
              trim_white_space(concatenated_text(tokens, name->member + 1, arguments_end)));
          if (name->namespace_index) {
            fact.namespace_name = std::string(tokens[*name->namespace_index].text());
          }
          fact.start = tokens[k].range.start;
          fact.end = end;
          facts.push_back(std::move(fact));
        }
      });
  return facts;
}

// -- Extends --------------------------------------------------------------------------

std::vector<ParsedExtendTargetFact>
collect_extend_target_facts_from_cst(std::string_view source, const parse::ParseResult& result) {
  return collect_extend_target_facts_from_cst(source, result, scan::take_census(source, result));
}

std::vector<ParsedExtendTargetFact>
collect_extend_target_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                     const scan::TokenCensus& census) {
  std::vector<ParsedExtendTargetFact> facts;
  const std::vector<uint32_t> keywords =
      scan::at_keyword_starts(source, result.token_views(), census, {"@extend"});
  read_outermost_nodes(source, result, keywords, {SyntaxKind::ScssExtendRule},
                       [&](TokenSpan tokens, bool) {
                         for (std::size_t k = 0; k < tokens.size(); ++k) {
                           if (!is_at_keyword(tokens[k], "@extend")) continue;
                           const std::size_t first = TokenCursor(tokens).next_significant(k);
                           const std::size_t end = css_module_value_statement_end(tokens, first);
                           const TokenCursor statement(tokens, 0, end);
                           bool is_optional = false;
                           std::optional<ParsedExtendTargetFact> target;
                           for (std::size_t i = first; i < end; ++i) {
                             const lex::Token& token = tokens[i];
                             const std::size_t next = statement.next_significant(i);
                             const bool next_is_ident = statement.is_kind(next, SyntaxKind::Ident);
                             if (token.kind == SyntaxKind::Delim && token.text() == "!" &&
                                 next_is_ident && is_keyword(tokens[next], "optional")) {
                               is_optional = true;
                             }
                             if (target) continue;
                             if (token.kind == SyntaxKind::Dot && next_is_ident) {
                               target.emplace();
                               target->name = std::string(tokens[next].text());
                               target->start = token.range.start;
                               target->end = tokens[next].range.end;
                               target->kind = ParsedExtendTargetKind::Class;
                             } else if (token.kind == SyntaxKind::ScssPlaceholder) {
                               target.emplace();
                               target->name = std::string(without_leading(token.text(), '%'));
                               target->start = token.range.start;
                               target->end = token.range.end;
                               target->kind = ParsedExtendTargetKind::Placeholder;
                             }
                           }
                           if (!target) continue;
                           target->is_optional = is_optional;
                           facts.push_back(std::move(*target));
                         }
                       });
  return facts;
}

// -- Placeholder definitions --------------------------------------------------------------

std::vector<ParsedSassPlaceholderDefinitionFact>
collect_sass_placeholder_definition_facts_from_cst(std::string_view source,
                                                   const parse::ParseResult& result) {
  std::vector<ParsedSassPlaceholderDefinitionFact> facts;
  if (!is_scss_or_sass(result.dialect)) return facts;
  // A placeholder selector gives a fact only with a placeholder among its
  // tokens, so only the nodes around one are walked; the style rules among
  // them are all those around a selector that gives one.
  std::vector<uint32_t> placeholders;
  for (const parse::SyntaxTokenView& view : result.token_views()) {
    if (view.kind == SyntaxKind::ScssPlaceholder) placeholders.push_back(view.start);
  }
  if (placeholders.empty()) return facts;
  // Each open style rule with whether it stands at the top level.
  EnclosingNodes<bool> rules;
  std::vector<lex::Token> tokens;
  scan::walk_nodes_holding(result, placeholders, [&](const scan::WalkedNode& node) {
    rules.visit(node);
    if (node.kind == SyntaxKind::Rule) {
      rules.enter(node, is_style_sheet(node.parent_kind));
      return true;
    }
    const bool* rule_is_top_level = rules.innermost();
    if (node.kind != SyntaxKind::ScssPlaceholderSelector || !rule_is_top_level) return true;
    scan::tokens_in_range(source, result.token_views(), node.range, tokens);
    const auto placeholder =
        std::ranges::find(tokens, SyntaxKind::ScssPlaceholder, &lex::Token::kind);
    if (placeholder == tokens.end()) return true;
    ParsedSassPlaceholderDefinitionFact fact;
    fact.name = std::string(without_leading(placeholder->text(), '%'));
    fact.start = placeholder->range.start;
    fact.end = placeholder->range.end;
    fact.is_top_level = *rule_is_top_level;
    facts.push_back(std::move(fact));
    return true;
  });
  return facts;
}

// -- Module edges ---------------------------------------------------------------------------

std::vector<ParsedSassModuleEdgeFact>
collect_sass_module_edge_facts_from_cst(std::string_view source, const parse::ParseResult& result) {
  return collect_sass_module_edge_facts_from_cst(source, result, scan::take_census(source, result));
}

std::vector<ParsedSassModuleEdgeFact>
collect_sass_module_edge_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                        const scan::TokenCensus& census) {
  std::vector<ParsedSassModuleEdgeFact> edges;
  const std::vector<uint32_t> keywords = scan::at_keyword_starts(
      source, result.token_views(), census, {"@use", "@forward", "@import"});
  // A source token's range fixes its text, so the range and the kind tell
  // edges apart.
  std::set<std::tuple<uint32_t, uint32_t, ParsedSassModuleEdgeKind>> seen;
  std::vector<ParsedSassModuleEdgeFact> statement_edges;
  read_outermost_nodes(
      source, result, keywords,
      {SyntaxKind::ScssUseRule, SyntaxKind::ScssForwardRule, SyntaxKind::ImportRule},
      [&](TokenSpan tokens, bool top_level) {
        statement_edges.clear();
        for (std::size_t k = 0; k < tokens.size(); ++k) {
          if (const std::optional<ParsedSassModuleEdgeKind> kind = module_edge_kind(tokens[k])) {
            read_module_edges(tokens, k, *kind, statement_edges);
          }
        }
        for (ParsedSassModuleEdgeFact& edge : statement_edges) {
          if (!seen.emplace(edge.start, edge.end, edge.kind).second) continue;
          edge.is_top_level = top_level;
          edges.push_back(std::move(edge));
        }
      });
  return edges;
}

}  // namespace zavel_parser::facts::sass
