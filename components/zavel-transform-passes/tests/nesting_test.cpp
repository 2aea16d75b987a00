/*
 * Tests the unwrapping of nested CSS rules from its text helpers up to the whole pass. The first
 * tests expand selectors, recognise at-rules and read declarations from plain strings. The later
 * ones lower a sheet to IR, run the pass on it and compare the printed source. Alongside, they
 * hold the fragments the walk builds itself to those gained by lowering the edit texts, since both
 * ways must leave the same IR.
 */
#include "zavel-transform-passes/src/domains/nesting.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/lib.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::nesting {
namespace nesting_test {
namespace {

using zavel_syntax::StyleDialect;
using namespace std::string_view_literals;

// The parent list is the outer loop and the nested list the inner one: ".a, .b" with "& > .c, .d"
// gives .a with both, then .b with both. A nested selector without & becomes a descendant of the
// parent.
TEST(NestedSelectorExpansion, WritesEachParentWithEachNestedSelector) {
  struct Case {
    std::string_view parent;
    std::string_view nested;
    // nullopt means the expansion is refused, so the caller gets no selector at all rather than a
    // part of the list.
    std::optional<std::string_view> expanded;
  };
  // The refusals guard meaning. ".a .b" put into ".c &" would read ".c .a .b", which demands that
  // .c stand above .a, while the nested form only needs it above .b. "div" put into ".c&" would
  // run together as ".cdiv", and ".a" into "&-b" as ".a-b", each naming another class. An & inside
  // a quoted string is text and stays. An empty list member, as after the comma in ".a, ", refuses
  // the whole expansion.
  const Case cases[] = {
      {".a, .b", "& > .c, .d", ".a > .c, .a .d, .b > .c, .b .d"},
      {".a, .b", ".c &", ".c .a, .c .b"},
      {".a, .b", "&:hover", ".a:hover, .b:hover"},
      {".a .b", "&.c", ".a .b.c"},
      {".a .b", "&:hover", ".a .b:hover"},
      {"div", "&:hover", "div:hover"},
      {" .a ", "\t&.b ", ".a.b"},
      {".a .b", "& + .c", ".a .b + .c"},
      {".a .b", ".c", ".a .b .c"},
      {".a .b", ".c&", std::nullopt},
      {".a .b", ".c &", std::nullopt},
      {".a .b", "& .c &", std::nullopt},
      {"div", ".c&", std::nullopt},
      {"div", ".c &", ".c div"},
      {"div", ":is(&)", ":is(div)"},
      {"*", "&.x", "*.x"},
      {".a", "&-b", std::nullopt},
      {".a", "&b", std::nullopt},
      {".a", "[title='&'] &", "[title='&'] .a"},
      {".a", ":is(.b .c) &", ":is(.b .c) .a"},
      {"", ".b", std::nullopt},
      {".a", "", std::nullopt},
      {".a, ", ".b", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parent) + " / " + std::string(c.nested));
    EXPECT_EQ(expand_nested_selector(c.parent, c.nested), c.expanded);
  }
  EXPECT_EQ(expand_css_nested_selector(".a", "&:hover"), ".a:hover");
}

// The result grows as the product of both lists. `many` holds 100 selectors, so two nested ones
// give 200 and pass, while `many` with itself would give 10000 and is refused.
TEST(NestedSelectorExpansion, RefusesListsPastItsBound) {
  std::string many = ".s0";
  for (int i = 1; i < 100; ++i) many += ", .s" + std::to_string(i);
  EXPECT_TRUE(expand_nested_selector(many, ".x, .y"));
  EXPECT_FALSE(expand_nested_selector(many, many));
}

// Names are matched without regard to case and as whole words, so "@nester" and "@mediax" fail. A
// @nest prelude must also hold an &, or there is no place to put the parent.
TEST(NestingAtRules, ReadNestAndConditionalGroups) {
  EXPECT_EQ(parse_nest_at_rule_selector("@nest .x &"), ".x &");
  EXPECT_EQ(parse_nest_at_rule_selector("  @NEST\t.x &, &.y"), ".x &, &.y");
  EXPECT_EQ(parse_nest_at_rule_selector("@nest .x"), std::nullopt);
  EXPECT_EQ(parse_nest_at_rule_selector("@nester .x &"), std::nullopt);
  EXPECT_TRUE(is_supported_nested_conditional_group_rule("@media (x)"));
  EXPECT_TRUE(is_supported_nested_conditional_group_rule(" @LAYER base"));
  EXPECT_TRUE(is_supported_nested_conditional_group_rule("@starting-style"));
  EXPECT_FALSE(is_supported_nested_conditional_group_rule("@mediax (x)"));
  EXPECT_FALSE(is_supported_nested_conditional_group_rule("@scope (.a)"));
  // The sv suffix keeps the length of the literal. Without it the text would end at the NUL and
  // read as a plain "@layer", which is supported.
  EXPECT_FALSE(is_supported_nested_conditional_group_rule("@layer\0 x"sv));
}

// Each declaration comes back as "name: value;", with the name in lower case unless it is a custom
// property, and with empty pieces between semicolons dropped. Semicolons inside quotes, brackets
// or url() do not split.
TEST(NestingSegments, CarryOnlyPlainDeclarations) {
  using Texts = std::vector<std::string>;
  EXPECT_EQ(declaration_texts_from_source_segment(" COLOR:red; --X : a ;; background: url(a;b) "),
            (Texts{"color: red;", "--X: a;", "background: url(a;b);"}));
  EXPECT_EQ(declaration_texts_from_source_segment("content: 'a;b:c'; COLOR : x"),
            (Texts{"content: 'a;b:c';", "color: x;"}));
  // Spaces outside ASCII are trimmed as well, here U+00A0 and U+2003.
  EXPECT_EQ(declaration_texts_from_source_segment("\u00a0color:\u2003red\u00a0;"),
            (Texts{"color: red;"}));
  // The unmatched ")" must not upset the bracket depth, or the semicolon after it would not split.
  // Only the first colon ends a name, so "b:c:d" has the value "c:d".
  EXPECT_EQ(declaration_texts_from_source_segment("a: [x;y] ); b:c:d"),
            (Texts{"a: [x;y] );", "b: c:d;"}));
  // Read as plain up to a quote, and then again in full: each declaration once.
  EXPECT_EQ(declaration_texts_from_source_segment("color: red; content: \"x\""),
            (Texts{"color: red;", "content: \"x\";"}));
  // One piece that is not a plain declaration refuses the whole segment. In the last entry "a" has
  // no colon, so the good `content` after it is not returned either.
  for (std::string_view segment :
       {"w: #{$w};", ".m();", "$x: 1;", "*zoom: 1;", "a:;", "a", "f(a:b): c", "a; content: 'x'"}) {
    SCOPED_TRACE(segment);
    EXPECT_EQ(declaration_texts_from_source_segment(segment), std::nullopt);
  }
}

using zavel_transform_cst::transform_ir::TransformIrV0;
using zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source;

// Holds the fragments the walk builds for `source` to those lowering their
// texts gives, and the pass's IR with them to the IR with those; answers
// whether the walk built them.
bool expect_built_fragments_lowered_alike(const TransformIrV0& ir, StyleDialect dialect) {
  namespace ir_transaction = helpers::ir_transaction;
  const NestingUnwrapEditsV0 unwrapped = nesting_unwrap_edits(ir, dialect);
  // With no built fragments passed, each one has to come from lowering the text of its edit. This
  // is the reference for the next call.
  const ir_transaction::IrInsertedFragmentsV0 lowered =
      ir_transaction::inserted_ir_fragments(ir, "nesting-unwrap", unwrapped.edits, {}, dialect);
  const ir_transaction::IrInsertedFragmentsV0 built = ir_transaction::inserted_ir_fragments(
      ir, "nesting-unwrap", unwrapped.edits, unwrapped.built, dialect);
  EXPECT_EQ(built.fragments, lowered.fragments);
  // Both sides must agree on whether there is a printed sheet before its fields can be compared.
  // With none on either side the fragment comparison above still holds.
  EXPECT_EQ(built.printed.has_value(), lowered.printed.has_value());
  if (built.printed && lowered.printed) {
    EXPECT_EQ(built.printed->language, lowered.printed->language);
    EXPECT_EQ(built.printed->source, lowered.printed->source);
    EXPECT_EQ(built.printed->block_spans, lowered.printed->block_spans);
    EXPECT_EQ(built.printed->source_parses_cleanly, lowered.printed->source_parses_cleanly);
  }
  // The pass changes the IR it is given, so each way of getting fragments runs on its own copy of
  // the same start.
  TransformIrV0 with_built = ir;
  TransformIrV0 with_lowered = ir;
  const auto built_count = unwrap_css_nesting_with_ir_transaction_on_ir(with_built, dialect);
  const auto lowered_count = unwrap_css_nesting_with_ir_transaction_on_ir(
      with_lowered, dialect, NestingFragments::Lowered);
  EXPECT_EQ(built_count, lowered_count);
  EXPECT_EQ(with_built, with_lowered);
  // False is no failure: the comparisons above have run either way. Tests that care which way was
  // taken check this result, the others ignore it.
  return !unwrapped.built.empty();
}

// For sheets that are only text. A test that has edited its IR must use the overload above,
// because lowering the text afresh would replace the very nodes it wants to examine.
bool expect_built_fragments_lowered_alike(std::string_view source, StyleDialect dialect) {
  return expect_built_fragments_lowered_alike(
      lower_transform_ir_from_source(source, dialect, "test"), dialect);
}

// A case whose `flat` equals its `source` states that the pass must leave the sheet alone.
struct PassCase {
  std::string_view name;
  std::string_view source;
  std::string_view flat;
  StyleDialect dialect = StyleDialect::Css;
};

void check(std::span<const PassCase> cases) {
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
        c.source, c.dialect, "test");
    const auto count = unwrap_css_nesting_with_ir_transaction_on_ir(ir, c.dialect);
    // An empty optional is a failed pass, while a count of zero is a success that found nothing to
    // unwrap. A failure here leaves `check`, so the cases after it do not run.
    ASSERT_TRUE(count);
    EXPECT_EQ(ir.source, c.flat);
    // Ties the count to the text: zero exactly when nothing changed, so a pass that reports work
    // it did not do, or hides work it did, is caught.
    EXPECT_EQ(*count == 0, c.flat == c.source);
    // Twice over, the flat rules make most of the sheet, which is where the
    // built fragments are spliced.
    expect_built_fragments_lowered_alike(std::string(c.source) + "\n" + std::string(c.source),
                                         c.dialect);
  }
}

