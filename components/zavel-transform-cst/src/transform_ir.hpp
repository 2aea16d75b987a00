// The transform IR: the editable model of one style sheet on which every
// structural transform works. Every rule, at-rule, declaration, selector,
// value and url() value of the parse becomes one flat node that refers to its
// text by byte span into the IR's own copy of the source; comments, white
// space and all other text live in the source only and are reproduced as they
// are when the IR is printed.
//
// Memory: a sheet lowers to about one node per 20 bytes of source, so a node
// holds no text, no copy of a block and no list of its own. Its children are
// a range of the IR's `child_ids`, its blocks indices into `block_spans`, its
// replacement text an index into `replacement_texts`; an original origin is
// labelled by the IR's `source_label` and a synthesized one by an index into
// `producer_labels`. Read them through `node_children`, `node_block`,
// `node_enclosing_block`, `node_replacement_text` and `origin_label`.
//
// Invariants: a node's id is its position in `nodes`; nodes are only
// appended, never removed (deletion is a flag); `order_key` is unique among
// the nodes that are not deleted; `parent` and `children` agree; `roots` lists
// exactly the nodes without parent. The IR owns its source and label texts.
#pragma once

#include "zavel-syntax/src/utf8.hpp"

#include <cassert>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zavel_transform_cst::transform_ir {

/// A node's index in its IR's node list, fixed for the node's life.
using IrNodeIdV0 = uint64_t;

/// What a node stands for. The numbering is the record's; lowering breaks
/// ties between candidates of one span by `lowering_rank`, not by it.
enum class IrNodeKindV0 : uint8_t {
  Rule = 0,
  AtRule = 1,
  Declaration = 2,
  Selector = 3,
  Value = 4,
  UrlValue = 5,
};

/// The order in which candidates of one span are lowered: a selector comes
/// before a declaration, although its kind's number is higher.
uint8_t lowering_rank(IrNodeKindV0 kind);

/// One brace-delimited block of the source: where the node that owns the
/// braces starts, its first `{` and its last `}`. Ordered field by field.
struct IrBlockSpanV0 {
  uint64_t start = 0;
  uint64_t open_start = 0;
  uint64_t open_end = 0;
  uint64_t close_start = 0;
  uint64_t close_end = 0;
  auto operator<=>(const IrBlockSpanV0&) const = default;
};

/// Where a node's children sit in its IR's `child_ids`: `count` ids from
/// `first`. All lists share that one array, so a node costs no allocation of
/// its own.
struct IrChildListV0 {
  uint32_t first = 0;
  uint32_t count = 0;
  bool operator==(const IrChildListV0&) const = default;
};

/// A block's index in its IR's `block_spans`.
using IrBlockIndexV0 = uint32_t;

/// A text's index in one of its IR's text tables (`replacement_texts`,
/// `producer_labels`).
using IrTextIndexV0 = uint32_t;

/// The node's text is a span of the IR source. Its label is the IR's
/// `source_label`, kept there once rather than in every origin.
struct OriginalTextOriginV0 {
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const OriginalTextOriginV0&) const = default;
};

/// The node's text was produced by a producer (a transaction) from the listed
/// nodes. `label` indexes the IR's `producer_labels`, which holds each
/// producer's label once.
struct SynthesizedTextOriginV0 {
  IrTextIndexV0 label = 0;
  std::vector<IrNodeIdV0> sources{};
  bool operator==(const SynthesizedTextOriginV0&) const = default;
};

/// Where a node's text comes from.
using NodeTextOriginV0 = std::variant<OriginalTextOriginV0, SynthesizedTextOriginV0>;

/// One node of the IR. Indices refer to tables of the IR that holds it, so
/// a node read from one IR means nothing in another.
struct IrNodeV0 {
  std::optional<IrNodeIdV0> parent{};  // none: a root
  IrChildListV0 child_list{};          // as inserted; ascending after lowering
  IrNodeIdV0 id = 0;
  uint64_t start = 0;  // byte span in the IR source, `end` exclusive
  uint64_t end = 0;
  uint64_t origin = 0;     // index into the IR's `origins`
  uint64_t order_key = 0;  // document order; equals `id` after lowering
  // The block the node owns, and the innermost block whose body holds it.
  std::optional<IrBlockIndexV0> block_index{};
  std::optional<IrBlockIndexV0> enclosing_block_index{};
  // Index into the IR's `replacement_texts`: the text that replaces the
  // node's whole text.
  std::optional<IrTextIndexV0> replacement_index{};
  bool dirty = false;    // printed from its replacement text
  bool deleted = false;  // the node and its subtree are gone
  IrNodeKindV0 kind = IrNodeKindV0::Rule;
  bool operator==(const IrNodeV0&) const = default;
};
// Lowering makes a node for every 20 or so bytes of source, so the node's
// size is most of the IR's.
static_assert(sizeof(IrNodeV0) <= 96, "a node holds ids and indices, no texts, spans or lists");

/// A byte span of the source, `end` exclusive.
using IrByteSpanV0 = std::pair<uint64_t, uint64_t>;

