#include "zavel-transform-print/src/lib.hpp"

#include "base/src/sorted.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <tuple>

namespace zavel_transform_print {

namespace cst_artifact = zavel_transform_cst::cst_artifact;
namespace pass_runtime = zavel_transform_cst::pass_runtime;
namespace stable_ir = zavel_transform_cst::stable_ir;
using zavel_parser::public_product::SourceLineIndex;
using zavel_transform_cst::TransformPassKind;

namespace {

// Points of one text, each in logarithmic time however long its lines are.
class PointIndex {
public:
  explicit PointIndex(std::string_view text) : text_(text), lines_(text) {}

  TransformSourceMapPointV0 point(uint64_t offset) const {
    const uint64_t clamped = std::min<uint64_t>(offset, text_.size());
    const zavel_parser::spans::ParserPositionV0 position =
        lines_.position_for_byte_offset(text_, clamped);
    return {.byte_offset = clamped,
            .line = position.line,
            .utf8_column = clamped - lines_.line_starts()[position.line],
            .utf16_column = position.character};
  }

private:
  std::string_view text_;
  SourceLineIndex lines_;
};

// Segments between one original and one generated text, each indexed once.
class SegmentBuilder {
public:
  SegmentBuilder(std::string_view source_path, std::string_view original,
                 std::string_view generated)
      : source_path_(source_path), original_(original), generated_(generated),
        generated_size_(generated.size()) {}

  TransformSourceMapSegmentV0 segment(TransformSourceMapSpanV0 span,
                                      std::string_view pass_id) const {
    return {.source_path = std::string(source_path_),
            .original_start = span.source_span_start,
            .original_end = span.source_span_end,
            .generated_start = span.generated_span_start,
            .generated_end = span.generated_span_end,
            .original_start_point = original_.point(span.source_span_start),
            .original_end_point = original_.point(span.source_span_end),
            .generated_start_point = generated_.point(span.generated_span_start),
            .generated_end_point = generated_.point(span.generated_span_end),
            .pass_id = std::string(pass_id)};
  }

  // `offset` carried into the generated text: through `lookup` while it has
  // an entry for it, then clamped to the generated text.
  uint64_t carry(uint64_t offset, const std::optional<GeneratedOffsetLookupV0>& lookup) const {
    if (lookup && offset < lookup->size()) offset = (*lookup)[offset];
    return std::min(offset, generated_size_);
  }

private:
  std::string_view source_path_;
  PointIndex original_;
  PointIndex generated_;
  uint64_t generated_size_;
};

// Carries offsets across one pass of an execution, from its input to its
// output or back, by the spans it recorded. An offset outside every span
// moves by the length the spans before it changed; one inside a span goes as
// far into the span's other side as it lies into this one, at most to its
// end, which is exact for deletions and for rewrites of equal length. A pass
// that changed nothing recorded one span over both whole texts, which
// carries every offset to itself.
class PassOffsetCarry {
public:
  enum class Direction : uint8_t { Forward, Backward };

  PassOffsetCarry(std::span<const pass_runtime::TransformProvenanceSpanV0> spans,
                  Direction direction) {
    pieces_.reserve(spans.size());
    for (const pass_runtime::TransformProvenanceSpanV0& span : spans) {
      Piece piece = direction == Direction::Forward
                        ? Piece{span.source_span_start, span.source_span_end,
                                span.generated_span_start, span.generated_span_end}
                        : Piece{span.generated_span_start, span.generated_span_end,
                                span.source_span_start, span.source_span_end};
      // A reversed span is read as an empty one.
      piece.from_end = std::max(piece.from_end, piece.from_start);
      piece.to_end = std::max(piece.to_end, piece.to_start);
      pieces_.push_back(piece);
    }
    std::ranges::stable_sort(pieces_, {}, &Piece::from_start);
  }