// The parent's own declarations come first in one rule, then the nested rules follow in order. A
// nested group is turned inside out, so that @media ends up around .a. A parent with no
// declarations of its own leaves no empty rule behind: ".a { .b { .c { d: e } } }" becomes just
// ".a .b .c { d: e; }".
TEST(NestingUnwrap, FlattensRulesWhoseBodiesItCarriesWhole) {
  const PassCase cases[] = {
      {"rules and groups", ".a { color: red; & .b { color: blue; } @media (x) { color: green; } }",
       ".a { color: red; } .a .b { color: blue; } @media (x) { .a { color: green; } }"},
      {"deeper", "x{} .a { .b { .c { d: e } } } y{}", "x{} .a .b .c { d: e; } y{}"},
      {"a rule inside a group inside the rule", ".a { @media (x) { .b { c: d } } }",
       "@media (x) { .a .b { c: d; } }"},
      {"@nest", ".a { @nest .x & { b: c } }", ".x .a { b: c; }"},
      {"a compound on a complex parent", ".a .b { &.c {x: y} }", ".a .b.c { x: y; }"},
      {"property case", ".a { COLOR: red; --V: 1; .b { c: d } }",
       ".a { color: red; --V: 1; } .a .b { c: d; }"},
      {"spacing written as it reads or normalised",
       ".a { margin:0; padding : 1px ; --X:  Y; top: 0;.b { c: d; } }",
       ".a { margin: 0; padding: 1px; --X: Y; top: 0; } .a .b { c: d; }"},
      {"a list of equal weight", ".a, .b { .c { d: e } }", ".a .c, .b .c { d: e; }"},
      {"a type parent", "div { .c & { x: y } }", ".c div { x: y; }"},
      {"inside a top-level group", "@media (x) { .a { .b { c: d } } }",
       "@media (x) { .a .b { c: d; } }"},
  };
  check(cases);
}