/// The transform IR of one style sheet (product
/// "zavel-transform-cst.transform-ir", schema "0").
struct TransformIrV0 {
  std::string source_label{};                     // who lowered the text
  std::vector<IrByteSpanV0> parse_error_spans{};  // the parser's diagnostics, in its order
  std::vector<IrNodeIdV0> roots{};                // ascending after lowering
  std::vector<IrNodeV0> nodes{};
  std::vector<IrNodeIdV0> child_ids{};       // by `IrNodeV0::child_list`
  std::vector<NodeTextOriginV0> origins{};   // one per node after lowering
  std::vector<IrBlockSpanV0> block_spans{};  // every structural block of `source`, sorted, distinct
  std::vector<std::string> replacement_texts{};  // by `IrNodeV0::replacement_index`
  std::vector<std::string> producer_labels{};    // by `SynthesizedTextOriginV0::label`
  std::string source{};                          // the text all original spans refer to
  std::string language{};                        // "css", "scss", "sass" or "less"
  uint64_t source_len = 0;
  uint64_t parse_error_count = 0;
  uint64_t original_node_count = 0;     // visible nodes of original origin
  uint64_t synthesized_node_count = 0;  // visible nodes of synthesized origin
  uint64_t revision = 0;                // committed transactions, saturating
  // Known: the parser reads `source` in `language` without a diagnostic.
  // The carried `parse_error_spans` cannot tell, since text a pass writes
  // is not read for new ones; materialising may then find the blocks of an
  // edited text by parsing only what changed. False unless known.
  bool source_parses_cleanly = false;
  bool operator==(const TransformIrV0&) const = default;
};

/// The children of `node` of `ir`, as inserted: a view into `ir.child_ids`,
/// valid until a child list of `ir` changes. Inline: every walk of the IR
/// asks it of each node.
inline std::span<const IrNodeIdV0> node_children(const TransformIrV0& ir, const IrNodeV0& node) {
  assert(node.child_list.first + uint64_t{node.child_list.count} <= ir.child_ids.size() &&
         "a child list past the IR's child ids");
  return std::span(ir.child_ids).subspan(node.child_list.first, node.child_list.count);
}

/// Makes `children` the child list of node `id` of `ir`, in place when it
/// fits where the old list was, else at the end of `ir.child_ids` (the old
/// entries stay there unused). Links only one way: the children's `parent`
/// is left as it is. Requires `id` to be a node of `ir`.
void set_node_children(TransformIrV0& ir, IrNodeIdV0 id, std::vector<IrNodeIdV0> children);

/// The block `node` of `ir` owns; none when it owns none.
std::optional<IrBlockSpanV0> node_block(const TransformIrV0& ir, const IrNodeV0& node);

/// The innermost block of `ir` whose body holds `node`; none outside every
/// block.
std::optional<IrBlockSpanV0> node_enclosing_block(const TransformIrV0& ir, const IrNodeV0& node);

/// Whether `node` of `ir` is deleted or lies below a deleted node: a
/// deletion takes the node's subtree with it. A walk up a parent chain
/// stops after as many steps as the IR has nodes, so a malformed IR's loop
/// ends it (with the answer false).
bool node_is_hidden(const TransformIrV0& ir, const IrNodeV0& node);

/// The text that replaces the whole text of `node` of `ir`, a view into
/// `ir.replacement_texts` valid until that table changes; none when the node
/// has none.
std::optional<std::string_view> node_replacement_text(const TransformIrV0& ir,
                                                      const IrNodeV0& node);

/// Gives node `id` of `ir` the replacement text `text`. The text is appended
/// to `ir.replacement_texts`; the one it had before stays there unused until
/// the IR is materialised. Requires `id` to be a node of `ir`.
void set_node_replacement_text(TransformIrV0& ir, IrNodeIdV0 id, std::string text);

/// The producer label of `origin`, an origin of `ir`: the IR's
/// `source_label` for an original origin, its entry of `producer_labels`
/// for a synthesized one. A view into `ir`.
std::string_view origin_label(const TransformIrV0& ir, const NodeTextOriginV0& origin);

/// Whether `ids` are in the order `nodes_in_document_order` gives them.
/// Requires every id to be a node of `ir`.
bool is_in_document_order(const TransformIrV0& ir, std::span<const IrNodeIdV0> ids);

/// `ids` ordered by the `start`, then the `order_key` of their nodes in `ir`:
/// the order in which children are copied, placed and printed. Requires every
/// id to be a node of `ir`.
std::vector<IrNodeIdV0> nodes_in_document_order(const TransformIrV0& ir,
                                                std::span<const IrNodeIdV0> ids);

/// `ids` in document order: `ids` themselves when they are (as every list of
/// a lowered IR is), else sorted into `sorted`. Placing a sheet's nodes
/// reads every child list, which a copy each would double.
std::span<const IrNodeIdV0> in_document_order(const TransformIrV0& ir,
                                              std::span<const IrNodeIdV0> ids,
                                              std::vector<IrNodeIdV0>& sorted);

/// Whether [`start`, `end`) is a range of `text` whose ends are character
/// boundaries (the end of the text counts as one). Inline, since printing
/// asks it of every piece it copies.
inline bool is_text_range(std::string_view text, uint64_t start, uint64_t end) {
  return start <= end && end <= text.size() && zavel_syntax::utf8::is_boundary(text, start) &&
         zavel_syntax::utf8::is_boundary(text, end);
}

/// The first occurrence of `needle` in `text` at or after `from`; none past
/// the end of `text`.
std::optional<uint64_t> find_text_from(std::string_view text, std::string_view needle,
                                       uint64_t from);

/// The bytes of white space `text` starts with (all of it when blank).
uint64_t leading_white_space_length(std::string_view text);

}  // namespace zavel_transform_cst::transform_ir
