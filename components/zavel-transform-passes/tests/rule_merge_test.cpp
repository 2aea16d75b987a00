/*
 * Runs two merging passes over small style sheets and compares the text, the count and the error
 * they give back. One pass joins neighbouring rules of one selector and neighbouring conditional
 * blocks of one prelude; the other lists the selectors of neighbouring rules whose blocks are
 * equal. A test lowers its source to an IR, hands that to a pass, which rewrites it in place, and
 * then reads the IR's source text. The transaction telemetry lives outside the IR, so tests that
 * look at it reset it after lowering and before the pass. The remaining tests call the text
 * helpers directly, with no IR.
 */
#include "zavel-transform-passes/src/domains/rule_merge.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/domains/trivia.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zavel_transform_passes::domains::rule_merge {
namespace rule_merge_test {
namespace {

using zavel_syntax::StyleDialect;
namespace transaction = helpers::ir_transaction;

// Builds a fresh IR for each call, so that a pass may change it without touching another case. A
// test of another dialect has to give the same one here and to the pass, as the preprocessor test
// does.
TransformIrV0 lower(std::string_view source, StyleDialect dialect = StyleDialect::Css) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, dialect, "test");
}

using Pass = IrHelperResult<uint64_t> (*)(TransformIrV0&, StyleDialect);

// One row of a merge table. The count is not the number of rules that went: three rules of one
// selector becoming one count 1, while a sheet in which rules and then media blocks merge counts
// 2. A row that leaves the count out expects 0, and then more than the text is compared.
struct MergeCase {
  std::string_view name;
  std::string_view source;
  std::string_view output;  // the source when nothing merges
  uint64_t count = 0;
};

// Runs one pass over every row. A pass that returns an error ends this function at once, so later
// rows of the table are not run; a wrong count or text is reported and the loop goes on.
void expect_merges(Pass pass, std::span<const MergeCase> cases) {
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TransformIrV0 ir = lower(c.source);
    // The copy is taken before the pass edits the IR in place. Comparing whole IRs also catches a
    // change that leaves the source text alone.
    const TransformIrV0 before = ir;
    // Reset after lowering, so that the comparison below sees what the pass itself did and nothing
    // from an earlier row.
    transaction::reset_structural_ir_transaction_telemetry();
    const IrHelperResult<uint64_t> merged = pass(ir, StyleDialect::Css);
    // Has to stand before the count is read: an error result holds no count to dereference.
    ASSERT_TRUE(merged) << ::testing::PrintToString(merged.error());
    EXPECT_EQ(*merged, c.count);
    EXPECT_EQ(ir.source, c.output);
    if (c.count == 0) {
      // Nothing to merge is no transaction.
      EXPECT_EQ(ir, before);
      EXPECT_EQ(transaction::structural_ir_transaction_telemetry(),
                transaction::TransformStructuralIrTransactionTelemetryV0{});
    }
  }
}

