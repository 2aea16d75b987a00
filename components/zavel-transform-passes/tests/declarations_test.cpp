#include "zavel-transform-passes/src/helpers/declarations.hpp"

#include "zavel-transform-passes/src/helpers/blocks.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::helpers::declarations {
namespace declarations_test {
namespace {

using runtime::lex_cache::materialize_lex_tokens;
using zavel_syntax::StyleDialect;

struct Brief {
  std::string property;
  std::string value;
  uint32_t index = 0;
  bool important = false;
  bool operator==(const Brief&) const = default;
};

// The declarations of the block that opens at the first `{` of `source`.
std::vector<Brief> declarations_of(std::string_view source) {
  const LexTokenList tokens = materialize_lex_tokens(source, StyleDialect::Css);
  std::size_t left = 0;
  while (tokens[left].kind != zavel_syntax::SyntaxKind::LeftBrace) ++left;
  const auto right = tokens::matching_right_brace_index(tokens, left);
  EXPECT_TRUE(right);
  std::vector<Brief> briefs;
  for (const SimpleDeclarationSlice& slice :
       collect_simple_declarations_in_block(tokens, left, right.value_or(tokens.size()))) {
    briefs.push_back({slice.property, slice.value, slice.index, slice.important});
  }
  return briefs;
}

TEST(Declarations, CollectsTheSimpleDeclarationsOfABlock) {
  struct Case {
    std::string_view source;
    std::vector<Brief> declarations;
  };
  const Case cases[] = {
      {".a{color: red; --Brand: Blue; background: a /*c*/ b}",
       {{"color", "red", 0}, {"--Brand", "Blue", 1}}},
      {".a{COLOR:red !important}", {{"color", "red !important", 0, true}}},
      {".a{x:1; .b{y:2} z:3}", {{"x", "1", 0}, {"z", "3", 1}}},  // nested block skipped
      {".a{x 1; y:2}", {{"y", "2", 0}}},                         // no colon
      {".a{x:; y:2;}", {{"y", "2", 0}}},                         // empty value
      {".a{}", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(declarations_of(c.source), c.declarations);
  }
}

TEST(Declarations, SlicesCarryTheirOffsets) {
  const std::string_view source = ".a{ x:1 ;y:2}";
  const LexTokenList tokens = materialize_lex_tokens(source, StyleDialect::Css);
  const auto right = tokens::matching_right_brace_index(tokens, 2);
  ASSERT_TRUE(right);
  const auto slices = collect_simple_declarations_in_block(tokens, 2, *right);
  ASSERT_EQ(slices.size(), 2u);
  EXPECT_EQ(source.substr(slices[0].start, slices[0].end - slices[0].start), "x:1 ;");
  EXPECT_EQ(source.substr(slices[1].start, slices[1].end - slices[1].start), "y:2");
  EXPECT_EQ(slices[1].next_token_index, *right);
  EXPECT_TRUE(declaration_ranges_are_adjacent(tokens, slices));
  const std::string_view commented = ".a{x:1;/*c*/y:2}";
  const LexTokenList commented_tokens = materialize_lex_tokens(commented, StyleDialect::Css);
  const auto commented_slices =
      collect_simple_declarations_in_block(commented_tokens, 2, commented_tokens.size() - 1);
  ASSERT_EQ(commented_slices.size(), 2u);
  EXPECT_FALSE(declaration_ranges_are_adjacent(commented_tokens, commented_slices));
}

// Reading a block through the brace list skips each nested block in one
// step; it must find what the walk that pairs every nested brace on its own
// finds, for every block, also beside braces that nothing closes.
TEST(Declarations, FirstTokenStartingFromSkipsTheTokensBeforeAnOffset) {
  // "a", " ", "/*x*/", " ", "url(b)", "{", "}": offsets inside a token find
  // the one after it, and the search never goes back before `from`.
  const LexTokenList tokens = materialize_lex_tokens("a /*x*/ url(b){}", StyleDialect::Css);
  ASSERT_EQ(tokens.size(), 7U);
  struct Case {
    std::size_t from;
    uint64_t offset;
    std::size_t expected;
  };
  const Case cases[] = {{0, 0, 0}, {0, 1, 1}, {0, 2, 2},  {0, 3, 3},  {0, 7, 3}, {0, 8, 4},
                        {0, 9, 5}, {5, 0, 5}, {0, 15, 6}, {0, 16, 7}, {3, 2, 3}, {7, 0, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " " << c.offset);
    EXPECT_EQ(tokens::first_token_starting_from(tokens, c.from, c.offset), c.expected);
  }
}

TEST(Declarations, BraceMatcherPairsEachBraceAsTheWholeListDoes) {
  // Asked about every `{`, a matcher walks the first blocks and pairs the
  // rest from the list once the walks have read it all; an unclosed block
  // sends it there at once.
  const std::string_view sources[] = {
      ".a{x:1} .b{y:2} .c{z:3}",
      ".a{x:1; .b{ .c{ .d{y:2}}} z:3} .e{}",
      "{ .a{x:1} { .b{y:2}",
      ".a{x:{}; y:2} } .b{z:3}",
  };
  for (const std::string_view source : sources) {
    SCOPED_TRACE(source);
    const LexTokenList tokens = materialize_lex_tokens(source, StyleDialect::Scss);
    const std::vector<std::size_t> matches = tokens::matching_right_brace_indexes(tokens);
    tokens::BraceMatcher matcher(tokens);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].kind == zavel_syntax::SyntaxKind::LeftBrace) {
        EXPECT_EQ(matcher.right_of(i), matches[i]) << i;
      }
    }
  }
}

