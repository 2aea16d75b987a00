// The native edits of a module evaluation, laid onto the module's source for
// the query layer's transform orchestration when it prepares the static
// context of an SCSS module. A missing answer means the module is used
// without its evaluated form.
//
// Invariant: an edit list is applied whole or not at all; the checks and the
// splice are the pass runtime's, so both layers accept the same lists.
#pragma once

#include "zavel-transform-passes/src/model.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_query_transform_runner {

using zavel_transform_passes::model::TransformModuleEvaluationNativeEditV0;

/// `source` (UTF-8) rewritten by `edits` (borrowed), or nothing when there
/// is nothing to apply (an empty list answers nothing, not `source`) or the
/// list cannot apply safely: after a stable sort by start, an edit that
/// starts before the previous one ends, ends before it starts or past the
/// end of `source`, or has an offset inside a character. Reads only
/// "start", "end" and "replacement"; changes neither argument.
std::optional<std::string> materialize_transform_module_evaluation_native_edits(
    std::string_view source, std::span<const TransformModuleEvaluationNativeEditV0> edits);

}  // namespace zavel_query_transform_runner
