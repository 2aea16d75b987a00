/*
 * Checks how keyframes rules are found and named, how animation declarations refer to them, and
 * how a rule that nothing refers to is deleted. Each source text is lowered to an IR; one
 * collector reads the rule names from it, another the referenced names, and tree shaking compares
 * the two and edits the IR in place. The tests climb in that order, from single keywords and
 * components to whole sheets. In the reference readers an empty list means "read, and no name
 * found", while nullopt means "cannot be known", and a sheet whose references cannot be known
 * loses no keyframes.
 */
#include "zavel-transform-passes/src/domains/keyframes.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/domains/closed_world_rules.hpp"
#include "zavel-transform-passes/src/registry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::keyframes {
namespace keyframes_test {
namespace {

using zavel_syntax::StyleDialect;
using Names = std::vector<std::string>;

TransformIrV0 lower(std::string_view source, StyleDialect dialect = StyleDialect::Css) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, dialect, "test");
}

// The match ignores ASCII case but is otherwise exact: the leading "@" is required, and neither a
// shorter nor a longer word passes. Of the vendor prefixes tried, -webkit- is accepted and -moz-
// is not, which is why the later tests leave @-moz-keyframes rules alone.
TEST(Keyframes, KnowsTheTwoAtKeywordsThatOpenKeyframes) {
  struct Case {
    std::string_view at_keyword;
    bool expected;
  };
  const Case cases[] = {
      {"@keyframes", true},         {"@KEYFRAMES", true},       {"@-webkit-keyframes", true},
      {"@-WebKit-Keyframes", true}, {"@-moz-keyframes", false}, {"keyframes", false},
      {"@keyframe", false},         {"@keyframes-x", false},    {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at_keyword);
    EXPECT_EQ(is_keyframes_at_keyword(c.at_keyword), c.expected);
  }
}