// A rule is unwrapped whole or not at all. Some reasons lie in the cascade: & weighs as much as
// the heaviest selector of its parent list, so splitting ".a, #b" would make ".a .c" lighter than
// it was, and moving `e: f` ahead of the nested rule would change which comes last. A refusal also
// covers what is nested below: under the comment, .b and .c stay as written though they could be
// joined on their own.
TEST(NestingUnwrap, LeavesRulesItCouldNotCarryWhole) {
  const PassCase cases[] = {
      {"no nested rule", ".a { color: red }", ".a { color: red }"},
      {"a comment", ".a { /* c */ .b { c: d } }", ".a { /* c */ .b { c: d } }"},
      {"a nested @font-face", ".a { @font-face { src: x } }", ".a { @font-face { src: x } }"},
      {"a nested @scope", ".a { @scope (.b) { c: d } }", ".a { @scope (.b) { c: d } }"},
      {"@nest without &", ".a { @nest .x { b: c } }", ".a { @nest .x { b: c } }"},
      {"@nest with no selector the parser reads", ".a { @nest ::.x & { b: c } }",
       ".a { @nest ::.x & { b: c } }"},
      {"an empty nested rule", ".a { .b { } }", ".a { .b { } }"},
      {"a compound after a complex parent", ".a .b { .c& {x: y} }", ".a .b { .c& {x: y} }"},
      {"a compound before a type", "div { .c& {x: y} }", "div { .c& {x: y} }"},
      {"a declaration after a nested rule", ".a { .b { c: d } e: f }", ".a { .b { c: d } e: f }"},
      {"parents of differing weight", ".a, #b { .c { d: e } }", ".a, #b { .c { d: e } }"},
      {"a top-level &", "& .a { .b { c: d } }", "& .a { .b { c: d } }"},
      {"a group below a comment", ".a { /* c */ @media (x) { .b { .c { d: e } } } }",
       ".a { /* c */ @media (x) { .b { .c { d: e } } } }"},
      {"an at-rule whose name runs on past a group's", ".a { @layer\0 { b: c } }"sv,
       ".a { @layer\0 { b: c } }"sv},
  };
  check(cases);
}

