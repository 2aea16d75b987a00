#include "zavel-transform-passes/src/runtime/provenance.hpp"

#include "base/src/common_affix.hpp"
#include "blake3/src/blake3.hpp"
#include "zavel-syntax/src/utf8.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <limits>

namespace zavel_transform_passes::runtime::provenance {
namespace {

using Span = TransformProvenanceMutationSpanV0;

// The span between the common prefix and the common suffix of `a` and `b`,
// which never overlap; source offsets into `a`, generated ones into `b`.
Span trimmed_difference(std::string_view a, std::string_view b) {
  const std::size_t prefix = base::common_prefix_length(a, b);
  const std::size_t suffix =
      base::common_suffix_length(a, b, std::min(a.size(), b.size()) - prefix);
  return {.source_span_start = prefix,
          .source_span_end = a.size() - suffix,
          .generated_span_start = prefix,
          .generated_span_end = b.size() - suffix};
}

// The line feeds of `text`, sixteen bytes at a time, which a byte loop (or
// one a word at a time) is several times slower at over a whole sheet: a
// comparison gives minus one in each byte that holds a line feed, which is
// subtracted from a tally per byte, and the tallies are summed before one
// could pass 255.
std::size_t line_feed_count(std::string_view text) {
  std::size_t count = 0;
  std::size_t at = 0;
#if defined(__SSE2__)
  constexpr std::size_t BLOCK = 16;
  constexpr std::size_t BLOCKS_PER_SUM = 255;
  const __m128i feeds = _mm_set1_epi8('\n');
  const auto feeds_at = [&](std::size_t from) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from)),
                          feeds);
  };
  while (text.size() - at >= BLOCK) {
    const std::size_t end = at + BLOCK * std::min((text.size() - at) / BLOCK, BLOCKS_PER_SUM);
    __m128i tally = _mm_setzero_si128();
    // Four blocks a step, so that the loop's own work is spread over more bytes.
    for (; at + 4 * BLOCK <= end; at += 4 * BLOCK) {
      tally = _mm_sub_epi8(tally, feeds_at(at));
      tally = _mm_sub_epi8(tally, feeds_at(at + BLOCK));
      tally = _mm_sub_epi8(tally, feeds_at(at + 2 * BLOCK));
      tally = _mm_sub_epi8(tally, feeds_at(at + 3 * BLOCK));
    }
    for (; at < end; at += BLOCK) tally = _mm_sub_epi8(tally, feeds_at(at));
    // Each half's eight tallies summed into its low 16 bits.
    const __m128i sums = _mm_sad_epu8(tally, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_extract_epi16(sums, 0)) +
             static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; at < text.size(); ++at) count += text[at] == '\n' ? 1 : 0;
  return count;
}

// The lines of a piece of text that begins at a line start and ends at a
// line end or at the end of the text; an empty piece has none.
std::size_t line_count(std::string_view piece) {
  return line_feed_count(piece) + (!piece.empty() && piece.back() != '\n' ? 1 : 0);
}

Span shifted(Span span, uint64_t source_base, uint64_t generated_base) {
  span.source_span_start += source_base;
  span.source_span_end += source_base;
  span.generated_span_start += generated_base;
  span.generated_span_end += generated_base;
  return span;
}

// Appends the changes from `before` to `after`, shifted by the bases.
//
// The lines wholly inside the common prefix, or wholly inside the common
// suffix, are the same lines in both texts at the same index, so neither
// decides anything: only the lines that hold the difference are counted and
// compared, and large texts with a few changes are not split whole.
void append_mutation_spans(std::string_view before, std::string_view after, uint64_t source_base,
                           uint64_t generated_base, std::vector<Span>& out) {
  if (before == after) return;
  const Span whole = trimmed_difference(before, after);
  // An empty text counts as one empty line, against which a one-line text
  // differs in that line: the whole difference either way.
  if (before.empty() || after.empty()) {
    out.push_back(shifted(whole, source_base, generated_base));
    return;
  }
  const std::size_t last_prefix_feed = before.substr(0, whole.source_span_start).rfind('\n');
  const std::size_t head = last_prefix_feed == std::string_view::npos ? 0 : last_prefix_feed + 1;
  // The first line feed of the common suffix ends the last line that holds
  // a difference; without one, the difference runs to both ends.
  const std::size_t suffix_feed = before.find('\n', whole.source_span_end);
  const std::size_t before_end =
      suffix_feed == std::string_view::npos ? before.size() : suffix_feed + 1;
  const std::size_t after_end =
      suffix_feed == std::string_view::npos
          ? after.size()
          : suffix_feed + 1 - whole.source_span_end + whole.generated_span_end;
  const std::string_view before_lines = before.substr(head, before_end - head);
  const std::string_view after_lines = after.substr(head, after_end - head);
  // On one line each, that line's difference is the whole one.
  const std::size_t lines = line_count(before_lines);
  if (lines != line_count(after_lines) || lines == 1) {
    out.push_back(shifted(whole, source_base, generated_base));
    return;
  }
  const std::vector<LineSpan> before_spans = line_spans(before_lines);
  const std::vector<LineSpan> after_spans = line_spans(after_lines);
  for (std::size_t i = 0; i < before_spans.size(); ++i) {
    const auto [bs, be] = before_spans[i];
    const auto [as, ae] = after_spans[i];
    const std::string_view b = before_lines.substr(bs, be - bs);
    const std::string_view a = after_lines.substr(as, ae - as);
    if (a == b) continue;
    out.push_back(
        shifted(trimmed_difference(b, a), source_base + head + bs, generated_base + head + as));
  }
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

std::vector<Span> derive_transform_mutation_spans(std::string_view before, std::string_view after) {
  std::vector<Span> spans;
  append_mutation_spans(before, after, 0, 0, spans);
  return spans;
}

std::vector<Span> derive_text_local_window_mutation_spans(
    std::string_view source, std::span<const TransformTextLocalWindowRewriteV0> rewrites) {
  std::vector<Span> spans;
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
    append_mutation_spans(source.substr(rewrite.start, rewrite.end - rewrite.start),
                          rewrite.replacement, rewrite.start, generated_base, spans);
    delta += static_cast<int64_t>(rewrite.replacement.size()) -
             static_cast<int64_t>(rewrite.end - rewrite.start);
  }
  return spans;
}

std::string transform_content_signature(std::string_view text) {
  return blake3::to_hex(blake3::hash(text));
}

}  // namespace zavel_transform_passes::runtime::provenance
