/*
 * Checks the offset lookups over a style block list against answers worked out by hand and by a
 * plain walk. Hand-written cases pin the tie rules; then random lists are flattened by
 * in_list_order into Listed entries, and the naive_ functions scan those for the answers
 * StyleBlockIndex must give. Both sides lead back to blocks in the caller's vector and are
 * compared as pointers, so that vector has to be complete before either is built. The last tests
 * cover free helpers for spans, wrapper flags and BEM names.
 */
#include "zavel-parser/src/public_product/intermediate_lookups.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zavel_parser::public_product::bem_suffix_parent_name;
using zavel_parser::public_product::insert_by_wrapper;
using zavel_parser::public_product::insert_vec_by_wrapper;
using zavel_parser::public_product::ParserIndexAtRuleContextV0;
using zavel_parser::public_product::SelectorMetaBlock;
using zavel_parser::public_product::shortest_containing_span;
using zavel_parser::public_product::StyleBlock;
using zavel_parser::public_product::StyleBlockIndex;
using zavel_parser::public_product::WrapperContext;
using zavel_parser::public_product::WrapperLink;
using zavel_parser::spans::ParserByteSpanV0;

using Names = std::vector<std::string>;

// The span is taken as given, with no check that start lies before end, so tests can build empty
// and reversed blocks.
StyleBlock block(uint64_t start, uint64_t end, Names names = {},
                 std::optional<std::string_view> selector_text = std::nullopt) {
  StyleBlock result;
  result.selector_names = std::move(names);
  result.selector_text = selector_text;
  result.target_span = {.start = start, .end = end};
  return result;
}

// `rule` is the position of the owning block in the block list, which in_list_order matches it
// against.
SelectorMetaBlock meta(uint64_t start, uint64_t end, uint32_t rule, uint32_t branch = 0) {
  return SelectorMetaBlock{
      .target_span = {.start = start, .end = end}, .rule = rule, .branch = branch};
}

// One block of the list in list order, each rule block followed by its
// metadata blocks: where it holds offsets and the block it is or, for a
// metadata block, whose it is.
struct Listed {
  ParserByteSpanV0 target;
  // Points into the vector given to in_list_order, which must not be resized meanwhile. For a
  // metadata block it is the owning rule's block, so a hit answers as the rule.
  const StyleBlock* block = nullptr;
  bool is_meta = false;

  // Half open: 2..5 holds 2 but not 5. The same comparisons rule out 5..5 and a reversed 7..3,
  // since no offset is at least 7 and below 3.
  bool holds(uint64_t offset) const { return target.start <= offset && offset < target.end; }
  // A metadata block counts although it adds no names, so it can win the greatest start and leave
  // the name lookup empty. Selector text does not count as an entry.
  bool has_entries() const { return is_meta || !block->selector_names.empty(); }
};

// The place an entry gets here must equal the `position` the index reports for it.
std::vector<Listed> in_list_order(const std::vector<StyleBlock>& blocks,
                                  const std::vector<SelectorMetaBlock>& metas) {
  std::vector<Listed> listed;
  for (size_t at = 0; at < blocks.size(); ++at) {
    listed.push_back({.target = blocks[at].target_span, .block = &blocks[at]});
    // Scans all metadata for every block, so `metas` may come in any rule order; those of one rule
    // keep their order among themselves.
    for (const SelectorMetaBlock& m : metas) {
      if (m.rule == at)
        listed.push_back({.target = m.target_span, .block = &blocks[at], .is_meta = true});
    }
  }
  return listed;
}

// The lookups as a plain walk over the list, to hold the index against.
const StyleBlock* naive_innermost(const std::vector<Listed>& listed, uint64_t offset) {
  const Listed* candidate = nullptr;
  for (const Listed& block : listed) {
    if (!block.holds(offset)) continue;
    // `>=` lets a later entry win a tie on the start; ends are not compared. With 0..10, 2..8 and
    // 2..9 at offset 5, the candidate moves from the first to the second and then to the third.
    if (candidate == nullptr || block.target.start >= candidate->target.start) candidate = &block;
  }
  return candidate == nullptr ? nullptr : candidate->block;
}

std::optional<uint64_t> naive_greatest_start(const std::vector<Listed>& listed, uint64_t offset,
                                             bool with_entries_only) {
  std::optional<uint64_t> greatest;
  for (const Listed& block : listed) {
    if (!block.holds(offset) || (with_entries_only && !block.has_entries())) continue;
    greatest = std::max(greatest.value_or(0), block.target.start);
  }
  return greatest;
}