// The same text can fare differently by dialect. ".a, #b { .c { d: e } }" stays as it is in CSS
// because of the unequal weights, but in SCSS the list is written out to ".a .c, #b .c", as Sass
// itself would do.
TEST(NestingUnwrap, LeavesWhatOtherDialectsMeanAsWritten) {
  const PassCase cases[] = {
      {"interpolation", ".a { w: #{$w}; .b { c: d } }", ".a { w: #{$w}; .b { c: d } }",
       StyleDialect::Scss},
      {"an include", ".a { @include m; .b { c: d } }", ".a { @include m; .b { c: d } }",
       StyleDialect::Scss},
      {"a local variable", ".a { $w: 1px; .b { c: $w } }", ".a { $w: 1px; .b { c: $w } }",
       StyleDialect::Scss},
      {"a line comment", ".a { // c\n .b { c: d } }", ".a { // c\n .b { c: d } }",
       StyleDialect::Scss},
      {"SCSS lists its parents textually", ".a, #b { .c { d: e } }", ".a .c, #b .c { d: e; }",
       StyleDialect::Scss},
      {"Less rules may be mixins", ".a { .b { c: d } }", ".a { .b { c: d } }", StyleDialect::Less},
  };
  check(cases);
}

TEST(NestingUnwrap, BuildsTheFragmentsLoweringWouldGive) {
  struct Shape {
    std::string_view name;
    std::string_view rule;  // "@" stands for the rule's number
    bool built;             // whether a sheet of it alone splices built fragments
  };
  // A shape marked false must still pass each comparison. It only expects that the walk hands over
  // no built fragments, so that the edit texts are lowered instead.
  const Shape shapes[] = {
      {"three deep", ".a@ { color: red; & .b { color: blue; &:hover { color: green; } } }", true},
      {"important and case", ".a@, .c@ { margin: 0 auto !important; > .b { COLOR: Red; } }", true},
      {"groups",
       ".a@ { @media (min-width: 10px) { color: red; .b { x: y } } "
       "@supports (display: grid) { @layer l { z: w; } } }",
       true},
      {"functions and strings",
       ".a@ { width: calc(1px + var(--x, 2px)); content: \"a b\"; "
       ".b { font: 12px/1.5 'X Y', serif; } }",
       true},
      {"a group around", "@media screen { .a@ { color: red; .b { c: d; e: f } .c { g: h } } }",
       true},
      {"a type parent", "div { .c@ & { x: y } }", true},
      {"lists", ".a@ { &.x, & + .y { a: b } }", true},
      {"@nest", ".a@ { @nest .x & { b: c; } }", true},
      {"a plain rule between", ".p@ { a: b } .a@ { .b { c: d } }", true},
      {"group preludes",
       ".a@ { @container card style(--x: 1) { a: b } @supports (color: red) and "
       "selector(a > b) { c: d } @media (min-width: calc(1px + 2px)) { e: f } "
       "@starting-style { g: h } }",
       true},
      {"urls",
       ".a@ { background: url(a.png) no-repeat, url( \"b c\" ); .b { c: URL('b'); "
       "d: image-set(url(x) 1x) } }",
       true},
      {"a url in a string", ".a@ { content: \"url(a)\"; .b { c: d } }", false},
      {"a comment blocks one",
       ".a@ { x: y; .b { c: d; e: f; } .c { g: h; } } .q@ { /*c*/ .b { c: d } }", true},
      {"selector arguments", ".a@ { &:not(.x) { a: b } }", false},
      {"no space after a brace", "@media (x){.a@{.b{c:d}}}", true},
      {"no space after a brace at the top", "@media (x){.a@{.b{c:d}}}.x@{.b{c:d}}", true},
      {"leading space", "\n  .a@ { .b { c: d } }", true},
  };
  // Writes `count` copies of the rule, each on its own line, with their numbers counted from 0 so
  // that the class names differ between copies.
  const auto sheet_of = [](std::string_view rule, int count) {
    std::string sheet;
    for (int i = 0; i < count; ++i) {
      for (const char byte : rule) {
        // Only an @ right after .a, .c, .p or .q is replaced, judged by the text written so far.
        // The @ of an at-rule such as @media follows something else and is copied. In copy 2, ".a@
        // { @nest" becomes ".a2 { @nest".
        if (byte == '@' && sheet.ends_with(".a") + sheet.ends_with(".c") + sheet.ends_with(".p") +
                                   sheet.ends_with(".q") >
                               0) {
          sheet += std::to_string(i);
        } else {
          sheet += byte;
        }
      }
      sheet += '\n';
    }
    return sheet;
  };
  std::string mixed;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string sheet = sheet_of(shape.rule, 3);
    EXPECT_EQ(expect_built_fragments_lowered_alike(sheet, StyleDialect::Css), shape.built);
    // Shapes without built fragments stay out of the mixed sheet, which is expected below to have
    // them.
    if (shape.built) mixed += sheet;
  }
  {
    // A declaration another pass rewrote keeps the nodes it had, not those
    // its new text would lower to: its url() is not taken from them.
    TransformIrV0 ir = lower_transform_ir_from_source(
        ".a0 { b: c; .x { d: e } }\n.a1 { b: c; .x { d: e } }\n", StyleDialect::Css, "test");
    // Bytes 6 to 11 are "b: c;" in the first rule. The second rule keeps its declaration as
    // lowered, yet the result expected below is that nothing is built.
    const helpers::ir_transaction::TransformIrSourceReplacementV0 edits[] = {
        {"b: url(x);", 6, 11, 3}};
    ASSERT_EQ(helpers::ir_transaction::replace_ir_nodes_in_ir(ir, "test", edits), 1u);
    ASSERT_EQ(ir.source, ".a0 { b: url(x); .x { d: e } }\n.a1 { b: c; .x { d: e } }\n");
    SCOPED_TRACE("a rewritten url");
    EXPECT_FALSE(expect_built_fragments_lowered_alike(ir, StyleDialect::Css));
  }
  SCOPED_TRACE("mixed");
  EXPECT_TRUE(expect_built_fragments_lowered_alike(mixed, StyleDialect::Css));
  // Under SCSS the same sheet gets no built fragments, but both ways must still agree.
  EXPECT_FALSE(expect_built_fragments_lowered_alike(mixed, StyleDialect::Scss));
}