// A plain quoted name loses its quotes, so "spin" and spin compare equal later. A quoted name
// holding an escape keeps both quotes and escape, and comments around the name are dropped.
TEST(KeyframesRules, NamesEachRuleByItsPrelude) {
  const struct {
    std::string_view source;
    StyleDialect dialect;
    // An empty list means that no rule is reported at all, not a rule with an empty name. This is
    // the result for a missing name and for one that a preprocessor has yet to fill in.
    Names names;
  } cases[] = {
      {"@keyframes spin { } @KEYFRAMES Fade{}", StyleDialect::Css, {"spin", "Fade"}},
      {"@keyframes \"spin\" { }", StyleDialect::Css, {"spin"}},
      {"@keyframes 'a b' { }", StyleDialect::Css, {"a b"}},
      {"@keyframes \"a\\62\" { }", StyleDialect::Css, {"\"a\\62\""}},  // an escape: as written
      {"@-webkit-keyframes spin { }", StyleDialect::Css, {"spin"}},
      {"@-moz-keyframes spin { }", StyleDialect::Css, {}},
      {"@media (min-width: 1px) { @keyframes m { } }", StyleDialect::Css, {"m"}},
      {"@keyframes { }", StyleDialect::Css, {}},
      {"@keyframes\u00a0spin { }", StyleDialect::Css, {"spin"}},  // U+00A0 ends the keyword
      {"@keyframes a\\ b { }", StyleDialect::Css, {"a\\ b"}},
      {"@keyframes /* c */ spin /* d */ { }", StyleDialect::Css, {"spin"}},
      {"@keyframes /* c */ 'a b' { }", StyleDialect::Css, {"a b"}},
      {"@keyframes spin\\  { }", StyleDialect::Css, {"spin\\ "}},  // an escaped space
      {"@keyframes #{$name} { }", StyleDialect::Scss, {}},
      {"@keyframes $name { }", StyleDialect::Scss, {}},
      {"@keyframes @{name} { }", StyleDialect::Less, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Names names;
    for (const KeyframesRuleSlice& rule :
         collect_keyframes_rules_from_ir(lower(c.source, c.dialect))) {
      names.push_back(rule.name);
    }
    EXPECT_EQ(names, c.names);
  }
}

TEST(AnimationNames, ReadsAComponentAsANameOnlyWhenItIsOne) {
  const struct {
    std::string_view component;
    // The flag says whether the name was quoted. It has to travel with the text, because a quoted
    // none is a real name while a bare none means no animation.
    std::optional<AnimationNameCandidate> expected;
  } cases[] = {
      {" spin ", AnimationNameCandidate{"spin", false}},
      {"\"spin\"", AnimationNameCandidate{"spin", true}},
      {"'none'", AnimationNameCandidate{"none", true}},
      {"a\\:b", AnimationNameCandidate{"a\\:b", false}},
      {"-x_1", AnimationNameCandidate{"-x_1", false}},
      {"", std::nullopt},
      {"1s", std::nullopt},
      {"-2.5", std::nullopt},
      {"steps(4)", std::nullopt},
      {"a/b", std::nullopt},
      {"a b", std::nullopt},
      {"a,b", std::nullopt},
      {"a[b]", std::nullopt},
      {"a\\", std::nullopt},  // an escape that ends the text
      // White space or a "," an escape takes is the name's.
      {"a\\ b", AnimationNameCandidate{"a\\ b", false}},
      {"\\61 b", AnimationNameCandidate{"\\61 b", false}},
      {" a\\  ", AnimationNameCandidate{"a\\ ", false}},
      {"a\\,b", AnimationNameCandidate{"a\\,b", false}},
      {"\"a\\\"b\"", std::nullopt},
      {"x\"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.component);
    EXPECT_EQ(static_animation_name_candidate(c.component), c.expected);
  }
}

// Layers split at commas outside parentheses, then into components at white space outside
// parentheses and escapes. In "2s steps(4) reverse slide" the time, the timing function and the
// direction keyword are passed over, leaving slide. Keywords match in any case, but a quoted one
// is a name. One unreadable layer makes the whole value nullopt, even when another layer has a
// clear name.
TEST(AnimationNames, TakesTheNamesOfAShorthandAndPassesOverItsKeywords) {
  const struct {
    std::string_view value;
    std::optional<Names> expected;
  } cases[] = {
      {"spin 1s linear infinite", Names{"spin"}},
      {"2s steps(4) reverse slide", Names{"slide"}},
      {"ease-in-out 1s", Names{}},
      {"EASE-IN 1s NONE", Names{}},
      {"\"none\" 1s", Names{"none"}},
      {"a 1s cubic-bezier(0, 0, 1, 1), b 2s, a 3s", Names{"a", "b"}},
      {"\\61  b", Names{"\\61 ", "b"}},  // one space closes the escape, the next separates
      {"\\61 b 1s, 2s c\\ d, e\\,f", Names{"\\61 b", "c\\ d", "e\\,f"}},
      {"a 1s linear(0, 1)", Names{"a"}},
      {"a 1s, , b", std::nullopt},     // an empty layer
      {"a 1s steps(4", std::nullopt},  // an unclosed call
      {"a 1s e(b)", std::nullopt},     // a function no animation value takes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(extract_animation_shorthand_name_candidates(c.value), c.expected);
  }
}

// Names come back once each, in order of first appearance, and a bare none is dropped in any case.
// The -webkit-, -moz- and -o- spellings count as references, the -ms- one does not. A comment
// inside the value or a second !important makes the answer nullopt, while a comment before the
// property or the rule does no harm.
TEST(AnimationNames, CollectsTheReferencesOfKeptRules) {
  const struct {
    std::string_view source;
    // The classes taken as reachable; with an empty list no rule is left out. With {"q"}, a .a
    // rule still counts if it holds a nested rule or sits inside :global, since class shaking does
    // not delete it there.
    Names classes;
    std::optional<Names> expected;
  } cases[] = {
      {".a { animation-name: \"spin\" }", {}, Names{"spin"}},
      {".a { animation-name: spin, none, \"none\", NONE }", {}, Names{"spin", "none"}},
      {".a { animation: spin 1s } .b { animation-name: spin, fade }", {}, Names{"spin", "fade"}},
      {".a { animation-name: spin !important }", {}, Names{"spin"}},
      {".a { ANIMATION: spin 1s }", {}, Names{"spin"}},
      {".a { animation-name: \\61 b, c\\,d, e\\  }", {}, Names{"\\61 b", "c\\,d", "e\\ "}},
      {".a { -webkit-animation: a 1s; -moz-animation-name: b; -o-animation: c 1s }",
       {},
       Names{"a", "b", "c"}},
      {".a { -ms-animation: a 1s; animation-duration: 1s; transition: b 1s }", {}, Names{}},
      {".a { animation: var(--a) }", {}, std::nullopt},
      {".a { animation-name: VAR(--n) }", {}, std::nullopt},
      {".a { animation: a 1s, , b }", {}, std::nullopt},
      {".a { animation: /* c */ spin 1s }", {}, std::nullopt},
      {".a { animation: spin!1s }", {}, std::nullopt},
      {".a { animation-name: spin !important !important }", {}, std::nullopt},
      {".a { /* c */ animation: spin 1s }", {}, Names{"spin"}},
      {"/* c */ .a { animation: spin 1s }", {}, Names{"spin"}},
      {".a { animation: spin 1s; .b { color: red } }", {"q"}, Names{"spin"}},
      // A rule the class tree shaking deletes references nothing, not even
      // what cannot be read.
      {".a { animation: spin 1s } .b { animation: var(--x) }", {"b"}, std::nullopt},
      {".a { animation: spin 1s } .b { animation: var(--x) }", {"a"}, Names{"spin"}},
      {":global { .a { animation: spin 1s } }", {"q"}, Names{"spin"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(collect_referenced_keyframe_names_from_ir(lower(c.source), c.classes), c.expected);
  }
}

// Variables, interpolation and Less escapes get their text only when the preprocessor runs, so the
// names they yield cannot be listed here. The answer must be nullopt rather than an empty list,
// which would let every keyframes rule look unreferenced.
TEST(AnimationNames, ReadsAPreprocessorValueAsUnknown) {
  const struct {
    std::string_view source;
    StyleDialect dialect;
  } cases[] = {
      {".a { animation: $anim 1s }", StyleDialect::Scss},
      {".a { animation-name: #{$n}-x }", StyleDialect::Scss},
      {".a { animation: @anim 1s }", StyleDialect::Less},
      {".a { animation: ~\"spin 1s\" }", StyleDialect::Less},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(collect_referenced_keyframe_names_from_ir(lower(c.source, c.dialect), Names{}),
              std::nullopt);
  }
}

// A rule stays if a kept rule names it, if the caller lists it as reachable, or if some reference
// cannot be read. Escapes need care: names are collected as written, so "\73 pin" and "spin"
// differ as text although CSS reads both as spin (hex 73 is "s"), and neither spelling may cost
// the rule its place.
TEST(KeyframesTreeShake, RemovesTheKeyframesNoKeptRuleNames) {
  const struct {
    std::string_view name;
    std::string_view source;
    Names classes;
    // Names known to be used from outside the sheet; they keep a rule even when no declaration
    // mentions it.
    Names keyframes;
    // Expected names in source order.
    Names removed;
  } cases[] = {
      {"an unreferenced rule",
       "@keyframes spin{} @keyframes fade{} .a{animation:spin 1s linear infinite}",
       {},
       {},
       {"fade"}},
      {"a quoted reference", "@keyframes spin{} .a{animation-name:\"spin\"}", {}, {}, {}},
      {"a quoted rule name", "@keyframes \"spin\"{} .a{animation-name:spin}", {}, {}, {}},
      {"none", "@keyframes none{} .a{animation-name:none}", {}, {}, {"none"}},
      {"a quoted none", "@keyframes none{} .a{animation-name:\"none\"}", {}, {}, {}},
      {"NONE", "@keyframes none{} .a{animation-name:NONE}", {}, {}, {"none"}},
      {"var() in the shorthand", "@keyframes a{} .b{animation:var(--a)}", {}, {}, {}},
      {"var() in the name", "@keyframes a{} .b{animation-name:var(--n)}", {}, {}, {}},
      {"the only reference in a rule the class shaking deletes",
       "@keyframes spin{} .a{animation:spin 1s} .b{}",
       {"b"},
       {},
       {"spin"}},
      {"the only reference inside :global",
       "@keyframes spin{} :global{.a{animation:spin 1s}} .b{}",
       {"b"},
       {},
       {}},
      {"a webkit rule", "@-webkit-keyframes spin{} .a{color:red}", {}, {}, {"spin"}},
      {"a moz rule", "@-moz-keyframes spin{} .a{color:red}", {}, {}, {}},
      {"a rule inside @media", "@media print{@keyframes m{}} .a{color:red}", {}, {}, {"m"}},
      {"a name the bundle reaches", "@keyframes spin{} .a{color:red}", {}, {"spin"}, {}},
      {"a timing function and keywords",
       "@keyframes slide{} @keyframes reverse{} .a{animation:2s steps(4) reverse slide}",
       {},
       {},
       {"reverse"}},
      {"keywords only", "@keyframes x{} .a{animation:ease-in-out 1s}", {}, {}, {"x"}},
      {"after a comment", "@keyframes spin{} /* c */ .a{animation:spin 1s}", {}, {}, {}},
      {"a comment in the body", "@keyframes spin{} .a{/* c */animation:spin 1s}", {}, {}, {}},
      {"a rule holding a nested rule",
       "@keyframes spin{} .a{animation:spin 1s; .b{color:red}}",
       {"b"},
       {},
       {}},
      {"a webkit shorthand", "@keyframes spin{} .a{-webkit-animation:spin 1s}", {}, {}, {}},
      {"an escaped name", "@keyframes \\73 pin{} .a{animation:spin 1s}", {}, {}, {}},
      {"an escaped reference", "@keyframes spin{} .a{animation:\\73 pin 1s}", {}, {}, {}},
      {"an escaped space", "@keyframes a\\ b{} .a{animation:1s a\\ b}", {}, {}, {}},
      {"a comment in the prelude", "@keyframes /* c */ spin{} .a{animation:spin 1s}", {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransformIrV0 ir = lower(c.source);
    // The prediction has to be taken first, because the next call rewrites the IR it reads.
    const auto predicted =
        collect_tree_shake_css_keyframe_removals_from_ir(ir, c.keyframes, c.classes);
    const auto removals =
        registry::tree_shake_css_keyframes_in_ir(ir, StyleDialect::Css, c.keyframes, c.classes);
    ASSERT_TRUE(removals);
    EXPECT_EQ(*removals, predicted);
    Names removed;
    std::string kept(c.source);
    // Offsets refer to the original text, so the erasing runs from the last removal to the first.
    // With removals at 0..14 and 28..42, erasing the first one early would leave the second 14
    // bytes off.
    for (auto it = removals->rbegin(); it != removals->rend(); ++it) {
      EXPECT_EQ(it->symbol_kind, "keyframes");
      EXPECT_EQ(it->reason, "keyframes name was absent from animation references and the "
                            "closed-style-world reachable keyframe set");
      // The offset is checked against the untouched source, as the IR's own text has already
      // changed.
      EXPECT_TRUE(c.source.substr(it->start).starts_with("@"));
      // Inserting at the front undoes the backward walk.
      removed.insert(removed.begin(), it->name);
      kept.erase(it->start, it->end - it->start);
    }
    EXPECT_EQ(removed, c.removed);
    // Building the result separately from the reported ranges shows that nothing outside them
    // changed, white space included.
    EXPECT_EQ(ir.source, kept);
  }
}

// Two rules at different depths must go in one commit. The counter is reset just before the call
// so that earlier commits do not add to it.
TEST(KeyframesTreeShake, DeletesInOneTransactionAndRefusesWithoutChange) {
  const std::string_view source = "@keyframes a{} @media print{@keyframes b{}} .x{color:red}";
  TransformIrV0 ir = lower(source);
  helpers::ir_transaction::reset_structural_ir_transaction_telemetry();
  const auto removals = registry::tree_shake_css_keyframes_in_ir(ir, StyleDialect::Css, {}, {});
  ASSERT_TRUE(removals);
  EXPECT_EQ(removals->size(), 2u);
  // The space after the first rule and the emptied @media block both stay; only the keyframes
  // rules themselves are cut.
  EXPECT_EQ(ir.source, " @media print{} .x{color:red}");
  EXPECT_EQ(helpers::ir_transaction::structural_ir_transaction_telemetry().transaction_commit_count,
            1u);

  // A removal whose rule is gone refuses before anything is deleted.
  TransformIrV0 fresh = lower(source);
  const TransformIrV0 before = fresh;
  std::vector<TransformSemanticRemovalCandidate> stale =
      collect_tree_shake_css_keyframe_removals_from_ir(fresh, {}, {});
  ASSERT_EQ(stale.size(), 2u);
  // The second range now ends at 43 instead of 42, taking in the closing brace of @media, so it
  // fits no rule. The first removal is still valid, and the unchanged IR below shows that it was
  // not applied on its own.
  stale[1].end += 1;
  EXPECT_FALSE(delete_css_keyframe_removals_in_ir(fresh, stale));
  EXPECT_EQ(fresh, before);
}

// The queries the value tree shaking asks read the keyframes as the pass
// does.
TEST(KeyframesTreeShake, AnswersTheClosedWorldQueries) {
  const TransformIrV0 ir = lower("@keyframes \"a\"{} .x{animation:b 1s}");
  const auto& queries = closed_world_rules::default_closed_world_rule_queries();
  EXPECT_EQ(queries.collect_keyframes_rules_from_ir(ir), collect_keyframes_rules_from_ir(ir));
  EXPECT_EQ(queries.collect_keyframes_rules_from_ir(ir).at(0).name, "a");
  // The name b is reported although no rule defines it: references are collected without looking
  // at the rules.
  EXPECT_EQ(queries.collect_referenced_keyframe_names_from_ir(ir, Names{}), Names{"b"});
}

}  // namespace
}  // namespace keyframes_test
}  // namespace zavel_transform_passes::domains::keyframes
