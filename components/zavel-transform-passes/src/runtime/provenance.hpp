// Mutation spans: which bytes of a pass's input became which bytes of its
// output, derived from the two texts by a line-wise byte diff or from the
// window rewrites of a text-local pass, and the content signature of a text.
//
// Invariant: pure functions that never fail; derived spans carry no node key.
#pragma once

#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/pass/mutation_span.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::runtime::provenance {

using helpers::source_rewrite::TransformTextLocalWindowRewriteV0;
using model::TransformProvenanceMutationSpanV0;

/// One line of a text, its line feed included: (start, end).
using LineSpan = std::pair<uint64_t, uint64_t>;

/// The lines of `text`; an empty text has the one line (0, 0), and a text
/// ending in a line feed has no empty last line.
std::vector<LineSpan> line_spans(std::string_view text);

/// The changes from `before` to `after`: one span per differing line when
/// both have as many lines, otherwise one span over the trimmed difference of
/// the whole texts; empty for equal texts.
std::vector<TransformProvenanceMutationSpanV0> derive_transform_mutation_spans(
    std::string_view before, std::string_view after);

// The changes of window rewrites (`derive_text_local_window_mutation_spans`)
// are declared in pass/mutation_span.hpp, for the passes that splice by them.

/// The BLAKE3 digest of `text` as 64 lowercase hexadecimal digits.
std::string transform_content_signature(std::string_view text);

}  // namespace zavel_transform_passes::runtime::provenance
