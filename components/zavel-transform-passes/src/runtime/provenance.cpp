#include "zavel-transform-passes/src/runtime/provenance.hpp"

#include "base/src/common_affix.hpp"
#include "blake3/src/blake3.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cstring>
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

// The line feeds of `text`, a word at a time, which a byte loop is several
// times slower at over a whole sheet: a byte of the word XOR line feeds is
// zero exactly where the text holds one, and for a byte x the top bit of
// ((x & 0x7F) + 0x7F) | x is clear exactly when x is zero (no carry leaves
// the byte). The ones are summed per byte, and the bytes added up before
// one could pass 255.
std::size_t line_feed_count(std::string_view text) {
  constexpr uint64_t ONES = 0x0101010101010101;
  constexpr uint64_t LOW_BITS = 0x7F7F7F7F7F7F7F7F;
  constexpr uint64_t EVEN_BYTES = 0x00FF00FF00FF00FF;
  constexpr std::size_t WORDS_PER_SUM = 255;
  const auto sum_of_bytes = [](uint64_t bytes) {
    const uint64_t pairs = (bytes & EVEN_BYTES) + ((bytes >> 8) & EVEN_BYTES);
    return static_cast<std::size_t>((pairs * 0x0001000100010001) >> 48);
  };
  std::size_t count = 0;
  std::size_t at = 0;
  uint64_t per_byte = 0;
  std::size_t words = 0;
  for (; at + sizeof(uint64_t) <= text.size(); at += sizeof(uint64_t)) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    const uint64_t x = word ^ (ONES * '\n');
    per_byte += (~(((x & LOW_BITS) + LOW_BITS) | x) & ~LOW_BITS) >> 7;
    if (++words == WORDS_PER_SUM) {
      count += sum_of_bytes(per_byte);
      per_byte = 0;
      words = 0;
    }
  }
  count += sum_of_bytes(per_byte);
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
