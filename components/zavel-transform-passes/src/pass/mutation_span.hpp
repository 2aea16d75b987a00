// The change record a pass returns for each rewrite it made, and the changes
// of a text-local pass's window rewrites, in a header of their own so that a
// pass reaches them without the execution records of model.hpp (which lists
// the record among its provenance records) or the runtime's headers (the
// derivation is defined in runtime/provenance.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::helpers::source_rewrite {
struct TransformTextLocalWindowRewriteV0;
}

namespace zavel_transform_passes::model {

/// One change of a pass: bytes `source_span_*` of its input became bytes
/// `generated_span_*` of its output.
struct TransformProvenanceMutationSpanV0 {
  uint64_t source_span_start = 0;
  uint64_t source_span_end = 0;
  uint64_t generated_span_start = 0;
  uint64_t generated_span_end = 0;
  std::optional<std::string> node_key{};
  bool operator==(const TransformProvenanceMutationSpanV0&) const = default;
};

}  // namespace zavel_transform_passes::model

namespace zavel_transform_passes::runtime::provenance {

/// The changes of window rewrites of `source`, in whole-source coordinates:
/// each window diffed on its own and shifted by the length change of the
/// windows before it. When a rewrite cannot be placed exactly (reversed, off
/// a character boundary, out of range), the whole source is diffed against
/// the rewritten text instead.
std::vector<model::TransformProvenanceMutationSpanV0> derive_text_local_window_mutation_spans(
    std::string_view source,
    std::span<const helpers::source_rewrite::TransformTextLocalWindowRewriteV0> rewrites);

}  // namespace zavel_transform_passes::runtime::provenance
