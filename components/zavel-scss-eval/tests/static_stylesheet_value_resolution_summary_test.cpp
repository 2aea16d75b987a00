/*
 * Checks the report that lists the references of a stylesheet together with how their values were
 * resolved. Most cases go through a helper that cuts the report down to name, outcome and reason,
 * so that whole lists can be compared at once. A missing report means the source was refused,
 * while an empty list means it was read and had nothing to list. The last two tests look at the
 * report itself: offsets, rendered value, dialect label and the Less path with and without outside
 * services.
 */
#include "zavel-scss-eval/src/value_resolution_summary.hpp"

#include "zavel-scss-eval/tests/fake_less_services.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::value_resolution_summary {
namespace {

using model::StaticValueResolutionOutcome;
using model::StaticValueResolutionReason;
using zavel_syntax::StyleDialect;

// name, outcome and reason of one entry.
struct Entry {
  std::string name;
  // The defaults describe a resolved reference, so the tables can write Entry{"$a"} and spell out
  // only those that failed.
  StaticValueResolutionOutcome outcome = StaticValueResolutionOutcome::Resolved;
  StaticValueResolutionReason reason = StaticValueResolutionReason::Resolved;
  bool operator==(const Entry&) const = default;
};

// Lets a failed comparison print readable entries. The two enums appear as their numbers.
std::ostream& operator<<(std::ostream& out, const Entry& entry) {
  return out << entry.name << ' ' << static_cast<int>(entry.outcome) << ' '
             << static_cast<int>(entry.reason);
}

// Refusal is passed on as an empty optional and not as an empty vector, since the cases expect the
// two separately. The fake Less services are supplied whatever the dialect is.
std::optional<std::vector<Entry>> entries(std::string_view source, StyleDialect dialect) {
  const auto report =
      summarize_static_stylesheet_value_resolution(source, dialect, testing::FakeLessServices());
  if (!report) return std::nullopt;
  std::vector<Entry> out;
  for (const auto& value : report->values) {
    out.push_back({.name = value.name, .outcome = value.outcome, .reason = value.reason});
  }
  return out;
}

using Entries = std::vector<Entry>;
// Outcome and reason of a reference with no visible declaration, such as "$nope".
constexpr auto TOP = StaticValueResolutionOutcome::Top;
constexpr auto UNRESOLVED = StaticValueResolutionReason::UnresolvedReference;

// Lists are compared in order, and that order is not the order in the source: in the Less case
// "$color" stands before "@nope" in the text but after it in the report. The empty lists cover
// references in variable values, callable bodies, loops and content blocks, and members of a
// module. In the case of own functions only the call in ".r" is listed, not the one inside "quad".
TEST(ValueResolutionSummary, EntriesOfEachDialect) {
  const struct {
    std::string_view name;
    std::string_view source;
    StyleDialect dialect;
    std::optional<Entries> entries;
  } cases[] = {
      {"a reference in a rule", "$a: 1px; .r { b: $a; }", StyleDialect::Scss, Entries{{"$a"}}},
      {"references another step owns",
       "@use 'sass:math'; $a: 1px; $b: $a; @function f($p) { @return $p + $a; } "
       "@mixin m { w: $a; } .r { c: math.$pi; }",
       StyleDialect::Scss, Entries{}},
      {"references a loop or a content block binds",
       "$a: 1px; @for $i from 1 through 2 { .n { w: $i; x: $a; } } @mixin m { @content(1px); } "
       ".r { @include m using ($v) { w: $v; } }",
       StyleDialect::Scss, Entries{}},
      {"a call of an own function outside callable bodies",
       "@function double($n) { @return $n * 2; } @function quad($n) { @return double($n) * 2; } "
       ".r { w: double(2px); }",
       StyleDialect::Scss, Entries{{"function:double"}}},
      {"an undeclared variable", ".r { b: $nope; }", StyleDialect::Scss,
       Entries{{"$nope", TOP, UNRESOLVED}}},
      {"the indented syntax", "$a: 1px\n.r\n  b: $a\n", StyleDialect::Sass, Entries{{"$a"}}},
      {"plain CSS", ".r { b: c; }", StyleDialect::Css, std::nullopt},
      {"an unclosed brace", "$a: 1px; .r { b: $a;", StyleDialect::Scss, std::nullopt},
      {"a flag in a variable", "$a: 1px !important; .r { b: $a; }", StyleDialect::Scss,
       std::nullopt},
      {"Less references and properties",
       "@a: 1px; .m() { w: @a; } .r { color: red; b: @a; c: $color; d: @nope; }",
       StyleDialect::Less, Entries{{"@a"}, {"@nope", TOP, UNRESOLVED}, {"$color"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(entries(c.source, c.dialect), c.entries);
  }
}

TEST(ValueResolutionSummary, EntryCarriesTheReferenceAndItsValue) {
  const auto report =
      summarize_static_stylesheet_value_resolution("$a: 1px; .r { b: $a; }", StyleDialect::Scss);
  // Has to stop the test, because the report is dereferenced in the lines that follow.
  ASSERT_TRUE(report);
  EXPECT_EQ(report->dialect, "scss");
  ASSERT_EQ(report->values.size(), 1u);
  const auto& value = report->values[0];
  // Offsets count from 0 and the end is exclusive: in "$a: 1px; .r { b: $a; }" the second "$a"
  // fills positions 17 and 18. The declaration's own "$a" at 0 is not an entry, which is why there
  // is just one.
  EXPECT_EQ(value.start, 17u);
  EXPECT_EQ(value.end, 19u);
  EXPECT_EQ(value.source_text, "$a");
  EXPECT_EQ(value.rendered_value, "1px");
  EXPECT_TRUE(std::holds_alternative<zavel_abstract_value::AbstractCssValueV0::Exact>(
      value.abstract_value.shape));

  const auto indented =
      summarize_static_stylesheet_value_resolution("$a: 1px\n.r\n  b: $a\n", StyleDialect::Sass);
  ASSERT_TRUE(indented);
  EXPECT_EQ(indented->dialect, "sass");
}

// The same Less source must give a report both with the services left out and with the fake ones,
// so they are no precondition for a plain variable.
TEST(ValueResolutionSummary, LessNeedsEveryCollector) {
  for (const auto& report :
       {summarize_static_stylesheet_value_resolution("@a: 1px; .r { b: @a; }", StyleDialect::Less),
        summarize_static_stylesheet_value_resolution("@a: 1px; .r { b: @a; }", StyleDialect::Less,
                                                     testing::FakeLessServices())}) {
    ASSERT_TRUE(report);
    EXPECT_EQ(report->dialect, "less");
  }
  // A detached ruleset the collector refuses (no ";" after its block)
  // refuses the summary.
  EXPECT_FALSE(summarize_static_stylesheet_value_resolution("@r: { a: 1; } .r { b: 1px; }",
                                                            StyleDialect::Less));
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::value_resolution_summary