Names naive_selector_names(const std::vector<Listed>& listed, uint64_t offset) {
  // Metadata blocks take part in choosing the start and are skipped only when names are gathered.
  // If metadata 15..17 lies inside the body 14..30 of `b`, offset 16 gives start 15, where no rule
  // block starts, and so no names instead of `b`.
  const std::optional<uint64_t> start = naive_greatest_start(listed, offset, true);
  std::set<std::string> names;
  for (const Listed& block : listed) {
    if (!start || !block.holds(offset) || block.target.start != *start || block.is_meta) continue;
    names.insert(block.block->selector_names.begin(), block.block->selector_names.end());
  }
  return {names.begin(), names.end()};
}

Names naive_selector_contexts(const std::vector<Listed>& listed, uint64_t offset) {
  // Blocks without entries take part here, unlike in the name lookup, so a bare block nested in a
  // rule hides that rule's contexts.
  const std::optional<uint64_t> start = naive_greatest_start(listed, offset, false);
  std::set<std::string> contexts;
  for (const Listed& block : listed) {
    if (!start || !block.holds(offset) || block.target.start != *start || block.is_meta) continue;
    const StyleBlock& b = *block.block;
    if (b.selector_names.empty() && b.selector_text) contexts.emplace(*b.selector_text);
    for (const std::string& name : b.selector_names) contexts.insert("." + name);
  }
  return {contexts.begin(), contexts.end()};
}

TEST(StyleBlockIndex, InnermostBlockKeepsTheWalksTieRules) {
  struct Case {
    const char* what;
    std::vector<StyleBlock> blocks;
    std::vector<SelectorMetaBlock> metas;
    uint64_t offset;
    std::optional<size_t> expected;
  };
  // In the metadata cases the tie depends on the merged order. With blocks 0..10, 4..6, 4..6 and
  // metadata 4..6 of rule 1, the order is block 0, block 1, the metadata, block 2. Three entries
  // start at 4 and the last, block 2, wins.
  const std::vector<Case> cases = {
      {"a later block at the same start wins", {block(0, 10), block(2, 8), block(2, 9)}, {}, 5, 2},
      {"a later block at a smaller start does not", {block(2, 8), block(0, 10)}, {}, 5, 0},
      {"the end is exclusive", {block(0, 10), block(2, 5)}, {}, 5, 0},
      {"the start is inclusive", {block(0, 10), block(5, 6)}, {}, 5, 1},
      {"empty and reversed spans hold nothing", {block(0, 10), block(5, 5), block(7, 3)}, {}, 5, 0},
      {"no block", {block(0, 4), block(6, 9)}, {}, 5, std::nullopt},
      {"a metadata block answers as its rule",
       {block(0, 10), block(6, 9, {"a"})},
       {meta(4, 6, 1)},
       5,
       1},
      {"a metadata block stands after its rule in list order",
       {block(0, 10), block(4, 6, {"a"}), block(4, 6)},
       {meta(4, 6, 1)},
       5,
       2},
      {"a block after a rule stands after the rule's metadata blocks",
       {block(0, 10, {"a"}), block(4, 6)},
       {meta(4, 6, 0)},
       5,
       1},
  };
  for (const Case& c : cases) {
    const StyleBlockIndex index(c.blocks, c.metas);
    const StyleBlock* found = index.innermost_block(c.offset);
    // The subtraction is valid because the index hands out pointers into `c.blocks` itself; null
    // has no position and is handled first.
    const std::optional<size_t> at =
        found == nullptr ? std::nullopt : std::optional<size_t>(found - c.blocks.data());
    EXPECT_EQ(at, c.expected) << c.what;
  }
}