// A join keeps the first rule's selector as spelled and rewrites the braces: `.a{x:1;}`, `.a{y:2}`
// and `.a{z:3}` become `.a { x:1; y:2; z:3; }`, each block's text ended by one `;` and otherwise
// kept. Rows whose output equals their source pin what holds rules apart. Moving `.a{margin:0}` up
// past `.b{x:1}`, for instance, would change which declaration comes last for an element that
// matches both selectors.
TEST(RuleMerging, JoinsNeighbouringRulesOfOneSelectorAndBlocksOfOneCondition) {
  // White space in a selector cannot simply be dropped for the comparison: `.a .b` and `.a.b`
  // select different elements and stay apart, while the spacing around `>` makes no difference and
  // those rules join.
  const MergeCase cases[] = {
      {"two blocks of one selector", ".a { color: red } .a { margin: 0 }",
       ".a { color: red; margin: 0; }", 1},
      {"a run of three, a ';' kept", ".a{x:1;}\n.a{y:2}\n.a{z:3}", ".a { x:1; y:2; z:3; }", 1},
      {"identical blocks", ".a{color:red} .a{color:red}", ".a{color:red} .a{color:red}"},
      {"a comment between", ".a{color:red} /* x */ .a{margin:0}",
       ".a{color:red} /* x */ .a{margin:0}"},
      {"another rule between", ".a{color:red} .b{x:1} .a{margin:0}",
       ".a{color:red} .b{x:1} .a{margin:0}"},
      // An earlier copy of a later rule applies nowhere; deduplication
      // deletes it, and the join's edit takes it along.
      {"an earlier copy between", ".a{x:1} .z{q:1} .a{y:2} .z{q:1}", ".a { x:1; y:2; } .z{q:1}", 1},
      {"a rule between whose twin is in another block",
       ".a{x:1} .z{q:1} .a{y:2} @media print{.z{q:1}}",
       ".a{x:1} .z{q:1} .a{y:2} @media print{.z{q:1}}"},
      {"a descendant combinator", ".a .b{x:1} .a.b{y:2}", ".a .b{x:1} .a.b{y:2}"},
      {"selectors differing in white space only", ".a >\n.b{x:1}\n.a > .b{y:2}",
       ".a >\n.b { x:1; y:2; }", 1},
      {"rules inside a block", "@media print { .a{x:1} .a{y:2} }",
       "@media print { .a { x:1; y:2; } }", 1},
      {"two media blocks of one condition",
       "@media (min-width: 1px) { .a { x: 1 } }\n@media (min-width: 1px) { .b { y: 2 } }",
       "@media (min-width: 1px) { .a { x: 1 } .b { y: 2 } }", 1},
      {"supports blocks, the keyword's case folded",
       "@SUPPORTS (display:grid){.a{x:1}} @supports (display:grid){.b{y:2}}",
       "@supports (display:grid) { .a{x:1} .b{y:2} }", 1},
      {"different preludes",
       "@media (min-width: 1px) { .a { x: 1 } } @media (min-width: 2px) { .b { y: 2 } }",
       "@media (min-width: 1px) { .a { x: 1 } } @media (min-width: 2px) { .b { y: 2 } }"},
      {"media blocks nested in a rule",
       ".p { @media (x) { .a { x: 1 } } @media (x) { .b { y: 2 } } }",
       ".p { @media (x) { .a { x: 1 } } @media (x) { .b { y: 2 } } }"},
      {"container blocks",
       "@container (min-width: 1px) { .a { x: 1 } } @container (min-width: 1px) { .b { y: 2 } }",
       "@container (min-width: 1px) { .a { x: 1 } } @container (min-width: 1px) { .b { y: 2 } }"},
      // Text after a block's last rule would take the next block's first
      // rule into its prelude.
      {"text after a block's last rule",
       "@media print { .a { x: 1 } b: c } @media print { .b { y: 2 } }",
       "@media print { .a { x: 1 } b: c } @media print { .b { y: 2 } }"},
      // The rules merged first make the blocks' insides equal in shape; the
      // blocks are read again from the merged text.
      {"both commits", ".a{x:1} .a{y:2} @media print{.b{z:3}} @media print{.b{w:4}}",
       ".a { x:1; y:2; } @media print { .b{z:3} .b{w:4} }", 2},
  };
  expect_merges(merge_adjacent_same_selector_css_rules_with_ir_transaction_on_ir, cases);
}

// A preprocessor variable is scoped to its block; in CSS the same bytes
// are plain text.
TEST(RuleMerging, KeepsTheBlocksOfPreprocessorVariablesApart) {
  // Joining `.a{$x:1}` with `.a{color:$x}` would bring the variable into the scope of a use that
  // did not see it before, hence 0. The SCSS row without a variable does merge, so the dialect
  // alone does not stop the pass, and the CSS row merges although its string holds both `$` and
  // `@`.
  const struct {
    StyleDialect dialect;
    std::string_view source;
    uint64_t count;
  } cases[] = {
      {StyleDialect::Scss, ".a{$x:1} .a{color:$x}", 0},
      {StyleDialect::Less, ".a{@x:1} .a{color:@x}", 0},
      {StyleDialect::Scss, ".a{x:1} .a{y:2}", 1},
      {StyleDialect::Css, ".a{content:'$@'} .a{y:2}", 1},
  };
  for (const auto& c : cases) {
    TransformIrV0 ir = lower(c.source, c.dialect);
    // The pass is told the dialect again because its answer depends on it, not on the text alone.
    const auto merged =
        merge_adjacent_same_selector_css_rules_with_ir_transaction_on_ir(ir, c.dialect);
    ASSERT_TRUE(merged) << c.source;
    EXPECT_EQ(*merged, c.count) << c.source;
  }
}

