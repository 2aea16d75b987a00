// The guarded end of a transaction, and the routines with which rendering
// decides where each node lands in a printed text.
//
// A commit checks the working copy in a fixed order, so that no transform can
// put in place a tree with broken links, a declaration outside any rule, two
// nodes at one document position, a node whose text cannot be produced, an
// edit outside the region it announced, or an edit that silently rewrites
// text the parser could not read. The first failed check is the answer.
//
// Placing nodes: a printed text holds untouched source slices, replacement
// texts and renderings of mutated nodes; these routines find where each node
// of a subtree ended up, by offsets where the text is known and by searching
// its rendering or its selector where it is not, and record it in a rendered
// span table.
//
// Invariant: a commit replaces the edited IR whole or not at all; the span
// routines read the IR and write only the table they are given.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include <tl/expected.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_cst::transform_ir {

/// Runs the commit's checks on a transaction's working copy, the nodes it
/// mutated and the window they must lie in, in this order, visiting nodes in
/// id order, and returns the first refusal:
/// - `DanglingLink` {node, id}: a `parent` or child id that is no node;
/// - `InconsistentLink` {a, b}: a node that is its own parent, is missing from
///   its parent's children, or lists a child whose `parent` is not it;
/// - `OrphanDeclaration` {node}: a visible declaration with no rule, at-rule
///   or selector above it, unless it is a root inside an ICSS block (":export",
///   ":import(…)") or, in Less, inside a mixin definition with parameters;
/// - `DuplicateOrderKey` {key}: two visible nodes with one key;
/// - `InvalidOrigin` {node}: a visible node whose origin is no index, whose
///   original span is no valid range of the source, or that is synthesized
///   without replacement text;
/// - `OutsideWindow` {node, window start, window end}: a mutated node outside
///   the window; `NodeOutOfRange` {id} for a mutated id that is no node;
/// - `ParseErrorOverlap` {node}: a mutated node that touches a parse error
///   without deleting a whole rule, at-rule or declaration around it or
///   keeping the flagged text, widened to whole words, verbatim.
IrTransactionResultV0<void> check_transform_ir_commit(const TransformIrV0& working,
                                                      const std::vector<IrNodeIdV0>& mutated,
                                                      uint64_t window_start, uint64_t window_end);

/// Why a node could not be rendered or placed. The numbering is the record's.
enum class IrRenderErrorKindV0 : uint8_t {
  MissingOrigin = 0,           // node
  InvalidSourceSpan = 1,       // node, start, end, source length
  MissingReplacementText = 2,  // node
  UnprojectedParseErrors = 3,  // count
  UnrenderedNode = 4,          // node
  UnplacedChild = 5,           // parent or node, child or node
};

/// A rendering refusal: its kind and the numbers listed beside the kind.
struct IrRenderErrorV0 {
  IrRenderErrorKindV0 kind = IrRenderErrorKindV0::MissingOrigin;
  std::vector<uint64_t> numbers{};
  bool operator==(const IrRenderErrorV0&) const = default;
};

/// The value of a rendering step, or why it failed.
template <class T> using IrRenderResultV0 = tl::expected<T, IrRenderErrorV0>;

/// Where each node ended up in a printed text, by node id: one entry per node
/// of the IR, absent until the node is placed.
using RenderedSpanTableV0 = std::vector<std::optional<IrByteSpanV0>>;

/// Whether `node` is a leaf no edit touched, which renders as its source
/// text: the renderers view it in place instead of rendering it.
inline bool is_untouched_leaf(const IrNodeV0& node) {
  return !node.deleted && !node.dirty && node.child_list.count == 0;
}

/// Renders one node alone as it would print; the span routines search that
/// text in a printed text to find the node. Printing's own renderer also
/// carries the answers it keeps of which subtrees of the IR hold edits, and
/// the routines pass them on; a plain function walks afresh.
class RenderNodeTextFn {
public:
  using Plain = IrRenderResultV0<std::string> (*)(const TransformIrV0&, IrNodeIdV0);
  using Answering = IrRenderResultV0<std::string> (*)(const TransformIrV0&, IrNodeIdV0,
                                                      SubtreeMutationAnswers*);