TEST(StyleBlockIndex, WrapperContextNamesTheInnermostBlocksChain) {
  const ParserIndexAtRuleContextV0 screen{.name = "media", .params = "screen"};
  const ParserIndexAtRuleContextV0 grid{.name = "supports", .params = "(display: grid)"};
  // Chain numbers count from 1: chain n is links[n - 1], and parent 0 ends the walk. Chain 2 is
  // the grid link, its parent 1 the screen link, and the at-rules come out outermost first.
  const std::vector<WrapperLink> links = {
      {.at_rule = screen, .parent = 0, .under_media = true},
      {.at_rule = grid, .parent = 1, .under_media = true, .under_supports = true},
  };
  StyleBlock media = block(0, 20);
  media.wrapper_chain = 1;
  media.under_media = true;
  StyleBlock rule = media;
  rule.target_span = {.start = 8, .end = 12};
  rule.selector_names = {"a"};
  rule.wrapper_chain = 2;
  rule.under_supports = true;
  const std::vector<StyleBlock> blocks = {media, rule};
  const StyleBlockIndex index(blocks, {}, links);

  // Offset 10 lies in both 0..20 and 8..12, so the greater start picks the nested rule; offset 2
  // lies in the media block alone and gives chain 1.
  const WrapperContext context = index.wrapper_context_for_offset(10);
  EXPECT_EQ(context, (WrapperContext{.chain = 2, .under_media = true, .under_supports = true}));
  EXPECT_EQ(index.wrapper_at_rules(context), (std::vector{screen, grid}));
  EXPECT_EQ(index.wrapper_at_rules(index.wrapper_context_for_offset(2)), (std::vector{screen}));
  EXPECT_EQ(index.wrapper_context_for_offset(30), WrapperContext{});
  EXPECT_TRUE(index.wrapper_at_rules(WrapperContext{}).empty());
}