TEST(NestingUnwrap, UnwrapsInDocumentOrderRulesAnEditListedOutOfIt) {
  // The rule an earlier pass put in place of the first comes last in node
  // order: the walk takes the rules by where they stand, and names no
  // anchors, since it has not seen that no two rules share a span.
  TransformIrV0 ir = lower_transform_ir_from_source(
      ".p { a: b }\n.q { .x { d: e } }\n.r { .y { f: g } }\n", StyleDialect::Css, "test");
  // The new rule is 11 bytes long like the old one, so the offsets of .q and .r do not move and
  // only the node order differs.
  const helpers::ir_transaction::TransformIrSourceReplacementV0 replaced[] = {
      {".c { e: f }", 0, 11, 0}};
  ASSERT_EQ(helpers::ir_transaction::replace_ir_nodes_with_inserted_ir_roots_in_ir(
                ir, "test", replaced, StyleDialect::Css),
            1u);
  ASSERT_EQ(ir.source, ".c { e: f }\n.q { .x { d: e } }\n.r { .y { f: g } }\n");
  // Replaced nodes can stay in the list marked as deleted, so they have to be skipped to find the
  // first rule that still counts.
  const auto first_live_rule = std::ranges::find_if(ir.nodes, [](const auto& node) {
    return node.kind == zavel_transform_cst::transform_ir::IrNodeKindV0::Rule && !node.deleted;
  });
  ASSERT_NE(first_live_rule, ir.nodes.end());
  // Guards the setup. If the first live rule started at 0, node order and document order would
  // agree here and the checks below would prove nothing.
  ASSERT_GT(first_live_rule->start, 0u) << "the rule written in place of the first comes later";

  const NestingUnwrapEditsV0 unwrapped = nesting_unwrap_edits(ir, StyleDialect::Css);
  ASSERT_EQ(unwrapped.edits.size(), 2u);
  EXPECT_EQ(unwrapped.edits[0].text, ".q .x { d: e; }");
  EXPECT_EQ(unwrapped.edits[1].text, ".r .y { f: g; }");
  EXPECT_TRUE(unwrapped.anchors.empty());
  expect_built_fragments_lowered_alike(ir, StyleDialect::Css);
  ASSERT_EQ(unwrap_css_nesting_with_ir_transaction_on_ir(ir, StyleDialect::Css), 2u);
  EXPECT_EQ(ir.source, ".c { e: f }\n.q .x { d: e; }\n.r .y { f: g; }\n");
}