// The joined rule lists its selectors with `, ` and takes the first rule's block, spacing
// included. CSS drops a whole rule when one selector of its list is invalid, so a selector a
// browser may not know must not be listed with one it does: `:hovr` keeps its rule alone, and
// `::-moz-selection` joins only a rule with the same vendor pseudo.
TEST(SelectorMerging, ListsTheSelectorsOfNeighbouringEqualBlocks) {
  // The byte rows form a pair: 0x93 by itself is not valid UTF-8 and keeps its rule alone, while
  // the two bytes of `é` are a character and join. Among the spacing rows, `"a: b"` and `"a:b"`
  // are different strings, so blocks that differ there are not equal.
  const MergeCase cases[] = {
      {"blocks equal but for spacing and a ';'", ".a { color: red; } .b { color:red }",
       ".a, .b { color: red; }", 1},
      {"one selector after repeats go", ".a{x:1} .a{x:1}", ".a{x:1} .a{x:1}"},
      {"a repeat inside a run", ".a{x:1} .b{x:1} .a{x:1}", ".a, .b { x:1; }", 1},
      {"the run starts where blocks agree", ".a{x:1} .b{x:2} .c{x:2}", ".a{x:1} .b, .c { x:2; }",
       1},
      {"spacing inside a string", ".a{content:\"a: b\"} .b{content:\"a:b\"}",
       ".a{content:\"a: b\"} .b{content:\"a:b\"}"},
      {"an escaped space before a colon", ".a{x:a\\ :b} .b{x:a\\:b}", ".a{x:a\\ :b} .b{x:a\\:b}"},
      {"a comment between", ".a{x:1} /* c */ .b{x:1}", ".a{x:1} /* c */ .b{x:1}"},
      {"an earlier copy between", ".a{x:1} .z{y:1} .b{x:1} .z{y:1}", ".a, .b { x:1; } .z{y:1}", 1},
      // Blocks compare as deduplication leaves them.
      {"blocks equal once an overridden declaration goes", ".a{color:red} .b{color:blue;color:red}",
       ".a, .b { color:red; }", 1},
      {"an important declaration is not overridden",
       ".a{color:red} .b{color:blue !important;color:red}",
       ".a{color:red} .b{color:blue !important;color:red}"},
      {"known pseudos", ".a:hover{x:1} .b::before{x:1}", ".a:hover, .b::before { x:1; }", 1},
      {"a vendor pseudo beside none", "::-moz-selection{color:red} ::selection{color:red}",
       "::-moz-selection{color:red} ::selection{color:red}"},
      {"the same vendor pseudo", ".a::-moz-selection{color:red} .b::-moz-selection{color:red}",
       ".a::-moz-selection, .b::-moz-selection { color:red; }", 1},
      {"an unknown pseudo first", ".a:hovr{x:1} .b{x:1}", ".a:hovr{x:1} .b{x:1}"},
      {"a byte that is not UTF-8", "\x93{x:1} p{x:1}", "\x93{x:1} p{x:1}"},
      {"a parenthesis after no pseudo", "u({x:1} i{x:1}", "u({x:1} i{x:1}"},
      {"arguments of a functional pseudo", "li:nth-child(2n+1){x:1} i:not(.a){x:1}",
       "li:nth-child(2n+1), i:not(.a) { x:1; }", 1},
      {"a character beyond ASCII", "\xC3\xA9{x:1} p{x:1}", "\xC3\xA9, p { x:1; }", 1},
      {"an unknown pseudo later", ".b{x:1} .a:hovr{x:1}", ".b{x:1} .a:hovr{x:1}"},
      {"an unknown pseudo ends the run", ".a{x:1} .b{x:1} .c:hovr{x:1} .d{x:1}",
       ".a, .b { x:1; } .c:hovr{x:1} .d{x:1}", 1},
      // Selectors and blocks compare as the white-space pass writes them,
      // and a selector's branches are listed once.
      {"blocks and selectors differing in white space",
       ".a >\n.b{margin:0  auto} .c,.a > .b{margin:0 auto}", ".a > .b, .c { margin:0  auto; }", 1},
      // A list joined beside a rule of the same selectors is joined with it,
      // as rule merging would on the next run.
      {"a joined list beside a rule of its selectors", ".a,\n.b{x:1} .a{y:2} .b{y:2}",
       ".a,\n.b { x:1; y:2; }", 1},
      {"rules nested in a rule", ".p { .a { x: 1 } .b { x: 1 } }",
       ".p { .a { x: 1 } .b { x: 1 } }"},
      {"a colon in an attribute selector", "[a=\":hovr\"]{x:1} [b]{x:1}",
       "[a=\":hovr\"], [b] { x:1; }", 1},
  };
  expect_merges(merge_adjacent_same_block_css_selectors_with_ir_transaction_on_ir, cases);
}

