#include "zavel-transform-passes/src/runtime/coordinate_map.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <optional>

namespace zavel_transform_passes::runtime::coordinate_map {
namespace {

using Span = TransformProvenanceMutationSpanV0;

// Maps positions of the pass input into its output. Queries come in
// ascending order of position, so the span it stands on only moves forward.
class PositionMapper {
public:
  explicit PositionMapper(std::span<const Span> spans) : spans_(spans) {}

  // Where `x` lands; none strictly inside a span, or when the result would
  // leave the offset range. `piece_start` says whether `x` begins a piece:
  // at an insertion, a piece beginning there begins after the inserted
  // bytes, one ending there ends before them.
  std::optional<uint64_t> map(uint64_t x, bool piece_start) {
    if (spans_.empty() || x < spans_.front().source_span_start) return x;
    while (current_ + 1 < spans_.size() && spans_[current_].source_span_end < x &&
           spans_[current_ + 1].source_span_start <= x) {
      ++current_;
    }
    const Span& span = spans_[current_];
    if (x >= span.source_span_start && x <= span.source_span_end) {
      const bool insertion = span.source_span_start == span.source_span_end;
      if (insertion) return piece_start ? span.generated_span_end : span.generated_span_start;
      if (x == span.source_span_start) return span.generated_span_start;
      if (x == span.source_span_end) return span.generated_span_end;
      return std::nullopt;
    }
    const __int128 mapped = static_cast<__int128>(x) + span.generated_span_end -
                            static_cast<__int128>(span.source_span_end);
    if (mapped < 0 || mapped > std::numeric_limits<uint64_t>::max()) return std::nullopt;
    return static_cast<uint64_t>(mapped);
  }

private:
  std::span<const Span> spans_;
  std::size_t current_ = 0;
};

}  // namespace

std::optional<uint64_t> map_position_through_mutation_spans(std::span<const Span> sorted_spans,
                                                            uint64_t position, bool piece_start) {
  return PositionMapper(sorted_spans).map(position, piece_start);
}

void TransformSpanCoordinateMapV0::apply_mutation_spans(std::span<const Span> input) {
  if (input.empty()) return;
  std::vector<Span> spans(input.begin(), input.end());
  std::stable_sort(spans.begin(), spans.end(), [](const Span& l, const Span& r) {
    return std::pair(l.source_span_start, l.source_span_end) <
           std::pair(r.source_span_start, r.source_span_end);
  });
  // The largest source end among the spans up to each index: the spans that
  // can reach into a segment start at the first index whose running maximum
  // passes the segment's start, so no segment walks the spans before it.
  std::vector<uint64_t> running_end(spans.size());
  uint64_t largest = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    largest = std::max(largest, spans[i].source_span_end);
    running_end[i] = largest;
  }
  PositionMapper mapper(spans);
  std::vector<TransformSpanCoordinateSegmentV0> next;
  next.reserve(segments.size() + spans.size());
  const auto keep_piece = [&](const TransformSpanCoordinateSegmentV0& segment, uint64_t from,
                              uint64_t to) {
    const std::optional<uint64_t> start = mapper.map(from, true);
    const std::optional<uint64_t> end = mapper.map(to, false);
    if (start && end && *start < *end) {
      next.push_back({*start, *end, segment.initial_start + (from - segment.current_start)});
    }
  };
  for (const TransformSpanCoordinateSegmentV0& segment : segments) {
    uint64_t g = segment.current_start;
    const uint64_t m = segment.current_end;
    const auto first = std::upper_bound(running_end.begin(), running_end.end(), g);
    for (auto i = static_cast<std::size_t>(first - running_end.begin()); i < spans.size(); ++i) {
      const Span& span = spans[i];
      if (span.source_span_end <= g) continue;
      if (span.source_span_start >= m) break;
      if (g < span.source_span_start) keep_piece(segment, g, span.source_span_start);
      g = std::min(std::max(g, span.source_span_end), m);
    }
    if (g < m) keep_piece(segment, g, m);
  }
  segments = std::move(next);
}