TEST(NestingUnwrap, UnwrapsARuleAnEarlierInsertionPutInPlace) {
  // The inserted rule must own its own block, not the nested rule's, or the
  // walk refuses it.
  TransformIrV0 ir = lower_transform_ir_from_source(".p { a: b }\n.q { .x { d: e } }\n",
                                                    StyleDialect::Css, "test");
  // Two roots of 30 bytes together take the place of 11, so .q also moves, from offset 12 to 31,
  // and the pass has to work with the shifted positions.
  const helpers::ir_transaction::TransformIrSourceReplacementV0 replaced[] = {
      {".a { .b { c: d } } .c { e: f }", 0, 11, 0}};
  ASSERT_EQ(helpers::ir_transaction::replace_ir_nodes_with_inserted_ir_roots_in_ir(
                ir, "test", replaced, StyleDialect::Css),
            1u);
  ASSERT_EQ(unwrap_css_nesting_with_ir_transaction_on_ir(ir, StyleDialect::Css), 2u);
  // The count of 2 is for .a and .q. The inserted .c has nothing nested and is not edited, so it
  // keeps its text without the closing semicolon that the rewritten rules gain.
  EXPECT_EQ(ir.source, ".a .b { c: d; } .c { e: f }\n.q .x { d: e; }\n");
}