  uint64_t carry(uint64_t offset) const {
    const auto after = std::ranges::upper_bound(pieces_, offset, {}, &Piece::from_start);
    if (after == pieces_.begin()) return offset;
    const Piece& piece = *std::prev(after);
    if (offset >= piece.from_end) return piece.to_end + (offset - piece.from_end);
    return piece.to_start + std::min(offset - piece.from_start, piece.to_end - piece.to_start);
  }

private:
  struct Piece {
    uint64_t from_start = 0;
    uint64_t from_end = 0;
    uint64_t to_start = 0;
    uint64_t to_end = 0;
  };
  std::vector<Piece> pieces_;  // by `from_start`
};

// The number of leading bytes `a` and `b` share.
std::size_t common_prefix_length(std::string_view a, std::string_view b) {
  const std::size_t length = std::min(a.size(), b.size());
  std::size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; at + sizeof(uint64_t) <= length; at += sizeof(uint64_t)) {
      uint64_t left = 0;
      uint64_t right = 0;
      std::memcpy(&left, a.data() + at, sizeof left);
      std::memcpy(&right, b.data() + at, sizeof right);
      // The lowest differing bit lies in the first differing byte.
      if (const uint64_t differs = left ^ right; differs != 0) {
        return at + static_cast<std::size_t>(std::countr_zero(differs)) / 8;
      }
    }
  }
  while (at < length && a[at] == b[at]) ++at;
  return at;
}

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

void append_base64_vlq(std::string& out, int64_t value) {
  static constexpr std::string_view DIGITS =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  uint64_t rest = value >= 0 ? static_cast<uint64_t>(value) << 1
                             : (static_cast<uint64_t>(-(value + 1)) + 1) << 1 | 1;
  do {
    uint64_t digit = rest & 31;
    rest >>= 5;
    if (rest != 0) digit |= 32;
    out.push_back(DIGITS[digit]);
  } while (rest != 0);
}

int64_t delta(uint64_t value, uint64_t previous) {
  return static_cast<int64_t>(value) - static_cast<int64_t>(previous);
}

}  // namespace

TransformSourceMapSegmentV0 source_map_segment(std::string_view source_path,
                                               std::string_view original,
                                               std::string_view generated,
                                               TransformSourceMapSpanV0 span,
                                               std::string_view pass_id) {
  return SegmentBuilder(source_path, original, generated).segment(span, pass_id);
}

GeneratedOffsetLookupV0
generated_offset_lookup_for_deleted_subsequence(std::string_view original,
                                                std::string_view generated) {
  // Entries are appended, never zeroed first: a lookup holds eight bytes per
  // byte of the text, which would otherwise be written twice.
  GeneratedOffsetLookupV0 lookup;
  lookup.reserve(original.size() + 1);
  uint64_t cursor = 0;
  for (std::size_t i = 0; i < original.size();) {
    // A printed text keeps most bytes, so the texts mostly agree for long
    // runs, over which the greedy match advances with every byte: such a run
    // is found a word at a time and its entries count up.
    const std::size_t run = common_prefix_length(original.substr(i), generated.substr(cursor));
    for (uint64_t entry = cursor; entry < cursor + run; ++entry) lookup.push_back(entry);
    i += run;
    cursor += run;
    if (i == original.size()) break;
    // A byte that does not match the next generated one was deleted.
    lookup.push_back(cursor);
    ++i;
  }
  lookup.push_back(generated.size());
  return lookup;
}

std::optional<GeneratedOffsetLookupV0>
generated_offset_lookup_for_print_mode(std::string_view original, std::string_view generated) {
  if (original == generated) return std::nullopt;
  return generated_offset_lookup_for_deleted_subsequence(original, generated);
}

std::vector<TransformSourceMapSegmentV0> compose_source_map_segments_from_execution(
    std::string_view source_path, std::string_view source_text, std::string_view printed_text,
    const pass_runtime::TransformExecutionOutputV0& execution,
    const std::optional<GeneratedOffsetLookupV0>& lookup) {
  const std::vector<pass_runtime::TransformPassProvenanceV0>& passes = execution.pass_provenance;
  std::vector<PassOffsetCarry> forward;
  std::vector<PassOffsetCarry> backward;
  forward.reserve(passes.size());
  backward.reserve(passes.size());
  for (const pass_runtime::TransformPassProvenanceV0& pass : passes) {
    forward.emplace_back(pass.spans, PassOffsetCarry::Direction::Forward);
    backward.emplace_back(pass.spans, PassOffsetCarry::Direction::Backward);
  }
  const SegmentBuilder builder(source_path, source_text, printed_text);
  std::vector<TransformSourceMapSegmentV0> segments;
  for (std::size_t index = 0; index < passes.size(); ++index) {
    // Back through the passes before this one to the source, forward through
    // those after it to the execution's output.
    const auto to_source = [&](uint64_t offset) {
      for (std::size_t before = index; before-- > 0;) offset = backward[before].carry(offset);
      return offset;
    };
    const auto to_printed = [&](uint64_t offset) {
      for (std::size_t after = index + 1; after < passes.size(); ++after) {
        offset = forward[after].carry(offset);
      }
      return builder.carry(offset, lookup);
    };
    for (const pass_runtime::TransformProvenanceSpanV0& span : passes[index].spans) {
      segments.push_back(
          builder.segment({.source_span_start = to_source(span.source_span_start),
                           .source_span_end = to_source(span.source_span_end),
                           .generated_span_start = to_printed(span.generated_span_start),
                           .generated_span_end = to_printed(span.generated_span_end)},
                          passes[index].pass_id));
    }
  }
  return segments;
}

