/*
 * Exercises the path from interned texts to trees and walks on a toy language of parentheses and
 * words. Most tree tests push tokens into a builder, turn it into a green root and an interner
 * with `finish`, and then read the result through green nodes, syntax handles or a cursor. The two
 * halves belong together: a word's key means something only to the interner of the builder that
 * made it. Many expected ranges come from the one text "(a(bb))c" that `sample` builds, shifted by
 * the offset a test passes.
 */
#include "green_tree/src/builder.hpp"
#include "green_tree/src/cursor.hpp"
#include "green_tree/src/interner.hpp"
#include "green_tree/src/red.hpp"
#include "green_tree/src/texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace green_tree;

// A toy language: kind 1 is "(" and kind 2 is ")" with fixed texts, kind 3
// is a word with its own text; nodes are 10 (list) and 11 (root).
constexpr RawKind OPEN = 1, CLOSE = 2, WORD = 3, LIST = 10, ROOT = 11;

// Static because trees borrow the table and must not outlive it. It has three entries, for kinds 0
// to 2, so WORD, which is 3, is the first kind past its end.
const FixedTexts& toy_texts() {
  static const FixedText TEXTS[] = {{.kind = OPEN, .text = "("}, {.kind = CLOSE, .text = ")"}};
  static const FixedTexts texts(TEXTS);
  return texts;
}

// The length goes in beside the key because a green token stores no length, while the nodes above
// it need the sum.
void word(GreenNodeBuilder& builder, std::string_view text) {
  builder.token(WORD, builder.interner().get_or_intern(text), static_cast<uint32_t>(text.size()));
}

// Keeps the two owners a test needs: `green` for the nodes, `interner` for the texts their word
// tokens name by key.
struct Built {
  std::shared_ptr<const GreenNode> green;
  std::shared_ptr<const Interner> interner;
};

// Takes the builder by value and uses it up, so callers move theirs in and cannot add to it
// afterwards.
Built finish(GreenNodeBuilder builder) {
  auto [root, cache] = std::move(builder).finish();
  NodeCache::Parts parts = std::move(cache).release();
  // The aliasing constructor: the pointer is the root, but what it shares ownership of is the
  // arena, so the whole tree lives as long as any copy of `green`.
  return {std::shared_ptr<const GreenNode>(parts.arena, root), parts.interner};
}

// root( list( "(" a list( "(" b ")" ) ")" ) c )
Built sample() {
  // The text is "(a(bb))c", 8 bytes: the outer list covers 0-7, the inner one 2-6 and the last
  // word 7-8. Parentheses pass key 0, as their text comes from the fixed table, and so must state
  // their length, 1, by hand.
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
  // The empty text takes the next key like any other. Resolving 3 must therefore give an empty
  // text, whereas 0 and 4, which name nothing, give no value at all.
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
  // A second pass over the same texts: had growing lost one, it would be interned afresh with a
  // key above 10,000 instead of its old one.
  for (int i = 0; i < 10'000; ++i) {
    ASSERT_EQ(interner.get_or_intern("t" + std::to_string(i)), static_cast<TextKey>(i + 1));
    ASSERT_EQ(interner.try_resolve(i + 1), "t" + std::to_string(i));
  }
}

// Tables sized for a short text are only caches of a smaller size: a text
// longer than announced, or an announcement after interning has begun,
// keeps every key and text.
TEST(Interner, TablesSizedForAShortTextStillServeALongOne) {
  struct Case {
    std::size_t announced_at;  // texts interned before the announcement
    std::size_t text_length;
  };
  // The last case announces a length when 1,500 texts are already in, so existing entries have to
  // survive the announcement; the others announce before the first text.
  const Case cases[] = {{0, 0}, {0, 4}, {0, 100'000}, {1'500, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.announced_at << " " << c.text_length);
    Interner interner;
    for (std::size_t i = 0; i < 3'000; ++i) {
      if (i == c.announced_at) interner.expect_text_length(c.text_length);
      // One-byte, short and long texts take different lookup paths.
      const std::string text = i % 3 == 0   ? std::string(1, static_cast<char>(i / 3 % 256))
                               : i % 3 == 1 ? "s" + std::to_string(i)
                                            : std::string(20, 'x') + std::to_string(i);
      // The key cannot be foretold from `i`, since one-byte texts come round again: i = 768 gives
      // byte 0, as i = 0 did. The checks ask that a repeated lookup agrees and that the key leads
      // back to the text.
      const TextKey key = interner.get_or_intern(text);
      ASSERT_EQ(interner.get_or_intern(text), key);
      ASSERT_EQ(interner.try_resolve(key), text);
    }
  }
}