TEST(NestingUnwrap, ReadsBuiltFragmentsInThePrintedSheetOnlyWithoutCssModulesFacts) {
  // A CSS Modules statement or declaration makes lowering read facts of the
  // whole sheet, so the fragments are placed as read alone instead; a
  // marker's first byte elsewhere, or in a longer word, changes nothing.
  const struct {
    // Put after four nested rules. No tail holds a nested rule, so each sheet has the same four
    // edits and only the tail can change how they are placed.
    std::string_view tail;
    // Whether the fragments are expected to be placed in a printed sheet. Marker names count in
    // any case, as in "@VALUE", but must be complete: ":exp" is not ":export".
    bool printed;
  } cases[] = {
      {"", true},
      {".z { color: red; }", true},
      {".z { c: red; }", true},
      {".z { composes: y; }", false},
      {".z { COMPOSES: y; }", false},
      {".z { Composes: y; }", false},
      {":export { a: b; }", false},
      {":Import(\"x\") { a: b; }", false},
      {"@value a: b;", false},
      {"@VALUE a: b;", false},
      {".z:hover { a: b; }", true},
      {".z { a: b; } .y:exp { c: d; }", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    std::string sheet;
    for (int i = 0; i < 4; ++i) {
      sheet += ".a" + std::to_string(i) + " { b: c; .x { d: e; } }\n";
    }
    sheet += c.tail;
    const TransformIrV0 ir = lower_transform_ir_from_source(sheet, StyleDialect::Css, "test");
    const NestingUnwrapEditsV0 unwrapped = nesting_unwrap_edits(ir, StyleDialect::Css);
    ASSERT_EQ(unwrapped.edits.size(), 4u);
    // Must hold before the placing is judged. It shows that built fragments were on offer in each
    // case, so a missing printed sheet below comes from the tail and not from a lack of them.
    ASSERT_EQ(unwrapped.built.size(), 4u);
    const auto placed = helpers::ir_transaction::inserted_ir_fragments(
        ir, "nesting-unwrap", unwrapped.edits, unwrapped.built, StyleDialect::Css);
    EXPECT_EQ(placed.printed.has_value(), c.printed);
  }
}

}  // namespace
}  // namespace nesting_test
}  // namespace zavel_transform_passes::domains::nesting