std::vector<TransformSourceMapSegmentV0> compose_identity_source_map_segments(
    std::string_view source_path, std::string_view original, std::string_view generated,
    const cst_artifact::TransformCstArtifactV0& artifact, std::string_view pass_id,
    const std::optional<GeneratedOffsetLookupV0>& lookup) {
  const SegmentBuilder builder(source_path, original, generated);
  std::vector<TransformSourceMapSegmentV0> segments;
  segments.reserve(artifact.stable_ir.provenance_anchors.size());
  const auto add = [&](uint64_t start, uint64_t end) {
    segments.push_back(builder.segment({.source_span_start = start,
                                        .source_span_end = end,
                                        .generated_span_start = builder.carry(start, lookup),
                                        .generated_span_end = builder.carry(end, lookup)},
                                       pass_id));
  };
  for (const auto& anchor : artifact.stable_ir.provenance_anchors) {
    if (anchor.source_span_end >= anchor.source_span_start) {
      add(anchor.source_span_start, anchor.source_span_end);
    }
  }
  if (!segments.empty()) return segments;
  if (original.empty()) {
    const uint64_t first = lookup && !lookup->empty() ? builder.carry(0, lookup) : 0;
    segments.push_back(builder.segment({.source_span_start = 0,
                                        .source_span_end = 0,
                                        .generated_span_start = first,
                                        .generated_span_end = first},
                                       pass_id));
    return segments;
  }
  for (std::size_t start = 0; start < original.size();) {
    if (is_white_space(original[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < original.size() && !is_white_space(original[end])) ++end;
    add(start, end);
    start = end;
  }
  return segments;
}

namespace {

// The values of `member` over `segments`, sorted by bytes, without repeats.
// Neighbouring segments nearly always share their path and pass, so a value
// is kept only where it changes: the sort then sees a handful of values, not
// one per segment.
std::vector<std::string> sorted_distinct(std::span<const TransformSourceMapSegmentV0> segments,
                                         std::string TransformSourceMapSegmentV0::*member) {
  std::vector<std::string> values;
  for (const TransformSourceMapSegmentV0& segment : segments) {
    if (values.empty() || values.back() != segment.*member) values.push_back(segment.*member);
  }
  base::sort_unique(values);
  return values;
}

}  // namespace

std::vector<std::string>
collect_source_map_sources(std::string_view fallback,
                           std::span<const TransformSourceMapSegmentV0> segments) {
  if (segments.empty()) return {std::string(fallback)};
  return sorted_distinct(segments, &TransformSourceMapSegmentV0::source_path);
}

std::vector<std::string>
collect_source_map_pass_ids(std::span<const TransformSourceMapSegmentV0> segments) {
  return sorted_distinct(segments, &TransformSourceMapSegmentV0::pass_id);
}

std::string
source_content_for_source_path(std::string_view source,
                               std::span<const std::pair<std::string, std::string>> contents) {
  for (const auto& [path, content] : contents) {
    if (path == source) return content;
  }
  return "";
}

std::string encode_source_map_v3_mappings(std::string_view generated,
                                          std::span<const std::string> sources,
                                          std::span<const TransformSourceMapSegmentV0> segments) {
  struct Mapping {
    uint64_t line = 0;
    uint64_t column = 0;
    uint64_t source = 0;
    uint64_t original_line = 0;
    uint64_t original_column = 0;
    auto operator<=>(const Mapping&) const = default;
  };
  std::vector<Mapping> mappings;
  mappings.reserve(segments.size());
  uint64_t last_line = 0;
  for (const TransformSourceMapSegmentV0& segment : segments) {
    const auto source = std::ranges::lower_bound(sources, segment.source_path);
    mappings.push_back({.line = segment.generated_start_point.line,
                        .column = segment.generated_start_point.utf16_column,
                        .source = static_cast<uint64_t>(source - sources.begin()),
                        .original_line = segment.original_start_point.line,
                        .original_column = segment.original_start_point.utf16_column});
    last_line = std::max(last_line, segment.generated_start_point.line);
  }
  // Sources are sorted by bytes, so their indices order as their paths do;
  // sorting the whole tuple then orders as the sort keys ask and puts equal
  // mappings next to each other.
  std::ranges::sort(mappings);
  mappings.erase(std::unique(mappings.begin(), mappings.end()), mappings.end());

  const uint64_t group_count =
      std::max<uint64_t>(static_cast<uint64_t>(std::ranges::count(generated, '\n')), last_line) + 1;
  std::string out;
  out.reserve(mappings.size() * 8 + group_count);
  Mapping previous{};
  auto mapping = mappings.begin();
  for (uint64_t line = 0; line < group_count; ++line) {
    if (line > 0) out.push_back(';');
    uint64_t previous_column = 0;
    for (bool first = true; mapping != mappings.end() && mapping->line == line;
         ++mapping, first = false) {
      if (!first) out.push_back(',');
      append_base64_vlq(out, delta(mapping->column, previous_column));
      append_base64_vlq(out, delta(mapping->source, previous.source));
      append_base64_vlq(out, delta(mapping->original_line, previous.original_line));
      append_base64_vlq(out, delta(mapping->original_column, previous.original_column));
      previous_column = mapping->column;
      previous = *mapping;
    }
  }
  return out;
}

TransformSourceMapV3V0
serialize_transform_source_map_v3(std::string_view file, std::string_view generated,
                                  std::string_view source_path, std::string_view source_content,
                                  std::span<const TransformSourceMapSegmentV0> segments) {
  TransformSourceMapV3V0 map{.file = std::string(file),
                             .sources = collect_source_map_sources(source_path, segments),
                             .segment_count = segments.size(),
                             .pass_ids = collect_source_map_pass_ids(segments)};
  const std::pair<std::string, std::string> contents[] = {
      {std::string(source_path), std::string(source_content)}};
  for (const std::string& source : map.sources) {
    std::string content = source_content_for_source_path(source, contents);
    if (zavel_syntax::utf8::find_ill_formed(content)) {
      map.lossy_sources_content.push_back(map.sources_content.size());
      content = zavel_syntax::utf8::replace_ill_formed(std::move(content));
    }
    map.sources_content.push_back(std::move(content));
  }
  map.mappings = encode_source_map_v3_mappings(generated, map.sources, segments);
  return map;
}

namespace {

PrintedCssV0 pretty_printed(doc_ir::PrettyPrintResultV0 pretty) {
  return {.text = std::move(pretty.text),
          .lookup = std::move(pretty.lookup),
          .pretty_format_report = std::move(pretty.report)};
}

}  // namespace

PrintedCssV0 render_css_for_print_mode(const pass_runtime::TransformPassRuntime& runtime,
                                       std::string_view text, zavel_syntax::StyleDialect dialect,
                                       std::string_view source_path, TransformPrintModeV0 mode,
                                       uint64_t line_width, uint64_t indent_width) {
  if (mode == TransformPrintModeV0::AsWritten) return {.text = std::string(text)};
  if (mode == TransformPrintModeV0::Pretty) {
    return pretty_printed(doc_ir::render_pretty_css_through_transform_ir(text, dialect, source_path,
                                                                         line_width, indent_width));
  }
  // Every other mode byte prints minified.
  std::string minified = render_minified_css(runtime, text, dialect);
  GeneratedOffsetLookupV0 lookup = generated_offset_lookup_for_deleted_subsequence(text, minified);
  return {.text = std::move(minified), .lookup = std::move(lookup)};
}

std::string
render_minified_css(const pass_runtime::TransformPassRuntime& runtime, std::string_view text,
                    zavel_syntax::StyleDialect dialect,
                    const std::vector<zavel_parser::parse::SyntaxTokenView>* parsed_tokens) {
  static constexpr TransformPassKind MINIFY_PASSES[] = {TransformPassKind::CommentStrip,
                                                        TransformPassKind::WhitespaceStrip,
                                                        TransformPassKind::PrintCss};
  // The text is an execution's output: the strip passes continue that
  // execution instead of starting one of their own over the text.
  return runtime
      .continue_transform_execution_on_output(
          text, dialect, {std::begin(MINIFY_PASSES), std::end(MINIFY_PASSES)}, parsed_tokens)
      .output_css;
}

TransformPrintArtifactV0 print_transform_execution_artifact_with_dialect_and_source(
    const pass_runtime::TransformPassRuntime& runtime, std::string_view source_path,
    std::string_view source_text, zavel_syntax::StyleDialect dialect,
    std::string_view semantic_signature, std::span<const TransformPassKind> requested,
    TransformPrintOptionsV0 options, const pass_runtime::TransformExecutionOutputV0& execution) {
  std::vector<TransformPassKind> passes(requested.begin(), requested.end());
  if (std::ranges::find(passes, TransformPassKind::PrintCss) == passes.end()) {
    passes.push_back(TransformPassKind::PrintCss);
  }
  TransformPrintArtifactV0 artifact{.source_path = std::string(source_path),
                                    .pass_plan = runtime.plan_transform_passes(passes),
                                    .provenance_preserved = execution.provenance_preserved};
  PrintedCssV0 printed;
  if (options.mode == TransformPrintModeV0::Pretty) {
    // The CST artifact's stable IR and the printer's IR come from one parse
    // of the output, where each would otherwise parse it for itself.
    stable_ir::StableAndLoweredTransformIrV0 irs =
        stable_ir::build_stable_and_lowered_transform_ir_from_source(
            execution.output_css, dialect, semantic_signature, source_path);
    artifact.cst_artifact =
        cst_artifact::transform_cst_artifact_of_stable_ir(std::move(irs.stable), passes);
    printed = pretty_printed(
        doc_ir::render_pretty_css_of_lowered_ir(execution.output_css, std::move(irs.lowered),
                                                dialect, PRINT_LINE_WIDTH, PRINT_INDENT_WIDTH));
  } else if (options.mode == TransformPrintModeV0::AsWritten) {
    artifact.cst_artifact = cst_artifact::build_transform_cst_artifact_with_dialect(
        execution.output_css, dialect, semantic_signature, passes);
    printed.text = execution.output_css;
  } else {
    // The CST artifact's stable IR and the strip passes read one parse of
    // the output: the passes take its tokens where they would lex it again.
    std::vector<zavel_parser::parse::SyntaxTokenView> output_tokens;
    artifact.cst_artifact = cst_artifact::transform_cst_artifact_of_stable_ir(
        stable_ir::build_stable_transform_ir_from_source(execution.output_css, dialect,
                                                         semantic_signature, &output_tokens),
        passes);
    printed.text = render_minified_css(runtime, execution.output_css, dialect, &output_tokens);
    // Only a source map reads the minified print's lookup, which holds eight
    // bytes for each byte of the output.
    if (options.emit_source_map) {
      printed.lookup =
          generated_offset_lookup_for_deleted_subsequence(execution.output_css, printed.text);
    }
  }
  artifact.css = std::move(printed.text);
  artifact.pretty_format_report = std::move(printed.pretty_format_report);
  if (options.emit_source_map) {
    // The printing step's own lookup: none as written, the printer's anchor
    // lookup in pretty mode (pretty output moves tokens apart, which byte
    // matching cannot follow), and in minified mode the deleted-subsequence
    // lookup printing made, which carries offsets as the print-mode lookup
    // does (equal texts give the identity, as no lookup does).
    artifact.source_map_segments = compose_source_map_segments_from_execution(
        source_path, source_text, artifact.css, execution, printed.lookup);
    artifact.source_map_v3 = serialize_transform_source_map_v3(
        source_path, artifact.css, source_path, source_text, artifact.source_map_segments);
  }
  return artifact;
}

}  // namespace zavel_transform_print
