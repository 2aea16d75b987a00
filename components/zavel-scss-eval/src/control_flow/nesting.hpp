// How the blocks of one control-flow graph nest: the block each lies in, the
// blocks beside it in the same body, and where control goes once an
// @if/@else chain or a loop is done. The graph's own edges follow document
// order only; the value analysis and the prune read the nesting from here.
//
// Invariants: blocks are in document order, an enclosing block before what
// it holds, and a block lies in another when it starts strictly inside its
// span; one pass over the blocks with a stack, linear in their number. Pure
// functions, any thread.
#pragma once

#include "zavel-scss-eval/src/control_flow/model.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zavel_scss_eval::control_flow::nesting {

/// Per block, by position in the block list.
struct ControlFlowBlockNesting {
  std::optional<uint32_t> parent;            // the innermost block it lies in
  std::optional<uint32_t> previous_sibling;  // the block before it in the same body
  std::optional<uint32_t> next_sibling;      // the block after it in the same body
  std::optional<uint32_t> first_child;       // the first block in its body
  /// Where control goes once the chain this block belongs to (an @if with
  /// the @else blocks that follow it, or a loop) is done: the first block
  /// after the chain in the same body, else that of the enclosing block's
  /// chain; none at the end of the source.
  std::optional<uint32_t> after_chain;
  bool operator==(const ControlFlowBlockNesting&) const = default;
};

/// Whether `block` continues the chain of `previous`, the block before it in
/// the same body: an @else after an @if, a @when or an @else with a
/// condition («@else if»).
bool continues_chain(const model::ZavelScssEvalControlFlowBlockV0& previous,
                     const model::ZavelScssEvalControlFlowBlockV0& block);

/// The nesting of `blocks`, one entry per block.
std::vector<ControlFlowBlockNesting>
control_flow_block_nesting(std::span<const model::ZavelScssEvalControlFlowBlockV0> blocks);

}  // namespace zavel_scss_eval::control_flow::nesting