InitialNodeRanges::InitialNodeRanges(std::span<const StableTransformIrNodeV0> nodes) {
  // Sized before they are copied, the keys take no room to grow into, which
  // for a sheet of tens of thousands of nodes was half their bytes again.
  std::size_t key_bytes = 0;
  for (const StableTransformIrNodeV0& node : nodes) key_bytes += node.semantic_key.size();
  assert(nodes.size() < std::numeric_limits<uint32_t>::max() &&
         key_bytes < std::numeric_limits<uint32_t>::max() && "a node list too large to index");
  keys_.reserve(key_bytes);
  key_ends_.reserve(nodes.size());
  by_start_.reserve(nodes.size());
  seeds_.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    assert(nodes[i].source_span_end <= std::numeric_limits<uint32_t>::max() &&
           "a node beyond the 32-bit offsets of a lexed text");
    by_start_.push_back({.start = static_cast<uint32_t>(nodes[i].source_span_start),
                         .end = static_cast<uint32_t>(nodes[i].source_span_end),
                         .node = static_cast<uint32_t>(i)});
    Seed& seed = seeds_.emplace_back();
    if (std::optional<zavel_transform_cst::stable_ir::StableNodeKeySeedV0> node_seed =
            nodes[i].seed()) {
      assert(node_seed->occurrence < std::numeric_limits<uint32_t>::max() &&
             "an occurrence beyond what a list's numbering counts");
      keys_ += node_seed->semantic_key;
      seed = {.key = end_key(), .occurrence = static_cast<uint32_t>(node_seed->occurrence)};
    }
  }
  order_by_start();
}

uint32_t InitialNodeRanges::end_key() {
  key_ends_.push_back(static_cast<uint32_t>(keys_.size()));
  return static_cast<uint32_t>(key_ends_.size() - 1);
}

void InitialNodeRanges::order_by_start() {
  // A built stable IR lists its nodes by start already, which one look
  // tells; the sort is for node lists made otherwise.
  if (!std::ranges::is_sorted(by_start_, {}, &Range::start)) {
    std::ranges::stable_sort(by_start_, {}, &Range::start);
  }
  uint32_t largest = 0;
  for (Range& range : by_start_) {
    largest = std::max(largest, range.end);
    range.running_end = largest;
  }
}

std::optional<std::string> InitialNodeRanges::node_key(std::size_t node) const {
  const Seed& seed = seeds_[node];
  if (seed.key == NO_KEY) return std::nullopt;
  const uint32_t key_start = seed.key == 0 ? 0 : key_ends_[seed.key - 1];
  return zavel_transform_cst::stable_ir::StableNodeKeySeedV0{
      .semantic_key = keys_.substr(key_start, key_ends_[seed.key] - key_start),
      .occurrence = seed.occurrence}
      .materialize_text();
}

void InitialNodeRangeSink::begin(const zavel_transform_cst::stable_ir::StableIrNodeTotals& totals) {
  assert(totals.node_count < std::numeric_limits<uint32_t>::max() &&
         totals.distinct_key_bytes < std::numeric_limits<uint32_t>::max() &&
         "a node list too large to index");
  ranges_.by_start_.reserve(totals.node_count);
  ranges_.seeds_.reserve(totals.node_count);
  ranges_.key_ends_.reserve(totals.distinct_key_count);
  ranges_.keys_.reserve(totals.distinct_key_bytes);
}

