#include "zavel-parser/src/public_product/style_blocks.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product.hpp"
#include "zavel-parser/tests/marked_source.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace style_blocks_test {
namespace {

using zavel_parser::public_product::ParserIndexAtRuleContextV0;
using zavel_parser::public_product::SelectorMetaBlock;
using zavel_parser::public_product::SourceLineIndex;
using zavel_parser::public_product::StyleBlock;
using zavel_parser::public_product::StyleBlockList;
using zavel_parser::public_product::wrapper_chain;
using zavel_parser::public_product::WrapperLink;
using zavel_parser::public_product::style_blocks::collect_style_blocks_from_cst;
using zavel_parser::spans::ParserByteSpanV0;
using zavel_parser::testing::Marked;
using zavel_parser::testing::marked;
using D = zavel_syntax::StyleDialect;

StyleBlockList collect(std::string_view source, D dialect) {
  const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(source, dialect);
  return collect_style_blocks_from_cst(source, SourceLineIndex(source), result);
}

ParserByteSpanV0 span(uint64_t start, uint64_t end) { return {.start = start, .end = end}; }

// One block of `list` as "HEADER => NAMES CHAIN", each chain entry as
// "@name(params)"; `names` stands for the block's entries.
std::string summary(const StyleBlockList& list, const StyleBlock& block, std::string names) {
  std::string text = std::string(block.header_text.value_or("<no header>")) + " =>" + names;
  for (const ParserIndexAtRuleContextV0& at_rule : wrapper_chain(list.links, block.wrapper_chain)) {
    text += " @" + at_rule.name + "(" + at_rule.params + ")";
  }
  return text;
}

// The blocks of `source` in list order, each rule block followed by its
// metadata blocks, whose one entry reads "__selector_meta:" + name + ":" +
// nested-safety class.
std::vector<std::string> summaries(std::string_view source, D dialect) {
  const StyleBlockList list = collect(source, dialect);
  std::vector<std::string> texts;
  for (std::size_t at = 0; at < list.blocks.size(); ++at) {
    const StyleBlock& block = list.blocks[at];
    std::string names;
    for (const std::string& name : block.selector_names) names += " " + name;
    texts.push_back(summary(list, block, names));
    for (const SelectorMetaBlock& meta : list.metas) {
      if (meta.rule != at) continue;
      texts.push_back(summary(list, block,
                              " __selector_meta:" + block.selector_names[meta.branch] + ":" +
                                  std::string(block.nested_safety)));
    }
  }
  return texts;
}

TEST(StyleBlocks, GivesBlocksOnlyWhereSelectorsApply) {
  struct Case {
    std::string_view source;
    D dialect;
    std::vector<std::string> blocks;
  };
  const Case cases[] = {
      // Bodies that are no place for a selector, and everything below them.
      {"@font-face { .a { } }", D::Css, {}},
      {"@page { .a { } }", D::Css, {}},
      {"@keyframes k { from { color: red } }", D::Css, {}},
      {"@include m { .a { } }", D::Scss, {}},
      {"@mixin m { @media x { .a { } } }", D::Scss, {}},
      {"@function f() { @if true { .a { } } }", D::Scss, {}},
      {".m() { .a { } }", D::Less, {}},
      {"@d: { .a { } };", D::Less, {}},
      // Wrappers: each gives its own block and wraps the rules inside.
      {"@supports (x: y) { .a { } }",
       D::Css,
       {"@supports (x: y) => @supports((x: y))", ".a => a @supports((x: y))",
        ".a => __selector_meta:a:flat @supports((x: y))"}},
      {"@layer l { .b { } }",
       D::Css,
       {"@layer l => @layer(l)", ".b => b @layer(l)", ".b => __selector_meta:b:flat @layer(l)"}},
      {"@if $x { .a { } } @else { .b { } }",
       D::Scss,
       {"@if $x => @if($x)", ".a => a @if($x)", ".a => __selector_meta:a:flat @if($x)",
        "@else => @else()", ".b => b @else()", ".b => __selector_meta:b:flat @else()"}},
      // A rule in the block of a nested property is still found.
      {".a { font: { .b { } } }",
       D::Scss,
       {".a => a", ".a => __selector_meta:a:flat", ".b => b",
        ".b => __selector_meta:b:nestedUnsafe"}},
      {".a { @at-root .b { } }",
       D::Scss,
       {".a => a", ".a => __selector_meta:a:flat", "@at-root .b => @at-root(.b)"}},
      // A rule finds its parent through wrappers between them.
      {".a { @media x { &__b { } } }",
       D::Scss,
       {".a => a", ".a => __selector_meta:a:flat", "@media x => @media(x)",
        "&__b => a__b @media(x)", "&__b => __selector_meta:a__b:bemSuffixSafe @media(x)"}},
      // A rule resolves against its own parent, whatever was nested in the
      // rules before it.
      {".o { .a { &-x { } } &-d { } }",
       D::Scss,
       {".o => o", ".o => __selector_meta:o:flat", ".a => a",
        ".a => __selector_meta:a:nestedUnsafe", "&-x => a-x",
        "&-x => __selector_meta:a-x:nestedUnsafe", "&-d => o-d",
        "&-d => __selector_meta:o-d:nestedUnsafe"}},
      // Indented rules have no braces, so no blocks.
      {".a\n  color: red\n  .b\n    color: blue\n", D::Sass, {}},
      // An indented body that opens with a brace: the brace is the nested
      // rule's, not the at-rule's.
      {"@media x\n  { b: c }\n", D::Sass, {"@media x =>"}},
      // A comment before a statement belongs to its header, and is classified
      // with it; an at-rule's name then starts with the comment.
      {"a { } /* c */ .b { }",
       D::Css,
       {"a =>", "/* c */ .b => b", "/* c */ .b => __selector_meta:b:flat"}},
      {".a { /* c */ &__b { } }",
       D::Scss,
       {".a => a", ".a => __selector_meta:a:flat", "/* c */ &__b => a__b",
        "/* c */ &__b => __selector_meta:a__b:nestedUnsafe"}},
      {"/* c */ @media screen { }", D::Css, {"/* c */ @media screen => @/*(c */ @media screen)"}},
      // A nest rule is a rule block of its own, but no wrapper: the rules in
      // its body give nothing.
      {".a { @nest &--m { .c { } } }",
       D::Css,
       {".a => a", ".a => __selector_meta:a:flat", "&--m => a--m",
        "&--m => __selector_meta:a--m:bemSuffixSafe"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(summaries(c.source, c.dialect), c.blocks);
  }
}

TEST(StyleBlocks, MediaBlockAndItsRuleShareOneChain) {
  const Marked m = marked("^@media screen {^ ^.^a^ {^ ^} ^}^");
  const StyleBlockList list = collect(m.text, D::Css);
  const ParserIndexAtRuleContextV0 media{
      .name = "media",
      .params = "screen",
      .byte_span = span(m.marks[0], m.marks[8]),
      .range = {.start = {.line = 0, .character = 0}, .end = {.line = 0, .character = 24}},
  };
  const StyleBlock at_rule{
      .selector_names = {},
      .wrapper_chain = 1,
      .selector_text = std::nullopt,
      .header_text = "@media screen",
      .target_span = span(m.marks[1], m.marks[7]),
      .block_span = span(m.marks[0], m.marks[8]),
      .body_span = span(m.marks[1], m.marks[7]),
      .nested_safety = {},
      .under_media = true,
  };
  const StyleBlock rule{
      .selector_names = {"a"},
      .wrapper_chain = 1,
      .selector_text = std::nullopt,
      .header_text = ".a",
      .target_span = span(m.marks[5], m.marks[6]),
      .block_span = span(m.marks[1], m.marks[6] + 1),
      .body_span = span(m.marks[5], m.marks[6]),
      .nested_safety = "flat",
      .under_media = true,
  };
  EXPECT_EQ(list.blocks, (std::vector<StyleBlock>{at_rule, rule}));
  EXPECT_EQ(list.metas,
            (std::vector<SelectorMetaBlock>{
                {.target_span = span(m.marks[3], m.marks[4]), .rule = 1, .branch = 0}}));
  EXPECT_EQ(list.links, (std::vector<WrapperLink>{{.at_rule = media, .under_media = true}}));
}

TEST(StyleBlocks, ChainGrowsInwardAndEndsWithItsWrapper) {
  const StyleBlockList list =
      collect("@media a { @supports b { @layer c { .x { } } } } .y { }", D::Css);
  const std::vector<StyleBlock>& blocks = list.blocks;
  ASSERT_EQ(blocks.size(), 5u);
  const StyleBlock& x = blocks[3];
  std::vector<std::string> names;
  for (const ParserIndexAtRuleContextV0& at_rule : wrapper_chain(list.links, x.wrapper_chain)) {
    names.push_back(at_rule.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"media", "supports", "layer"}));
  EXPECT_TRUE(x.under_media && x.under_supports && x.under_layer);
  // Each wrapper's entry is held once, whatever lies inside it.
  EXPECT_EQ(list.links.size(), 3u);
  EXPECT_EQ(wrapper_chain(list.links, blocks[1].wrapper_chain).size(), 2u);
  EXPECT_TRUE(blocks[1].under_supports && !blocks[1].under_layer);
  // Past the wrappers' close, a rule stands under none of them.
  const StyleBlock& y = blocks[4];
  EXPECT_EQ(y.selector_names, (std::vector<std::string>{"y"}));
  EXPECT_EQ(y.wrapper_chain, 0u);
  EXPECT_FALSE(y.under_media || y.under_supports || y.under_layer);
}

TEST(StyleBlocks, SuffixRuleGetsSpansOfItsNameParts) {
  const Marked m = marked(".^card^ { ^&^__title^ { } }");
  const StyleBlockList list = collect(m.text, D::Scss);
  const std::vector<StyleBlock>& blocks = list.blocks;
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].selector_names, (std::vector<std::string>{"card"}));
  EXPECT_EQ(blocks[0].nested_safety, "flat");
  EXPECT_EQ(blocks[1].selector_names, (std::vector<std::string>{"card__title"}));
  EXPECT_EQ(blocks[1].header_text, "&__title");
  EXPECT_EQ(blocks[1].nested_safety, "bemSuffixSafe");
  // The suffix branch points at the suffix text, not at the `&`.
  EXPECT_EQ(list.metas,
            (std::vector<SelectorMetaBlock>{
                {.target_span = span(m.marks[0], m.marks[1]), .rule = 0, .branch = 0},
                {.target_span = span(m.marks[3], m.marks[4]), .rule = 1, .branch = 0}}));
}