TEST(Declarations, BraceBlocksReadEveryBlockAsItsOwnWalkDoes) {
  const std::string_view sources[] = {
      ".a{x:1; .b{y:2; .c{z:3} w:4} v:5; .d{u:6}}",
      ".a{x:1; .b{ .c{ .d{y:2}}} z:3}",
      "{ .a{x:1} { .b{y:2}",
      ".a{x:{}; y:2} } .b{z:3}",
      ".a{}",
  };
  for (const std::string_view source : sources) {
    SCOPED_TRACE(source);
    const LexTokenList tokens = materialize_lex_tokens(source, StyleDialect::Scss);
    const std::vector<tokens::BraceBlock> blocks = tokens::brace_blocks(tokens);
    const std::vector<std::size_t> matches = tokens::matching_right_brace_indexes(tokens);
    std::size_t block = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      // The halving look-up answers for every token, a `{` or not.
      EXPECT_EQ(tokens::matching_right_brace_in(blocks, i), matches[i]);
      if (tokens[i].kind != zavel_syntax::SyntaxKind::LeftBrace) continue;
      ASSERT_LT(block, blocks.size());
      EXPECT_EQ(blocks[block].left, i);
      EXPECT_EQ(blocks[block].right, matches[i]);
      if (matches[i] != tokens::NO_MATCHING_BRACE) {
        const auto offsets = [](const std::vector<SimpleDeclarationSlice>& slices) {
          std::vector<std::pair<uint64_t, uint64_t>> found;
          for (const SimpleDeclarationSlice& slice : slices)
            found.emplace_back(slice.start, slice.end);
          return found;
        };
        EXPECT_EQ(offsets(collect_simple_declarations_in_brace_block(tokens, blocks, block)),
                  offsets(collect_simple_declarations_in_block(tokens, i, matches[i])));
      }
      ++block;
    }
    EXPECT_EQ(block, blocks.size());
  }
}

