// The pretty printer: a style sheet reformatted with a fixed indentation and a
// target line width, through the transform IR. Each top-level rule's text
// (from its start to the next rule's) is cut into format tokens, parsed into
// a small document IR (texts, groups, indents, soft and hard lines), laid out,
// and written back as one replacement edit of the rule's node in a single IR
// transaction, which is committed and printed as materialising would print
// it (the IR itself is not rebased onto that text, which nothing reads
// afterwards). The document of each rule lives in one reused pool of nodes,
// so printing allocates little more than the texts. Alongside the text the
// printer returns a generated-offset lookup, built from anchors: every token
// it prints records where its source bytes landed, so the lookup carries each
// printed token exactly and interpolates only across dropped white space.
//
// Invariant: printing never fails. Whatever cannot be printed safely (indented
// Sass, a parse error, a refused edit, commit or materialisation) gives the
// source unchanged with an identity lookup, and the report names the reason.
// Invariant: the lookup has one entry per source offset 0..n, never
// decreases and never passes the printed length.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/pass_runtime.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_transform_print::doc_ir {

/// Maps every byte offset 0..n of an original text to an offset of a text
/// printed from it: n + 1 entries. Where a lookup is optional, none means the
/// identity.
using GeneratedOffsetLookupV0 = std::vector<uint64_t>;

/// What a format token is. The numbering is the record's.
enum class FormatTokenKindV0 : uint8_t {
  Text = 0,  // a word, a quoted string, an interpolation or a verbatim value
  Whitespace = 1,
  Comment = 2,
  OpenBrace = 3,
  CloseBrace = 4,
  Semicolon = 5,
  Comma = 6,
  Colon = 7,
  OpenParen = 8,
  CloseParen = 9,
  OpenBracket = 10,
  CloseBracket = 11,
};

/// One lexical piece of a rule's text. `text` views the source the tokens
/// were cut from, which must outlive the token; `start` and `end` are its
/// byte offsets there.
struct FormatTokenV0 {
  std::string_view text{};
  uint64_t start = 0;
  uint64_t end = 0;
  FormatTokenKindV0 kind = FormatTokenKindV0::Text;
  bool operator==(const FormatTokenV0&) const = default;
};

/// Where an anchored text landed: its source span and, as the generated
/// span, its span of the output.
using RenderedAnchorV0 = zavel_transform_cst::pass_runtime::TransformProvenanceSpanV0;

/// How one rule's text is cut: the dialect decides whether "//" starts a
/// comment; verbatim ranges (value spans, by start, each with its end) are
/// kept whole as one text token.
struct FormatTokenizerOptionsV0 {
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Css;
  std::span<const std::pair<uint64_t, uint64_t>> verbatim_ranges{};  // sorted by start
};

/// The format tokens of `source`[`start`, `end`), which cover it without gaps.
/// A verbatim range is one token only when it starts at a token boundary and
/// ends inside the segment. The tokens view `source`.
std::vector<FormatTokenV0> tokenize_format_segment(std::string_view source, uint64_t start,
                                                   uint64_t end,
                                                   const FormatTokenizerOptionsV0& options);

/// The lookup from a source of `source_length` bytes to a printed text of
/// `printed_length` bytes through `anchors`: anchors are taken in order of
/// source span, those overlapping an earlier one or running past the source
/// skipped; anchored spans and the gaps between them are filled by linear
/// interpolation; the result is made non-decreasing and bounded by
/// `printed_length`. An anchor whose output span is as long as its source
/// span maps each of its bytes exactly.
GeneratedOffsetLookupV0 generated_lookup_from_anchors(uint64_t source_length,
                                                      uint64_t printed_length,
                                                      std::vector<RenderedAnchorV0> anchors);

/// Why a source was printed unchanged.
enum class PrettyFallbackReasonV0 : uint8_t {
  IndentedSass,
  ParseError,
  NoStructuredRoot,
  EditPlan,
  Transaction,
  Materialization,
};

/// The report's text for `reason`, such as "parse-error-stable-fallback".
std::string_view pretty_fallback_reason_text(PrettyFallbackReasonV0 reason);

/// What the pretty printer covered and whether it fell back (product
/// "zavel-transform-print.pretty-format-report"; the coverage manifest is
/// the same fixed list in every report).
struct PrettyFormatReportV0 {
  uint64_t line_width = 0;
  uint64_t indent_width = 0;
  uint64_t covered_node_count = 0;              // IR nodes
  uint64_t structured_node_count = 0;           // rules, at-rules, declarations, selectors
  uint64_t verbatim_leaf_count = 0;             // values and url() values
  uint64_t fallback_node_count = 0;             // 0, or every IR node when it fell back
  uint64_t edit_count = 0;                      // rule edits planned
  std::vector<std::string> fallback_reasons{};  // none, or the one reason
  bool operator==(const PrettyFormatReportV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const PrettyFormatReportV0& report);

/// The printed text, the lookup from the source to it and the report.
struct PrettyPrintResultV0 {
  std::string text{};
  GeneratedOffsetLookupV0 lookup{};
  PrettyFormatReportV0 report{};
  bool operator==(const PrettyPrintResultV0&) const = default;
};

/// `source` read in `dialect` and printed pretty: declarations one a line,
/// indented `indent_width` spaces a block level, preludes filled to
/// `line_width` characters, one blank line between top-level rules, one line
/// feed at the end. `source_path` labels the IR. Never fails; a fallback
/// returns the source unchanged with an identity lookup. Thread-safe (the IR
/// telemetry of the calling thread counts the transaction).
PrettyPrintResultV0 render_pretty_css_through_transform_ir(std::string_view source,
                                                           zavel_syntax::StyleDialect dialect,
                                                           std::string_view source_path,
                                                           uint64_t line_width,
                                                           uint64_t indent_width);

/// `render_pretty_css_through_transform_ir` of `source` with `ir` as its
/// lowering, for a caller that lowered it already: `ir` must be
/// `lower_transform_ir_from_source` of `source` in `dialect`.
PrettyPrintResultV0 render_pretty_css_of_lowered_ir(
    std::string_view source, zavel_transform_cst::transform_ir::TransformIrV0 ir,
    zavel_syntax::StyleDialect dialect, uint64_t line_width, uint64_t indent_width);

}  // namespace zavel_transform_print::doc_ir
