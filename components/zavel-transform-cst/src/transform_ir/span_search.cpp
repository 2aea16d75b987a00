#include "zavel-transform-cst/src/transform_ir/span_search.hpp"

#include <algorithm>
#include <cassert>
#include <compare>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <utility>

namespace zavel_transform_cst::transform_ir::span_search {
namespace {

// What a search minimises: a span's length, then its index in the list.
struct Rank {
  uint64_t length = UINT64_MAX;
  std::size_t index = SIZE_MAX;
  auto operator<=>(const Rank&) const = default;
};

// Minima of the ranks stored at positions [0, count), over positions whose
// rank only ever goes down (a Fenwick tree).
class PrefixMinimum {
public:
  explicit PrefixMinimum(std::size_t size) : tree_(size) {}

  void lower(std::size_t position, Rank rank) {
    for (std::size_t i = position + 1; i <= tree_.size(); i += i & (~i + 1)) {
      tree_[i - 1] = std::min(tree_[i - 1], rank);
    }
  }

  Rank least_before(std::size_t count) const {
    Rank least;
    for (std::size_t i = count; i > 0; i -= i & (~i + 1)) least = std::min(least, tree_[i - 1]);
    return least;
  }

private:
  std::vector<Rank> tree_;
};

// A span seen as the two coordinates a search compares.
struct Point {
  uint64_t x = 0;
  uint64_t y = 0;
};

// The indices of `points` by ascending x. Spans often come sorted already,
// as lowering's do, which one look tells.
std::vector<std::size_t> order_by_x(std::span<const Point> points) {
  std::vector<std::size_t> order(points.size());
  std::iota(order.begin(), order.end(), 0);
  const auto x_of = [&](std::size_t i) { return points[i].x; };
  if (!std::ranges::is_sorted(order, {}, x_of)) std::ranges::sort(order, {}, x_of);
  return order;
}

// For each query q, the least rank among the points p with p.x <= q.x and
// p.y >= q.y. Queries are swept in ascending x and points added as the sweep
// passes them; the tree keeps the points by descending y, so that "y at least
// q.y" is a prefix of it.
std::vector<std::optional<std::size_t>> least_dominating(std::span<const Point> points,
                                                         std::span<const uint64_t> lengths,
                                                         std::span<const Point> queries) {
  std::vector<uint64_t> ys(points.size());
  std::ranges::transform(points, ys.begin(), &Point::y);
  std::ranges::sort(ys);
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  // The number of distinct y values at least `y`: positions [0, that) of the
  // tree hold them, the largest first.
  const auto count_at_least = [&](uint64_t y) {
    return static_cast<std::size_t>(ys.end() - std::ranges::lower_bound(ys, y));
  };

  const std::vector<std::size_t> point_order = order_by_x(points);
  const std::vector<std::size_t> query_order = order_by_x(queries);

  PrefixMinimum minimum(ys.size());
  std::vector<std::optional<std::size_t>> found(queries.size());
  auto next_point = point_order.begin();
  for (const std::size_t query : query_order) {
    for (; next_point != point_order.end() && points[*next_point].x <= queries[query].x;
         ++next_point) {
      minimum.lower(count_at_least(points[*next_point].y) - 1,
                    Rank{lengths[*next_point], *next_point});
    }
    const Rank least = minimum.least_before(count_at_least(queries[query].y));
    if (least.index != SIZE_MAX) found[query] = least.index;
  }
  return found;
}

std::vector<uint64_t> lengths_of(std::span<const IrByteSpanV0> spans) {
  std::vector<uint64_t> lengths(spans.size());
  std::ranges::transform(spans, lengths.begin(), [](const IrByteSpanV0& span) {
    assert(span.first <= span.second && "a span ends before it starts");
    return span.second - span.first;
  });
  return lengths;
}

// Each span as (a, b) when `swapped` is false, as (b, a) when it is true.
std::vector<Point> points_of(std::span<const IrByteSpanV0> spans, bool swapped) {
  std::vector<Point> points(spans.size());
  std::ranges::transform(spans, points.begin(), [&](const IrByteSpanV0& span) {
    return swapped ? Point{span.second, span.first} : Point{span.first, span.second};
  });
  return points;
}

// `smallest_holding` when no two of `spans` cross (any two are nested or
// apart), as the blocks of one tree are: the spans around the start of the
// query are then a chain, kept on a stack, innermost last, and the query's
// smallest holder is the innermost of them that reaches its end. None when
// two spans cross.
std::optional<std::vector<std::optional<std::size_t>>>
smallest_holding_nested(std::span<const IrByteSpanV0> spans,
                        std::span<const IrByteSpanV0> queries) {
  // Holders before what they hold; of equal spans the first in the list.
  const std::vector<std::size_t> order = containers_first(spans);
  // Queries by ascending start; ones that come so (lowered nodes do) are
  // read in place.
  const bool queries_in_order = std::ranges::is_sorted(queries, {}, &IrByteSpanV0::first);
  std::vector<std::size_t> query_order;
  if (!queries_in_order) {
    query_order.resize(queries.size());
    std::iota(query_order.begin(), query_order.end(), 0);
    std::ranges::sort(query_order, {}, [&](std::size_t q) { return queries[q].first; });
  }

  // Each span on the stack holds the ones above it, so their ends never
  // rise towards the top.
  std::vector<std::size_t> open;
  std::vector<std::optional<std::size_t>> found(queries.size());
  auto next = order.begin();
  for (std::size_t at = 0; at < queries.size(); ++at) {
    const std::size_t query = queries_in_order ? at : query_order[at];
    const uint64_t start = queries[query].first;
    const uint64_t end = queries[query].second;
    for (; next != order.end() && spans[*next].first <= start; ++next) {
      const IrByteSpanV0 span = spans[*next];
      while (!open.empty() && spans[open.back()].second < span.first) open.pop_back();
      if (!open.empty()) {
        const IrByteSpanV0 around = spans[open.back()];
        if (around == span) continue;
        if (around.second < span.second) return std::nullopt;
      }
      open.push_back(*next);
    }
    while (!open.empty() && spans[open.back()].second < start) open.pop_back();
    if (open.empty()) continue;
    // Most queries lie in the innermost span around their start (a
    // declaration in its rule's body), which one look tells.
    if (spans[open.back()].second >= end) {
      found[query] = open.back();
      continue;
    }
    const auto holders_end =
        std::ranges::partition_point(open, [&](std::size_t i) { return spans[i].second >= end; });
    if (holders_end != open.begin()) found[query] = *std::prev(holders_end);
  }
  return found;
}

}  // namespace

bool are_containers_first(std::span<const IrByteSpanV0> spans) {
  return std::ranges::is_sorted(spans, [](const IrByteSpanV0& a, const IrByteSpanV0& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
}

std::vector<std::size_t> containers_first(std::span<const IrByteSpanV0> spans) {
  const auto comes_before = [&](std::size_t a, std::size_t b) {
    if (spans[a].first != spans[b].first) return spans[a].first < spans[b].first;
    if (spans[a].second != spans[b].second) return spans[a].second > spans[b].second;
    return a < b;
  };
  std::vector<std::size_t> order(spans.size());
  std::iota(order.begin(), order.end(), 0);
  // Spans in this order already, as lowered nodes are, are told apart from
  // the others by a look at the spans themselves, without the indirection.
  if (!are_containers_first(spans)) std::ranges::sort(order, comes_before);
  return order;
}

std::vector<std::optional<std::size_t>> smallest_holding(std::span<const IrByteSpanV0> spans,
                                                         std::span<const IrByteSpanV0> queries) {
  // As in `smallest_inside`: lowering often asks nothing of the spans.
  if (queries.empty()) return {};
  if (std::optional<std::vector<std::optional<std::size_t>>> nested =
          smallest_holding_nested(spans, queries)) {
    return std::move(*nested);
  }
  // Holding q: starts at or before q starts and ends at or after q ends.
  return least_dominating(points_of(spans, false), lengths_of(spans), points_of(queries, false));
}

std::vector<std::optional<std::size_t>> smallest_inside(std::span<const IrByteSpanV0> spans,
                                                        std::span<const IrByteSpanV0> queries) {
  // Ordering the spans is most of the work, and lowering often asks
  // nothing of them.
  if (queries.empty()) return {};
  // Inside q: ends at or before q ends and starts at or after q starts.
  return least_dominating(points_of(spans, true), lengths_of(spans), points_of(queries, true));
}

}  // namespace zavel_transform_cst::transform_ir::span_search