// The rules' commit is made, then the blocks' commit refused: it would
// rewrite a prelude the parser flagged. The pass leaves no trace of the
// first.
TEST(RuleMerging, AFailingLaterCommitLeavesTheIrAsItWas) {
  const std::string_view rules = ".a{x:1} .a{y:2}";
  const std::string_view blocks = "@media print,{.b{z:3}} @media print,{.c{w:4}}";
  // Each half runs alone first. The rules merge and the blocks are refused, so the failure of the
  // combined sheet below is known to come after a merge that would have succeeded.
  TransformIrV0 alone = lower(rules);
  EXPECT_EQ(
      merge_adjacent_same_selector_css_rules_with_ir_transaction_on_ir(alone, StyleDialect::Css),
      1u);
  alone = lower(blocks);
  ASSERT_FALSE(
      merge_adjacent_same_selector_css_rules_with_ir_transaction_on_ir(alone, StyleDialect::Css));

  TransformIrV0 ir = lower(std::string(rules) + " " + std::string(blocks));
  const TransformIrV0 before = ir;
  // The runs on the halves may have left counts in the shared telemetry. Without this reset the
  // comparison with a default value below could fail for something this pass did not do.
  transaction::reset_structural_ir_transaction_telemetry();
  const IrHelperResult<uint64_t> merged =
      merge_adjacent_same_selector_css_rules_with_ir_transaction_on_ir(ir, StyleDialect::Css);
  ASSERT_FALSE(merged);
  // The error must come from the transaction; a failure of another shape would mean the pass
  // stopped before the step this test is about.
  EXPECT_TRUE(std::holds_alternative<transaction::TransactionFailure>(merged.error().shape));
  EXPECT_EQ(ir, before);
  EXPECT_EQ(transaction::structural_ir_transaction_telemetry(),
            transaction::TransformStructuralIrTransactionTelemetryV0{});
  // The span batches are kept outside the IR, so putting the IR back does not empty them. A batch
  // left from the first commit would describe edits to a text that the IR no longer holds.
  EXPECT_TRUE(transaction::take_structural_ir_transaction_mutation_span_batches().empty());
}

// Both merges, then the white-space pass as a minifying plan runs them: a
// second round over that output merges nothing more.
TEST(SelectorMerging, LeavesNothingForASecondRoundAfterWhiteSpaceIsStripped) {
  // The sheets spell equal things with different white space, such as `(min-width: 1px)` and
  // `(min-width:1px)`. If a merge took that for a difference, the stripped text would offer the
  // second round a new pair. The second sheet also needs a chain: `.a` and `.b` become the list
  // `.a, .b`, which then equals the selectors of the next rule.
  const std::string_view sheets[] = {
      ".p:before,\n.p:after { bottom: 100% }\n.p:before { color: #eee }\n.p:after { color: #eee }",
      ".a { x: 1 }\n.b { x: 1 }\n.a,.b { y: 2 }",
      ".a { x: 1 }\n.b,\n.a { x: 1 }\n.c { x : 1 ; }",
      ".a > .b { x: 1 }\n.a>.b { y: 2 }\n.c { y: 2 }",
      "@media (min-width: 1px) { .a { x: 1 } }\n@media (min-width:1px) { .b { y: 2 } }",
  };
  // One round: rules, then selectors on the same IR, then white space on the resulting text. It
  // returns that text with the two counts added up.
  const auto round = [](std::string_view sheet) {
    TransformIrV0 ir = lower(sheet);
    const auto rules =
        merge_adjacent_same_selector_css_rules_with_ir_transaction_on_ir(ir, StyleDialect::Css);
    const auto selectors =
        merge_adjacent_same_block_css_selectors_with_ir_transaction_on_ir(ir, StyleDialect::Css);
    EXPECT_TRUE(rules && selectors) << sheet;
    // A failed merge has been reported above and holds no value, so it adds 0 instead of being
    // dereferenced.
    return std::pair(trivia::normalize_css_whitespace_with_lexer(ir.source, StyleDialect::Css).text,
                     (rules ? *rules : 0) + (selectors ? *selectors : 0));
  };
  for (const std::string_view sheet : sheets) {
    const auto [once, merged] = round(sheet);
    // A first round that merged nothing would let the checks on the second pass without testing
    // anything.
    EXPECT_NE(merged, 0u) << sheet;
    const auto [twice, again] = round(once);
    EXPECT_EQ(again, 0u) << once;
    EXPECT_EQ(twice, once);
  }
}

