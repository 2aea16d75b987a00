/*
 * Tests the builders that turn a source text, its edits and its resolved replacements into an
 * evaluation record. Most tests go through build, which fills in fixed counts and defaults to one
 * small SCSS source, so each test varies only the edits, replacements or evaluated text. The
 * builder normalizes the edits, applies them to the source to get the native output, and
 * classifies each edit by looking for a replacement of the same range. The last test covers the
 * other builder, which makes a record without edits for sources that keep something dynamic.
 */
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"

#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-scss-eval/src/scss/scss_evaluation.hpp"
#include "zavel-scss-eval/tests/abstract_value_printer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using edits::StaticStylesheetEvaluationEdit;
using model::StaticStylesheetNativeEditKind;
using model::ZavelScssEvalResolvedReplacementV0;
using reports::build_static_stylesheet_evaluation_report_with_value_resolution;
using zavel_abstract_value::property_value::abstract_css_value_from_text;
using zavel_syntax::StyleDialect;
using Value = zavel_abstract_value::AbstractCssValueV0;

// "$w: 10px; .a { b: $w; }" with the declaration removed and $w replaced.
constexpr std::string_view SOURCE = "$w: 10px; .a { b: $w; }";
// Starts with a space because the removed range covers bytes 0 to 9, "$w: 10px;", and the space at
// index 9 stays.
constexpr std::string_view EVALUATED = " .a { b: 10px; }";

// Offsets are half-open byte ranges into SOURCE: 18 to 20 is the "$w" after "b: ". The later edit
// comes first on purpose, so the tests also show that the builder sorts by position.
std::vector<StaticStylesheetEvaluationEdit> folding_edits() {
  return {{.replacement = "10px", .start = 18, .end = 20},
          {.replacement = "", .start = 0, .end = 9}};
}

// Returns no record when the builder refuses the edits. The truthiness counts are 1, 2 and 3 so
// that a mix-up between those fields would show in a test.
std::optional<model::ZavelScssEvalStaticStylesheetEvaluationV0>
build(std::vector<StaticStylesheetEvaluationEdit> edits,
      std::vector<ZavelScssEvalResolvedReplacementV0> replacements,
      std::string_view source = SOURCE, std::string_view evaluated = EVALUATED,
      StyleDialect dialect = StyleDialect::Scss) {
  return build_static_stylesheet_evaluation_report_with_value_resolution(
      source, dialect, std::string(evaluated), std::move(edits), std::move(replacements),
      reports::build_static_value_resolution_report("scss", {}), {.raw_includes = 2},
      {.value_truthiness_count = 1, .contextual_fallback_count = 2, .contextual_conflict_count = 3});
}

TEST(EvaluationRecordBuilder, ClassifiesNormalizedEditsAgainstTheReplacements) {
  const auto record =
      build(folding_edits(), {reports::resolved_replacement_value("$w", 18, 20, "10px")});
  ASSERT_TRUE(record);
  EXPECT_EQ(record->native_edit_output, EVALUATED);
  EXPECT_EQ(record->evaluated_css, EVALUATED);
  ASSERT_EQ(record->native_edits.size(), 2u);
  // Index 0 is the removal although it was passed second, since the record holds the edits in
  // source order. It has no replacement and an empty text, so it carries no abstract value.
  EXPECT_EQ(record->native_edits[0].edit_kind, StaticStylesheetNativeEditKind::StructuralRemoval);
  EXPECT_EQ(record->native_edits[0].abstract_value, std::nullopt);
  EXPECT_EQ(record->native_edits[1].edit_kind, StaticStylesheetNativeEditKind::ValueReplacement);
  EXPECT_EQ(record->native_edits[1].abstract_value, abstract_css_value_from_text("10px"));
  // The rendered text "10px" is found in the output, which makes the single replacement count as
  // reflected.
  EXPECT_EQ(record->reflected_replacement_count, 1u);
  EXPECT_EQ(record->preserved_raw_include_count, 2u);
  EXPECT_EQ(record->control_flow_contextual_truthiness_conflict_count, 3u);
  EXPECT_EQ(record->oracle.values.size(), 1u);
}

