// One row per transform pass of what the runtime adds to its catalogue entry
// (id, lane, phase, contract and observation contract, in
// zavel-transform-cst): the checks the executor makes around it, its lane's
// dispatch row and the operation bound to it. The text-local and structural
// dispatch tables, their default bindings (`text_local.hpp`,
// `structural.hpp`), the admission predicates (`admission.hpp`) and the
// passes the runtime lists as implemented (`planner.hpp`) are all read out
// of this one table, which `bindings.cpp` writes in kind order and
// checks at compile time to hold every pass once, in the lane its catalogue
// entry names. A new pass is one row there.
//
// Invariant: constant data; nothing fails.
#pragma once

#include "zavel-transform-cst/src/lib.hpp"

namespace zavel_transform_passes::runtime::bindings {

using zavel_transform_cst::TransformPassKind;

/// What the executor checks of a pass around its run. Whether it is observed
/// and whether it shakes trees are read from its observation contract (axis
/// 2 touched, witness 17 produced); the other two are written in its row.
struct TransformPassAdmissionV0 {
  /// Its rewrites are verified by the semantic observation of its input and
  /// output (the passes that remove, merge, unwrap or flatten rules).
  bool observed = false;
  /// It needs fresh discharge-ledger evidence for its obligations.
  bool flatten = false;
  /// It removes what closed-world reachability leaves out.
  bool tree_shaking = false;
  /// Its output is read again from its text before it is observed.
  bool reparses_output = false;
};

TransformPassAdmissionV0 transform_pass_admission(TransformPassKind kind);

/// Whether the pass is bound to what runs it: a text-local pass with an
/// operation step, a structural pass with an entry point, and every pass of
/// module evaluation and printing, whose lanes run each pass they hold. The
/// executor refuses any other pass as having no lane.
bool is_transform_pass_bound(TransformPassKind kind);

}  // namespace zavel_transform_passes::runtime::bindings
