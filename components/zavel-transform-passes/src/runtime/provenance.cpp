#include "zavel-transform-passes/src/runtime/provenance.hpp"

#include "blake3/src/blake3.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <limits>

namespace zavel_transform_passes::runtime::provenance {
namespace {

// The span between the common prefix and the common suffix of `a` and `b`,
// which never overlap; source offsets into `a`, generated ones into `b`.
TransformProvenanceMutationSpanV0 trimmed_difference(std::string_view a, std::string_view b) {
  const std::size_t shorter = std::min(a.size(), b.size());
  std::size_t prefix = 0;
  while (prefix < shorter && a[prefix] == b[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < shorter - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix]) {
    ++suffix;
  }
  return {.source_span_start = prefix,
          .source_span_end = a.size() - suffix,
          .generated_span_start = prefix,
          .generated_span_end = b.size() - suffix};
}

}  // namespace

std::vector<LineSpan> line_spans(std::string_view text) {
  if (text.empty()) return {{0, 0}};
  std::vector<LineSpan> lines;
  uint64_t start = 0;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    lines.emplace_back(start, at + 1);
    start = at + 1;
  }
  if (start < text.size()) lines.emplace_back(start, text.size());
  return lines;
}

std::vector<TransformProvenanceMutationSpanV0>
derive_transform_mutation_spans(std::string_view before, std::string_view after) {
  if (before == after) return {};
  const std::vector<LineSpan> before_lines = line_spans(before);
  const std::vector<LineSpan> after_lines = line_spans(after);
  std::vector<TransformProvenanceMutationSpanV0> spans;
  if (before_lines.size() == after_lines.size()) {
    for (std::size_t i = 0; i < before_lines.size(); ++i) {
      const auto [bs, be] = before_lines[i];
      const auto [as, ae] = after_lines[i];
      const std::string_view b = before.substr(bs, be - bs);
      const std::string_view a = after.substr(as, ae - as);
      if (a == b) continue;
      TransformProvenanceMutationSpanV0 span = trimmed_difference(b, a);
      span.source_span_start += bs;
      span.source_span_end += bs;
      span.generated_span_start += as;
      span.generated_span_end += as;
      spans.push_back(std::move(span));
    }
    if (!spans.empty()) return spans;
  }
  spans.push_back(trimmed_difference(before, after));
  return spans;
}

std::vector<TransformProvenanceMutationSpanV0> derive_text_local_window_mutation_spans(
    std::string_view source, std::span<const TransformTextLocalWindowRewriteV0> rewrites) {
  std::vector<TransformProvenanceMutationSpanV0> spans;
  int64_t delta = 0;
  for (const TransformTextLocalWindowRewriteV0& rewrite : rewrites) {
    const bool placeable =
        rewrite.start <= rewrite.end &&
        zavel_syntax::utf8::is_char_boundary(source, rewrite.start) &&
        zavel_syntax::utf8::is_char_boundary(source, rewrite.end) &&
        rewrite.end <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) &&
        static_cast<int64_t>(rewrite.start) + delta >= 0;
    if (!placeable) {
      const std::string output =
          helpers::source_rewrite::apply_text_local_window_rewrites(source, rewrites);
      return derive_transform_mutation_spans(source, output);
    }
    const uint64_t generated_base =
        static_cast<uint64_t>(static_cast<int64_t>(rewrite.start) + delta);
    for (TransformProvenanceMutationSpanV0 span : derive_transform_mutation_spans(
             source.substr(rewrite.start, rewrite.end - rewrite.start), rewrite.replacement)) {
      span.source_span_start += rewrite.start;
      span.source_span_end += rewrite.start;
      span.generated_span_start += generated_base;
      span.generated_span_end += generated_base;
      spans.push_back(std::move(span));
    }
    delta += static_cast<int64_t>(rewrite.replacement.size()) -
             static_cast<int64_t>(rewrite.end - rewrite.start);
  }
  return spans;
}

std::string transform_content_signature(std::string_view text) {
  return blake3::to_hex(blake3::hash(text));
}

}  // namespace zavel_transform_passes::runtime::provenance