TEST(RuleMerging, LeavesBlocksAJoinCouldReadDifferently) {
  const struct {
    std::string_view block;
    // True when the block has to stay out of a join; nested rules and comments are held as well,
    // even when closed.
    bool held;
  } cases[] = {
      {"color: red", false},
      {"content: \"{ } /*\"", false},
      {"content: \"a\\\"}\"", false},
      {"background: url(a.png)", false},
      {"x: f(a) )", false},
      {".b { c: d }", true},
      {"c: d /* note */", true},
      {"content: \"open", true},
      {"content: \"a\nb\"", true},
      {"x: f(a", true},
      {"x: [a", true},
      {"x: a\\", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(block_may_read_otherwise_joined(c.block), c.held) << c.block;
  }
}

// Each text is trimmed, blank ones vanish without leaving a `;`, and the rest are parted by one
// space. So ` a: 1 ` gives `a: 1;`, while `b: 2;` keeps the `;` it has and gets no second one. No
// blocks at all give an empty text.
TEST(RuleMerging, JoinsBlockTextsEachEndedOnce) {
  const std::vector<std::string_view> blocks = {" a: 1 ", "", "b: 2;", "  ", "c: 3"};
  EXPECT_EQ(join_rule_blocks_for_merge(blocks), "a: 1; b: 2; c: 3;");
  EXPECT_EQ(join_rule_blocks_for_merge({}), "");
}

// The normalized text serves for comparing blocks; a joined rule still shows the first block's own
// spacing. Blanks around `:` and `;` go, and so do empty declarations and the last `;`. The blank
// in `0 auto` parts two values and stays, as do blanks inside strings and one that a backslash
// escapes.
TEST(SelectorMerging, ComparesBlocksWithoutSpacingAroundSeparators) {
  const struct {
    std::string_view block;
    std::string_view normalized;
  } cases[] = {
      {"  color : red ;; ", "color:red"},
      {"a: 1 ;\n b :2", "a:1;b:2"},
      {"margin: 0 auto", "margin:0 auto"},
      {"content: \"a : b ; \" ; x: 'c :'", "content:\"a : b ; \";x:'c :'"},
      {"x: a\\ : b", "x:a\\ :b"},
      {"x:\xC2\xA0y", "x:y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalized_same_block_merge_value(c.block), c.normalized) << c.block;
  }
}

// The key has three kinds of answer. No value means the selector may not be listed with others, an
// empty list means it has no vendor pseudo, and otherwise the list names its vendor pseudos in
// lower case, each once, colons included. The row with `::-MOZ-placeholder`, `:-moz-focusring` and
// `::-moz-placeholder` therefore has two names, and their order is not that of the source.
TEST(SelectorMerging, KeysSelectorsByTheirVendorPseudos) {
  using Key = std::optional<std::vector<std::string>>;
  // An empty list is not the same as no value: it marks a selector that can be merged.
  const Key plain = std::vector<std::string>{};
  // Knowing a pseudo's name is not enough. `:nth-child` needs its arguments, `> c` may open an
  // argument of `:has()` but not of `:is()`, and a class may not follow `::before`. An escaped
  // colon in `.a\:b` or a quoted one in an attribute starts no pseudo.
  const struct {
    std::string_view selector;
    Key key;
  } cases[] = {
      {".a", plain},
      {"a:HOVER::Before, b:not(:focus-visible)", plain},
      {"input::-MOZ-placeholder, a:-moz-focusring, b::-moz-placeholder",
       std::vector<std::string>{":-moz-focusring", "::-moz-placeholder"}},
      {"li:nth-child(2n + 1)", plain},
      {"li:nth-child", std::nullopt},
      {"a:hovr", std::nullopt},
      {"a:not(:hovr)", std::nullopt},
      {"a::", std::nullopt},
      {"a:h\\over", std::nullopt},
      {".a\\:b [x=\"y:z\"] [c|d]", plain},
      {":global(.a)", std::nullopt},
      // A browser rejects these lists whole.
      {"a:not(1)", std::nullopt},
      {"a:is(.b, 2)", std::nullopt},
      {"::slotted(a) ::slotted(b)", std::nullopt},
      {"a::before .b", std::nullopt},
      {"a:after.b", std::nullopt},
      {"::slotted(a):hover, a::before , b:has(> c)", plain},
      {"b:is(> c)", std::nullopt},
      {"a::-moz-placeholder:hover", std::vector<std::string>{"::-moz-placeholder"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(selector_merge_pseudo_key(c.selector), c.key) << c.selector;
  }
}

}  // namespace
}  // namespace rule_merge_test
}  // namespace zavel_transform_passes::domains::rule_merge
