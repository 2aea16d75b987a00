// The transform IR: the editable model of one style sheet on which every
// structural transform works. Every rule, at-rule, declaration, selector,
// value and url() value of the parse becomes one flat node that refers to its
// text by byte span into the IR's own copy of the source; comments, white
// space and all other text live in the source only and are reproduced as they
// are when the IR is printed.
//
// Invariants: a node's id is its position in `nodes`; nodes are only
// appended, never removed (deletion is a flag); `order_key` is unique among
// the nodes that are not deleted; `parent` and `children` agree; `roots` lists
// exactly the nodes without parent. The IR owns its source and label texts.
#pragma once

#include <cstdint>
#include <optional>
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

/// The node's text is a span of the IR source.
struct OriginalTextOriginV0 {
  std::string label{};  // the IR's source label
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const OriginalTextOriginV0&) const = default;
};

/// The node's text was produced by the producer `label` (a transaction's)
/// from the listed nodes.
struct SynthesizedTextOriginV0 {
  std::string label{};
  std::vector<IrNodeIdV0> sources{};
  bool operator==(const SynthesizedTextOriginV0&) const = default;
};

/// Where a node's text comes from.
using NodeTextOriginV0 = std::variant<OriginalTextOriginV0, SynthesizedTextOriginV0>;

/// One node of the IR.
struct IrNodeV0 {
  std::optional<IrNodeIdV0> parent{};              // none: a root
  std::optional<IrBlockSpanV0> block{};            // the block the node owns
  std::optional<IrBlockSpanV0> enclosing_block{};  // the innermost block whose body holds it
  std::vector<IrNodeIdV0> children{};              // as inserted; ascending after lowering
  std::optional<std::string> replacement_text{};   // replaces the node's whole text
  IrNodeIdV0 id = 0;
  uint64_t start = 0;  // byte span in the IR source, `end` exclusive
  uint64_t end = 0;
  uint64_t origin = 0;     // index into the IR's `origins`
  uint64_t order_key = 0;  // document order; equals `id` after lowering
  bool dirty = false;      // printed from `replacement_text`
  bool deleted = false;    // the node and its subtree are gone
  IrNodeKindV0 kind = IrNodeKindV0::Rule;
  bool operator==(const IrNodeV0&) const = default;
};

/// A byte span of the source, `end` exclusive.
using IrByteSpanV0 = std::pair<uint64_t, uint64_t>;

/// The transform IR of one style sheet (product
/// "zavel-transform-cst.transform-ir", schema "0").
struct TransformIrV0 {
  std::string source_label{};                     // who lowered the text
  std::vector<IrByteSpanV0> parse_error_spans{};  // the parser's diagnostics, in its order
  std::vector<IrNodeIdV0> roots{};                // ascending after lowering
  std::vector<IrNodeV0> nodes{};
  std::vector<NodeTextOriginV0> origins{};   // one per node after lowering
  std::vector<IrBlockSpanV0> block_spans{};  // every structural block, sorted, distinct
  std::string source{};                      // the text all original spans refer to
  std::string language{};                    // "css", "scss", "sass" or "less"
  uint64_t source_len = 0;
  uint64_t parse_error_count = 0;
  uint64_t original_node_count = 0;     // visible nodes of original origin
  uint64_t synthesized_node_count = 0;  // visible nodes of synthesized origin
  uint64_t revision = 0;                // committed transactions, saturating
  bool operator==(const TransformIrV0&) const = default;
};

/// `ids` ordered by the `start`, then the `order_key` of their nodes in `ir`:
/// the order in which children are copied, placed and printed. Requires every
/// id to be a node of `ir`.
std::vector<IrNodeIdV0> nodes_in_document_order(const TransformIrV0& ir,
                                                std::vector<IrNodeIdV0> ids);

/// Whether [`start`, `end`) is a range of `text` whose ends are character
/// boundaries (the end of the text counts as one).
bool is_text_range(std::string_view text, uint64_t start, uint64_t end);

}  // namespace zavel_transform_cst::transform_ir