TEST(StyleBlocks, HeaderWithoutClassKeepsItsTextAndGivesNoMetadata) {
  struct Case {
    std::string_view source;
    std::string_view header;
  };
  const Case cases[] = {
      {"div > span { }", "div > span"},
      {":global .x { }", ":global .x"},
      {".a { &:hover { } }", "&:hover"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::vector<StyleBlock> blocks = collect(c.source, D::Scss).blocks;
    ASSERT_FALSE(blocks.empty());
    const StyleBlock& rule = blocks.back();
    EXPECT_TRUE(rule.selector_names.empty());
    EXPECT_EQ(rule.header_text, c.header);
    EXPECT_EQ(rule.selector_text, c.header);
  }
}

// A byte order mark is no part of the first statement: not of its header,
// its wrapper name or its spans.
TEST(StyleBlocks, FirstBlockStartsAfterByteOrderMark) {
  const Marked m = marked("\xEF\xBB\xBF^@media screen { }^");
  const StyleBlockList list = collect(m.text, D::Css);
  ASSERT_EQ(list.blocks.size(), 1u);
  EXPECT_EQ(list.blocks[0].header_text, "@media screen");
  EXPECT_EQ(list.blocks[0].block_span, span(m.marks[0], m.marks[1]));
  ASSERT_EQ(list.links.size(), 1u);
  EXPECT_EQ(list.blocks[0].wrapper_chain, 1u);
  EXPECT_EQ(list.links[0].at_rule.name, "media");
  EXPECT_EQ(list.links[0].at_rule.byte_span, span(m.marks[0], m.marks[1]));
}

// A rule whose body is an indented block takes no brace of a rule nested in
// it: it gives no block, and the nested rule resolves against no parent.
TEST(StyleBlocks, IndentedParentGivesNoBlockToBracedChild) {
  EXPECT_EQ(
      summaries(".a\n  .b { color: red }\n  &__c { }\n", D::Sass),
      (std::vector<std::string>{".a\n  .b => b", ".a\n  .b => __selector_meta:b:flat", "&__c =>"}));
}

// The close of a block is the last `}` of the node, which for an unclosed
// rule is the close of the rule nested in it.
TEST(StyleBlocks, UnclosedRuleEndsAtItsLastBrace) {
  const Marked m = marked(".a {^ .b { ^}^");
  const std::vector<StyleBlock> blocks = collect(m.text, D::Css).blocks;
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks[0].selector_names, (std::vector<std::string>{"a"}));
  EXPECT_EQ(blocks[0].body_span, span(m.marks[0], m.marks[1]));
  EXPECT_EQ(blocks[0].block_span, span(0, m.marks[2]));
}

}  // namespace
}  // namespace style_blocks_test
