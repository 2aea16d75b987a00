#include "zavel-query-transform-runner/src/native_edits.hpp"

#include "zavel-transform-passes/src/runtime/native_edits.hpp"

namespace zavel_query_transform_runner {

std::optional<std::string> materialize_transform_module_evaluation_native_edits(
    std::string_view source, std::span<const TransformModuleEvaluationNativeEditV0> edits) {
  // The pass runtime's lane takes an empty list for the unchanged source;
  // here an evaluation that edits nothing gives no evaluated form.
  if (edits.empty()) return std::nullopt;
  return zavel_transform_passes::runtime::native_edits::apply_native_edits(source, edits);
}

}  // namespace zavel_query_transform_runner
