#include "zavel-transform-passes/src/runtime/native_edits.hpp"

#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zavel_transform_passes::runtime::native_edits {

using helpers::source_rewrite::SourceReplacementView;
using zavel_syntax::utf8::is_char_boundary;

std::optional<std::string>
apply_native_edits(std::string_view source,
                   std::span<const TransformModuleEvaluationNativeEditV0> edits) {
  // Views keep the replacements where the caller holds them: only the
  // offsets are sorted, never the texts copied.
  std::vector<SourceReplacementView> sorted;
  sorted.reserve(edits.size());
  for (const TransformModuleEvaluationNativeEditV0& edit : edits) {
    sorted.push_back({.start = edit.start, .end = edit.end, .text = edit.replacement});
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& l, const auto& r) { return l.start < r.start; });
  uint64_t previous_end = 0;
  for (const SourceReplacementView& edit : sorted) {
    if (edit.start < previous_end || edit.end < edit.start || edit.end > source.size() ||
        !is_char_boundary(source, edit.start) || !is_char_boundary(source, edit.end)) {
      return std::nullopt;
    }
    previous_end = edit.end;
  }
  // Checked, the list meets every demand of the shared range rewrite (in
  // the source, ordered, no overlap, whole characters), which then skips
  // none of it. It builds the text front to back: the same text as
  // replacing from the last edit to the first, and insertions at one offset
  // keep their list order.
  return helpers::source_rewrite::replace_source_range_views(source, sorted).text;
}

}  // namespace zavel_transform_passes::runtime::native_edits
