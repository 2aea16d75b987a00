// The `@return` rules of one SCSS or indented Sass source as call-return
// candidates: the return text with its static value, the loops around the
// return, the condition of the innermost branch around it, and, for a
// return in an `@else`, the conditions of the earlier branches of its chain.
//
// Invariants: a return's context comes from the control-flow blocks of the
// same tree, read through their nesting, so finding it does not grow with
// the number of blocks; whether an `@else` continues the branch before it is
// decided from an index of the tree's significant tokens built once, never
// by rescanning the tokens per return. Pure functions, any thread.
#pragma once

#include "green_tree/src/red.hpp"
#include "zavel-scss-eval/src/control_flow/call_return_nodes.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::return_candidates {

/// One candidate per `@return` rule with an at-keyword under `root`, the
/// tree of `source` read as `dialect`, in document order. Its span is the
/// keyword; its text runs to the `;`, `}`, indented newline or optional
/// semicolon that ends the rule, trimmed (none when empty). Inside a loop its
/// value is top, else the static value of its text. Its condition comes from
/// the innermost branch around it; an `@else` adds the conditions of the
/// branches before it in its chain, when the chain reaches back to an `@if`
/// with nothing but trivia between the branches.
std::vector<call_return_nodes::ScssCallReturnCandidate>
collect_scss_return_candidates_from_cst(std::string_view source, const green_tree::SyntaxNode& root,
                                        zavel_syntax::StyleDialect dialect);

}  // namespace zavel_scss_eval::control_flow::return_candidates
