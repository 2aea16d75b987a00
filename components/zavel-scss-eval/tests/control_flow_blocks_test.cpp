#include "zavel-scss-eval/src/control_flow/blocks.hpp"

#include "base/src/enum_text.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/marked_source.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::blocks {
namespace {

using model::ZavelScssEvalControlFlowBlockV0;
using zavel_syntax::StyleDialect;

std::vector<ZavelScssEvalControlFlowBlockV0> collect(std::string_view source,
                                                     StyleDialect dialect) {
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse(source, dialect);
  return collect_scss_control_flow_blocks(parse.syntax()->root(), source, dialect);
}

// One block on one line: kind, at-rule name, [header], span, successor
// count, and "back" for a back edge.
std::string describe(const ZavelScssEvalControlFlowBlockV0& block) {
  return std::string(base::enum_text(block.kind)) + " " + block.at_rule_name + " [" +
         block.header_text + "] " + std::to_string(block.source_span_start) + ".." +
         std::to_string(block.source_span_end) + " " + std::to_string(block.successor_count) +
         (block.has_back_edge ? " back" : "");
}

struct Expected {
  std::string_view head;  // kind, at-rule name and [header]
  std::size_t start_mark;
  std::size_t end_mark;
  uint64_t successor_count;
  bool has_back_edge = false;
};

struct Case {
  std::string_view source;  // `^` marks the spans' ends
  StyleDialect dialect;
  std::vector<Expected> blocks;
};

void check(const Case& c) {
  SCOPED_TRACE(c.source);
  const zavel_parser::testing::Marked marked = zavel_parser::testing::marked(c.source);
  std::vector<std::string> expected;
  for (const Expected& block : c.blocks) {
    expected.push_back(
        std::string(block.head) + " " + std::to_string(marked.marks[block.start_mark]) + ".." +
        std::to_string(marked.marks[block.end_mark]) + " " + std::to_string(block.successor_count) +
        (block.has_back_edge ? " back" : ""));
  }
  std::vector<std::string> actual;
  for (const ZavelScssEvalControlFlowBlockV0& block : collect(marked.text, c.dialect)) {
    actual.push_back(describe(block));
  }
  EXPECT_EQ(actual, expected);
}

TEST(ControlFlowBlocks, ScssRules) {
  const Case cases[] = {
      {"^@if $a { }^ ^@else { }^",
       StyleDialect::Scss,
       {{"branchIf @if [$a]", 0, 1, 2}, {"branchElse @else []", 2, 3, 1}}},
      // «@else if» is a branch of its own; «iffy» is no «if», whatever the
      // compiler makes of it, and the «if» is matched ASCII case ignored.
      {"^@if $a {}^ ^@else if $b {}^ ^@else iffy {}^ ^@else IF $c {}^",
       StyleDialect::Scss,
       {{"branchIf @if [$a]", 0, 1, 2},
        {"branchElse @else [if $b]", 2, 3, 2},
        {"branchElse @else [iffy]", 4, 5, 1},
        {"branchElse @else [IF $c]", 6, 7, 2}}},
      // An enclosing construct comes before what it holds.
      {"a { ^@if $a { ^@if $b { c: d }^ }^ }",
       StyleDialect::Scss,
       {{"branchIf @if [$a]", 0, 3, 2}, {"branchIf @if [$b]", 1, 2, 2}}},
      {"^@each $x in a, b { }^ ^@for $i from 1 through 3 { a: b }^ ^@while $i > 0 { $i: $i - 1 }^",
       StyleDialect::Scss,
       {{"loop @each [$x in a, b]", 0, 1, 2, true},
        {"loop @for [$i from 1 through 3]", 2, 3, 2, true},
        {"loop @while [$i > 0]", 4, 5, 2, true}}},
      // Rules the grammar could not finish make no block, nor does `if()`
      // outside CSS.
      {"@if $a; @each $x in a b: if($a, 1, 2) }", StyleDialect::Scss, {}},
      // Indented Sass: the header ends where the indented block begins.
      {"^@if $a\n  ^@if $b\n    a: b\n^@else if $c\n  c: d\n^@else\n  e: f\n^",
       StyleDialect::Sass,
       {{"branchIf @if [$a]", 0, 2, 2},
        {"branchIf @if [$b]", 1, 2, 2},
        {"branchElse @else [if $c]", 2, 3, 2},
        {"branchElse @else []", 3, 4, 1}}},
      {"^@each $x in a, b\n  .#{$x}\n    c: d\n^",
       StyleDialect::Sass,
       {{"loop @each [$x in a, b]", 0, 1, 2, true}}},
      // Offsets count from the start of the source, byte order mark
      // included; the header is trimmed of Unicode white space.
      {"\xEF\xBB\xBF^@if $a\xE2\x80\x83{}^", StyleDialect::Scss, {{"branchIf @if [$a]", 0, 1, 2}}},
      // Less has no control flow, whatever its at-rules are named.
      {"@if a { } @each $x in y { }", StyleDialect::Less, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ControlFlowBlocks, CssConditionalsAndIfCalls) {
  const Case cases[] = {
      {"^@when media(width > 1px) { a { b: c } }^ ^@else supports(x: y) { }^ ^@else { }^",
       StyleDialect::Css,
       {{"branchIf @when [media(width > 1px)]", 0, 1, 2},
        {"branchElse @else [supports(x: y)]", 2, 3, 1},
        {"branchElse @else []", 4, 5, 1}}},
      {"^@if media(print) { }^", StyleDialect::Css, {{"branchIf @if [media(print)]", 0, 1, 2}}},
      // A header without a block runs to the first `;`, or else to the end of
      // the rule.
      {"^@when media(x);^ ^@else media(y)^",
       StyleDialect::Css,
       {{"branchIf @when [media(x)]", 0, 1, 2}, {"branchElse @else [media(y)]", 2, 3, 1}}},
      // The call node and the `if()` node inside it are one call; the name
      // is matched ASCII case ignored, and `iff()` is another function.
      {"a { b: ^if( media(x): 1px; else: 2px )^; c: ^IF(style(--x: 1): a)^; d: iff(x) }",
       StyleDialect::Css,
       {{"branchIf if() [media(x): 1px; else: 2px]", 0, 1, 2},
        {"branchIf if() [style(--x: 1): a]", 2, 3, 2}}},
      // An `if()` inside another is a block of its own, after it.
      {"a { b: ^if(^if(x)^: 1; else: 2)^ }",
       StyleDialect::Css,
       {{"branchIf if() [if(x): 1; else: 2]", 0, 3, 2}, {"branchIf if() [x]", 1, 2, 2}}},
      // «if (» is an identifier and a parenthesised group, no call.
      {"a { b: if (x: 1) } @media (x) { a { b: ^if(x: 1)^ } }",
       StyleDialect::Css,
       {{"branchIf if() [x: 1]", 0, 1, 2}}},
      // SCSS control rules are no CSS rules.
      {"a { b: c }", StyleDialect::Css, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ControlFlowBlocks, NodeKeysNameFamilyKindAndSpan) {
  const std::vector<ZavelScssEvalControlFlowBlockV0> scss =
      collect("@each $x in a { } @if $a { }", StyleDialect::Scss);
  ASSERT_EQ(scss.size(), 2u);
  EXPECT_EQ(scss[0].node_key, "scss-control:loop@0..17");
  EXPECT_EQ(scss[1].node_key, "scss-control:branchIf@18..28");
  const std::vector<ZavelScssEvalControlFlowBlockV0> css =
      collect("a { b: if(x: 1) }", StyleDialect::Css);
  ASSERT_EQ(css.size(), 1u);
  EXPECT_EQ(css[0].node_key, "css-value-control:branchIf@7..15");
}

TEST(ControlFlowBlocks, KeysAreStableUnderEditsAfterTheConstruct) {
  const std::string source = "a { @if $a { b: c } @else { b: d } }";
  const std::vector<ZavelScssEvalControlFlowBlockV0> first = collect(source, StyleDialect::Scss);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(collect(source, StyleDialect::Scss), first);
  // Text edited after the construct, including a construct added there.
  const std::vector<ZavelScssEvalControlFlowBlockV0> edited =
      collect(source + "\n.x { @each $i in 1, 2 { y: $i } }", StyleDialect::Scss);
  ASSERT_EQ(edited.size(), 3u);
  EXPECT_EQ(edited[0].node_key, first[0].node_key);
  EXPECT_EQ(edited[1].node_key, first[1].node_key);
}

TEST(ControlFlowBlocks, ElseIfHeaderCondition) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"if $x", "$x"},
      {"  IF\t$x > 1  ", "$x > 1"},
      {"if\xC2\xA0$x", "$x"},  // a no-break space is white space too
      {"if", std::nullopt},
      {"if   ", std::nullopt},
      {"iffy", std::nullopt},
      {"if-x $x", std::nullopt},
      {"if\\41 $x", std::nullopt},
      {"if\xC3\xA9 $x", std::nullopt},
      // Sass ends the word "if" at anything that cannot continue a name.
      {"if($x)", "($x)"},
      {"if/**/$x", "/**/$x"},
      {"if$x", "$x"},
      {"if#{$x}", "#{$x}"},
      {"", std::nullopt},
      {"$x", std::nullopt},
  };
  for (const auto& [header, condition] : cases) {
    SCOPED_TRACE(header);
    EXPECT_EQ(scss_else_if_header_condition(header), condition);
  }
}

TEST(ControlFlowBlocks, StableNodeKey) {
  EXPECT_EQ(
      scss_eval_stable_node_key("scss-call-return", "functionReturn", 0, 18446744073709551615u),
      "scss-call-return:functionReturn@0..18446744073709551615");
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::blocks