  RenderNodeTextFn(Plain plain) : plain_(plain) {}  // implicit: any plain renderer will do
  RenderNodeTextFn(Answering answering, SubtreeMutationAnswers* answers)
      : answering_(answering), answers_(answers) {}

  IrRenderResultV0<std::string> operator()(const TransformIrV0& ir, IrNodeIdV0 id) const {
    return answering_ != nullptr ? answering_(ir, id, answers_) : plain_(ir, id);
  }

  /// The answers the renderer carries; null for a plain one.
  SubtreeMutationAnswers* answers() const { return answers_; }

private:
  Plain plain_ = nullptr;
  Answering answering_ = nullptr;
  SubtreeMutationAnswers* answers_ = nullptr;
};

/// How a dirty node's source text S maps onto its replacement text T: they
/// share S[0, prefix_len) and the tail from `old_suffix_start` of S and
/// `new_suffix_start` of T (both relative to the texts' starts).
struct TextProjectionV0 {
  uint64_t prefix_len = 0;
  uint64_t old_suffix_start = 0;
  uint64_t new_suffix_start = 0;
  bool operator==(const TextProjectionV0&) const = default;
};

/// The offset in T of `offset` in S, for offsets in the shared prefix or the
/// shared tail; none for an offset in the changed middle.
std::optional<uint64_t> project_text_offset(TextProjectionV0 projection, uint64_t offset);

/// `project_text_offset` for an offset of the whole source, where the dirty
/// node's text starts at `source_start`; none for an offset before it.
std::optional<uint64_t> project_source_offset(TextProjectionV0 projection, uint64_t source_start,
                                              uint64_t offset);

/// The block of `blocks` (blocks of `text`) whose prelude starts at `at`
/// once its leading white space is skipped, and is not blank: the block a
/// selector or prelude found at `at` opens. The first such in list order.
std::optional<IrBlockSpanV0> block_with_prelude_at(std::span<const IrBlockSpanV0> blocks,
                                                   std::string_view text, uint64_t at);

/// The parse error [`error_start`, `error_end`) of `source` widened to whole
/// words inside the node [`node_start`, `node_end`), so that a rewrite keeps
/// or moves a flagged token whole, never a piece of it: its start moves left
/// over word bytes (ASCII letters and digits and `#$%-./@\\_`) while after
/// `node_start`, its end right while before `node_end`. None when the error is no ordered range of
/// `source` or the widened span is empty.
std::optional<IrByteSpanV0> parse_error_context_span(std::string_view source, uint64_t node_start,
                                                     uint64_t node_end, uint64_t error_start,
                                                     uint64_t error_end);

/// Whether `child` stands on the very span, not empty, of its earlier
/// sibling `earlier` (a value that is one url(): two nodes of one text) and
/// neither subtree is edited: both then print the same bytes, in one place,
/// so the routines below place `child` where they placed `earlier`.
bool is_unedited_twin_of(const TransformIrV0& ir, IrNodeIdV0 earlier, IrNodeIdV0 child,
                         SubtreeMutationAnswers* answers);

/// Gives `id` and its whole subtree the empty span at `position`.
void assign_deleted_subtree_spans(const TransformIrV0& ir, IrNodeIdV0 id, uint64_t position,
                                  RenderedSpanTableV0& spans);

/// Places `id` and its subtree in a verbatim printed copy of an outer node's
/// source, which starts at `source_start` and was printed at `printed_start`.
/// `UnplacedChild` {node, node} for a node that starts or ends before
/// `source_start`.
IrRenderResultV0<void> assign_direct_original_subtree_spans(const TransformIrV0& ir, IrNodeIdV0 id,
                                                            uint64_t printed_start,
                                                            uint64_t source_start,
                                                            RenderedSpanTableV0& spans);