TEST(Interner, ReservingMidwayKeepsKeysAndTexts) {
  Interner interner;
  for (int i = 0; i < 3'000; ++i) interner.get_or_intern("t" + std::to_string(i));
  // Moves the texts interned so far into a bigger table; a smaller size than
  // the table has is no shrink.
  interner.reserve(20'000);
  interner.reserve(10);
  // The first 3,000 texts must be found where the move put them; the other 3,000 are new and must
  // continue the count at 3,001.
  for (int i = 0; i < 6'000; ++i) {
    ASSERT_EQ(interner.get_or_intern("t" + std::to_string(i)), static_cast<TextKey>(i + 1));
  }
  // Exactly 6,000 shows that no text was entered twice. Keys run one ahead of the number in the
  // text, hence key 4,321 for "t4320".
  EXPECT_EQ(interner.size(), 6'000u);
  EXPECT_EQ(interner.try_resolve(4'321), "t4320");
}

// Every byte value, including NUL and bytes above 0x7F, is its own one-byte
// text, keyed alike whichever lookup path finds it, before and after the
// lookup tables are freed.
TEST(Interner, OneByteTextsKeepOneKeyEach) {
  Interner interner;
  // Interned first, so that the one-byte keys do not simply equal the byte or the byte plus one.
  const TextKey longer = interner.get_or_intern("ab");
  std::vector<TextKey> keys;
  for (int byte = 0; byte < 256; ++byte) {
    keys.push_back(interner.get_or_intern(std::string(1, static_cast<char>(byte))));
  }
  interner.release_lookup_tables();
  // Going down from 255 reverses the order of first interning, so keys handed out afresh in order
  // could not match the recorded ones by chance.
  for (int byte = 255; byte >= 0; --byte) {
    const std::string text(1, static_cast<char>(byte));
    ASSERT_EQ(interner.get_or_intern(text), keys[byte]);
    ASSERT_EQ(interner.try_resolve(keys[byte]), text);
  }
  EXPECT_EQ(interner.get_or_intern("ab"), longer);
  // The 256 one-byte texts and "ab": interning them again after the release added nothing.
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
  // Made after the tree is finished, because it takes the interner's texts as they stand at this
  // moment.
  const TokenTexts texts(built.interner.get(), toy_texts());
  EXPECT_EQ(texts.text(word), "c");
  // `length` takes two routes: a node answers with its stored length, a token is measured by its
  // key or its kind.
  EXPECT_EQ(texts.length(list), 7u);
  EXPECT_EQ(texts.text(list.as_node()->children()[0]), "(");
  EXPECT_EQ(texts.length(list.as_node()->children()[0]), 1u);
  // Index 3 because tokens count as children too: "(", the word, the inner list, then ")".
  const GreenChild close = list.as_node()->children()[3];
  EXPECT_EQ(texts.text(close), ")");
  EXPECT_EQ(texts.length(close), 1u);
  // A kind past the table's last has no fixed text, and a key past the
  // interner's last names none.
  EXPECT_EQ(texts.length(GreenChild::token(WORD, 0)), 0u);
  // The interner holds three texts, "a", "bb" and "c", so key 99 is past its end and both text and
  // length fall back to empty.
  EXPECT_EQ(texts.text(GreenChild::token(WORD, 99)), "");
  EXPECT_EQ(texts.length(GreenChild::token(WORD, 99)), 0u);
}

TEST(GreenTree, EqualNodesOfOneChildAreShared) {
  GreenNodeBuilder builder;
  builder.start_node(ROOT);
  for (int i = 0; i < 2; ++i) {
    builder.start_node(LIST);
    builder.token(OPEN, 0, 1);
    builder.finish_node();
  }
  // The shortcut for a node of one token has to arrive at the same shared node as starting,
  // filling and finishing one.
  builder.token_node(LIST, GreenChild::token(OPEN, 0), 1);
  builder.finish_node();
  Built built = finish(std::move(builder));
  const auto children = built.green->children();
  ASSERT_EQ(children.size(), 3u);
  // Compares addresses, not contents: equal but separate nodes would fail here.
  EXPECT_EQ(children[0].as_node(), children[1].as_node());
  EXPECT_EQ(children[1].as_node(), children[2].as_node());
  // A shared node counts once for each place it stands in, so three lists of one byte make 3.
  EXPECT_EQ(built.green->text_len(), 3u);
}

// A cache sized for a short text is a smaller sharing table, no limit: a
// text holding more tokens than announced still gets every node right.
TEST(GreenTree, CacheSizedForAShortTextBuildsEveryNode) {
  // From far too small to far larger than needed: the text built below has 580 bytes.
  for (const std::size_t text_length : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
    SCOPED_TRACE(text_length);
    GreenNodeBuilder builder{NodeCache(text_length)};
    builder.start_node(ROOT);
    for (int i = 0; i < 200; ++i) {
      builder.start_node(LIST);
      // The second hundred words repeat the first, so equal nodes do turn up. The test does not
      // demand that they are shared, only that each holds the right word.
      word(builder, "w" + std::to_string(i % 100));
      builder.finish_node();
    }
    builder.finish_node();
    Built built = finish(std::move(builder));
    const auto children = built.green->children();
    ASSERT_EQ(children.size(), 200u);
    for (std::size_t i = 0; i < children.size(); ++i) {
      const GreenNode* node = children[i].as_node();
      ASSERT_NE(node, nullptr);
      EXPECT_EQ(node->kind(), LIST);
      ASSERT_EQ(node->children().size(), 1u);
      EXPECT_EQ(built.interner->try_resolve(node->children()[0].token_key()),
                "w" + std::to_string(i % 100));
    }
    // Of each hundred words, ten have 2 bytes ("w0" to "w9") and ninety have 3, which makes 290;
    // twice that is 580.
    EXPECT_EQ(built.green->text_len(), 580u);
  }
}

TEST(GreenTree, CheckpointWrapsChildrenAddedSince) {
  GreenNodeBuilder builder;
  builder.start_node(ROOT);
  word(builder, "x");
  // Taken with "x" already added, so the node started here later adopts "y" and "z" and leaves "x"
  // to the root.
  const Checkpoint checkpoint = builder.checkpoint();
  word(builder, "y");
  word(builder, "z");
  builder.start_node_at(checkpoint, LIST);
  // Closes the list started at the checkpoint; the next call closes the root, which was opened
  // first.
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

TEST(GreenTree, RewindDropsChildrenAddedSince) {
  GreenNodeBuilder builder;
  builder.start_node(ROOT);
  word(builder, "x");
  const Checkpoint checkpoint = builder.checkpoint();
  // A finished node, not a loose token, is what gets dropped, so its length must go with it.
  builder.start_node(LIST);
  word(builder, "yy");
  builder.finish_node();
  builder.rewind_to(checkpoint);
  word(builder, "z");
  builder.finish_node();
  Built built = finish(std::move(builder));
  const auto children = built.green->children();
  ASSERT_EQ(children.size(), 2u);
  EXPECT_FALSE(children[1].is_node());
  // "x" and "z" make 2; a list still counted after the rewind would make it 4.
  EXPECT_EQ(built.green->text_len(), 2u);
}

TEST(GreenTreeDeathTest, MisuseStopsTheProgram) {
  // Each death case runs in a child process whose error output must match the given message, so
  // each one builds its own builder from scratch.
  EXPECT_DEATH(
      {
        GreenNodeBuilder builder;
        builder.finish_node();
      },
      "no open node");
  // The checkpoint lies before "a", a child of the root, but the innermost open node is the list
  // started after it. Wrapping from there would reach across the start of an open node.
  EXPECT_DEATH(
      {
        GreenNodeBuilder builder;
        builder.start_node(ROOT);
        word(builder, "a");
        builder.start_node(LIST);
        builder.start_node_at(Checkpoint{0}, LIST);
      },
      "checkpoint outside");
  // The same stale checkpoint for a rewind, which would drop the start of a list that is still
  // open.
  EXPECT_DEATH(
      {
        GreenNodeBuilder builder;
        builder.start_node(ROOT);
        word(builder, "a");
        builder.start_node(LIST);
        builder.rewind_to(Checkpoint{0});
      },
      "checkpoint outside");
  // A lone token at the top is not a root: finishing needs exactly one node there.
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
  auto tree = SyntaxTree::new_root(built.green, built.interner, toy_texts());
  SyntaxNode root = tree->root();
  EXPECT_EQ(root.text(), "(a(bb))c");
  EXPECT_FALSE(root.parent());

  std::vector<SyntaxNode> lists = root.children();
  // The root has two children, but `children` passes over tokens, so the word "c" does not appear.
  ASSERT_EQ(lists.size(), 1u);
  std::vector<SyntaxNode> inner = lists[0].children();
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].text_range(), (TextRange{2, 6}));
  EXPECT_EQ(inner[0].parent(), lists[0]);
  // The place counts tokens as well: "(" is 0 and "a" is 1, which puts the inner list at 2
  // although it is the only node among its siblings.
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

  // What follows the inner list is the closing parenthesis of the outer one, at 6-7, not its own
  // at 5-6.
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
  // The root starts at 10, not 0, so ranges have to be built up from the offset given here.
  auto tree = SyntaxTree::new_root(built.green, built.interner, toy_texts(), 10);
  const std::vector<SyntaxNode> lists = tree->root().children();
  ASSERT_EQ(lists.size(), 2u);
  // Both handles stand on one green node, which therefore cannot know its position; the ranges
  // 10-12 and 12-14 come from the handles.
  EXPECT_EQ(&lists[0].green(), &lists[1].green());
  EXPECT_EQ(lists[0].text_range(), (TextRange{10, 12}));
  EXPECT_EQ(lists[1].text_range(), (TextRange{12, 14}));
  EXPECT_EQ(lists[1].children_with_tokens()[0].text_range(), (TextRange{12, 14}));
}

TEST(SyntaxTree, WithoutResolverOnlyFixedTextsAreKnown) {
  Built built = sample();
  auto tree = SyntaxTree::new_root(built.green, nullptr, toy_texts());
  // The three words read as empty and the parentheses still come from the fixed table, so
  // "(a(bb))c" reads "(())".
  EXPECT_EQ(tree->root().text(), "(())");
}

// Every step of a walk as text: `>` enter, `<` leave, `.` token, each with
// its kind, range and depth, a node's place in its parent, and the parent's
// kind; the children of the nodes starting at one of `skip` are left out.
std::string trace(TreeCursor& cursor, const GreenNode& root, uint32_t offset,
                  std::vector<uint32_t> skip = {}) {
  // Holds the cursor by reference because depth and parent are asked of it during each callback,
  // while the walk is under way.
  struct Trace {
    TreeCursor& cursor;
    std::vector<uint32_t> skip;
    std::string out;

    void line(char mark, RawKind kind, uint32_t start, uint32_t end, std::string index) {
      out += std::string(cursor.depth(), ' ') + mark + std::to_string(kind) + " " +
             std::to_string(start) + "-" + std::to_string(end) + index + " ^" +
             (cursor.parent() ? std::to_string(cursor.parent()->green->kind()) : "-") + "\n";
    }
    bool enter(const CursorNode& node) {
      line('>', node.green->kind(), node.start, node.end, " #" + std::to_string(node.index));
      // Returning false leaves out the node's children. The match is by start offset alone, so an
      // outer node starting at the same place as an inner one is caught first.
      return std::ranges::find(skip, node.start) == skip.end();
    }
    void leave(const CursorNode& node) {
      line('<', node.green->kind(), node.start, node.end, " #" + std::to_string(node.index));
    }
    bool token(const CursorToken& token) {
      line('.', token.green.kind(), token.start, token.end, "");
      return true;
    }
  } visitor{cursor, std::move(skip), {}};
  cursor.walk(root, offset, visitor);
  return visitor.out;
}

TEST(TreeCursor, WalksInPreorderWithRangesDepthsAndPlaces) {
  Built built = sample();
  TreeCursor cursor(TokenTexts(built.interner.get(), toy_texts()));
  // Offset 5 shifts each range: the inner list, 2-6 in the text, shows as 7-11. Indentation is the
  // number of open ancestors, so a leave line stands level with its enter line and a node's tokens
  // one deeper.
  EXPECT_EQ(trace(cursor, *built.green, 5), R"(>11 5-13 #0 ^-
 >10 5-12 #0 ^11
  .1 5-6 ^10
  .3 6-7 ^10
  >10 7-11 #2 ^10
   .1 7-8 ^10
   .3 8-10 ^10
   .2 10-11 ^10
  <10 7-11 #2 ^10
  .2 11-12 ^10
 <10 5-12 #0 ^11
 .3 12-13 ^11
<11 5-13 #0 ^-
)");
}

TEST(TreeCursor, SkippedChildrenAreNeitherWalkedNorLeft) {
  Built built = sample();
  TreeCursor cursor(TokenTexts(built.interner.get(), toy_texts()));
  // The inner list is left out, and what follows it still starts where it
  // stands; the cursor, reused, forgets the walk before.
  trace(cursor, *built.green, 0);
  // Offset 2 picks the inner list: it is entered but has no leave line, and the ")" after it still
  // starts at 6, since its full length is stepped over.
  EXPECT_EQ(trace(cursor, *built.green, 0, {2}), R"(>11 0-8 #0 ^-
 >10 0-7 #0 ^11
  .1 0-1 ^10
  .3 1-2 ^10
  >10 2-6 #2 ^10
  .2 6-7 ^10
 <10 0-7 #0 ^11
 .3 7-8 ^11
<11 0-8 #0 ^-
)");
  // The root and the outer list both start at 0; the root is refused first, so the walk ends after
  // a single line.
  EXPECT_EQ(trace(cursor, *built.green, 0, {0}), ">11 0-8 #0 ^-\n");
}

TEST(TreeCursor, StopsAtTheTokenThatSaysSo) {
  Built built = sample();
  struct UntilWord {
    std::vector<uint32_t> token_starts;
    std::size_t leaves = 0;
    bool enter(const CursorNode&) { return true; }
    void leave(const CursorNode&) { ++leaves; }
    bool token(const CursorToken& token) {
      token_starts.push_back(token.start);
      // False ends the walk. The word "a" at 1 passes because it starts before 3; "bb" at 3 is the
      // first to stop it.
      return token.green.kind() != WORD || token.start < 3;
    }
  } visitor;
  TreeCursor(TokenTexts(built.interner.get(), toy_texts())).walk(*built.green, 0, visitor);
  EXPECT_EQ(visitor.token_starts, (std::vector<uint32_t>{0, 1, 2, 3}));
  // Root, outer list and inner list are open at the stop, and none of them is left: a visitor
  // cannot count on a leave for each enter once it stops a walk.
  EXPECT_EQ(visitor.leaves, 0u);
}

TEST(TreeCursor, WalksAnyDepth) {
  // Deeper than a recursive walk could go, and than the first stack holds.
  constexpr std::size_t DEPTH = 100'000;
  GreenNodeBuilder builder;
  // Each list holds just the next one, and the innermost holds "x", so the tree is a single chain
  // of 100,000 nodes.
  for (std::size_t i = 0; i < DEPTH; ++i) builder.start_node(LIST);
  word(builder, "x");
  for (std::size_t i = 0; i < DEPTH; ++i) builder.finish_node();
  Built built = finish(std::move(builder));
  struct Count {
    const TreeCursor& cursor;
    std::size_t enters = 0, leaves = 0, token_depth = 0;
    bool enter(const CursorNode&) {
      ++enters;
      return true;
    }
    void leave(const CursorNode&) { ++leaves; }
    bool token(const CursorToken& token) {
      token_depth = cursor.depth();
      // The one token covers 0-1, so this is true and the walk goes on. A wrong range would stop
      // it here and show up as missing leaves.
      return token.end == 1;
    }
  };
  TreeCursor cursor(TokenTexts(built.interner.get(), toy_texts()));
  Count count{cursor};
  cursor.walk(*built.green, 0, count);
  EXPECT_EQ(count.enters, DEPTH);
  EXPECT_EQ(count.leaves, DEPTH);
  EXPECT_EQ(count.token_depth, DEPTH);
}

TEST(SyntaxTree, SiblingsBothWaysSkipOrKeepTokens) {
  Built built = sample();
  auto tree = SyntaxTree::new_root(built.green, built.interner, toy_texts());
  const SyntaxNode outer = *tree->root().first_child();
  const SyntaxNode inner = *outer.first_child();
  EXPECT_EQ(inner.text_range(), (TextRange{2, 6}));
  // A parenthesis does follow the inner list, but the plain sibling calls see nodes only.
  EXPECT_FALSE(inner.next_sibling());
  EXPECT_FALSE(inner.prev_sibling());
  EXPECT_FALSE(tree->root().next_sibling_or_token());
  EXPECT_FALSE(outer.prev_sibling_or_token());
  const SyntaxElement before = *inner.prev_sibling_or_token();
  EXPECT_EQ(before.kind(), WORD);
  EXPECT_EQ(before.text_range(), (TextRange{1, 2}));
  EXPECT_EQ(outer.next_sibling_or_token()->as_token()->text(), "c");
  // The inner list has three children, all of them tokens, so there is no first child node.
  EXPECT_FALSE(inner.first_child());

  // root( list(x) "(" list(y) list(z) )
  GreenNodeBuilder builder;
  builder.start_node(ROOT);
  // Gives "x(yzz": x at 0-1, the loose parenthesis at 1-2, y at 2-3 and "zz" at 3-5.
  for (std::string_view text : {"x", "(", "y", "zz"}) {
    if (text == "(") {
      builder.token(OPEN, 0, 1);
      continue;
    }
    builder.start_node(LIST);
    word(builder, text);
    builder.finish_node();
  }
  builder.finish_node();
  Built flat = finish(std::move(builder));
  auto flat_tree = SyntaxTree::new_root(flat.green, flat.interner, toy_texts());
  const SyntaxNode x = *flat_tree->root().first_child();
  // Steps over the parenthesis between the two lists, yet the range of y must still include its
  // byte and so start at 2.
  const SyntaxNode y = *x.next_sibling();
  EXPECT_EQ(y.text(), "y");
  EXPECT_EQ(y.text_range(), (TextRange{2, 3}));
  EXPECT_EQ(y.next_sibling()->text_range(), (TextRange{3, 5}));
  EXPECT_EQ(y.next_sibling()->prev_sibling(), y);
  EXPECT_EQ(y.prev_sibling(), x);
  EXPECT_FALSE(x.prev_sibling());
}

// However a node is reached, its handle equals the others and gives the
// same range, parent and place: by navigation, or made on a walk from where
// the cursor stands.
TEST(SyntaxTree, NodesReachedAnyWayAgree) {
  Built built = sample();
  auto tree = SyntaxTree::new_root(built.green, built.interner, toy_texts(), 3);
  std::vector<SyntaxNode> navigated;
  std::vector<SyntaxNode> pending{tree->root()};
  // Walks in preorder with its own stack: children are pushed last to first, so that the first is
  // popped next. The comparison further down relies on this being the cursor's order.
  while (!pending.empty()) {
    SyntaxNode node = pending.back();
    pending.pop_back();
    navigated.push_back(node);
    std::vector<SyntaxNode> children = node.children();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  // A walk that makes the red node of every node it enters.
  struct Reds {
    const TreeCursor& cursor;
    RedPath path;
    std::vector<std::pair<SyntaxNode, CursorNode>> entered;
    bool enter(const CursorNode& node) {
      // The path has to hear of each node as it is entered, with its depth, before it can make a
      // handle for it. `leave` does nothing, so the depth is what tells the path where a new node
      // belongs after the walk has climbed back up.
      path.enter(cursor.depth(), node);
      entered.emplace_back(path.red_node(), node);
      return true;
    }
    void leave(const CursorNode&) {}
    bool token(const CursorToken&) { return true; }
  };
  TreeCursor cursor(tree->token_texts());
  Reds reds{cursor, {}, {}};
  // Must come before the walk, as the handles made on the way hang from this root.
  reds.path.start(tree->root());
  // The walk starts at the root's own offset, 3; from 0 its ranges would differ from those of the
  // handles.
  cursor.walk(tree->root().green(), tree->root().text_range().start, reds);
  // Stops the test on a mismatch, since the loop below indexes `navigated` by the number of nodes
  // entered.
  ASSERT_EQ(reds.entered.size(), navigated.size());
  std::size_t entered = 0;
  for (const auto& [red, node] : reds.entered) {
    const SyntaxNode& expected = navigated[entered++];
    EXPECT_EQ(red, expected);
    EXPECT_EQ(red.text_range(), (TextRange{node.start, node.end}));
    EXPECT_EQ(red.index(), expected.index());
    EXPECT_EQ(red.parent(), expected.parent());
    EXPECT_EQ(&red.green(), node.green);
  }
  EXPECT_EQ(entered, navigated.size());
  // The outer and the inner list must differ; without this, an equality that accepts any two nodes
  // would pass the checks above.
  EXPECT_NE(navigated[1], navigated[2]);
}

TEST(SyntaxTree, NodesMayBeDroppedAfterTheirTree) {
  Built built = sample();
  std::vector<SyntaxNode> nodes;
  {
    auto tree = SyntaxTree::new_root(built.green, built.interner, toy_texts());
    // Keeps the inner list and then the root, so one handle from deep in the tree and one to its
    // top outlive `tree`.
    nodes = tree->root().children()[0].children();
    nodes.push_back(tree->root());
  }
  // Drops the last handles once `tree` has gone. There is nothing to compare: the test passes if
  // this runs without a crash.
  nodes.clear();
}

}  // namespace
