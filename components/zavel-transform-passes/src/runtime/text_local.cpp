/*
 * Runs the steps bound to a pass over a style text and reports the new text with its mutation
 * spans. The windows are cut from the root nodes of an IR, and in per-window mode each one's text
 * goes through the steps and the changed ones are spliced back into the source. `run_pass` holds
 * the loop that both runners share; they differ in the callback they give it, one chaining plain
 * steps, the other calling a single step and collecting its proof candidates. Offsets handed out
 * are whole-source offsets.
 */
#include "zavel-transform-passes/src/runtime/text_local.hpp"

#include "base/src/saturating.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"

#include <algorithm>
#include <iterator>

namespace zavel_transform_passes::runtime::text_local {
namespace {

using helpers::source_rewrite::TransformTextLocalWindowRewriteV0;
using zavel_syntax::SyntaxKind;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using enum TextLocalRewriteMode;

// The candidates of a window moved into whole-source offsets.
void move_into_source(TextLocalProofCandidatesV0& candidates, uint64_t by) {
  // A stale prefix carries two ranges, its own and its peer's, and both lie in the same window:
  // with a window at 40, a range of 3 to 10 becomes 43 to 50.
  for (auto& candidate : candidates.stale_prefixes) {
    candidate.prefixed_start += by;
    candidate.prefixed_end += by;
    candidate.peer_start += by;
    candidate.peer_end += by;
  }
  for (auto& candidate : candidates.longhand_merges) {
    candidate.start += by;
    candidate.end += by;
  }
}

// Leaves `from` with its old size but moved-from elements, so the caller must not read it
// afterwards.
template <class T> void append(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Runs `row` over `source` with `rewrite(text, offset)` rewriting the whole
// source (offset 0) or each window (at its start).
template <class Rewrite>
TransformTextLocalRunOutputV0 run_pass(const TransformTextLocalDispatchRowV0& row,
                                       std::span<const TransformTextLocalWindowV0> windows,
                                       std::string_view source, Rewrite rewrite) {
  TransformTextLocalRunOutputV0 run{.input_byte_len = source.size()};
  if (row.rewrite_mode == WholeSource) {
    RewriteResult result = rewrite(source, 0);
    // Derived before the next line moves the text out of `result`.
    run.mutation_spans = provenance::derive_transform_mutation_spans(source, result.text);
    run.output = std::move(result.text);
    run.mutation_count = result.count;
    return run;
  }
  std::vector<TransformTextLocalWindowRewriteV0> rewrites;
  for (const TransformTextLocalWindowV0& window : windows) {
    // A window that cannot be cut reads as empty text here, and the rewrite still runs on it.
    const std::string_view text = text_local_window_text(source, window);
    RewriteResult result = rewrite(text, window.start);
    // Either sign is enough: a changed text with a count of zero must not be lost, and a count
    // without a changed text is still recorded.
    if (result.count != 0 || result.text != text) {
      // The offsets stay those of the old source, however much earlier windows grew or shrank.
      rewrites.push_back({std::move(result.text), window.start, window.end});
    }
    run.mutation_count = base::saturating_add(run.mutation_count, result.count);
  }
  run.output = helpers::source_rewrite::apply_text_local_window_rewrites(source, rewrites);
  run.mutation_spans = provenance::derive_text_local_window_mutation_spans(source, rewrites);
  return run;
}

}  // namespace

std::vector<TextLocalOperation>
text_local_operations_of(TransformPassKind kind,
                         std::span<const TextLocalOperationBindingV0> bindings) {
  std::vector<TextLocalOperation> operations;
  for (const TextLocalOperationBindingV0& binding : bindings) {
    // A row may hold a null operation, its default. Dropping it here lets `run_text_local_steps`
    // call what it gets unchecked.
    if (binding.kind == kind && binding.operation) operations.push_back(binding.operation);
  }
  return operations;
}

TextLocalCandidateOperation
text_local_candidate_operation_of(TransformPassKind kind,
                                  std::span<const TextLocalOperationBindingV0> bindings) {
  const auto is_of_kind = [kind](const TextLocalOperationBindingV0& binding) {
    return binding.kind == kind;
  };
  // Rows with a null operation count too. With two steps the second reads the first one's output,
  // so its candidates would not be offsets into the source.
  if (std::ranges::count_if(bindings, is_of_kind) != 1) return nullptr;
  return std::ranges::find_if(bindings, is_of_kind)->operation_with_candidates;
}

RewriteResult run_text_local_steps(std::span<const TextLocalOperation> operations,
                                   std::string_view text, StyleDialect dialect,
                                   const TransformExecutionContextV0& context) {
  // Also guards `front()` below, which needs at least one step.
  if (operations.empty()) return {.text = std::string(text)};
  // The first step reads the text in place, where the lex cache reads its
  // tokens out of the current text's list: a copy of it would be lexed
  // again.
  RewriteResult result = operations.front()(text, dialect, context);
  for (const TextLocalOperation operation : operations.subspan(1)) {
    // The step reads `result.text` through a view, so its output needs a place of its own until
    // the old text is replaced.
    RewriteResult step = operation(result.text, dialect, context);
    result.text = std::move(step.text);
    result.count = base::saturating_add(result.count, step.count);
  }
  return result;
}

std::vector<TransformTextLocalWindowV0> text_local_windows(const TransformIrV0& ir,
                                                           uint8_t window_class) {
  if (window_class < 2) return {{0, ir.source.size()}};
  std::vector<TransformTextLocalWindowV0> roots;
  for (const uint64_t root : ir.roots) {
    if (root >= ir.nodes.size()) continue;
    const auto& node = ir.nodes[root];
    // Other root nodes get no window, so their text stays out of the windows unless the whole
    // source is used after all.
    if (node.kind != IrNodeKindV0::Rule && node.kind != IrNodeKindV0::AtRule) continue;
    roots.push_back({node.start, node.end});
  }
  return text_local_windows_of_roots(std::move(roots), ir.source.size());
}

std::vector<TransformTextLocalWindowV0>
text_local_windows_of_roots(std::vector<TransformTextLocalWindowV0> windows, uint64_t source_size) {
  const TransformTextLocalWindowV0 whole{0, source_size};
  const auto before = [](const auto& l, const auto& r) {
    return std::pair(l.start, l.end) < std::pair(r.start, r.end);
  };
  // The walk over a text's tokens finds its roots in order: thousands of
  // them for each pass that reads windows, which a merge sort would copy
  // into a buffer and back even so.
  if (!std::is_sorted(windows.begin(), windows.end(), before)) {
    std::stable_sort(windows.begin(), windows.end(), before);
  }
  // Once sorted by start, neighbours are enough: a window reaching past a later start also reaches
  // past the next one. 0 to 10 and 10 to 20 stay apart; 0 to 30 and 5 to 8 give the whole source.
  for (std::size_t i = 1; i < windows.size(); ++i) {
    if (windows[i - 1].end > windows[i].start) return {whole};
  }
  if (windows.empty()) return {whole};
  return windows;
}

std::string_view text_local_window_text(std::string_view source,
                                        TransformTextLocalWindowV0 window) {
  // The range tests come first, so the boundary tests and `substr` only see offsets within the
  // source.
  if (window.start > window.end || window.end > source.size() ||
      !zavel_syntax::utf8::is_char_boundary(source, window.start) ||
      !zavel_syntax::utf8::is_char_boundary(source, window.end)) {
    return {};
  }
  return source.substr(window.start, window.end - window.start);
}

TransformTextLocalRunOutputV0
run_text_local_pass(const TransformTextLocalDispatchRowV0& row,
                    std::span<const TextLocalOperation> operations,
                    std::span<const TransformTextLocalWindowV0> windows, std::string_view source,
                    const TransformExecutionContextV0& context, StyleDialect dialect) {
  return run_pass(row, windows, source, [&](std::string_view text, uint64_t) {
    return run_text_local_steps(operations, text, dialect, context);
  });
}

TransformTextLocalRunOutputV0 run_text_local_pass_with_candidates(
    const TransformTextLocalDispatchRowV0& row, TextLocalCandidateOperation operation,
    std::span<const TransformTextLocalWindowV0> windows, std::string_view source,
    const TransformExecutionContextV0& context, StyleDialect dialect) {
  TextLocalProofCandidatesV0 candidates;
  TransformTextLocalRunOutputV0 run =
      run_pass(row, windows, source, [&](std::string_view text, uint64_t offset) {
        // Called without a null test, so the caller must pass an operation that exists.
        TextLocalCandidateStepV0 step = operation(text, dialect, context);
        // Shifted before they join the collected lists; shifting those afterwards would move the
        // earlier windows' candidates again.
        move_into_source(step.candidates, offset);
        append(candidates.stale_prefixes, step.candidates.stale_prefixes);
        append(candidates.longhand_merges, step.candidates.longhand_merges);
        return std::move(step.rewrite);
      });
  // Set even when both lists are empty, which tells a step that found no candidates from a plain
  // run, where the field stays unset.
  run.proof_candidates = std::move(candidates);
  return run;
}

}  // namespace zavel_transform_passes::runtime::text_local
