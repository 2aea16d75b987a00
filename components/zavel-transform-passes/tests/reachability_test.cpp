/*
 * Checks how unreachable CSS classes are removed from a style sheet, from the choice made for one
 * selector list up to the edit of a whole sheet. The first tests call the selector plan and the
 * rule liveness check directly; the later ones lower a source to IR, run the pass on it and
 * compare the rewritten source and the reported removals. The last two look at the transaction
 * under the pass, whose telemetry and span batches outlive a single call, so they reset that state
 * before they measure.
 */
#include "zavel-transform-passes/src/domains/reachability.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"
#include "zavel-transform-passes/src/registry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::reachability {
namespace reachability_test {
namespace {

using zavel_syntax::StyleDialect;
using Names = std::vector<std::string>;

TransformIrV0 lower(std::string_view source) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, StyleDialect::Css, "test");
}

TEST(ClassTreeShakePlan, RemovesBranchesWhoseOwnersAreAllUnreachable) {
  const struct {
    std::string_view selector;
    Names reachable;
    std::optional<ClassTreeShakePlan> expected;
  } cases[] = {
      {".btn, .card", {"btn"}, ClassTreeShakePlan{{"card"}, ".btn"}},
      {".card", {"btn"}, ClassTreeShakePlan{{"card"}, std::nullopt}},
      {"div,  .card:hover  ,  .card > a", {"btn"}, ClassTreeShakePlan{{"card"}, "div"}},
      {".btn.card", {"btn"}, std::nullopt},
      {"div", {}, std::nullopt},
      {".x, .y", {}, ClassTreeShakePlan{{"x", "y"}, std::nullopt}},
      {".btn", {" .btn "}, std::nullopt},
      {".x, .y", {"."}, ClassTreeShakePlan{{"x", "y"}, std::nullopt}},
      {".btn, .x", {"\\62 tn"}, ClassTreeShakePlan{{"x"}, ".btn"}},  // one identifier
      {".a\\:b, .x", {}, ClassTreeShakePlan{{"x"}, ".a\\:b"}},       // an escape: unread, kept
      {":is(.a, .b) .c", {"b"}, std::nullopt},
      {":not(.a)", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(selector_list_class_tree_shake_plan(c.selector, c.reachable), c.expected);
  }
}

// This check reads a reachable list without a usable name, empty or just ".", as no reason to call
// a rule dead. The selector plan differs: given the same lists it removes both .x and .y.
TEST(ClassTreeShakeLiveness, ARuleIsDeadOnlyWhenEveryBranchGoes) {
  const std::string_view source = ":global { .g { a: b } } .x, .y { a: b } .btn, .z { a: b }";
  const TransformIrV0 ir = lower(source);
  const auto blocks = css_modules_classes::collect_css_module_scope_blocks_from_ir(ir);
  // The selector must occur in the source, and its rule must hold no nested block, because the
  // slice ends just after the next closing brace. For .g that gives the range from 10 to 21.
  const auto rule = [&](std::string_view selector) {
    const std::size_t start = source.find(selector);
    return SimpleRuleSlice{
        .selector = std::string(selector), .start = start, .end = source.find('}', start) + 1};
  };
  const struct {
    std::string_view selector;
    Names reachable;
    bool live;
  } cases[] = {
      {".x, .y", {"btn"}, false}, {".btn, .z", {"btn"}, true},
      {".g", {"btn"}, true},  // inside a :global wrapper
      {".x, .y", {}, true},   // no name is reachable
      {".x, .y", {"."}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    EXPECT_EQ(rule_slice_matches_reachable_class_context(rule(c.selector), blocks, c.reachable),
              c.live);
    // The overload that takes a prepared name set must give the same answer as the one that takes
    // the plain list.
    EXPECT_EQ(rule_slice_matches_reachable_class_context(rule(c.selector), blocks,
                                                         CssClassNameSet(c.reachable)),
              c.live);
  }
}

// A reported removal in readable form: the removed names joined by commas, and the text of the
// rule they were removed from.
struct Removal {
  std::string name;
  std::string_view rule;
  bool operator==(const Removal&) const = default;
};

// One removal is reported per changed rule, even if several of its branches go. Unlike the
// liveness check, the pass does remove rules when nothing is reachable. Rules inside :global are
// kept, but a :local nested there is open to removal again.
TEST(ClassTreeShakePass, RemovesUnreachableBranchesAndRules) {
  const struct {
    std::string_view name;
    std::string_view source;
    Names reachable;
    std::string_view output;
    std::vector<Removal> removals;
  } cases[] = {
      {"a branch", ".btn, .card { }", {"btn"}, ".btn { }", {{"card", ".btn, .card { }"}}},
      {"a rule", ".card { } i { }", {"btn"}, " i { }", {{"card", ".card { }"}}},
      {"no owner class, or a reachable one",
       "div { } .btn.card { }",
       {"btn"},
       "div { } .btn.card { }",
       {}},
      {"a dotted name", ".btn, .card { }", {".btn"}, ".btn { }", {{"card", ".btn, .card { }"}}},
      {"only a dot", ".x, .y { }", {"."}, "", {{"x,y", ".x, .y { }"}}},
      {"nothing reachable", ".x, .y { }", {}, "", {{"x,y", ".x, .y { }"}}},
      {"white space before the brace",
       ".a,\n.b ,.c\n\n{ d: e }",
       {"c"},
       ".c { d: e }",
       {{"a,b", ".a,\n.b ,.c\n\n{ d: e }"}}},
      {"a rule holding a nested rule",
       ".x { a: b; .y { c: d } }",
       {"q"},
       ".x { a: b;  }",
       {{"y", ".y { c: d }"}}},
      {"after a comment", "/* c */ .x { a: b }", {"q"}, "/* c */ .x { a: b }", {}},
      {"a comment inside", ".x { /* c */ a: b }", {"q"}, ".x { /* c */ a: b }", {}},
      {"an escaped branch", ".a\\:b, .x { }", {"q"}, ".a\\:b { }", {{"x", ".a\\:b, .x { }"}}},
      {"a branch of a rule with a nested selector",
       ".x:not(.b), .a { } .y:is(.b) { }",
       {"a"},
       ".x:not(.b), .a { } ",
       {{"y", ".y:is(.b) { }"}}},
      {"inside :global and a :local nested in it",
       ":global { .x { } :local { .y { } } }",
       {"q"},
       ":global { .x { } :local {  } }",
       {{"y", ".y { }"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransformIrV0 ir = lower(c.source);
    const auto removals =
        registry::tree_shake_css_class_rules_in_ir(ir, StyleDialect::Css, c.reachable);
    ASSERT_TRUE(removals);
    std::vector<Removal> seen;
    for (const auto& removal : *removals) {
      EXPECT_EQ(removal.symbol_kind, "class");
      EXPECT_EQ(removal.reason,
                "selector owner classes were absent from the closed-style-world reachable class "
                "set");
      // Offsets refer to the sheet before the pass, so the text is cut from the case's source and
      // not from the rewritten ir.source. For ".card { } i { }" the range 0 to 9 gives ".card {
      // }", which the output no longer has.
      seen.push_back({removal.name, c.source.substr(removal.start, removal.end - removal.start)});
    }
    EXPECT_EQ(seen, c.removals);
    EXPECT_EQ(ir.source, c.output);
  }
}

TEST(ClassTreeShakePass, CommitsItsReplacementsAndDeletionsAsOneTransaction) {
  TransformIrV0 ir = lower(".a, .b { } .c { }");
  // The counters are kept outside the IR, so commits made earlier would be counted along with this
  // one.
  helpers::ir_transaction::reset_structural_ir_transaction_telemetry();
  ASSERT_TRUE(registry::tree_shake_css_class_rules_in_ir(ir, StyleDialect::Css, Names{"a"}));
  EXPECT_EQ(ir.source, ".a { } ");
  EXPECT_EQ(helpers::ir_transaction::structural_ir_transaction_telemetry().transaction_commit_count,
            1u);
  // One span from the selector's start to the deleted rule's end, in the
  // sheet as it was and as it is.
  const std::vector<std::vector<model::TransformProvenanceMutationSpanV0>> batches{
      {{.source_span_start = 0,
        .source_span_end = 17,
        .generated_span_start = 0,
        .generated_span_end = 7}}};
  EXPECT_EQ(helpers::ir_transaction::take_structural_ir_transaction_mutation_span_batches(),
            batches);
}

TEST(ClassTreeShakePass, AFailingEditLeavesEverythingAsBeforeThePass) {
  TransformIrV0 ir = lower(".a, .b { } .c { }");
  // Collecting and applying are called separately here so that an edit with no target can be added
  // between them.
  CssClassTreeShakeEditsV0 edits = collect_css_class_tree_shake_edits_from_ir(ir, Names{"a"});
  // The first edit rewrites the selector up to the brace, hence the space in ".a "; the second has
  // empty text, which deletes the .c rule.
  ASSERT_EQ(edits.replacements.size(), 2u);
  ASSERT_EQ(edits.replacements[0].text, ".a ");
  ASSERT_EQ(edits.replacements[1].text, "");
  // A rule that is no longer there, after the replacement and the deletion
  // that resolve: the pass is refused whole.
  edits.replacements.push_back(
      {.start = ir.source.size() + 1, .end = ir.source.size() + 1, .target_kind = 0});
  helpers::ir_transaction::reset_structural_ir_transaction_telemetry();
  // Records an earlier commit with one span batch. Without it, telemetry wiped by the failing pass
  // would look the same as telemetry left untouched.
  helpers::ir_transaction::record_ir_transaction_commit_with_spans(1, 2, {{{0, 1}}});
  const auto telemetry_before = helpers::ir_transaction::structural_ir_transaction_telemetry();
  const TransformIrV0 before = ir;
  const auto removals = apply_css_class_tree_shake_edits_in_ir(ir, std::move(edits));
  ASSERT_FALSE(removals);
  EXPECT_TRUE(
      std::holds_alternative<helpers::ir_transaction::NoReplacementTarget>(removals.error().shape));
  // Compares the whole IR and not just its source, so a half-applied edit to the nodes would show
  // as well.
  EXPECT_EQ(ir, before);
  EXPECT_EQ(helpers::ir_transaction::structural_ir_transaction_telemetry(), telemetry_before);
  EXPECT_EQ(helpers::ir_transaction::take_structural_ir_transaction_mutation_span_batches().size(),
            1u);
}

}  // namespace
}  // namespace reachability_test
}  // namespace zavel_transform_passes::domains::reachability