// A pass that reads token positions and builds slices only for the
// declarations it acts on must see exactly what the collected slices hold.
TEST(Declarations, ReaderSlicesMatchTheCollectedOnes) {
  const std::string_view sources[] = {
      ".a{COLOR:Red; -WebKit-Box-Flex: 1 !important; --Brand: Blue; b: a /*c*/ b}",
      ".a{x:1; .b{Y:2; .c{z: 3 } w:4} v:5;}",
      ".a{x:  ; y:\t2\t; Font-Weight:bold}",
      "{ .a{x:1} { .b{y:2}",
      ".a{x:{}; y:2} } .b{z:3}",
  };
  for (const std::string_view source : sources) {
    SCOPED_TRACE(source);
    const LexTokenList tokens = materialize_lex_tokens(source, StyleDialect::Scss);
    const std::vector<tokens::BraceBlock> blocks = tokens::brace_blocks(tokens);
    SimpleDeclarationBlockReader reader(tokens);
    std::string scratch;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      if (blocks[b].right == tokens::NO_MATCHING_BRACE) continue;
      const std::vector<SimpleDeclarationSlice> expected =
          collect_simple_declarations_in_brace_block(tokens, blocks, b);
      if (expected.empty()) continue;
      const auto block = reader.next();
      ASSERT_TRUE(block);
      EXPECT_EQ(block->left, blocks[b].left);
      const std::vector<SimpleDeclarationSlice> slices =
          simple_declaration_slices(tokens, block->declarations);
      ASSERT_EQ(slices.size(), expected.size());
      for (std::size_t d = 0; d < slices.size(); ++d) {
        EXPECT_EQ(slices[d], expected[d]);
        EXPECT_EQ(declaration_property(tokens, block->declarations[d], scratch),
                  expected[d].property);
      }
    }
    EXPECT_FALSE(reader.next());
  }
}

// The reader finds every block and its declarations in one walk over the
// list; it must give what walking each block on its own gives (every
// closed block in order of its `{`, left out when it has no declaration,
// outermost when no closed block holds it), for every sequence of a few
// pieces that the walk tells apart: names, colons, semicolons, braces that
// nothing closes or that close nothing, comments and blank values.
TEST(Declarations, ReaderReadsEveryBlockAsItsOwnWalkDoes) {
  const std::string_view pieces[] = {"a", "--B", ":", ";", "{", "}", " ", "/**/", "!important"};
  constexpr std::size_t LONGEST = 5;
  std::vector<std::string> sources = {
      // A block's declarations after a block nested in it, which the walk
      // meets after that block's.
      ".a{x:1; .b{y:2; .c{z:3} w:4} v:5; .d{u:6} t:7}",
      "@media print{.a{x:1} y:2 .b{z:3}} .c{w:4}",
      "{ .a{x:1; { .b{y:2} z:3} .c{w:4}",
      ".a{x:1;}} } .b{y: a /*c*/ b; z:2:}",
  };
  std::vector<std::size_t> digits;
  while (digits.size() <= LONGEST) {
    std::string source;
    for (const std::size_t d : digits) source += pieces[d];
    sources.push_back(std::move(source));
    // The next sequence, shortest first.
    std::size_t at = 0;
    while (at < digits.size() && ++digits[at] == std::size(pieces)) digits[at++] = 0;
    if (at == digits.size()) digits.push_back(0);
  }
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    const LexTokenList tokens = materialize_lex_tokens(source, StyleDialect::Css);
    const std::vector<tokens::BraceBlock> blocks = tokens::brace_blocks(tokens);
    SimpleDeclarationBlockReader reader(tokens);
    std::size_t enclosing_end = 0;  // after the last closed block no closed block holds
    for (const tokens::BraceBlock& block : blocks) {
      if (block.right == tokens::NO_MATCHING_BRACE) continue;
      const bool outermost = block.left >= enclosing_end;
      if (outermost) enclosing_end = block.right + 1;
      const std::vector<SimpleDeclarationTokens> expected =
          collect_simple_declaration_tokens_in_block(tokens, block.left, block.right);
      if (expected.empty()) continue;
      const auto found = reader.next();
      ASSERT_TRUE(found);
      EXPECT_EQ(found->left, block.left);
      EXPECT_EQ(found->right, block.right);
      EXPECT_EQ(found->outermost, outermost);
      EXPECT_EQ(std::vector(found->declarations.begin(), found->declarations.end()), expected);
    }
    EXPECT_FALSE(reader.next());
  }
}

