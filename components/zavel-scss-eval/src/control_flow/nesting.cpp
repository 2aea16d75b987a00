#include "zavel-scss-eval/src/control_flow/nesting.hpp"

namespace zavel_scss_eval::control_flow::nesting {
namespace {

// An @else without a condition of its own ends its chain; «@else if» and a
// CSS @else with a condition go on to the next @else.
bool is_plain_else(const model::ZavelScssEvalControlFlowBlockV0& block) {
  return block.kind == model::ControlFlowBlockKind::BranchElse && block.header_text.empty();
}

}  // namespace

bool continues_chain(const model::ZavelScssEvalControlFlowBlockV0& previous,
                     const model::ZavelScssEvalControlFlowBlockV0& block) {
  return block.kind == model::ControlFlowBlockKind::BranchElse &&
         previous.kind != model::ControlFlowBlockKind::Loop && !is_plain_else(previous) &&
         previous.at_rule_name != "if()";
}

std::vector<ControlFlowBlockNesting>
control_flow_block_nesting(std::span<const model::ZavelScssEvalControlFlowBlockV0> blocks) {
  std::vector<ControlFlowBlockNesting> nesting(blocks.size());
  // The blocks whose span the walk is inside, innermost last, and the last
  // block seen directly in each of their bodies (and in the source's).
  std::vector<uint32_t> open;
  std::vector<std::optional<uint32_t>> last_child_of_open{std::nullopt};
  for (uint32_t at = 0; at < blocks.size(); ++at) {
    const uint64_t start = blocks[at].source_span_start;
    while (!open.empty() && blocks[open.back()].source_span_end <= start) {
      open.pop_back();
      last_child_of_open.pop_back();
    }
    ControlFlowBlockNesting& entry = nesting[at];
    if (!open.empty()) {
      entry.parent = open.back();
      if (!nesting[open.back()].first_child) nesting[open.back()].first_child = at;
    }
    if (const std::optional<uint32_t> previous = last_child_of_open.back()) {
      entry.previous_sibling = previous;
      nesting[*previous].next_sibling = at;
    }
    last_child_of_open.back() = at;
    open.push_back(at);
    last_child_of_open.emplace_back();
  }
  // Siblings come later in the list, so a backward pass sees the end of each
  // chain first; a parent comes earlier, so a forward pass sees its answer.
  std::vector<std::optional<uint32_t>> after_in_body(blocks.size());
  for (uint32_t at = static_cast<uint32_t>(blocks.size()); at-- > 0;) {
    const std::optional<uint32_t> next = nesting[at].next_sibling;
    if (next && continues_chain(blocks[at], blocks[*next])) {
      after_in_body[at] = after_in_body[*next];
    } else {
      after_in_body[at] = next;
    }
  }
  for (uint32_t at = 0; at < blocks.size(); ++at) {
    const std::optional<uint32_t> parent = nesting[at].parent;
    nesting[at].after_chain = after_in_body[at] ? after_in_body[at]
                              : parent          ? nesting[*parent].after_chain
                                                : std::nullopt;
  }
  return nesting;
}

}  // namespace zavel_scss_eval::control_flow::nesting
