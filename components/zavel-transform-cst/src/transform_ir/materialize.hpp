// Printed-source materialisation: after a commit, the IR is printed and then
// rebased onto its printed text, so that the next transform works on a clean
// IR of the current text. Every surviving node becomes an original node again
// with its printed span, deleted subtrees stay in the node list (ids are
// stable) but hidden for good, parse errors move with the text they flag, and
// the structural blocks are recomputed from the printed text when it
// differs from the source they were found in.
//
// Invariant: materialisation changes the IR only when it succeeds; on any
// error the IR is as it was. After success no node is dirty and every
// visible node's text is its span of the new `source`.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/commit.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_transform_cst::transform_ir {

/// A text read by the parser in the dialect named `language`, and the
/// structural blocks and cleanliness that read gave (as lowering records
/// them). Views; the owner keeps them alive.
struct IrParsedTextV0 {
  std::string_view language{};
  std::string_view text{};
  std::span<const IrBlockSpanV0> block_spans{};
  bool parses_cleanly = false;
};

/// Prints `ir` (text before, between and after its roots verbatim, each root
/// rendered with spans) and rebases it onto the printed text; returns that
/// text. Refusals, each leaving `ir` unchanged:
/// - `UnprojectedParseErrors` {count}: a parse error count without spans, or
///   a parse error that no node holds or that cannot be carried into the
///   printed text of the untouched node holding it (one inside a rewritten
///   node that cannot be found again is dropped instead);
/// - `MissingOrigin`, `InvalidSourceSpan`: from `validate_node_origins` or a
///   source range to copy;
/// - `MissingReplacementText`, `UnplacedChild`: from rendering;
/// - `UnrenderedNode` {node}: a visible node that printing did not place.
/// The counts are left as they were; callers that commit use
/// `materialize_transform_ir_printed_source`.
///
/// `parsed`, when given, is a text its owner has parsed in `ir`'s language
/// already, with the blocks of that parse: when the printed text is that
/// text, its blocks are taken instead of parsing it again.
///
/// `spliced`, when given, lists the splices of the transaction just
/// committed (`IrTransactionV0::spliced`). When they are all the edit did
/// (each anchor deleted, nothing else touched) in a sheet that read cleanly,
/// and each fragment read cleanly as rules or at-rules ending in their
/// blocks, the printed text, spans and blocks are carried from the
/// fragments instead of being found by printing and searching; the IR comes
/// out equal to what that printing gives.
IrRenderResultV0<std::string> materialize_transform_ir_printed_source_without_metadata_refresh(
    TransformIrV0& ir, const IrParsedTextV0* parsed = nullptr,
    std::span<const IrSplicedFragmentV0> spliced = {});

/// As `materialize_transform_ir_printed_source_without_metadata_refresh`,
/// and on success counts one materialisation in the calling thread's
/// telemetry and refreshes the IR's counts. The entry transforms call after
/// a commit.
IrRenderResultV0<std::string>
materialize_transform_ir_printed_source(TransformIrV0& ir, const IrParsedTextV0* parsed = nullptr,
                                        std::span<const IrSplicedFragmentV0> spliced = {});

/// A rewritten declaration value: the bytes [`old_start`, `old_end`) of the
/// source printed as [`new_start`, `new_end`).
struct IrValueEditV0 {
  uint64_t old_start = 0;
  uint64_t old_end = 0;
  uint64_t new_start = 0;
  uint64_t new_end = 0;
};

/// Whether `language` is a dialect whose blocks are read by their braces
/// (CSS, SCSS, Less): a clean sheet of it keeps its blocks, only shifted,
/// where printing changes no brace. Indented Sass reads lines instead.
bool reads_blocks_by_braces(std::string_view language);

/// The value `node` of `ir`, printed on `printed_span` of `printed`,
/// rewrote, when it is the whole value of a declaration without a block,
/// self-contained before and plain words after: the node is that value, or
/// the declaration itself printed with the same name and the same text from
/// the value's end on (or gaining the `;` that closes a value the block's
/// `}` ends). Printing keeps the blocks of a clean sheet whose edits are all
/// such, only shifted.
std::optional<IrValueEditV0> whole_value_edit(const TransformIrV0& ir, const IrNodeV0& node,
                                              IrByteSpanV0 printed_span, std::string_view printed);

}  // namespace zavel_transform_cst::transform_ir
