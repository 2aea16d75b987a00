// Batched searches among byte spans: for many query spans at once, the
// smallest span of a list that holds each query, or the smallest that lies
// inside it. Lowering asks these for every candidate against every block
// span and against the CSS Modules nodes, so one sweep answers all queries in
// O((n + q) log n) rather than each query scanning the list.
//
// Invariant: "smallest" is the least (length, index in the list); results are
// exactly those of testing every span of the list against every query.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace zavel_transform_cst::transform_ir::span_search {

/// Whether each of `spans` comes before the spans it holds, as
/// `containers_first` orders them: by ascending start, then descending end.
/// Thread-safe.
bool are_containers_first(std::span<const IrByteSpanV0> spans);

/// The positions of `spans` with each span before the spans it holds: by
/// ascending start, then descending end, then position. Spans already in
/// that order (lowered nodes are) cost one look. Thread-safe.
std::vector<std::size_t> containers_first(std::span<const IrByteSpanV0> spans);

/// For each query, the index of the span s of `spans` with s.first <=
/// q.first and q.second <= s.second whose (s.second - s.first, index) is
/// least; none when no span holds the query. Every span must have
/// first <= second. Thread-safe.
std::vector<std::optional<std::size_t>> smallest_holding(std::span<const IrByteSpanV0> spans,
                                                         std::span<const IrByteSpanV0> queries);

/// For each query, the index of the span s of `spans` with q.first <=
/// s.first and s.second <= q.second whose (s.second - s.first, index) is
/// least; none when no span lies inside the query. Every span must have
/// first <= second. Thread-safe.
std::vector<std::optional<std::size_t>> smallest_inside(std::span<const IrByteSpanV0> spans,
                                                        std::span<const IrByteSpanV0> queries);

}  // namespace zavel_transform_cst::transform_ir::span_search