// A pass that compares values on the tokens reads what the slice holds; a
// value of white space only, also of a non-ASCII one, is no declaration.
TEST(Declarations, DeclarationValueReadsAsTheSliceHolds) {
  struct Case {
    std::string_view source;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {".a{x:  1 ; y:\t2 !important\t}", {"1", "2 !important"}},
      {".a{x:\u00a0; y: \u00a0b\u00a0 }", {"b"}},
      {".a{x: a /*c*/; y:f( 1 )}", {"f( 1 )"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const LexTokenList tokens = materialize_lex_tokens(c.source, StyleDialect::Css);
    SimpleDeclarationBlockReader reader(tokens);
    const auto block = reader.next();
    ASSERT_TRUE(block);
    std::string scratch;
    std::vector<std::string> values;
    for (const SimpleDeclarationTokens& declaration : block->declarations) {
      values.emplace_back(declaration_value(tokens, declaration, scratch));
    }
    EXPECT_EQ(values, c.values);
    const std::vector<SimpleDeclarationSlice> slices =
        collect_simple_declarations_in_block(tokens, block->left, block->right);
    ASSERT_EQ(slices.size(), values.size());
    for (std::size_t d = 0; d < slices.size(); ++d) EXPECT_EQ(slices[d].value, values[d]);
    EXPECT_EQ(collect_simple_declaration_tokens_in_block(tokens, block->left, block->right).size(),
              slices.size());
  }
}

// A block without declarations of its own still encloses the blocks in it;
// a `{` that nothing closes does not.
TEST(Declarations, ReaderTellsTheOutermostBlocks) {
  struct Case {
    std::string_view source;
    std::vector<bool> outermost;  // of each block the reader gives
  };
  const Case cases[] = {
      {".a{x:1} .b{y:2}", {true, true}},
      {"@media print{.a{x:1} .b{y:2}} .c{z:3}", {false, false, true}},
      {".a{x:1; .b{y:2}}", {true, false}},
      {"{ .a{x:1}", {true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const LexTokenList tokens = materialize_lex_tokens(c.source, StyleDialect::Css);
    SimpleDeclarationBlockReader reader(tokens);
    std::vector<bool> outermost;
    while (const auto block = reader.next()) outermost.push_back(block->outermost);
    EXPECT_EQ(outermost, c.outermost);
  }
}

TEST(Declarations, FormatsAReplacementLikeTheSource) {
  struct Case {
    std::string_view declaration;
    std::string_view replaced;
    std::string_view after = "";  // the source after the declaration
  };
  const Case cases[] = {
      {"color:red", "color:blue"},
      {"color: red;", "color: blue;"},
      {"color:\tred ; ", "color: blue;"},
      {"color;red", "color:blue"},
      // A stray continuation byte after it: the ";" stays, or the next
      // declaration would join this one.
      {"color: red;", "color: blue;", "\x9d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration);
    const std::string source = std::string(c.declaration) + std::string(c.after);
    const SimpleDeclarationSlice slice{
        .property = "color", .value = "red", .start = 0, .end = c.declaration.size()};
    EXPECT_EQ(format_replacement_declaration_like_source(source, slice, "blue"), c.replaced);
  }
  // A stray continuation byte after the ";" is a character of its own: the
  // ";" stays.
  const SimpleDeclarationSlice before_stray{
      .property = "color", .value = "red", .start = 0, .end = 10};
  EXPECT_EQ(format_replacement_declaration_like_source("color:red;\x84x:y", before_stray, "blue"),
            "color:blue;");
}

TEST(Blocks, FindsTheBlockOfAnAtRule) {
  const LexTokenList block = materialize_lex_tokens("@media x{.a{b:c}}", StyleDialect::Css);
  const auto indexes = blocks::at_rule_block_indexes(block, 0);
  ASSERT_TRUE(indexes);
  EXPECT_EQ(block[indexes->first].range.start, 8u);
  EXPECT_EQ(block[indexes->second].range.start, 16u);
  const LexTokenList statement = materialize_lex_tokens("@import x; .a{}", StyleDialect::Css);
  EXPECT_EQ(blocks::at_rule_block_indexes(statement, 0), std::nullopt);
  const LexTokenList open = materialize_lex_tokens("@media x{", StyleDialect::Css);
  EXPECT_EQ(blocks::at_rule_block_indexes(open, 0), std::nullopt);
}

}  // namespace
}  // namespace declarations_test
}  // namespace zavel_transform_passes::helpers::declarations
