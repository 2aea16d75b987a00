// @import statements read and replaced by the style text the caller supplies
// for their sources: on the transform IR (one pass, or a whole source lowered
// first) and on the lexer tokens of a source, Less import options included.
// The importer never reads files; a record's import source matches the
// statement's source byte for byte.
//
// Invariants: only top-level statements are replaced. A statement stays as
// written when its source has no record, when its record's text could not
// stand on its own inside the host sheet (an unterminated comment or string,
// unbalanced braces, an @import of its own at the top level), and, in CSS,
// when an @import after it stays, since that one would then follow rules and
// be dropped. An IR variant that fails leaves the IR as it was.
// Threading: the caller's thread; the token variant reads its lex cache.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/pass/records.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::domains::import_inline {

using helpers::ir_transaction::IrHelperResult;
using helpers::source_rewrite::RewriteResult;
using model::TransformImportInlineV0;
using model::TransformLessInlineLiteralPlaceholderV0;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// One @import statement as read. Less options are read in every dialect and
/// acted on only in Less.
struct CssImportRule {
  std::string source{};                   // the string's value, or the url() address as written
  std::optional<std::string> layer{};     // empty for the bare "layer" keyword
  std::optional<std::string> supports{};  // with its parentheses: "(display: grid)"
  std::optional<std::string> media{};
  bool multiple = false;
  bool reference = false;
  bool optional = false;
  bool inline_literal = false;  // the "inline" option
  bool css = false;
  bool operator==(const CssImportRule&) const = default;
};

/// One top-level import of an IR and the span of its node.
struct InlineImportIrRuleV0 {
  CssImportRule rule{};
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
  bool operator==(const InlineImportIrRuleV0&) const = default;
};

/// The statement `text` (leading white space and the closing ";" allowed)
/// read as an @import; none when it is not a usable one.
std::optional<CssImportRule> parse_css_import_rule(std::string_view text);

/// The raw argument (untrimmed) and the rest after ")" when `text`, its
/// start trimmed, begins with the call `name(` (ASCII case folded); the rest
/// is a view into `text`.
std::optional<std::pair<std::string, std::string_view>>
parse_function_prefix(std::string_view text, std::string_view name);

/// In the text that follows a "(", the index of the ")" that closes it
/// (quoted strings skipped); none when it never closes.
std::optional<std::size_t> matching_function_close_index(std::string_view text);

/// The value of the quoted string `text` begins with (escapes dropped, hex
/// escapes copied as written) and the rest after its closing quote, a view
/// into `text`; none when it does not begin with a quote or never closes.
std::optional<std::pair<std::string, std::string_view>>
parse_quoted_css_string_prefix(std::string_view text);

/// Whether a comma-separated entry of `options`, trimmed, is `name` (ASCII
/// case folded).
bool less_import_option_list_contains(std::string_view options, std::string_view name);

/// `text` inside the rule's layer, then supports, then media blocks (the
/// media block outermost); an empty text is wrapped too.
std::string wrap_import_replacement(const CssImportRule& rule, std::string_view text);

/// The rule as a plain CSS @import with a double-quoted source and its
/// modifiers, Less options dropped.
std::string normalize_css_passthrough_import_rule(const CssImportRule& rule);

/// The top-level variable declarations ("@x: 1;", "$y: 2;") of a Less text,
/// joined by one space; everything else goes.
std::string filter_less_reference_import_replacement(std::string_view text);

/// `text` with every placeholder's marker replaced by its literal, in list
/// order.
std::string restore_less_inline_literal_placeholders(
    std::string_view text, std::span<const TransformLessInlineLiteralPlaceholderV0> placeholders);

/// Replaces the top-level @import nodes of `ir` by the IR of their
/// replacement texts and deletes the ones that go; transactions labelled
/// "import-inline". Answers the number of nodes changed.
IrHelperResult<uint64_t>
inline_css_imports_with_ir_transaction_on_ir(TransformIrV0& ir, zavel_syntax::StyleDialect dialect,
                                             std::span<const TransformImportInlineV0> inlines);

/// The same on `source`, lowered first: the printed text and the count.
IrHelperResult<std::pair<std::string, uint64_t>>
inline_css_imports_with_ir_transaction(std::string_view source, zavel_syntax::StyleDialect dialect,
                                       std::span<const TransformImportInlineV0> inlines);

/// The same over the lexer tokens of `source`, without an IR. With
/// `placeholders`, a Less "(inline)" import becomes a marker comment and its
/// text is appended to the list, for `restore_less_inline_literal_placeholders`.
RewriteResult inline_css_imports_with_lexer_mode(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::span<const TransformImportInlineV0> inlines,
    std::vector<TransformLessInlineLiteralPlaceholderV0>* placeholders);

}  // namespace zavel_transform_passes::domains::import_inline
