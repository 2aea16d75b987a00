#include "green_tree/src/builder.hpp"
#include "green_tree/src/interner.hpp"
#include "green_tree/src/red.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace green_tree;

// A toy language: kind 1 is "(" and kind 2 is ")" with fixed texts, kind 3
// is a word with its own text; nodes are 10 (list) and 11 (root).
constexpr RawKind OPEN = 1, CLOSE = 2, WORD = 3, LIST = 10, ROOT = 11;

std::optional<std::string_view> toy_static_text(RawKind kind) {
  if (kind == OPEN) return "(";
  if (kind == CLOSE) return ")";
  return std::nullopt;
}

void word(GreenNodeBuilder& builder, std::string_view text) {
  builder.token(WORD, builder.interner().get_or_intern(text), static_cast<uint32_t>(text.size()));
}

struct Built {
  std::shared_ptr<const GreenNode> green;
  std::shared_ptr<const Interner> interner;
};

Built finish(GreenNodeBuilder builder) {
  auto [root, cache] = std::move(builder).finish();
  NodeCache::Parts parts = std::move(cache).release();
  return {std::shared_ptr<const GreenNode>(parts.arena, root), parts.interner};
}

// root( list( "(" a list( "(" b ")" ) ")" ) c )
Built sample() {
  GreenNodeBuilder builder;
  builder.start_node(ROOT);
  builder.start_node(LIST);
  builder.token(OPEN, 0, 1);
  word(builder, "a");
  builder.start_node(LIST);
  builder.token(OPEN, 0, 1);
  word(builder, "bb");
  builder.token(CLOSE, 0, 1);
  builder.finish_node();
  builder.token(CLOSE, 0, 1);
  builder.finish_node();
  word(builder, "c");
  builder.finish_node();
  return finish(std::move(builder));
}

TEST(Interner, KeysCountFromOneAndRepeatForEqualTexts) {
  Interner interner;
  EXPECT_EQ(interner.get_or_intern("red"), 1u);
  EXPECT_EQ(interner.get_or_intern("blue"), 2u);
  EXPECT_EQ(interner.get_or_intern("red"), 1u);
  EXPECT_EQ(interner.get_or_intern(""), 3u);
  EXPECT_EQ(interner.try_resolve(2), "blue");
  EXPECT_EQ(interner.try_resolve(3), "");
  EXPECT_EQ(interner.try_resolve(0), std::nullopt);
  EXPECT_EQ(interner.try_resolve(4), std::nullopt);
}

TEST(Interner, SurvivesGrowingAndKeepsEveryText) {
  Interner interner;
  for (int i = 0; i < 10'000; ++i) {
    ASSERT_EQ(interner.get_or_intern("t" + std::to_string(i)), static_cast<TextKey>(i + 1));
  }
  for (int i = 0; i < 10'000; ++i) {
    ASSERT_EQ(interner.get_or_intern("t" + std::to_string(i)), static_cast<TextKey>(i + 1));
    ASSERT_EQ(interner.try_resolve(i + 1), "t" + std::to_string(i));
  }
}

