/*
 * Follows declaration values from evaluated CSS through collection, comparison and the final
 * report. Collection turns the CSS into name and value pairs, and each value is then given an
 * abstract value whose kind decides how it is compared with the legacy text. The report counts the
 * kinds and the mismatches over all values. Several results are checked as JSON text, which makes
 * key names and key order part of what is tested.
 */
#include "zavel-scss-eval/src/lib.hpp"

#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-scss-eval/tests/abstract_value_printer.hpp"
#include "zavel-scss-eval/tests/record_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval {
namespace {

using testing::json_text;
using zavel_syntax::StyleDialect;
using Value = zavel_abstract_value::AbstractCssValueV0;

// Ordinary property names are lower-cased while custom ones keep their case, as CSS treats custom
// names as case-sensitive. A comment inside a value drops the whole declaration rather than just
// the comment, so only width is left of the three in that row.
TEST(LegacyDeclarations, ReadNameAndTrimmedValueInDocumentOrder) {
  struct Case {
    std::string_view name;
    std::string_view css;
    StyleDialect dialect;
    std::vector<LegacyDeclarationValue> expected;
  };
  const Case cases[] = {
      {"ordinary name lower-cased", "a { COLOR: RED; }", StyleDialect::Css, {{"color", "RED"}}},
      {"custom name kept, value trimmed",
       "a { --My-Var:  Foo Bar ; }",
       StyleDialect::Css,
       {{"--My-Var", "Foo Bar"}}},
      {"importance is part of the value",
       "a { color: red !important }",
       StyleDialect::Css,
       {{"color", "red !important"}}},
      {"composes",
       ".a { composes: b from './x.css'; }",
       StyleDialect::Css,
       {{"composes", "b from './x.css'"}}},
      {"a comment in the value leaves it out",
       "a { margin: 0 /* gap */ 1px; width: 1px; b: c // x\n; }",
       StyleDialect::Scss,
       {{"width", "1px"}}},
      {"empty values are kept", "a { color: ; }", StyleDialect::Css, {{"color", ""}}},
      {"nested rules, document order",
       "a { x: 1; b { y: 2; } z: 3; }",
       StyleDialect::Scss,
       {{"x", "1"}, {"y", "2"}, {"z", "3"}}},
      {"indented syntax",
       "a\n  color: red\n  b: 1px 2px\n",
       StyleDialect::Sass,
       {{"color", "red"}, {"b", "1px 2px"}}},
      {"no declarations", "", StyleDialect::Css, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole vectors are compared, so an extra, missing or swapped declaration fails as much as a
    // wrong value.
    EXPECT_EQ(collect_legacy_declaration_values(c.css, c.dialect), c.expected);
  }
}

// Here the rendered value is derived from the legacy value itself, so each row is expected to
// match. RED shows the two texts apart: the legacy field keeps its case while the rendered one is
// canonical.
TEST(LegacyDeclarationValue, RendersAndMatchesByKind) {
  struct Case {
    std::string_view legacy;
    std::string_view kind;
    std::string_view rendered;
    bool matches;
  };
  const Case cases[] = {
      {"RED", "exact", "red", true},
      {"10px", "exact", "10px", true},
      {"", "bottom", "", true},
      {"1px +", "raw", "1px +", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legacy);
    const ZavelScssEvalValueOracleV0 value = evaluate_legacy_declaration_value(
        {.property_name = "color", .value = std::string(c.legacy)});
    EXPECT_EQ(value.legacy_value, c.legacy);
    EXPECT_EQ(value.rendered_value, c.rendered);
    EXPECT_EQ(value.matches_legacy, c.matches);
    // The pattern includes the closing quote, so a longer kind name that merely starts with the
    // expected one would not pass.
    EXPECT_NE(json_text(value).find(R"("abstractValueKind":")" + std::string(c.kind) + "\""),
              std::string::npos);
  }
}

TEST(LegacyDeclarationValue, WritesEveryKeyInOrder) {
  EXPECT_EQ(json_text(evaluate_legacy_declaration_value({.property_name = "b", .value = ""})),
            R"({"propertyName":"b","legacyValue":"","abstractValue":{"kind":"bottom"},)"
            R"("abstractValueKind":"bottom","renderedValue":"","matchesLegacy":true})");
}

// Exact and finite-set values compare canonically, so RED equals red. Raw values compare by bytes
// after outer blanks are trimmed, which keeps the double space in a  b significant. Bottom matches
// only blank text, and top does not match even when both texts are identical.
TEST(LegacyMatch, ComparesByTheKindOfTheAbstractValue) {
  const Value exact = zavel_abstract_value::property_value::abstract_css_value_from_text("red");
  struct Case {
    std::string_view name;
    std::string_view legacy;
    std::string_view rendered;
    // The value is given directly instead of being parsed from a text, so a row can pair a text
    // with a kind that parsing might not choose, such as red held as raw.
    Value value;
    bool matches;
  };
  const Case cases[] = {
      {"bottom, blank legacy", " \n", "", Value{Value::Bottom{}}, true},
      {"bottom, legacy text", "a", "", Value{Value::Bottom{}}, false},
      {"exact, canonically equal", "RED", "red", exact, true},
      {"exact, different", "blue", "red", exact, false},
      {"raw, bytes equal after trimming", " a  b ", "a  b", Value{Value::Raw{.value = "a  b"}},
       true},
      {"raw, only canonically equal", "RED", "red", Value{Value::Raw{.value = "red"}}, false},
      {"finite set, a member", "BLUE", "red | blue",
       Value{Value::FiniteSet{.values = {"blue", "red"}}}, true},
      {"finite set, no member", "green", "red | blue",
       Value{Value::FiniteSet{.values = {"blue", "red"}}}, false},
      {"top never matches", "<top>", "<top>", Value{Value::Top{}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(abstract_css_value_matches_legacy(c.legacy, c.rendered, c.value), c.matches);
  }
}

// A hyphen, a hash or a digit next to the match counts as part of a word, while blanks and
// parentheses end one. Blanks around the rendered text are ignored. In xx x x the first hit for x
// x starts at offset 1 and is rejected because of the x before it; the good one starts at offset
// 3, inside the rejected hit, so the search may not resume behind it. An empty rendered value is
// contained only in blank text.
TEST(LegacyContainment, NeedsWordBoundariesOnBothSides) {
  struct Case {
    std::string_view legacy;
    std::string_view rendered;
    bool contained;
  };
  const Case cases[] = {
      {"0 10px auto", "10px", true},
      {"110px", "10px", false},
      {"10px-wide", "10px", false},
      {"#10px", "10px", false},
      {"calc(10px + 1%)", " 10px ", true},
      // The first occurrence is glued to a word; a later one counts.
      {"a10px 10px", "10px", true},
      // An occurrence overlapping a rejected one still counts.
      {"xx x x", "x x", true},
      {"", "", true},
      {" ", "", true},
      {"a", "", false},
      {"", "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.legacy) + " / " + std::string(c.rendered));
    EXPECT_EQ(legacy_declaration_value_contains_rendered_value(c.legacy, c.rendered), c.contained);
  }
}

// One fitting declaration is enough, and a failed one must not end the search: 110px is rejected
// before 10px is found in the next rule.
TEST(LegacyReflection, AnyDeclarationMatchingOrContainingTheValue) {
  const Value px = zavel_abstract_value::property_value::abstract_css_value_from_text("10px");
  struct Case {
    std::string_view css;
    bool reflected;
  };
  const Case cases[] = {
      {"a { margin: 0 10px auto; }", true},
      {"a { width: 110px; } b { height: 10px; }", true},
      {"a { width: 110px; }", false},
      // Property names are not values.
      {"a { 10px: 1; }", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.css);
    EXPECT_EQ(abstract_css_value_reflected_in_legacy_css(c.css, StyleDialect::Css, "10px", px),
              c.reflected);
  }
}

TEST(OracleReport, CountsSourceFactsAndLegacyValues) {
  const ZavelScssEvalOracleReportV0 report = summarize_zavel_scss_eval_oracle(
      "$a: 1px;\n$b: $a;\n.x { width: $b; --c: var(--d); }", StyleDialect::Scss,
      ".x { width: 1px; color: RED; --c: var(--d); height: ; }");
  // Declarations of $a, $b and --c; references to $a, $b and --d. The
  // var() value is raw.
  EXPECT_EQ(report.source_variable_fact_count, 6);
  EXPECT_EQ(report.source_variable_reference_count, 3);
  // The four legacy values split into two exact (1px and RED), one raw (var(--d)) and one bottom
  // (the empty height), so the kind counts add up to the total.
  const std::string text = json_text(report);
  // The text is cut before the values array, so this compares the summary keys and leaves the
  // single records out.
  EXPECT_EQ(text.substr(0, text.find(R"(,"values":)")),
            R"({"schemaVersion":"0","product":"zavel-scss-eval.oracle","mode":"oracleOnly",)"
            R"("dialect":"scss","sourceVariableFactCount":6,"sourceVariableReferenceCount":3,)"
            R"("legacyDeclarationValueCount":4,"exactValueCount":2,"rawValueCount":1,)"
            R"("bottomValueCount":1,"topValueCount":0,"divergenceCount":0,)"
            R"("allLegacyDeclarationValuesPreserved":true,)"
            R"("productOutputSource":"legacyEvaluatedCss")");
}

TEST(OracleReport, OneDivergingValueIsCountedAndClearsThePreservedFlag) {
  ZavelScssEvalOracleReportV0 report =
      summarize_zavel_scss_eval_oracle("", StyleDialect::Css, "a { b: 1px; c: 2px; }");
  ASSERT_EQ(report.values.size(), 2);
  // The flag is changed after the report has been built, yet the JSON must show it. The divergence
  // count and the preserved flag therefore have to be worked out from the values when the report
  // is written.
  report.values[1].matches_legacy = false;
  const std::string text = json_text(report);
  EXPECT_NE(text.find(R"("divergenceCount":1,"allLegacyDeclarationValuesPreserved":false)"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace zavel_scss_eval
