/*
 * Resolves Less variables, properties and indirect references in small sources and checks what a
 * name means at a chosen place. Each source becomes a LessModule, which gives the scope at a
 * marker text and the context that the resolvers read. Text lookups yield a value or nothing,
 * while abstract lookups also yield an outcome and a reason for stopping. The edit tests then
 * collect replacements for a whole source and compare the text after applying them.
 */
#include "zavel-scss-eval/src/less/less_variables.hpp"

#include "zavel-scss-eval/src/less/less_evaluation.hpp"
#include "zavel-scss-eval/src/less/less_literal_edits.hpp"
#include "zavel-scss-eval/tests/less_module.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_variables {
namespace {

using model::StaticValueResolutionOutcome;
using model::StaticValueResolutionReason;
using testing::LessModule;

// The text `name` resolves to from the scope at `marker`; "<none>" when it
// does not resolve, a trailing "~" when the result is escaped.
std::string text_at(const LessModule& module, std::string_view name, std::string_view marker) {
  // Each lookup starts with its own empty active set, so rows cannot influence one another.
  StaticLessActiveSet active;
  // A leading $ selects the property resolver. Other names, including those that start with @@, go
  // to the variable resolver.
  const auto value = name.starts_with('$')
                         ? resolve_static_less_property_value_in_scope_with_position(
                               name, module.scope_at(marker), module.context(), active, 0)
                         : resolve_static_less_variable_value_in_scope(
                               name, module.scope_at(marker), module.context(), active);
  // The resolver has to take out every key it put in, also when it fails or meets a cycle. This
  // check runs before the result is looked at, so it covers the unresolved rows as well.
  EXPECT_TRUE(active.keys.empty());
  if (!value) return "<none>";
  return value->escaped ? value->text + "~" : value->text;
}

// Each call starts with the full fuel limit, so whether a row runs out depends only on the length
// of its own chain.
value_resolution_model::StaticStylesheetAbstractResolution
abstract_at(const LessModule& module, std::string_view name, std::string_view marker) {
  StaticLessActiveSet active;
  const std::size_t scope = module.scope_at(marker);
  return name.starts_with('$')
             ? resolve_static_less_property_abstract_value_in_scope(
                   name, scope, module.context(), active, model::STATIC_VALUE_RESOLUTION_FUEL_LIMIT)
             : resolve_static_less_variable_abstract_value_in_scope(
                   name, scope, module.context(), active,
                   model::STATIC_VALUE_RESOLUTION_FUEL_LIMIT);
}

// A variable's text is resolved where it is used, not where it is declared. With @x: @y, the
// lookup from p: inside .a finds the inner @y and gives red, while the same name from the top
// level gives blue. Within a block the last declaration wins even for an earlier use, which is why
// color reads green.
TEST(LessVariableResolution, ReadsTheVisibleDeclarationLazilyFromTheReferencesScope) {
  struct Case {
    std::string_view source;
    std::string_view name;
    std::string_view marker;
    std::string_view expected;
  };
  // An indirect name may come from a bare word, a string or another variable, but it must end as
  // one usable name: "" and "co lor" resolve to nothing. One escaped part makes the whole result
  // escaped, so @e c ends with the ~ mark. In the last rows plain splicing would change the
  // meaning: length(@l) would receive three arguments, and in 1px + 1em * 2 the product would take
  // in 1em alone.
  const Case cases[] = {
      {"@c: blue; .a { @c: red; p: @c; } .b { q: @c; }", "@c", "p:", "red"},
      {"@c: blue; .a { @c: red; p: @c; } .b { q: @c; }", "@c", "q:", "blue"},
      {".a { color: @c; @c: red; @c: green; }", "@c", "color", "green"},
      {"@x: @y; @y: blue; .a { @y: red; p: @x; }", "@x", "p:", "red"},
      {"@x: @y; @y: blue; .a { @y: red; p: @x; }", "@x", "@x", "blue"},
      {"@a: @b; @b: @a; p: @a;", "@a", "p:", "<none>"},
      {"@name: color; @color: red;", "@@name", "@name", "red"},
      {"@name: \"color\"; @color: red;", "@@name", "@name", "red"},
      {"@name: @other; @other: color; @color: red;", "@@name", "@name", "red"},
      {"@name: \"\"; @color: red;", "@@name", "@name", "<none>"},
      {"@name: \"co lor\"; @color: red;", "@@name", "@name", "<none>"},
      {".a { color: red; p: $color; }", "$color", "p:", "red"},
      {".a { color: red; .b { p: $color; } }", "$color", "p:", "red"},
      {".a { color: red; p: $w; }", "$w", "p:", "<none>"},
      {".a { a: $b; b: $a; }", "$a", "a:", "<none>"},
      {"@e: ~'a b'; @v: @e c;", "@v", "@v", "a b c~"},
      {"@w: 2px; @v: @w + 1px;", "@v", "@v", "3px"},
      {"@v: ~'@{x}';", "@v", "@v", "~'@{x}'~"},
      {".a { width: 3px; @v: $width; }", "@v", "@v", "3px"},
      {"@v: @missing;", "@v", "@v", "<none>"},
      // Spliced as Less reads the reference where it stands.
      {"@l: a, b, c; @v: length(@l);", "@v", "@v", "<none>"},
      {"@e: e('red'); @v: lighten(@e, 10%);", "@v", "@v", "lighten(~\"red\", 10%)~"},
      {"@a: 1px + 1em; @v: @a * 2;", "@v", "@v", "<none>"},
      {"@a: 1px; @v: @a@a;", "@v", "@v", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const LessModule module{std::string(c.source)};
    ASSERT_TRUE(module.ok);
    EXPECT_EQ(text_at(module, c.name, c.marker), c.expected);
  }
}

TEST(LessVariableResolution, LastDeclarationOfABlockKeepsTheRangesOfAll) {
  const LessModule module{".a { color: @c; @c: red; @c: green; }"};
  ASSERT_TRUE(module.ok);
  // The two declarations of @c share one entry, and the entry must exist before begin is
  // dereferenced below.
  ASSERT_EQ(module.variables.size(), 1u);
  // The overridden red declaration still has its range here, so code that works from the ranges
  // can find both declarations and not just the winning one.
  EXPECT_EQ(module.variables.begin()->second.ranges.size(), 2u);
}

// In these rows Top comes without text, for cycles and missing references. Raw keeps the text as
// written because it could not be reduced, and Resolved carries the final value. A cycle is told
// apart from a missing name by its reason alone, since both have the outcome Top.
TEST(LessVariableResolution, AbstractAnswersSayWhyTheyStopped) {
  struct Case {
    std::string_view source;
    std::string_view name;
    std::string_view marker;
    StaticValueResolutionOutcome outcome;
    StaticValueResolutionReason reason;
    std::optional<std::string> rendered;
  };
  using O = StaticValueResolutionOutcome;
  using R = StaticValueResolutionReason;
  const Case cases[] = {
      {"@a: @b; @b: @a;", "@a", "@a", O::Top, R::Cycle, std::nullopt},
      {".a { p: $w; }", "$w", "p:", O::Top, R::UnresolvedReference, std::nullopt},
      {"@a: @nope;", "@a", "@a", O::Top, R::UnresolvedReference, std::nullopt},
      {".a { color: red; p: $color; }", "$color", "p:", O::Resolved, R::Resolved, "red"},
      {".a { a: $b; b: $a; }", "$a", "a:", O::Top, R::Cycle, std::nullopt},
      {"@name: color; @color: red;", "@@name", "@", O::Resolved, R::Resolved, "red"},
      {"@w: 2px; @a: @w * 2;", "@a", "@a", O::Resolved, R::Resolved, "4px"},
      {"@a: ~'@{x}';", "@a", "@a", O::Raw, R::UnsupportedDynamic, "~'@{x}'"},
      {".a { width: 3px; @a: $width 1px; }", "@a", "@a", O::Resolved, R::Resolved, "3px 1px"},
      {"@l: a, b, c; @a: length(@l);", "@a", "@a", O::Raw, R::UnsupportedDynamic, "length(@l)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const LessModule module{std::string(c.source)};
    ASSERT_TRUE(module.ok);
    const auto answer = abstract_at(module, c.name, c.marker);
    EXPECT_EQ(answer.outcome, c.outcome);
    EXPECT_EQ(answer.reason, c.reason);
    EXPECT_EQ(answer.rendered_value, c.rendered);
  }
}

// "@v0: @v1; @v1: @v2; … @vN: 5px;" and a reference to @v0 at its end.
std::string chain(std::size_t steps) {
  // A chain of n steps has n + 1 declarations: chain(2) gives @v0: @v1, @v1: @v2 and @v2: 5px.
  // With zero steps only @v0: 5px is left.
  std::string source;
  for (std::size_t at = 0; at < steps; ++at) {
    source += "@v" + std::to_string(at) + ": @v" + std::to_string(at + 1) + ";\n";
  }
  return source + "@v" + std::to_string(steps) + ": 5px;\n";
}

TEST(LessVariableResolution, FuelBoundsAbstractChainsAndDepthBoundsTextChains) {
  // These lengths lie on either side of the fuel limit: 127 links still resolve, one more exhausts
  // the fuel. The text lookup has a different bound and gives 5px for both.
  for (const std::size_t steps : {127u, 128u}) {
    SCOPED_TRACE(steps);
    const LessModule module{chain(steps)};
    ASSERT_TRUE(module.ok);
    const auto answer = abstract_at(module, "@v0", "@v0");
    EXPECT_EQ(answer.reason, steps == 127 ? StaticValueResolutionReason::Resolved
                                          : StaticValueResolutionReason::FuelExhausted);
    EXPECT_EQ(text_at(module, "@v0", "@v0"), "5px");
  }
  // Past the depth budget a text resolution gives up instead of following
  // the chain down the stack.
  const LessModule deep{chain(100000)};
  ASSERT_TRUE(deep.ok);
  EXPECT_EQ(text_at(deep, "@v0", "@v0"), "<none>");
  // Only ten links remain from this name to the end, so it resolves in the same module. What
  // counts is the distance followed, not the number of declarations.
  EXPECT_EQ(text_at(deep, "@v99990", "@v99990"), "5px");
}

// A reference that cannot be resolved makes the collector refuse the whole source, as with @n: d
// and no @d. References in strings, comments or url() are left alone without causing a refusal.
TEST(LessIndirectReferenceEdits, ReplacesReferencesOutsideStringsAndComments) {
  struct Case {
    std::string_view source;
    // An unchanged source and no value are different expectations: the first means that collection
    // succeeded with nothing to replace.
    std::optional<std::string> evaluated;  // none: the collector refuses
  };
  const Case cases[] = {
      {"@n: c; @c: red; a { b: @@n; }", "@n: c; @c: red; a { b: red; }"},
      {"@n: c; @c: red; a { b: \"@@n\"; /* @@n */ }",
       "@n: c; @c: red; a { b: \"@@n\"; /* @@n */ }"},
      {"@n: c; @c: red; a { b: url(//x/@@n);\n}", "@n: c; @c: red; a { b: url(//x/@@n);\n}"},
      {"@n: c; @c: red; a { b: 1;// @@n\n c: @@n; }",
       "@n: c; @c: red; a { b: 1;// @@n\n c: red; }"},
      {"@n: d; a { b: @@n; }", std::nullopt},
      // A list stays one argument: the reference stays.
      {"@n: l; @l: a, b; a { b: length(@@n); }", "@n: l; @l: a, b; a { b: length(@@n); }"},
      {"a { b: 1; } /* @@n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The open comment is refused by the scope collector too; the edit
    // collector must refuse it on its own.
    const LessModule module{std::string(c.source)};
    const auto edits = less_evaluation::collect_static_less_indirect_variable_reference_edits(
        module.source, module.context(), declarations::StaticStylesheetByteRangeSet());
    // Both sides must agree on refusal before the edits are read; the next line then skips the
    // rows where refusal was expected.
    ASSERT_EQ(edits.has_value(), c.evaluated.has_value());
    if (!edits) continue;
    // There may be more covered entries than edits, but there must be exactly as many replacements
    // as edits.
    EXPECT_LE(edits->edits.size(), edits->covered.size());
    EXPECT_EQ(edits->replacements.size(), edits->edits.size());
    EXPECT_EQ(edits::apply_static_stylesheet_evaluation_edits(module.source, edits->edits),
              c.evaluated);
  }
}

// The same escape is unwrapped after a property colon but kept in a selector. A string holding
// @{x} also stays, because its final text is not known from the literal itself.
TEST(LessLiteralEdits, UnwrapsEscapedStringsInDeclarationValuesOnly) {
  struct Case {
    std::string_view source;
    std::string_view evaluated;
  };
  const Case cases[] = {
      {"a { width: ~'calc(100% - 2px)'; }", "a { width: calc(100% - 2px); }"},
      {"a { b: 1px ~\"x\"; }", "a { b: 1px x; }"},
      {"~'.x' { b: 1; }", "~'.x' { b: 1; }"},
      {"a ~'.x' { b: 1; }", "a ~'.x' { b: 1; }"},
      {"a { b: ~'@{x}'; }", "a { b: ~'@{x}'; }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const LessModule module{std::string(c.source)};
    const auto edits = less_literal_edits::collect_static_less_literal_value_edits(
        module.tokens, declarations::StaticStylesheetByteRangeSet());
    EXPECT_EQ(edits::apply_static_stylesheet_evaluation_edits(module.source, edits),
              std::string(c.evaluated));
  }
}

// Ranges include their start and exclude their end, and they may be given unsorted or overlapping.
// Here 10 to 20 and 15 to 30 act as one range, so 29 is inside and 30 is not. The range from 40 to
// 40 is empty and contains nothing, not even 40.
TEST(LessRangeSet, MergesAndFindsPositions) {
  const declarations::StaticStylesheetByteRangeSet set({{10, 20}, {0, 5}, {15, 30}, {40, 40}});
  for (const std::size_t inside : {0u, 4u, 10u, 29u}) EXPECT_TRUE(set.contains(inside)) << inside;
  for (const std::size_t outside : {5u, 9u, 30u, 40u})
    EXPECT_FALSE(set.contains(outside)) << outside;
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_variables