TEST(Interner, ReservingMidwayKeepsKeysAndTexts) {
  Interner interner;
  for (int i = 0; i < 3'000; ++i) interner.get_or_intern("t" + std::to_string(i));
  // Moves the texts interned so far into a bigger table; a smaller size than
  // the table has is no shrink.
  interner.reserve(20'000);
  interner.reserve(10);
  for (int i = 0; i < 6'000; ++i) {
    ASSERT_EQ(interner.get_or_intern("t" + std::to_string(i)), static_cast<TextKey>(i + 1));
  }
  EXPECT_EQ(interner.size(), 6'000u);
  EXPECT_EQ(interner.try_resolve(4'321), "t4320");
}

// Every byte value, including NUL and bytes above 0x7F, is its own one-byte
// text, keyed alike whichever lookup path finds it, before and after the
// lookup tables are freed.
TEST(Interner, OneByteTextsKeepOneKeyEach) {
  Interner interner;
  const TextKey longer = interner.get_or_intern("ab");
  std::vector<TextKey> keys;
  for (int byte = 0; byte < 256; ++byte) {
    keys.push_back(interner.get_or_intern(std::string(1, static_cast<char>(byte))));
  }
  interner.release_lookup_tables();
  for (int byte = 255; byte >= 0; --byte) {
    const std::string text(1, static_cast<char>(byte));
    ASSERT_EQ(interner.get_or_intern(text), keys[byte]);
    ASSERT_EQ(interner.try_resolve(keys[byte]), text);
  }
  EXPECT_EQ(interner.get_or_intern("ab"), longer);
  EXPECT_EQ(interner.size(), 257u);
}

TEST(GreenTree, NodesKnowKindAndLengthTokensTheirKindAndKey) {
  Built built = sample();
  const GreenNode& root = *built.green;
  EXPECT_EQ(root.kind(), ROOT);
  EXPECT_EQ(root.text_len(), 8u);  // "(a(bb))c"
  ASSERT_EQ(root.children().size(), 2u);
  const GreenChild& list = root.children()[0];
  EXPECT_TRUE(list.is_node());
  EXPECT_EQ(list.kind(), LIST);
  EXPECT_EQ(list.as_node()->text_len(), 7u);
  const GreenChild& word = root.children()[1];
  EXPECT_FALSE(word.is_node());
  EXPECT_EQ(word.kind(), WORD);
  EXPECT_EQ(built.interner->try_resolve(word.token_key()), "c");
  const TokenTexts texts(built.interner.get(), toy_static_text);
  EXPECT_EQ(texts.text(word), "c");
  EXPECT_EQ(texts.length(list), 7u);
  EXPECT_EQ(texts.text(list.as_node()->children()[0]), "(");
  EXPECT_EQ(texts.length(list.as_node()->children()[0]), 1u);
}

TEST(GreenTree, EqualNodesOfOneChildAreShared) {
  GreenNodeBuilder builder;
  builder.start_node(ROOT);
  for (int i = 0; i < 2; ++i) {
    builder.start_node(LIST);
    builder.token(OPEN, 0, 1);
    builder.finish_node();
  }
  builder.token_node(LIST, GreenChild::token(OPEN, 0), 1);
  builder.finish_node();
  Built built = finish(std::move(builder));
  const auto children = built.green->children();
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].as_node(), children[1].as_node());
  EXPECT_EQ(children[1].as_node(), children[2].as_node());
  EXPECT_EQ(built.green->text_len(), 3u);
}

TEST(GreenTree, CheckpointWrapsChildrenAddedSince) {
  GreenNodeBuilder builder;
  builder.start_node(ROOT);
  word(builder, "x");
  const Checkpoint checkpoint = builder.checkpoint();
  word(builder, "y");
  word(builder, "z");
  builder.start_node_at(checkpoint, LIST);
  builder.finish_node();
  builder.finish_node();
  Built built = finish(std::move(builder));
  const auto children = built.green->children();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_FALSE(children[0].is_node());
  ASSERT_TRUE(children[1].is_node());
  EXPECT_EQ(children[1].as_node()->children().size(), 2u);
  EXPECT_EQ(children[1].as_node()->text_len(), 2u);
}

TEST(GreenTreeDeathTest, MisuseStopsTheProgram) {
  EXPECT_DEATH(
      {
        GreenNodeBuilder builder;
        builder.finish_node();
      },
      "no open node");
  EXPECT_DEATH(
      {
        GreenNodeBuilder builder;
        builder.start_node(ROOT);
        word(builder, "a");
        builder.start_node(LIST);
        builder.start_node_at(Checkpoint{0}, LIST);
      },
      "checkpoint outside");
  EXPECT_DEATH(
      {
        GreenNodeBuilder builder;
        word(builder, "a");
        (void)std::move(builder).finish();
      },
      "one root node");
}

TEST(SyntaxTree, NavigatesWithParentsAndAbsoluteRanges) {
  Built built = sample();
  auto tree = SyntaxTree::new_root_with_resolver(built.green, built.interner, toy_static_text);
  SyntaxNode root = tree->root();
  EXPECT_EQ(root.text(), "(a(bb))c");
  EXPECT_FALSE(root.parent());

  std::vector<SyntaxNode> lists = root.children();
  ASSERT_EQ(lists.size(), 1u);
  std::vector<SyntaxNode> inner = lists[0].children();
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].text_range(), (TextRange{2, 6}));
  EXPECT_EQ(inner[0].parent(), lists[0]);
  EXPECT_EQ(inner[0].index(), 2u);

  std::vector<SyntaxElement> elements = inner[0].children_with_tokens();
  ASSERT_EQ(elements.size(), 3u);
  std::optional<SyntaxToken> bb = elements[1].as_token();
  ASSERT_TRUE(bb);
  EXPECT_EQ(bb->text(), "bb");
  EXPECT_EQ(bb->kind(), WORD);
  EXPECT_EQ(bb->text_range(), (TextRange{3, 5}));
  EXPECT_EQ(bb->parent(), inner[0]);
  EXPECT_EQ(elements[2].as_token()->text(), ")");

  std::optional<SyntaxElement> after_inner = inner[0].next_sibling_or_token();
  ASSERT_TRUE(after_inner);
  EXPECT_EQ(after_inner->kind(), CLOSE);
  EXPECT_EQ(after_inner->text_range(), (TextRange{6, 7}));
}

TEST(SyntaxTree, SharedNodesGetTheRangesOfWhereTheyStand) {
  GreenNodeBuilder builder;
  builder.start_node(ROOT);
  for (int i = 0; i < 2; ++i) {
    builder.start_node(LIST);
    word(builder, "ab");
    builder.finish_node();
  }
  builder.finish_node();
  Built built = finish(std::move(builder));
  auto tree = SyntaxTree::new_root_with_resolver(built.green, built.interner, toy_static_text, 10);
  const std::vector<SyntaxNode> lists = tree->root().children();
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(&lists[0].green(), &lists[1].green());
  EXPECT_EQ(lists[0].text_range(), (TextRange{10, 12}));
  EXPECT_EQ(lists[1].text_range(), (TextRange{12, 14}));
  EXPECT_EQ(lists[1].children_with_tokens()[0].text_range(), (TextRange{12, 14}));
}

TEST(SyntaxTree, WithoutResolverOnlyFixedTextsAreKnown) {
  Built built = sample();
  auto tree = SyntaxTree::new_root(built.green, toy_static_text);
  EXPECT_EQ(tree->root().text(), "(())");
}

}  // namespace