TEST(EvaluationRecordBuilder, NativeEditKinds) {
  using Kind = StaticStylesheetNativeEditKind;
  // Keeps the range 18 to 20 fixed and sets text and rendered value apart, because an edit may
  // match either of them. The abstract value is still taken from the text: "1px +" gives a raw
  // value even where "10px" was what matched.
  const auto replacement = [](std::string text, std::optional<std::string> rendered) {
    auto value = reports::resolved_replacement_value("$w", 18, 20, std::move(text));
    value.rendered_value = std::move(rendered);
    return value;
  };
  struct Case {
    std::string_view name;
    std::string edit_text;
    std::vector<ZavelScssEvalResolvedReplacementV0> replacements;
    Kind kind;
    std::optional<Value> abstract_value;
  };
  const Value exact = abstract_css_value_from_text("10px");
  const Case cases[] = {
      {"the rendered value matches, the text does not",
       "10px",
       {replacement("1px +", "10px")},
       Kind::ValueReplacement,
       Value{Value::Raw{.value = "1px +"}}},
      {"the first of two replacements of the range decides",
       "10px",
       {replacement("10px", "10px"), replacement("10px", std::nullopt)},
       Kind::ValueReplacement,
       exact},
      {"a replacement of another range", "10px", {}, Kind::StructuralReplacement, std::nullopt},
      {"an empty text without replacement", "", {}, Kind::StructuralRemoval, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZavelScssEvalResolvedReplacementV0> replacements = c.replacements;
    // An empty list in the table does not mean that none is passed. A replacement with the same
    // text but range 0 to 2 is added, so the range alone keeps it from matching the edit at 18 to
    // 20.
    if (c.replacements.empty()) {
      replacements.push_back(reports::resolved_replacement_value("$w", 0, 2, c.edit_text));
    }
    // The evaluated text fits only the "10px" edits. For the empty edit it differs from the
    // rebuilt output, which does not stop the record from being built.
    const auto record = build({{.replacement = c.edit_text, .start = 18, .end = 20}},
                              std::move(replacements), SOURCE, "$w: 10px; .a { b: 10px; }");
    ASSERT_TRUE(record);
    ASSERT_EQ(record->native_edits.size(), 1u);
    EXPECT_EQ(record->native_edits[0].edit_kind, c.kind);
    EXPECT_EQ(record->native_edits[0].abstract_value, c.abstract_value);
  }
}

TEST(EvaluationRecordBuilder, ReflectionNeedsARenderedValue) {
  // The output does contain "10px", so this replacement goes uncounted only because its rendered
  // value is gone.
  auto unrendered = reports::resolved_replacement_value("$w", 18, 20, "10px");
  unrendered.rendered_value = std::nullopt;
  const auto record =
      build(folding_edits(), {unrendered, reports::resolved_replacement_value("$v", 0, 0, "9px")});
  ASSERT_TRUE(record);
  EXPECT_EQ(record->resolved_replacements.size(), 2u);
  // 9px is nowhere in the output and the other has no text to look for.
  EXPECT_EQ(record->reflected_replacement_count, 0u);
}

TEST(EvaluationRecordBuilder, EditsAreNormalizedOrRefused) {
  auto doubled = folding_edits();
  // An exact copy of an edit is dropped, not treated as an overlap with itself, so two of the
  // three remain.
  doubled.push_back(doubled.front());
  const auto record = build(doubled, {});
  ASSERT_TRUE(record);
  EXPECT_EQ(record->native_edits.size(), 2u);
  EXPECT_EQ(record->native_edit_output, EVALUATED);

  auto overlapping = folding_edits();
  // The range 5 to 12 cuts into the removal at 0 to 9. No order of applying them would be clear,
  // so the whole build is refused.
  overlapping.push_back({.replacement = "x", .start = 5, .end = 12});
  EXPECT_FALSE(build(overlapping, {}));
  // A lone edit, so overlap plays no part: its end, 99, lies past the 23 bytes of SOURCE.
  EXPECT_FALSE(build({{.replacement = "x", .start = 3, .end = 99}}, {}));
}

TEST(EvaluationRecordBuilder, NativeOutputIsRebuiltFromTheEdits) {
  // An evaluated CSS that the edits do not produce is reported, not hidden.
  const auto record = build(folding_edits(), {}, SOURCE, ".a { b: 10px; }");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->native_edit_output, EVALUATED);
  // The two texts differ by the leading space alone, so neither is trimmed before being stored.
  EXPECT_NE(record->native_edit_output, record->evaluated_css);
}

TEST(PreservedEvaluationRecord, ReportsOnlyWhatStayedDynamic) {
  struct Case {
    std::string_view source;
    reports::StaticStylesheetPreservedCounts counts;
    bool reported;
  };
  // Either a nonzero count or an unresolved value is enough for a report, as the second and third
  // cases show. Both need a value resolution first: in the last case the raw call is counted and
  // still nothing is reported.
  const Case cases[] = {
      // Every value resolves and nothing was counted: nothing to report.
      {"$a: 1px; .x { b: $a; }", {}, false},
      {"$a: 1px; .x { b: $a; }", {.dynamic_loops = 1}, true},
      // An undeclared reference is top.
      {"$a: 1px; .x { b: $nope; }", {}, true},
      // No value resolution at all.
      {"$a: 1px !important; .x { b: $nope; }", {.raw_calls = 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto record =
        scss_evaluation::build_static_stylesheet_preserved_evaluation_report_with_counts(
            c.source, StyleDialect::Scss, c.counts);
    ASSERT_EQ(record.has_value(), c.reported);
    // The expected absence was checked just above, and reading an empty optional would be
    // undefined.
    if (!record) continue;
    // Nothing is edited in a preserved record, so both texts are the source, unchanged.
    EXPECT_EQ(record->evaluated_css, c.source);
    EXPECT_EQ(record->native_edit_output, c.source);
    EXPECT_TRUE(record->native_edits.empty());
    EXPECT_EQ(record->preserved_dynamic_loop_count, c.counts.dynamic_loops);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