/// Places the untouched node `id` and its subtree inside the replacement text
/// `replacement` of a dirty ancestor that starts at `source_start` in the
/// source, was printed at `printed_start` and projects by `projection`:
/// through the projection where both ends map; for a selector, as the text
/// before the first `{`; by searching the node's rendering after the shared
/// prefix; for a rule, by searching its expanded selector and the block of
/// the text it opens. `replacement_blocks` are the blocks of `replacement`
/// as `lowering::block_spans_for_ir_text` gives them, found once by the
/// caller for every node it places. `UnplacedChild` when none of these finds
/// it; errors of `render` are passed on.
IrRenderResultV0<void>
assign_projected_original_subtree_spans(const TransformIrV0& ir, IrNodeIdV0 id,
                                        uint64_t printed_start, TextProjectionV0 projection,
                                        uint64_t source_start, std::string_view replacement,
                                        std::span<const IrBlockSpanV0> replacement_blocks,
                                        RenderedSpanTableV0& spans, RenderNodeTextFn render);

/// Places `id` at [`start`, `end`) of `printed` and locates its children, in
/// order of `start` then `order_key`, left to right inside that range: by
/// their rendering, else by what their kind allows (a missing at-rule as an
/// empty span, nested rules by their expanded selectors, a rule's selector
/// before its block, declarations by property, a declaration's value between
/// its `:` and `;`). `UnplacedChild` {node, child} for a child found by none,
/// {node, node} for a range outside `printed`; errors of `render` are passed
/// on.
IrRenderResultV0<void> assign_rendered_subtree_spans(const TransformIrV0& ir, IrNodeIdV0 id,
                                                     uint64_t start, uint64_t end,
                                                     std::string_view printed,
                                                     RenderedSpanTableV0& spans,
                                                     RenderNodeTextFn render);

/// The source text of `id` from its start to its block's `{`, trimmed (a
/// view into the IR's source); none without a block or a valid range.
std::optional<std::string_view> trimmed_source_prelude(const TransformIrV0& ir, IrNodeIdV0 id);

/// The selector rule `id` stands for once nesting is resolved: its trimmed
/// prelude with every `&` replaced by the parent's selector, or the parent's
/// selector, a space and the prelude when it has no `&`. A parent at-rule
/// lends its `@nest` selector or the selector of the nearest rule above it;
/// a parent of another kind lends nothing and the prelude stands alone. None
/// for a node that is no rule with a block, an empty prelude, or a parent
/// selector that is needed but absent.
std::optional<std::string> expanded_style_rule_selector(const TransformIrV0& ir, IrNodeIdV0 id);

/// The selector of an `@nest` at-rule `id` with a block, resolved against the
/// nearest rule above it as `expanded_style_rule_selector` does. None for
/// other nodes, an empty selector, or no resolvable rule above.
std::optional<std::string> expanded_nest_at_rule_selector(const TransformIrV0& ir, IrNodeIdV0 id);

/// Where the declaration at `declaration` of `source` sits in `text`: from
/// its property, searched from `cursor`, up to and including the next `;`.
/// None without a property, an occurrence or a `;`.
std::optional<IrByteSpanV0> declaration_offsets_by_property(std::string_view source,
                                                            IrByteSpanV0 declaration,
                                                            std::string_view text, uint64_t cursor);

/// Places the selectors of one rule in `rule_text`, its new text, one after
/// another; one caller at a time. What it reads of the rule and its new text
/// (the text's first block and prelude, the selector the rule stands for,
/// whether it keeps nested rules) is the same for every selector, so it is
/// read once, when the first selector asks, and a list of n selectors is
/// placed in time linear in n, not in n squared. `first_open` is where the
/// first of the blocks of `rule_text` opens, as `lowering::block_spans_for_ir_text`
/// gives them (none without blocks). Views `ir` and `rule_text`, which must
/// outlive it.
class RuleSelectorLocator {
public:
  RuleSelectorLocator(const TransformIrV0& ir, IrNodeIdV0 rule, std::string_view rule_text,
                      std::optional<uint64_t> first_open, RenderNodeTextFn render)
      : ir_(ir), rule_(rule), rule_text_(rule_text), first_open_(first_open), render_(render) {}

