// Native edits of a module evaluation laid onto the module's source. The
// evaluator hands the edits over from outside, so nothing about them is
// trusted: the list is checked whole against the source before any byte of
// it is copied, and it applies entirely or not at all.
//
// Invariant: a pure function; the text it answers is the source with every
// edit's range replaced, so its length is the source's plus the
// replacements' minus the replaced bytes.
#pragma once

#include "zavel-transform-passes/src/model.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_transform_passes::runtime::native_edits {

using model::TransformModuleEvaluationNativeEditV0;

/// `source` with each edit's bytes "start" up to "end" replaced by its
/// "replacement", or none when the list cannot apply safely. The edits are
/// taken in order of start, equal starts in list order; each must start at
/// or after the end of the one before (touching is fine, overlapping is
/// not), end at or after its start and at most at the end of `source`, and
/// both its offsets must fall on character boundaries of `source`. An empty
/// list answers `source` itself; callers that want nothing for it say so.
/// Reads no other field of an edit.
std::optional<std::string>
apply_native_edits(std::string_view source,
                   std::span<const TransformModuleEvaluationNativeEditV0> edits);

}  // namespace zavel_transform_passes::runtime::native_edits
