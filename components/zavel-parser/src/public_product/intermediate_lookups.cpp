#include "zavel-parser/src/public_product/intermediate_lookups.hpp"

#include "zavel-parser/src/public_product/span_search.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <limits>

namespace zavel_parser::public_product {

namespace {

/// The last leaf before `limit` whose end lies past `offset`, in the tree of
/// maximum ends over `leaf_count` leaves (the root at 1, the children of
/// node n at 2n and 2n + 1). The subtrees that together hold the leaves
/// before `limit` are met from right to left, and the first whose maximum
/// reaches past `offset` holds the leaf, found by one descent. A loop, not a
/// recursion: it runs for every lookup.
std::optional<size_t> last_leaf_reaching_past(std::span<const uint32_t> max_end, size_t leaf_count,
                                              size_t limit, uint64_t offset) {
  if (limit == 0) return std::nullopt;
  size_t node = leaf_count + limit - 1;
  while (max_end[node] <= offset) {
    // On to the subtree just before this one: the left sibling of the
    // nearest ancestor (or itself) that is a right child.
    while (node % 2 == 0) node /= 2;
    if (node == 1) return std::nullopt;
    --node;
  }
  while (node < leaf_count) node = max_end[2 * node + 1] > offset ? 2 * node + 1 : 2 * node;
  return node - leaf_count;
}

std::vector<std::string> sorted_set(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

}  // namespace

StyleBlockIndex::StyleBlockIndex(std::span<const StyleBlock> blocks,
                                 std::span<const SelectorMetaBlock> metas,
                                 std::span<const WrapperLink> links)
    : blocks_(blocks), metas_(metas), links_(links), order_(order_blocks()),
      all_ends_(max_ends(false)), named_ends_(max_ends(true)) {}

PlacedBlock StyleBlockIndex::placed_meta(size_t meta) const {
  const auto item = static_cast<uint32_t>(blocks_.size() + meta);
  return PlacedBlock{
      .target_span = target_of(item), .position = position_of(item), .block = &block_of(item)};
}

const StyleBlock& StyleBlockIndex::block_of(uint32_t item) const {
  return is_meta(item) ? blocks_[metas_[item - blocks_.size()].rule] : blocks_[item];
}

spans::ParserByteSpanV0 StyleBlockIndex::target_of(uint32_t item) const {
  return is_meta(item) ? metas_[item - blocks_.size()].target_span : blocks_[item].target_span;
}

bool StyleBlockIndex::has_entries(uint32_t item) const {
  return is_meta(item) || !blocks_[item].selector_names.empty();
}

size_t StyleBlockIndex::position_of(uint32_t item) const {
  // Before a block stand the blocks before it and the metadata blocks of
  // their rules; a metadata block stands after its rule and the rule's
  // metadata blocks before it.
  if (is_meta(item)) return metas_[item - blocks_.size()].rule + (item - blocks_.size()) + 1;
  const auto metas_before = std::ranges::lower_bound(metas_, item, {}, &SelectorMetaBlock::rule);
  return item + static_cast<size_t>(metas_before - metas_.begin());
}

StyleBlockIndex::StartOrder StyleBlockIndex::order_blocks() const {
  assert(blocks_.size() + metas_.size() < std::numeric_limits<uint32_t>::max() &&
         "an item fits 32 bits");
  // Sorted once with the spans beside them, so that a comparison reads no
  // block.
  struct Entry {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t item = 0;
  };
  std::vector<Entry> entries;
  entries.reserve(blocks_.size() + metas_.size());
  for (size_t item = 0; item < blocks_.size() + metas_.size(); ++item) {
    const spans::ParserByteSpanV0 target = target_of(static_cast<uint32_t>(item));
    // A span with start >= end holds no offset, so it can never answer.
    if (target.start >= target.end) continue;
    assert(target.end <= std::numeric_limits<uint32_t>::max() && "a parse's offsets fit 32 bits");
    entries.push_back({.start = static_cast<uint32_t>(target.start),
                       .end = static_cast<uint32_t>(target.end),
                       .item = static_cast<uint32_t>(item)});
  }
  std::ranges::sort(entries, [](const Entry& left, const Entry& right) {
    if (left.start != right.start) return left.start < right.start;
    return left.end > right.end;
  });
  StartOrder order;
  const size_t count = entries.size();
  order.item.resize(count);
  order.start.resize(count);
  order.run_first.resize(count);
  order.latest.resize(count);
  size_t latest_position = 0;
  for (size_t at = 0; at < count; ++at) {
    const uint32_t item = entries[at].item;
    order.item[at] = item;
    order.start[at] = entries[at].start;
    const bool continues_run = at > 0 && order.start[at - 1] == order.start[at];
    order.run_first[at] = continues_run ? order.run_first[at - 1] : static_cast<uint32_t>(at);
    const size_t position = position_of(item);
    if (!continues_run || position > latest_position) {
      order.latest[at] = item;
      latest_position = position;
    } else {
      order.latest[at] = order.latest[at - 1];
    }
  }
  return order;
}

StyleBlockIndex::MaxEnds StyleBlockIndex::max_ends(bool with_entries_only) const {
  const size_t count = order_.item.size();
  MaxEnds ends;
  ends.leaf_count = count == 0 ? 0 : std::bit_ceil(count);
  ends.max_end.assign(2 * ends.leaf_count, 0);
  for (size_t at = 0; at < count; ++at) {
    const uint32_t item = order_.item[at];
    if (with_entries_only && !has_entries(item)) continue;
    ends.max_end[ends.leaf_count + at] = static_cast<uint32_t>(target_of(item).end);
  }
  for (size_t node = ends.leaf_count; node-- > 1;) {
    ends.max_end[node] = std::max(ends.max_end[2 * node], ends.max_end[2 * node + 1]);
  }
  return ends;
}

std::optional<StyleBlockIndex::Run> StyleBlockIndex::run_at_greatest_start(const MaxEnds& ends,
                                                                           uint64_t offset) const {
  if (ends.leaf_count == 0) return std::nullopt;
  const size_t starting_by_offset = static_cast<size_t>(
      std::upper_bound(order_.start.begin(), order_.start.end(), offset) - order_.start.begin());
  const std::optional<size_t> last =
      last_leaf_reaching_past(ends.max_end, ends.leaf_count, starting_by_offset, offset);
  if (!last) return std::nullopt;
  return Run{order_.run_first[*last], *last};
}

StyleBlockIndex::Place StyleBlockIndex::place_of(uint64_t offset) const {
  const std::optional<Run> run = run_at_greatest_start(all_ends_, offset);
  if (!run) return {};
  return Place{.run_end = run->last + 1};
}

const StyleBlock* StyleBlockIndex::innermost_block(uint64_t offset) const {
  return innermost_block(place_of(offset));
}

const StyleBlock* StyleBlockIndex::innermost_block(Place place) const {
  // The in-order walk ends on the last block, in list order, of those that
  // hold the offset at the greatest start: any block at that start replaces
  // whatever came before, and no block at a smaller start replaces it.
  if (place.run_end == 0) return nullptr;
  return &block_of(order_.latest[place.run_end - 1]);
}

WrapperContext StyleBlockIndex::wrapper_context_for_offset(uint64_t offset) const {
  return wrapper_context_of(innermost_block(offset));
}

std::vector<ParserIndexAtRuleContextV0>
StyleBlockIndex::wrapper_at_rules(const WrapperContext& context) const {
  return wrapper_chain(links_, context.chain);
}

StyleBlockIndex::NamedPlace StyleBlockIndex::named_place_of(uint64_t offset) const {
  const std::optional<Run> run = run_at_greatest_start(named_ends_, offset);
  if (!run) return {};
  return NamedPlace{.run_end = run->last + 1};
}

std::vector<std::string> StyleBlockIndex::selector_names_for_offset(uint64_t offset) const {
  return selector_names(named_place_of(offset));
}

std::vector<std::string> StyleBlockIndex::selector_names(NamedPlace place) const {
  if (place.run_end == 0) return {};
  const size_t last = place.run_end - 1;
  std::vector<std::string> names;
  // The run's blocks without entries, and its metadata blocks, name
  // nothing.
  for (size_t at = order_.run_first[last]; at <= last; ++at) {
    const uint32_t item = order_.item[at];
    if (is_meta(item)) continue;
    const std::vector<std::string>& entries = blocks_[item].selector_names;
    names.insert(names.end(), entries.begin(), entries.end());
  }
  return sorted_set(std::move(names));
}

std::vector<std::string> StyleBlockIndex::selector_contexts_for_offset(uint64_t offset) const {
  return selector_contexts(place_of(offset));
}

std::vector<std::string> StyleBlockIndex::selector_contexts(Place place) const {
  if (place.run_end == 0) return {};
  const size_t last = place.run_end - 1;
  std::vector<std::string> contexts;
  for (size_t at = order_.run_first[last]; at <= last; ++at) {
    const uint32_t item = order_.item[at];
    // A metadata block has an entry, which names nothing.
    if (is_meta(item)) continue;
    const StyleBlock& block = blocks_[item];
    if (block.selector_names.empty()) {
      if (block.selector_text) contexts.emplace_back(*block.selector_text);
      continue;
    }
    for (const std::string& name : block.selector_names) contexts.push_back("." + name);
  }
  return sorted_set(std::move(contexts));
}

std::vector<PlacedBlock> StyleBlockIndex::named_blocks_by_target() const {
  std::vector<PlacedBlock> named;
  for (const uint32_t item : order_.item) {
    if (!has_entries(item)) continue;
    named.push_back(
        {.target_span = target_of(item), .position = position_of(item), .block = &block_of(item)});
  }
  return named;
}

std::optional<spans::ParserByteSpanV0>
shortest_containing_span(std::span<const spans::ParserByteSpanV0> spans, uint64_t offset) {
  const spans::ParserByteSpanV0* shortest =
      innermost_containing(spans, offset, [](const spans::ParserByteSpanV0& span) { return span; });
  if (shortest == nullptr) return std::nullopt;
  return *shortest;
}

bool ListedPlaces::is_first_listing(StyleBlockIndex::NamedPlace place,
                                    const WrapperContext& context, unsigned kind) {
  assert(kind < KIND_COUNT && "a kind fits its two bits");
  const uint64_t flags = (context.under_media ? 1U : 0U) | (context.under_supports ? 2U : 0U) |
                         (context.under_layer ? 4U : 0U);
  return listed_.insert(uint64_t{place.run_end} << 5 | uint64_t{kind} << 3 | flags).second;
}

void insert_by_wrapper(std::set<std::string>& media, std::set<std::string>& supports,
                       std::set<std::string>& layer, std::string_view name,
                       const WrapperContext& context) {
  if (context.under_media) media.emplace(name);
  if (context.under_supports) supports.emplace(name);
  if (context.under_layer) layer.emplace(name);
}

void insert_vec_by_wrapper(std::vector<std::string>& media, std::vector<std::string>& supports,
                           std::vector<std::string>& layer, std::string_view name,
                           const WrapperContext& context) {
  if (context.under_media) media.emplace_back(name);
  if (context.under_supports) supports.emplace_back(name);
  if (context.under_layer) layer.emplace_back(name);
}

std::optional<std::string_view> bem_suffix_parent_name(std::string_view name) {
  const size_t element = name.rfind("__");
  const size_t modifier = name.rfind("--");
  size_t cut = std::string_view::npos;
  if (element != std::string_view::npos) cut = element;
  if (modifier != std::string_view::npos && (cut == std::string_view::npos || modifier > cut)) {
    cut = modifier;
  }
  if (cut == std::string_view::npos || cut == 0) return std::nullopt;
  return name.substr(0, cut);
}

}  // namespace zavel_parser::public_product