  /// Where selector `id` sits in the rule's text, searched from `cursor`:
  /// before the text's first `{` when that prelude still reads as the rule's
  /// selector; an empty span at `cursor` for `:global` and `:local`, and for a
  /// changed prelude where the cursor has moved or the rule keeps nested
  /// rules. None for a selector that is no child of the rule, and when the
  /// text has no block or the block opens before `cursor`.
  std::optional<IrByteSpanV0> locate(IrNodeIdV0 id, uint64_t cursor);

private:
  struct Prelude {
    std::optional<uint64_t> open{};  // the text's first `{`, when a prelude precedes it
    std::string_view head{};         // the text before it, trimmed
    bool has_expected = false;       // the rule's selector, or its source prelude, is known
    bool expected_is_head = false;
    bool keeps_nested_rules = false;
  };
  const Prelude& prelude();

  const TransformIrV0& ir_;
  IrNodeIdV0 rule_;
  std::string_view rule_text_;
  std::optional<uint64_t> first_open_;
  RenderNodeTextFn render_;
  std::optional<Prelude> prelude_{};
};

/// The blocks of a node's new text and the locator of its selectors, each
/// made when first asked for: reading the blocks parses the text, and most
/// children are found by their own text without them. The locator needs
/// only where the first block opens, which the text's tokens tell without a
/// parse, and `written_first_open`, where the text's writer put it, tells
/// without reading the text at all (it must be what the tokens would tell).
/// With `reads_blocks` false the text has no blocks to read. One caller at a
/// time; views `ir` and `text`, which must outlive it.
class NewTextBlocks {
public:
  NewTextBlocks(const TransformIrV0& ir, IrNodeIdV0 id, std::string_view text, bool reads_blocks,
                RenderNodeTextFn render, std::optional<uint64_t> written_first_open = std::nullopt)
      : ir_(ir), id_(id), text_(text), reads_blocks_(reads_blocks), render_(render),
        written_first_open_(written_first_open) {}
  NewTextBlocks(const NewTextBlocks&) = delete;
  NewTextBlocks& operator=(const NewTextBlocks&) = delete;

  std::span<const IrBlockSpanV0> get();
  /// The locator of the selectors of `id`, a rule, in the text.
  RuleSelectorLocator& selectors();

private:
  const TransformIrV0& ir_;
  IrNodeIdV0 id_;
  std::string_view text_;
  bool reads_blocks_ = false;
  RenderNodeTextFn render_;
  std::optional<uint64_t> written_first_open_;
  std::optional<std::vector<IrBlockSpanV0>> blocks_;
  std::optional<RuleSelectorLocator> selectors_;
};

/// Where the nested rule `id` sits in `text`, its parent's new text: from its
/// expanded selector, searched from `cursor`, up to where the expanded
/// selector of a later sibling among `siblings` is found, without trailing
/// white space. None without a selector, an occurrence or a non-empty chunk.
std::optional<IrByteSpanV0>
style_rule_offsets_by_nested_selector_chunk(const TransformIrV0& ir,
                                            std::span<const IrNodeIdV0> siblings, IrNodeIdV0 id,
                                            std::string_view text, uint64_t cursor);

/// Where a rule or at-rule `id` probably starts in `text`: the first
/// occurrence from `cursor` of its expanded selector (or `@nest` selector),
/// else of its trimmed prelude. None for other kinds or no occurrence.
std::optional<uint64_t> rendered_node_start_hint(const TransformIrV0& ir, IrNodeIdV0 id,
                                                 std::string_view text, uint64_t cursor);

}  // namespace zavel_transform_cst::transform_ir
