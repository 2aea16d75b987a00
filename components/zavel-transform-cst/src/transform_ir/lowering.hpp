// Lowering: one style sheet parsed and turned into a fresh transform IR. The
// tree's rules, at-rules, declarations, selectors, values and url() values,
// and the nodes that the CSS Modules facts point at, become candidates; each
// gets the block it owns and the innermost block around it; candidates of one
// kind and span merge; the rest become nodes in document order, linked into a
// forest by span containment.
//
// Invariant: lowering never fails. Text the parser cannot read lowers to what
// its error-tolerant tree holds, and its diagnostics become the IR's
// `parse_error_spans`. The tree is walked once; every search among spans is a
// sort or a sweep, so lowering stays n log n in the size of the sheet.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace green_tree {
class SyntaxNode;
}  // namespace green_tree

namespace zavel_parser::facts {
struct ParsedStyleFacts;
}  // namespace zavel_parser::facts

namespace zavel_parser::parse {
struct ParseResult;
}  // namespace zavel_parser::parse

namespace zavel_transform_cst::transform_ir::lowering {

/// A node-to-be: a span of the source, its kind, and its blocks once
/// `assign_candidate_block_spans` has given them.
struct IrLoweringCandidateV0 {
  std::optional<IrBlockSpanV0> block{};
  std::optional<IrBlockSpanV0> enclosing_block{};
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
  IrNodeKindV0 kind = IrNodeKindV0::Rule;
  auto operator<=>(const IrLoweringCandidateV0&) const = default;
};

/// The IR of `source` read in `dialect`, lowered by the producer `label`.
/// The IR owns copies of both texts. Never fails. Thread-safe.
TransformIrV0 lower_transform_ir_from_source(std::string_view source,
                                             zavel_syntax::StyleDialect dialect,
                                             std::string_view label);

/// `lower_transform_ir_from_source` of `source`, which the IR takes as its
/// own text instead of a copy: a caller done with the text does not hold it
/// twice while the parse, the largest structure of a lowering, stands beside
/// both. A caller that has lexed the text gives its token count as
/// `expected_tokens` (0 when it has not), so that the parse sizes its token
/// list once. Byte-identical to lowering the source. Thread-safe.
TransformIrV0 lower_transform_ir_from_owned_source(std::string source,
                                                   zavel_syntax::StyleDialect dialect,
                                                   std::string_view label,
                                                   std::size_t expected_tokens = 0);

/// `lower_transform_ir_from_source` read from `parse`, a parse of `source`
/// in `dialect`, instead of parsing again; `facts`, when given, are the
/// facts of that parse. The parse is let go of before the nodes are made,
/// since it is the largest structure of a lowering. Byte-identical to
/// lowering the source. Thread-safe.
TransformIrV0 lower_transform_ir_from_parse(std::string_view source,
                                            zavel_syntax::StyleDialect dialect,
                                            std::string_view label,
                                            zavel_parser::parse::ParseResult parse,
                                            const zavel_parser::facts::ParsedStyleFacts* facts);

/// Every brace-delimited block below and including `root`: for each node
/// whose first `{` (in tree order) ends at or before its last `}` starts, the
/// node's start and those two braces. Sorted, without duplicates; empty for a
/// tree without braces, as indented Sass gives. Thread-safe.
std::vector<IrBlockSpanV0> collect_structural_block_spans(const green_tree::SyntaxNode& root);

/// The blocks of `text` read in `dialect` (a parse without fact
/// collection). Thread-safe.
std::vector<IrBlockSpanV0> structural_block_spans_for_source(std::string_view text,
                                                             zavel_syntax::StyleDialect dialect);

/// The dialect an IR's `language` names: "css", "scss", "sass" or "less",
/// exactly; none for any other name.
std::optional<zavel_syntax::StyleDialect> dialect_of_ir_language(std::string_view language);

/// The blocks of `text` read in the dialect named `language` (see
/// `dialect_of_ir_language`). Empty for any other name. Thread-safe.
std::vector<IrBlockSpanV0> block_spans_for_ir_text(std::string_view language,
                                                   std::string_view text);

/// A stretch that a new text keeps of an old one: `length` bytes at
/// `old_start` of the old text stand unchanged at `new_start` of the new.
struct IrKeptTextV0 {
  uint64_t old_start = 0;
  uint64_t new_start = 0;
  uint64_t length = 0;
  bool operator==(const IrKeptTextV0&) const = default;
};

/// The blocks of a text, and whether the parser reads it without a
/// diagnostic.
struct IrTextBlocksV0 {
  std::vector<IrBlockSpanV0> block_spans{};
  bool parses_cleanly = false;
  bool operator==(const IrTextBlocksV0&) const = default;
};

/// The blocks of `new_text` read in the dialect named `language`, exactly as
/// `block_spans_for_ir_text` gives them, and whether it reads cleanly, for a
/// text made from `old_text` by keeping the stretches `kept` and rewriting
/// the text between them. Requires `old` to tell the same of `old_text`, and
/// each kept stretch (in order, none overlapping another) to run from the
/// start of a statement of the sheet's top level to the `}` that ends one
/// (with only white space before the stretch, after such a `}` or from the
/// start of the text). When the
/// old text read cleanly and what was rewritten is a small share of the
/// text, holds no statement only partly and reads cleanly on its own in CSS,
/// SCSS or Less, only it is parsed and the blocks of the kept stretches move
/// with them; otherwise the whole text is parsed. No blocks and not clean
/// for any other language. Thread-safe.
IrTextBlocksV0 blocks_of_edited_ir_text(std::string_view language, const IrTextBlocksV0& old,
                                        std::string_view old_text, std::string_view new_text,
                                        std::span<const IrKeptTextV0> kept);

/// The blocks of one span, as indices into a block span list.
struct IrBlockIndicesV0 {
  std::optional<IrBlockIndexV0> block{};
  std::optional<IrBlockIndexV0> enclosing_block{};
  bool operator==(const IrBlockIndicesV0&) const = default;
};

/// The blocks of each of `spans` among `block_spans`, as
/// `assign_candidate_block_spans` chooses them, by index into `block_spans`
/// (fewer than 2^32 of them).
std::vector<IrBlockIndicesV0> block_indices_for_spans(std::span<const IrByteSpanV0> spans,
                                                      std::span<const IrBlockSpanV0> block_spans);

/// Gives every candidate of `candidates` its blocks among `block_spans`
/// (spans as `collect_structural_block_spans` gives them; on ties the
/// earlier in the list wins):
/// - `block`: the span that starts where the candidate starts and closes
///   where it ends; failing that, the shortest span lying inside it;
/// - `enclosing_block`: the span with the shortest body (from the end of its
///   `{` to the start of its `}`) that holds the candidate.
/// A candidate with an empty span gets neither. Replaces blocks given
/// before.
void assign_candidate_block_spans(std::span<IrLoweringCandidateV0> candidates,
                                  std::span<const IrBlockSpanV0> block_spans);

/// `candidates` in document order: by start, a container before what it
/// holds, and on one span the kinds by `lowering_rank` (a selector before a
/// declaration), ties kept in the order given; then, of neighbours equal in
/// everything, only the first.
std::vector<IrLoweringCandidateV0>
ordered_distinct_candidates(std::vector<IrLoweringCandidateV0> candidates);

/// The spans of the nodes that CSS Modules facts are placed on, each list in
/// tree order: `:export`/`:import` blocks (which also hold the `@value`
/// statements), and `composes` declarations.
struct CssModuleNodeSpansV0 {
  std::vector<IrByteSpanV0> module_blocks{};
  std::vector<IrByteSpanV0> composes_declarations{};
  bool operator==(const CssModuleNodeSpansV0&) const = default;
};

// Each builder below places a fact on the smallest node of its list whose
// span holds the fact's span, the first in tree order on ties; a fact that no
// node holds gives no candidate. Candidates come without blocks.

/// An `AtRule` candidate for every `@value` definition and import source, in
/// the order of the facts (one per fact, so possibly repeated).
std::vector<IrLoweringCandidateV0>
css_module_value_statement_candidates(const zavel_parser::facts::ParsedStyleFacts& facts,
                                      const CssModuleNodeSpansV0& nodes);

/// A `Declaration` candidate for every `composes` declaration that holds a
/// fact; sorted, distinct.
std::vector<IrLoweringCandidateV0>
css_module_composes_declaration_candidates(const zavel_parser::facts::ParsedStyleFacts& facts,
                                           const CssModuleNodeSpansV0& nodes);

/// A `Rule` candidate for every ICSS `:export`/`:import` block that holds a
/// fact; sorted, distinct.
std::vector<IrLoweringCandidateV0>
icss_module_block_candidates(const zavel_parser::facts::ParsedStyleFacts& facts,
                             const CssModuleNodeSpansV0& nodes);

/// Links the nodes of `ir` into a forest: a node's parent is the shortest
/// other node strictly longer than it whose span holds its span, the lowest
/// position on ties; each parent's children list its children in ascending
/// position. Replaces links and `child_ids` given before. The spans must nest
/// or be disjoint, as ranges of one tree's nodes do; a node's position is
/// taken as its id.
void assign_parent_links(TransformIrV0& ir);

}  // namespace zavel_transform_cst::transform_ir::lowering
