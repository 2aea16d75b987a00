// The declaration syntax index of a parsed style sheet: every declaration
// with its normalized property and value, its byte spans, and the context
// that decides where it applies (the selectors of the enclosing style rules
// and the headers of the enclosing condition at-rules, outermost first). The
// full index adds the spans that the CSS Modules summaries read: `@value`
// rules, Sass `@forward` rules, keyframes rules and the parameter lists of
// Sass mixins and functions.
//
// Invariant: an index owns its texts; the source and the parse are read only
// while it is built, in one walk over the tree.
// Invariant: building never fails. What cannot be read (a declaration
// without a colon or without a property) yields no fact and takes no
// source-order number.
// Invariant: no JSON form; the records live in memory only.
#pragma once

#include "zavel-parser/src/spans.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::parse {
struct ParseResult;
}

namespace zavel_parser::public_product::syntax_index {

/// One enclosing style rule of a declaration.
struct ParserDeclarationSelectorContextV0 {
  /// The rule's selectors, each trimmed, in source order; never empty. For
  /// an `@at-root` rule, the one text after the keyword.
  std::vector<std::string> selectors;
  /// True when the context comes from a Sass `@at-root` rule.
  bool at_root = false;

  bool operator==(const ParserDeclarationSelectorContextV0&) const = default;
};

/// One declaration (`Declaration` or `CustomPropertyDeclaration` node).
struct ParserDeclarationSyntaxFactV0 {
  /// The text before the first colon with comments read as one space,
  /// trimmed, ASCII letters lower-cased; never empty.
  std::string property;
  /// The text after the colon up to the terminator or `!important`, with
  /// comments read as one space, trimmed; letter case kept.
  std::string value;
  /// The enclosing style rules that have selectors, outermost first.
  std::vector<ParserDeclarationSelectorContextV0> selector_contexts;
  /// The headers of the enclosing condition at-rules with runs of white
  /// space made one space, outermost first; no two neighbours are equal.
  /// `@layer`, `@at-root` and `@nest` are never among them.
  std::vector<std::string> wrapper_at_rules;
  /// From the start of the node to the start of its own `;` (not one nested
  /// in the value), or to its end without one.
  spans::ParserByteSpanV0 byte_span;
  /// From the end of the colon to the start of `!important`, or else of the
  /// declaration's own terminator (`;` or the optional semicolon of indented
  /// Sass), or else to the node's end. Untrimmed.
  spans::ParserByteSpanV0 value_byte_span;
  /// The position of this fact in the list of the walk that made it.
  uint64_t source_order = 0;
  /// True when the declaration holds an important annotation.
  bool important = false;

  bool operator==(const ParserDeclarationSyntaxFactV0&) const = default;
};

/// One CSS Modules `@value` rule (`CssModuleExportBlock` or
/// `CssModuleImportBlock` node).
struct CssModuleValueEntryV0 {
  /// From the end of the rule's first colon to the start of the first `;` or
  /// optional semicolon after it, or to the rule's end; none when the rule
  /// has no colon.
  std::optional<spans::ParserByteSpanV0> value_span;
  spans::ParserByteSpanV0 rule_span;

  bool operator==(const CssModuleValueEntryV0&) const = default;
};

/// The full index of one style sheet. Every list is in document order, so
/// spans in one list start at non-decreasing offsets; the lookups below rely
/// on that.
struct ProductSyntaxIndexV0 {
  std::vector<CssModuleValueEntryV0> css_module_values;
  /// The span of every `ScssForwardRule` node.
  std::vector<spans::ParserByteSpanV0> sass_forward_rule_spans;
  /// The span of every `KeyframesRule` node.
  std::vector<spans::ParserByteSpanV0> keyframes_rule_spans;
  /// Every declaration, those nested in other declarations included.
  std::vector<ParserDeclarationSyntaxFactV0> declarations;
  /// For every Sass mixin and function with a parameter list, the text
  /// between its first top-level `(` and the matching `)`.
  std::vector<spans::ParserByteSpanV0> sass_callable_parameter_spans;

  /// The full index of `result`, a parse of `source`. Walks the tree once,
  /// every node included.
  static ProductSyntaxIndexV0 from_parse(std::string_view source, const parse::ParseResult& result);

  /// The full index of `result` without what costs most to build and the
  /// CSS Modules summaries never read: every declaration's `value` is empty
  /// and it has no selector contexts and no wrappers. Everything else is as
  /// `from_parse` gives it, spans and properties included.
  static ProductSyntaxIndexV0 spans_from_parse(std::string_view source,
                                               const parse::ParseResult& result);

  /// The declarations of `result`, a parse of `source`, without entering
  /// declarations: a declaration nested in another one is not listed. Gives
  /// the same facts as `from_parse` for every other declaration.
  static std::vector<ParserDeclarationSyntaxFactV0>
  declarations_from_parse(std::string_view source, const parse::ParseResult& result);

  /// The trimmed value of the innermost `@value` rule whose `rule_span`
  /// holds `offset` (start <= offset < end; the shortest span wins, the
  /// earliest among equals). None when no rule holds it, when that rule has
  /// no value span, or when the span is reversed, runs past `source` or cuts
  /// a code point.
  std::optional<std::string> css_module_value_text(std::string_view source, uint64_t offset) const;

  /// The innermost declaration whose `byte_span` holds `offset`, chosen as in
  /// `css_module_value_text`; null when none holds it. Points into
  /// `declarations`.
  const ParserDeclarationSyntaxFactV0* innermost_declaration(uint64_t offset) const;

  /// The trimmed text under the `value_byte_span` of the innermost
  /// declaration whose `byte_span` holds `offset`, refused as in
  /// `css_module_value_text`.
  std::optional<std::string> declaration_value_text(std::string_view source, uint64_t offset) const;

  bool operator==(const ProductSyntaxIndexV0&) const = default;
};

/// The index of `ProductSyntaxIndexV0::spans_from_parse`, read in three
/// steps so that the caller may release the token views, then the parse, as
/// soon as it can: made, the reader takes what it reads of the token views;
/// `read` walks the tree; `take` completes the index and reads nothing of the
/// parse. Only the declarations whose nodes hold one of
/// `declaration_offsets` (sorted) are listed: the innermost declaration at
/// any of those offsets is the same as in the whole list, which costs far
/// more to read. Borrows `source` throughout and `declaration_offsets` until
/// `read` returns.
class SpansIndexReader {
public:
  SpansIndexReader(std::string_view source, const parse::ParseResult& result,
                   std::span<const uint64_t> declaration_offsets);
  ~SpansIndexReader();

  /// Walks the tree of the parse the reader was made from.
  void read();
  /// The list of declarations, half of whose bytes are empty fields, is made
  /// here at its final count, after the parse may be gone.
  ProductSyntaxIndexV0 take() &&;

private:
  class Builder;
  std::unique_ptr<Builder> builder_;
};

/// Parses `source` as a whole style sheet in `dialect` and returns its
/// `declarations_from_parse`; the parse is dropped.
std::vector<ParserDeclarationSyntaxFactV0>
collect_parser_declaration_syntax_facts(std::string_view source,
                                        zavel_syntax::StyleDialect dialect);

}  // namespace zavel_parser::public_product::syntax_index