void InitialNodeRangeSink::add(zavel_transform_cst::stable_ir::StableIrNodeEntry&& node) {
  assert(node.end <= std::numeric_limits<uint32_t>::max() &&
         "a node beyond the 32-bit offsets of a lexed text");
  const auto index = static_cast<uint32_t>(ranges_.seeds_.size());
  ranges_.by_start_.push_back({.start = static_cast<uint32_t>(node.start),
                               .end = static_cast<uint32_t>(node.end),
                               .node = index});
  // A build seeds every node, and a key that came before is kept once.
  uint32_t key = 0;
  if (node.occurrence == 0) {
    zavel_transform_cst::stable_ir::append_semantic_key(ranges_.keys_, node.kind, node.label);
    key = ranges_.end_key();
  } else {
    key = ranges_.seeds_[node.first_with_key].key;
  }
  ranges_.seeds_.push_back({.key = key, .occurrence = static_cast<uint32_t>(node.occurrence)});
}

InitialNodeRanges InitialNodeRangeSink::finish() && {
  ranges_.order_by_start();
  return std::move(ranges_);
}

void stamp_mutation_span_node_keys(std::span<Span> spans,
                                   std::span<const TransformSpanCoordinateSegmentV0> segments,
                                   std::span<const StableTransformIrNodeV0> nodes) {
  if (spans.empty() || segments.empty()) return;
  stamp_mutation_span_node_keys(spans, segments, InitialNodeRanges(nodes));
}

void stamp_mutation_span_node_keys(std::span<Span> spans,
                                   std::span<const TransformSpanCoordinateSegmentV0> segments,
                                   const InitialNodeRanges& nodes) {
  if (spans.empty() || segments.empty()) return;
  // The nodes overlapping a range are found walking back from the last one
  // starting before its end until no earlier node reaches past its start.
  using NodeSpan = InitialNodeRanges::Range;
  const std::span<const NodeSpan> by_start = nodes.by_start();
  for (Span& span : spans) {
    // The first segment holding the span: segments are ordered and disjoint,
    // so it is the last one starting at or before it, or the one before that
    // when both end and begin exactly at an empty span.
    auto after = std::upper_bound(segments.begin(), segments.end(), span.source_span_start,
                                  [](uint64_t at, const TransformSpanCoordinateSegmentV0& s) {
                                    return at < s.current_start;
                                  });
    if (after == segments.begin()) continue;
    auto segment = std::prev(after);
    if (segment != segments.begin() && std::prev(segment)->current_end >= span.source_span_end) {
      segment = std::prev(segment);
    }
    if (span.source_span_end > segment->current_end) continue;
    if (by_start.empty()) {
      span.node_key.reset();
      continue;
    }
    const uint64_t a = span.source_span_start + segment->initial_start - segment->current_start;
    const uint64_t b = a + (span.source_span_end > span.source_span_start
                                ? span.source_span_end - span.source_span_start
                                : 0);
    // The node at `chosen` of `by_start`.
    std::optional<std::size_t> chosen;
    const auto better = [&](const NodeSpan& candidate, const NodeSpan& current) {
      const auto covers = [&](const NodeSpan& n) { return n.start <= a && n.end >= b; };
      const auto length = [](const NodeSpan& n) { return n.end > n.start ? n.end - n.start : 0; };
      if (covers(candidate) != covers(current)) return covers(candidate);
      if (length(candidate) != length(current)) return length(candidate) < length(current);
      return candidate.node < current.node;
    };
    if (a < b) {
      std::size_t i = static_cast<std::size_t>(
          std::ranges::lower_bound(by_start, b, {}, &NodeSpan::start) - by_start.begin());
      while (i > 0 && by_start[i - 1].running_end > a) {
        --i;
        const NodeSpan& n = by_start[i];
        const bool overlaps = std::max<uint64_t>(n.start, a) < std::min<uint64_t>(n.end, b);
        if (overlaps && (!chosen || better(n, by_start[*chosen]))) chosen = i;
      }
    }
    span.node_key.reset();
    if (!chosen) continue;
    span.node_key = nodes.node_key(by_start[*chosen].node);
  }
}

}  // namespace zavel_transform_passes::runtime::coordinate_map
