/*
 * Pins how CSS is reduced to a map from selector, property and context to the winning value, and
 * how two such maps are compared. Text is lowered to the transform IR, observed under a scope, and
 * then either flattened into lines for table tests or compared with a second observation. The
 * scope decides what is observed at all: source ranges, class names and keyframe names can each
 * narrow it. The comparison tests look at the verdict and at the number of differing keys, since a
 * pass is judged by both.
 */
#include "zavel-transform-passes/src/runtime/semantic_preservation.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::semantic_preservation {
namespace semantic_preservation_test {
namespace {

using zavel_syntax::StyleDialect;

// Parses and lowers in one step, so each test starts from source text. The last argument is just a
// fixed label for these inputs.
TransformIrV0 lower(std::string_view css, StyleDialect dialect = StyleDialect::Css) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(css, dialect,
                                                                                     "test");
}

// The observation of `css` as "selector property context: value" lines.
std::vector<std::string> observe(std::string_view css,
                                 const SemanticObservationScopeV0& scope = {}) {
  // The lines keep the iteration order of the observation, which the expectations show to be key
  // order and not source order: ":root" comes before "div" in the closed-scope test although it is
  // written after it.
  std::vector<std::string> lines;
  for (const auto& [key, value] : semantic_observation(lower(css, scope.dialect), scope)) {
    // The flag is printed apart from the value because the value may itself still hold the
    // "!important" text. A declaration read from source gives "red !important (important)", while
    // one read from facts gives "blue (important)".
    lines.push_back(key.selector + " " + key.property + " [" + key.context + "]: " + value.value +
                    (value.important ? " (important)" : ""));
  }
  return lines;
}

// One entry survives per key. A later declaration replaces an earlier one unless only the earlier
// one is important, so "red !important; color: blue" keeps red, and two important ones again leave
// the later.
TEST(SemanticObservation, ObservesTheLastDeclarationOfEachKey) {
  struct Case {
    std::string_view css;
    std::vector<std::string> observed;
  };
  // Property names are lowercased except custom properties, while values keep their case. Nested
  // selectors are resolved before they become keys. Conditions form the context, outermost first
  // and joined by "|", as in "@media x|@supports y". A single named layer and "@scope" leave the
  // context empty, but an anonymous layer or a list of layer names stays in it.
  const Case cases[] = {
      {"a { color: red; color: blue }", {"a color []: blue"}},
      {"a { color: red !important; color: blue }", {"a color []: red !important (important)"}},
      {"a { color: red !important; color: blue !important }",
       {"a color []: blue !important (important)"}},
      {"a, b { COLOR: Red }", {"a color []: Red", "b color []: Red"}},
      {"a { --Brand: x }", {"a --Brand []: x"}},
      // The later rule wins even when its declarations are read from its
      // nodes, because a comment keeps them from being read as one text.
      {"a { color: red } a { color: blue; /* note */ }", {"a color []: blue"}},
      {"a { color: red; /* x */ color: blue }", {"a color []: blue"}},
      {".a { .b { c: d } }", {".a .b c []: d"}},
      {".a { &:hover { c: d } }", {".a:hover c []: d"}},
      {"@layer x { a { c: d } }", {"a c []: d"}},
      {"@layer { a { c: d } }", {"a c [@layer]: d"}},
      {"@layer x, y { a { c: d } }", {"a c [@layer x,y]: d"}},
      {"@media  Screen  { a { c: d } }", {"a c [@media Screen]: d"}},
      {"@scope (:root) { a { c: d } }", {"a c []: d"}},
      {"@media x { @supports y { a { c: d } } }", {"a c [@media x|@supports y]: d"}},
      {"a { @media x { c: d } }", {"a c [@media x]: d"}},
      // The rule itself is never observed; its entry is, as an @value fact
      // and as a custom-property export fact.
      {":export { a: b }",
       {"css-module-value-export a [css-modules]: b",
        "custom-property-export a [css-custom-properties]: b"}},
      {":import(\"x\") { a: b }", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    EXPECT_EQ(observe(c.css), c.observed);
  }
}

// Reads a declaration straight from its text. The 7 handed in must come back untouched in the
// third field, and text that is not one whole declaration must give no result.
TEST(SemanticObservation, ReadsOneDeclaration) {
  struct Case {
    std::string_view text;
    std::optional<SemanticDeclarationV0> declaration;
  };
  // Importance is recognised with or without spaces and in either case, yet its text stays in the
  // value. A colon, semicolon or brace inside quotes or parentheses does not end anything. A
  // comment, an empty name or an empty value makes the reader decline.
  const Case cases[] = {
      {"Color :  RED", SemanticDeclarationV0{"color", "RED", 7, false}},
      {"color: red!important", SemanticDeclarationV0{"color", "red!important", 7, true}},
      {"color: red ! IMPORTANT", SemanticDeclarationV0{"color", "red ! IMPORTANT", 7, true}},
      {"content: \"a;b:{\"", SemanticDeclarationV0{"content", "\"a;b:{\"", 7, false}},
      {"background: url(a:b)", SemanticDeclarationV0{"background", "url(a:b)", 7, false}},
      {"color: red /* x */", std::nullopt},
      {"color:", std::nullopt},
      {": red", std::nullopt},
      {"no colon", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(semantic_declaration_from_source(c.text, 7), c.declaration);
  }
}

// Each row states whether the output may replace the input. Rows expecting false matter as much as
// the others: a comparison that is too lenient would let a change of meaning through.
TEST(SemanticComparison, KeepsWhatOnlyChangesTheLayout) {
  struct Case {
    std::string_view input;
    std::string_view output;
    bool preserved;
  };
  // Values are compared as text, so "RED" against "red" or "red!important" against "red
  // !important" counts as a difference even though browsers treat them alike. Rules with different
  // keys may swap places, but swapping two declarations of one key changes its winner from d to c.
  // A space before ":hover" or ".b" is a descendant combinator, so dropping it must be noticed.
  const Case cases[] = {
      {"a { color: red }", "a {\n    color : red;\n}", true},
      {"a { b: c } /* note */ d { e: f }", "a { b: c } d { e: f }", true},
      {"a { COLOR: red }", "a { color: red }", true},
      {"a { color: RED }", "a { color: red }", false},
      {"a { color: red!important }", "a { color: red !important }", false},
      {".a { .b { c: d } }", ".a .b { c: d }", true},
      {"a { b: c } d { e: f }", "d { e: f } a { b: c }", true},
      {"a, b { c: d }", "a { c: d } b { c: d }", true},
      {"a { b: c; b: d }", "a { b: d; b: c }", false},
      {"a { b: c !important; b: d }", "a { b: c !important }", true},
      {"@media x { a { b: c } }", "a { b: c }", false},
      // Printers respace preludes and selector lists where spacing means nothing.
      {"@media (min-width: 1px) { a { b: c } }", "@media(min-width:1px) { a { b: c } }", true},
      {"a:not(.b,.c) { d: e }", "a:not(.b, .c) { d: e }", true},
      {"@supports selector(a :hover) { a { b: c } }", "@supports selector(a:hover) { a { b: c } }",
       false},
      {"a .b { c: d }", "a.b { c: d }", false},
      // A ";" inside a comment splits nothing.
      {"a { b: c; /* x; y */ d: e }", "a { b: c;\n  d: e }", true},
      {"", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " -> " + std::string(c.output));
    EXPECT_EQ(compare_transform_css_semantics_v0(c.input, c.output, StyleDialect::Css).preserved,
              c.preserved);
  }
}

TEST(SemanticComparison, CountsEveryKeyThatDiffersOnce) {
  // The totals count keys and not rules: the first rule gives two input entries and the second
  // one, hence 3. Mismatches are counted over the keys of both sides together, which is how 4 can
  // exceed either total.
  const TransformSemanticPreservationDecisionV0 decision = compare_transform_css_semantics_v0(
      "a { b: c; d: e } f { g: h }", "a { b: x } i { j: k }", StyleDialect::Css);
  // a b changed, a d and f g gone, i j new.
  EXPECT_EQ(decision, (TransformSemanticPreservationDecisionV0{.pass_id = EXTERNAL_CSS_LOWERING,
                                                               .preserved = false,
                                                               .input_entry_count = 3,
                                                               .output_entry_count = 2,
                                                               .mismatch_count = 4}));
  // Two empty sheets must equal a decision with nothing but its pass name set, so the defaults
  // have to read as preserved with zero counts.
  const auto empty = compare_transform_css_semantics_v0("", "", StyleDialect::Css);
  EXPECT_EQ(empty, (TransformSemanticPreservationDecisionV0{.pass_id = EXTERNAL_CSS_LOWERING}));

  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, decision);
  // The two raw literals join into one object. The check is on exact text, so the order and
  // spelling of the fields are pinned along with their values.
  EXPECT_EQ(writer.take_text(),
            R"({"passId":"external-css-lowering","preserved":false,"inputEntryCount":3,)"
            R"("outputEntryCount":2,"mismatchCount":4})");
}

// A rule that the input scope projects away may be missing from the output without counting as a
// loss.
TEST(SemanticComparison, ExcludesWhatTheProjectionAllowsToBeRemoved) {
  const std::string input = ".a { b: c } .d { e: f } .g { h: i; j: k }";
  const TransformIrV0 before = lower(input);
  const std::size_t middle = input.find(".d");
  // The offsets come from the same string that was lowered, so they line up with its source
  // positions. Here they are 12, the dot of ".d", and 23, the space after its closing brace.
  const SemanticObservationScopeV0 projected{.excluded_ranges = {{middle, input.find(" .g")}}};
  const struct {
    std::string_view output;
    bool preserved;
    uint64_t mismatches;
  } cases[] = {
      {".a { b: c } .g { h: i; j: k }", true, 0},
      // Both keys of .g lost, and .d seen although the input had it projected away.
      {".a { b: c } .d { e: f }", false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    // Only the input gets the excluded range; the output is observed in full. A ".d" left in the
    // output is therefore an extra key, and with the two lost keys of ".g" that makes 3
    // mismatches.
    const auto decision = compare_semantic_observation_for_pass_with_scopes(
        "tree-shake-class", before, lower(c.output), projected, {});
    EXPECT_EQ(decision.preserved, c.preserved);
    EXPECT_EQ(decision.mismatch_count, c.mismatches);
  }
}

// With a closed list of class names, a selector using a class outside the list is not observed.
// Selectors without a class, such as "div" and ":root", remain.
TEST(SemanticComparison, ObservesOnlyTheClosedClassScope) {
  // The names are given in two spellings on purpose: " .a" with a space and a dot, and a bare "b".
  // Both have to match their class.
  const SemanticObservationScopeV0 scope{.closed_class_names =
                                             std::vector<std::string>{" .a", "b"}};
  EXPECT_EQ(
      observe(".a { c: d } .b:hover { c: d } .x { c: d } div { c: d } :root { c: d }", scope),
      (std::vector<std::string>{".a c []: d", ".b:hover c []: d", ":root c []: d", "div c []: d"}));
  // The literal is the selector ".a\:b", whose escaped colon belongs to the class name, so it has
  // to be unescaped before the lookup finds "a:b".
  EXPECT_TRUE(selector_is_reachable_in_closed_class_scope(".a\\:b", {"a:b"}));
  // An empty list is still a closed scope: no class is reachable, which differs from leaving the
  // list unset.
  EXPECT_FALSE(selector_is_reachable_in_closed_class_scope(".a", {}));
}

TEST(SemanticObservation, GatesKeyframesByName) {
  const SemanticObservationScopeV0 scope{.observed_keyframe_names =
                                             std::vector<std::string>{"kept"}};
  // Only the named animation is observed, and its name becomes part of the context, so equal steps
  // of two animations would not share a key.
  EXPECT_EQ(observe("@keyframes kept { to { a: b } } @keyframes gone { to { a: c } }", scope),
            (std::vector<std::string>{"to a [@keyframes kept]: b"}));
}

TEST(SemanticObservation, ReadsDeclarationFactsWhenAsked) {
  const SemanticObservationScopeV0 scope{.use_declaration_facts = true};
  // In this mode the value comes without its "!important" text, and only the flag carries the
  // importance. The comment between the declarations does not disturb the result.
  EXPECT_EQ(observe("a { color: red; /* x */ color: blue !important }", scope),
            (std::vector<std::string>{"a color []: blue (important)"}));
}

TEST(SemanticObservation, DescribesItsSurface) {
  const model::TransformSemanticObservationSurfaceV0 surface =
      semantic_observation_surface_descriptor();
  // Only the sizes are pinned, so adding or dropping an axis in the descriptor means changing
  // these counts as well.
  EXPECT_EQ(surface.unobserved_axes.size(), 8u);
  EXPECT_EQ(surface.key_axes.size(), 3u);
}

}  // namespace
}  // namespace semantic_preservation_test
}  // namespace zavel_transform_passes::runtime::semantic_preservation