// `.a { x } .b { .c { y } }` with `??` as a rule whose header gave no
// selector: rule bodies and branch spans as the block list lays them out.
TEST(StyleBlockIndex, SelectorNamesAndContextsReadTheBlocksAtTheGreatestStart) {
  const std::vector<StyleBlock> blocks = {
      block(4, 9, {"a"}),      block(14, 30, {"b"}), block(19, 28, {"b-c", "d"}),
      block(40, 50, {}, "??"), block(42, 44, {}),
  };
  const std::vector<SelectorMetaBlock> metas = {meta(0, 2, 0), meta(10, 12, 1), meta(15, 17, 2)};
  const StyleBlockIndex index(blocks, metas);
  struct Case {
    uint64_t offset;
    Names names;
    Names contexts;
  };
  const std::vector<Case> cases = {
      {6, {"a"}, {".a"}},
      // On a selector only its metadata entry stands, which names nothing.
      {1, {}, {}},
      {20, {"b-c", "d"}, {".b-c", ".d"}},
      {18, {"b"}, {".b"}},
      {16, {}, {}},
      // A block without entries counts for the contexts, not for the names.
      {41, {}, {"??"}},
      {43, {}, {}},
      {35, {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(index.selector_names_for_offset(c.offset), c.names) << c.offset;
    EXPECT_EQ(index.selector_contexts_for_offset(c.offset), c.contexts) << c.offset;
  }
}

TEST(StyleBlockIndex, AnswersAsTheInOrderWalkOnRandomBlockLists) {
  const std::vector<Names> name_choices = {{}, {"a"}, {"b", "a"}, {"c"}, {"a", "a"}, {"d"}};
  // The blocks' texts are views, so the texts live beside them.
  std::vector<std::string> selector_texts;
  // There are 24 texts and at most 23 blocks, so block i can use text i. All are added before a
  // view is taken, since growing the vector could move the strings.
  for (size_t i = 0; i < 24; ++i) selector_texts.push_back("t" + std::to_string(i));
  std::mt19937 random(20240611);
  for (int round = 0; round < 400; ++round) {
    std::vector<StyleBlock> blocks;
    std::vector<SelectorMetaBlock> metas;
    const size_t count = random() % 24;
    for (size_t i = 0; i < count; ++i) {
      // Small offsets so that duplicate starts, empty and reversed spans and
      // equal ends all come up often.
      StyleBlock b =
          block(random() % 20, random() % 24, name_choices[random() % name_choices.size()]);
      if (random() % 2 == 0) b.selector_text = selector_texts[i];
      b.under_layer = random() % 2 == 0;
      // Some of a rule's branches give a metadata block in this list.
      for (uint32_t branch = 0; branch < b.selector_names.size(); ++branch) {
        if (random() % 3 != 0) {
          // Block i is added only after this loop, but it will land at position i, so the owner is
          // already right.
          metas.push_back(meta(random() % 20, random() % 24, static_cast<uint32_t>(i), branch));
        }
      }
      blocks.push_back(std::move(b));
    }
    // Built once `blocks` is full: another push_back could reallocate it and leave the pointers
    // held for the comparison dangling.
    const StyleBlockIndex index(blocks, metas);
    const std::vector<Listed> listed = in_list_order(blocks, metas);
    // Starts go up to 19 and ends up to 23, so offsets from 23 on lie past every block.
    for (uint64_t offset = 0; offset < 26; ++offset) {
      ASSERT_EQ(index.innermost_block(offset), naive_innermost(listed, offset))
          << "round " << round << " offset " << offset;
      ASSERT_EQ(index.selector_names_for_offset(offset), naive_selector_names(listed, offset))
          << "round " << round << " offset " << offset;
      ASSERT_EQ(index.selector_contexts_for_offset(offset), naive_selector_contexts(listed, offset))
          << "round " << round << " offset " << offset;
    }
    // The named blocks, each where it stands in the list.
    std::vector<std::pair<uint64_t, size_t>> named;
    for (size_t at = 0; at < listed.size(); ++at) {
      if (listed[at].has_entries() && listed[at].target.start < listed[at].target.end) {
        named.emplace_back(listed[at].target.start, at);
      }
    }
    std::vector<std::pair<uint64_t, size_t>> indexed;
    for (const auto& placed : index.named_blocks_by_target()) {
      ASSERT_EQ(placed.block, listed[placed.position].block) << "round " << round;
      ASSERT_EQ(placed.target_span, listed[placed.position].target) << "round " << round;
      indexed.emplace_back(placed.target_span.start, placed.position);
    }
    // Both sides are sorted because the order in which the index gives its blocks is not checked
    // here.
    std::ranges::sort(named);
    std::ranges::sort(indexed);
    ASSERT_EQ(indexed, named) << "round " << round;
  }
}

TEST(IntermediateLookups, ShortestContainingSpanKeepsTheFirstOfEqualLength) {
  // 2..8 and 3..9 are both 6 long, so the first wins at 4. At 8 it has ended and 3..9 is left. The
  // reversed 6..4 holds nothing and must not count as shortest.
  const std::vector<ParserByteSpanV0> spans = {{0, 10}, {2, 8}, {3, 9}, {6, 4}};
  EXPECT_EQ(shortest_containing_span(spans, 4), (ParserByteSpanV0{2, 8}));
  EXPECT_EQ(shortest_containing_span(spans, 8), (ParserByteSpanV0{3, 9}));
  EXPECT_EQ(shortest_containing_span(spans, 9), (ParserByteSpanV0{0, 10}));
  EXPECT_EQ(shortest_containing_span(spans, 10), std::nullopt);
}

TEST(IntermediateLookups, InsertByWrapperFollowsEachFlag) {
  WrapperContext context;
  context.under_media = true;
  context.under_layer = true;
  std::set<std::string> media, supports, layer;
  insert_by_wrapper(media, supports, layer, "a", context);
  // The repeated call changes nothing for the sets, while the vector version below keeps both
  // copies.
  insert_by_wrapper(media, supports, layer, "a", context);
  EXPECT_EQ(media, std::set<std::string>{"a"});
  EXPECT_TRUE(supports.empty());
  EXPECT_EQ(layer, std::set<std::string>{"a"});

  Names media_list, supports_list, layer_list;
  insert_vec_by_wrapper(media_list, supports_list, layer_list, "a", context);
  insert_vec_by_wrapper(media_list, supports_list, layer_list, "a", context);
  EXPECT_EQ(media_list, (Names{"a", "a"}));
  EXPECT_TRUE(supports_list.empty());
  EXPECT_EQ(layer_list, (Names{"a", "a"}));
}

TEST(IntermediateLookups, BemSuffixParentNameCutsAtTheLaterSeparator) {
  // The cut is at the last separator of either kind. In `card__title--big`, `__` stands at 4 and
  // `--` at 11, so the first 11 bytes remain; in `a___b` the last `__` starts at 2. A separator at
  // 0 would leave an empty parent, which counts as none.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"card__title--big", "card__title"},
      {"card--big__title", "card--big"},
      {"card--big", "card"},
      {"card__title", "card"},
      {"a___b", "a_"},
      {"card", std::nullopt},
      {"__title", std::nullopt},
      {"--big", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, parent] : cases) EXPECT_EQ(bem_suffix_parent_name(name), parent) << name;
}

}  // namespace
