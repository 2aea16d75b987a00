/*
 * Pins the verdicts, reasons and JSON records that come from evaluating @supports conditions
 * without a browser, either for a modern browser or for a target described by capability flags.
 * Rows of condition, assumption, verdict and reason go through check(), which calls the public
 * entry once per row, so a new case is normally just a new row. The StaticSupportsSteps tests call
 * the splitting, argument and feature-matching helpers directly, which shows which step broke when
 * a whole condition goes wrong. The JSON tests write records through json_of(), compare the exact
 * text, and read records back or feed in malformed ones.
 */
#include "zavel-cascade/src/supports.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zavel_cascade::supports {
namespace {

using Verdict = StaticSupportsEvalVerdictV0;

// The two ends of the scale. Under MODERN an ordinary declaration such as (display: grid) is true;
// under NO_CAPABILITY, where each flag keeps its default of false, the same query is unknown
// rather than false, since a missing flag proves nothing.
const StaticSupportsAssumptionV0 MODERN = ModernBrowser{};
const StaticSupportsAssumptionV0 NO_CAPABILITY = SupportsTargetCapabilityV0{};

// A target that supports exactly the one feature.
StaticSupportsAssumptionV0 target_with(SupportsFeature feature) {
  SupportsTargetCapabilityV0 capability;
  // The feature's number is the index into the field table, whose second element is a pointer to
  // the matching bool member. The enumerators must therefore stay in the table's order, or the
  // helper would set a different flag from the one asked for.
  capability.*SUPPORTS_TARGET_CAPABILITY_FIELDS[static_cast<std::size_t>(feature)].second = true;
  return capability;
}

// Walks the field table instead of naming flags, so a field added there is switched on here as
// well. Rows use it to show that a verdict does not hinge on a flag: (display: -MS-grid) stays
// false and selector(:has(a)) stays unknown with everything set.
SupportsTargetCapabilityV0 every_capability() {
  SupportsTargetCapabilityV0 capability;
  for (const auto& field : SUPPORTS_TARGET_CAPABILITY_FIELDS) capability.*field.second = true;
  return capability;
}

// The reasons are spelled out here as whole texts, so rewording one in the evaluator fails these
// tests. This one covers text that cannot be parsed as a condition, while the other unknown
// reasons mean the form was recognised but could not be decided.
constexpr std::string_view SHAPE = "unsupported supports condition shape";
constexpr std::string_view DECLARATION_TRUE =
    "static supports assumption accepts simple declaration feature queries";
constexpr std::string_view DECLARATION_FALSE =
    "static supports assumption rejects known obsolete declaration feature queries";
constexpr std::string_view DECLARATION_UNKNOWN = "unsupported simple declaration feature query";
constexpr std::string_view OR_TRUE =
    "static supports assumption accepts a true simple declaration inside disjunction";
constexpr std::string_view OR_FALSE =
    "static supports assumption rejects all simple declarations inside disjunction";
// Differs from SHAPE in where the trouble lies: "(display: grid) or (gap: 1px)" without
// capabilities splits well but has undecided members and gets this reason, whereas "(a: b) or"
// does not split at all and gets SHAPE.
constexpr std::string_view OR_UNKNOWN = "unsupported supports disjunction member";
constexpr std::string_view AND_TRUE =
    "static supports assumption accepts all simple declarations inside conjunction";
constexpr std::string_view AND_FALSE =
    "static supports assumption rejects a false simple declaration inside conjunction";
constexpr std::string_view AND_UNKNOWN = "unsupported supports conjunction member";
constexpr std::string_view NOT_TRUE =
    "static supports assumption accepts negated unsupported condition queries";
constexpr std::string_view NOT_FALSE =
    "static supports assumption rejects negated supported condition queries";
constexpr std::string_view NOT_UNKNOWN = "unsupported negated supports condition shape";
constexpr std::string_view SELECTOR_TRUE =
    "static supports assumption accepts selector() feature queries";
constexpr std::string_view SELECTOR_FALSE =
    "static supports assumption rejects known obsolete selector() feature queries";
constexpr std::string_view SELECTOR_UNKNOWN = "unsupported selector() feature query";
constexpr std::string_view FONT_TRUE =
    "static supports assumption accepts known font feature queries";
constexpr std::string_view FONT_FALSE =
    "static supports assumption rejects known obsolete font feature queries";
constexpr std::string_view FONT_UNKNOWN = "unsupported font feature query";

// The condition is an owned string because the nesting rows build theirs at run time; the reason
// may be a view because it refers to one of the constants above.
struct Case {
  std::string condition;
  StaticSupportsAssumptionV0 assumption;
  Verdict verdict;
  std::string_view reason;
};

// Runs every case through the public entry and checks the witness agrees
// with itself: provenance is kept exactly when the verdict is definite.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The trace is cut to 120 bytes because some nesting rows are hundreds of thousands of bytes
    // long and would drown the failure message.
    SCOPED_TRACE(c.condition.size() > 120 ? c.condition.substr(0, 120) + "…" : c.condition);
    const StaticSupportsEvalWitnessV0 witness =
        evaluate_static_supports_condition(c.condition, c.assumption);
    EXPECT_EQ(witness.verdict, c.verdict);
    EXPECT_EQ(witness.reason, c.reason);
    EXPECT_EQ(witness.provenance_preserved, c.verdict != Verdict::Unknown);
  }
}

// Redundant outer parentheses are peeled, a second colon belongs to the value, and the -ms- prefix
// is matched in either case, in the property or in the value. With capability flags a row is true
// only when the flag for its own feature is set: rgb(from red r g b) needs RelativeColor, and
// ColorFunction alone leaves it unknown.
TEST(StaticSupports, Declarations) {
  check({
      {"((display: grid))", MODERN, Verdict::AlwaysTrue, DECLARATION_TRUE},
      {"(display: grid)", NO_CAPABILITY, Verdict::Unknown, DECLARATION_UNKNOWN},
      {"(-ms-grid-row: 1)", MODERN, Verdict::AlwaysFalse, DECLARATION_FALSE},
      {"(display: -MS-grid)", every_capability(), Verdict::AlwaysFalse, DECLARATION_FALSE},
      {"(grid-row: 1) ", MODERN, Verdict::AlwaysTrue, DECLARATION_TRUE},
      {"(a:b:c)", MODERN, Verdict::AlwaysTrue, DECLARATION_TRUE},
      {"(color: oklch(70% 0.1 200))", NO_CAPABILITY, Verdict::Unknown, DECLARATION_UNKNOWN},
      {"(color: oklch(70% 0.1 200))", target_with(SupportsFeature::OklchOklab), Verdict::AlwaysTrue,
       DECLARATION_TRUE},
      {"(color: rgb(from red r g b))", target_with(SupportsFeature::ColorFunction),
       Verdict::Unknown, DECLARATION_UNKNOWN},
      {"(color: rgb(from red r g b))", target_with(SupportsFeature::RelativeColor),
       Verdict::AlwaysTrue, DECLARATION_TRUE},
      {"(margin-inline: 0)", target_with(SupportsFeature::LogicalProperties), Verdict::AlwaysTrue,
       DECLARATION_TRUE},
      {"(color: light-dark(red, blue))", target_with(SupportsFeature::LightDark),
       Verdict::AlwaysTrue, DECLARATION_TRUE},
      {"(color: color-mix(in srgb, red, blue))", target_with(SupportsFeature::LightDark),
       Verdict::Unknown, DECLARATION_UNKNOWN},
  });
}

// Combination is three-valued. One true member settles "or" and one false member settles "and",
// even beside an unknown: (display: grid) and (-ms-x: 1) without capabilities is unknown and
// false, hence false. In "(-ms-a: b) and (c: d) or (e: f)" the "and" gives false and the "or" then
// gives true; were "or" the tighter one, the result would be false. The reason comes from the
// outermost construct.
TEST(StaticSupports, LogicalConstructs) {
  check({
      {"(display: grid) or (-ms-grid-row: 1)", MODERN, Verdict::AlwaysTrue, OR_TRUE},
      {"(-ms-grid-row: 1) OR (-ms-x: 1)", NO_CAPABILITY, Verdict::AlwaysFalse, OR_FALSE},
      {"(display: grid) or (gap: 1px)", NO_CAPABILITY, Verdict::Unknown, OR_UNKNOWN},
      {"(display: grid) and (gap: 1px)", MODERN, Verdict::AlwaysTrue, AND_TRUE},
      {"(display: grid) and (-ms-x: 1)", NO_CAPABILITY, Verdict::AlwaysFalse, AND_FALSE},
      {"(display: grid) and (display grid)", MODERN, Verdict::Unknown, AND_UNKNOWN},
      // "or" binds more loosely than "and".
      {"(-ms-a: b) and (c: d) or (e: f)", MODERN, Verdict::AlwaysTrue, OR_TRUE},
      {"(e: f) and ((-ms-a: b) or (c: d))", MODERN, Verdict::AlwaysTrue, AND_TRUE},
      {"not (-ms-grid-row: 1)", MODERN, Verdict::AlwaysTrue, NOT_TRUE},
      {"NOT(display: grid)", MODERN, Verdict::AlwaysFalse, NOT_FALSE},
      {"not (display: grid)", NO_CAPABILITY, Verdict::Unknown, NOT_UNKNOWN},
      {"not not (display: grid)", MODERN, Verdict::AlwaysTrue, NOT_TRUE},
      // A keyword must stand as a whole word.
      {"(a: b) ORDER (c: d)", MODERN, Verdict::Unknown, SHAPE},
      {"(a: b) -or (c: d)", MODERN, Verdict::Unknown, SHAPE},
      {"nothing (a: b)", MODERN, Verdict::Unknown, SHAPE},
      {"not", MODERN, Verdict::Unknown, SHAPE},
      {"(a: b) or", MODERN, Verdict::Unknown, SHAPE},
      {"(a: b) or  or (c: d)", MODERN, Verdict::Unknown, SHAPE},
  });
}

// A selector() or font query is true only under MODERN, as no capability flag speaks for it;
// every_capability() still yields unknown. Obsolete names are false under both kinds of
// assumption. The font argument must be a single name, quoted or bare, so "woff2 woff" and a
// quoted name with a leading space stay unknown. An empty argument is a shape error, not an
// unknown font.
TEST(StaticSupports, FunctionQueries) {
  check({
      {"selector(:has(a))", MODERN, Verdict::AlwaysTrue, SELECTOR_TRUE},
      {"SELECTOR ( a > b )", MODERN, Verdict::AlwaysTrue, SELECTOR_TRUE},
      {"selector(:has(a))", every_capability(), Verdict::Unknown, SELECTOR_UNKNOWN},
      {"selector(:-ms-input-placeholder)", MODERN, Verdict::AlwaysFalse, SELECTOR_FALSE},
      {"selector(::-MS-clear)", NO_CAPABILITY, Verdict::AlwaysFalse, SELECTOR_FALSE},
      {"selectors(a)", MODERN, Verdict::Unknown, SHAPE},
      {"selector(a) (b)", MODERN, Verdict::Unknown, SHAPE},
      {"font-format(\"woff2\")", MODERN, Verdict::AlwaysTrue, FONT_TRUE},
      {"font-format('WOFF2')", every_capability(), Verdict::Unknown, FONT_UNKNOWN},
      {"font-format(svg)", MODERN, Verdict::AlwaysFalse, FONT_FALSE},
      {"font-format(svg)", every_capability(), Verdict::AlwaysFalse, FONT_FALSE},
      {"font-format(embedded-opentype)", NO_CAPABILITY, Verdict::AlwaysFalse, FONT_FALSE},
      {"font-format(-ms-eot)", MODERN, Verdict::AlwaysFalse, FONT_FALSE},
      {"font-format(-ms)", MODERN, Verdict::Unknown, FONT_UNKNOWN},
      {"font-format(woff2 woff)", MODERN, Verdict::Unknown, FONT_UNKNOWN},
      {"font-format(\" woff2\")", MODERN, Verdict::Unknown, FONT_UNKNOWN},
      {"font-format(woff3)", MODERN, Verdict::Unknown, FONT_UNKNOWN},
      {"font-tech(color-COLRv1)", MODERN, Verdict::AlwaysTrue, FONT_TRUE},
      // Obsolete formats are no technologies, and "svg" is too short to judge.
      {"font-tech(svg)", MODERN, Verdict::Unknown, FONT_UNKNOWN},
      {"font-tech(woff2)", MODERN, Verdict::Unknown, FONT_UNKNOWN},
      {"font-format()", MODERN, Verdict::Unknown, SHAPE},
  });
}

// Text that does not parse must come out unknown, never false, because "not" would turn a wrong
// false into a wrong true. The rows cover empty input, unbalanced parentheses on either side,
// braces, semicolons, a property name that is blank or has a space in it, and a byte that is not
// UTF-8.
TEST(StaticSupports, MalformedShapes) {
  check({
      {"(display grid)", MODERN, Verdict::Unknown, SHAPE},
      {"", MODERN, Verdict::Unknown, SHAPE},
      {"()", MODERN, Verdict::Unknown, SHAPE},
      {"((a: b)", MODERN, Verdict::Unknown, SHAPE},
      {"(a: b))", MODERN, Verdict::Unknown, SHAPE},
      {"(a: {b})", MODERN, Verdict::Unknown, SHAPE},
      {"(a: b; c: d)", MODERN, Verdict::Unknown, SHAPE},
      {"(a b: c)", MODERN, Verdict::Unknown, SHAPE},
      {"(: c)", MODERN, Verdict::Unknown, SHAPE},
      {"(a: f(x)))", MODERN, Verdict::Unknown, SHAPE},
      {"\xff(a: b)", MODERN, Verdict::Unknown, SHAPE},
  });
}

// The witness keeps the tidied condition, not the text passed in. Unicode spaces count as white
// space: a run such as U+2003 plus newline becomes one plain space and the ends are trimmed, while
// the upper-case OR keeps its spelling.
TEST(StaticSupports, WitnessNormalisesUnicodeWhiteSpace) {
  const StaticSupportsEvalWitnessV0 witness = evaluate_static_supports_condition(
      "\t (display:\u00a0grid)\u3000OR\u2003\n(-ms-x: y) \u2028", MODERN);
  EXPECT_EQ(witness.condition, "(display: grid) OR (-ms-x: y)");
  EXPECT_EQ(witness.verdict, Verdict::AlwaysTrue);
  // Bytes that form no UTF-8 sequence pass through untouched: 0xff and the cut-off 0xc2 at the end
  // survive, while the pair 0xc2 0xa0, a no-break space, merges with the space after it.
  EXPECT_EQ(normalize_ascii_whitespace("a\xff\xc2\xa0 b\xc2"), "a\xff b\xc2");
}

// Evaluation neither recurses nor peels deeper than its cap. At the cap the
// nested condition is still decided; one level past it the deepest part is
// unknown, and the levels above combine that as usual.
TEST(StaticSupports, NestingDepthIsCapped) {
  const auto repeat = [](std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::size_t cap = MAX_STATIC_SUPPORTS_DEPTH;
  // An even run of "not" cancels out, so at the cap the true declaration stays true, as with "not
  // not (display: grid)". An odd cap would make that row AlwaysFalse with NOT_FALSE, so the table
  // would need changing along with the cap.
  static_assert(MAX_STATIC_SUPPORTS_DEPTH % 2 == 0, "the parity rows assume an even cap");
  // nested(2) gives "((display: grid))". One pair is the declaration's own, which is why cap + 1
  // pairs are still decided and cap + 2 are not.
  const auto nested = [&](std::size_t pairs) {
    return repeat("(", pairs) + "display: grid" + repeat(")", pairs);
  };
  // The rows with 100'000 levels would exhaust the call stack if each level cost a call. The two
  // rows that join (a: b) to a condition past the cap show that its unknown is combined normally:
  // "or" is settled by the true member, "and" is not. The last two rows have as many members but
  // no depth, so the cap must not touch them.
  check({
      {repeat("not ", cap) + "(display: grid)", MODERN, Verdict::AlwaysTrue, NOT_TRUE},
      {repeat("not ", cap + 1) + "(display: grid)", MODERN, Verdict::Unknown, NOT_UNKNOWN},
      // One pair of parentheses belongs to the declaration itself.
      {nested(cap + 1), MODERN, Verdict::AlwaysTrue, DECLARATION_TRUE},
      {nested(cap + 2), MODERN, Verdict::Unknown, SHAPE},
      {"(a: b) or " + nested(cap + 2), MODERN, Verdict::AlwaysTrue, OR_TRUE},
      {"(a: b) and " + nested(cap + 2), MODERN, Verdict::Unknown, AND_UNKNOWN},
      {repeat("not ", 100'000) + "(display: grid)", MODERN, Verdict::Unknown, NOT_UNKNOWN},
      {nested(100'000), MODERN, Verdict::Unknown, SHAPE},
      {repeat("(", 100'000), MODERN, Verdict::Unknown, SHAPE},
      {repeat("(", 100'000) + "a: b)", MODERN, Verdict::Unknown, SHAPE},
      {repeat("((a: b) and ", 50'000), MODERN, Verdict::Unknown, SHAPE},
      // Breadth is no depth: a long flat chain is decided.
      {repeat("(a: b) and ", 100'000) + "(c: d)", MODERN, Verdict::AlwaysTrue, AND_TRUE},
      {repeat("(-ms-a: b) or ", 100'000) + "(c: d)", MODERN, Verdict::AlwaysTrue, OR_TRUE},
  });
}

TEST(StaticSupportsSteps, LogicalPartsSplitAtTopLevelWholeWords) {
  using Parts = std::optional<std::vector<std::string_view>>;
  struct Row {
    std::string_view text;
    std::string_view keyword;
    Parts parts;
  };
  // Parentheses end a word, so "(a)and(b)" splits, but letters, digits and hyphens do not, so
  // "order", "a2or b" and "a or-b" hold no keyword. An unmatched ")" does not stop the split in
  // "a) or (b"; balance is not this step's concern. A keyword that is missing, or that has nothing
  // on one side, gives nullopt instead of a partial list.
  const Row rows[] = {
      {"a or b", "or", Parts{{"a", "b"}}},
      {"a OR b or c", "or", Parts{{"a", "b", "c"}}},
      {"a or (b or c)", "or", Parts{{"a", "(b or c)"}}},
      {"a) or (b", "or", Parts{{"a)", "(b"}}},
      {"(a)and(b)", "and", Parts{{"(a)", "(b)"}}},
      {"order", "or", std::nullopt},
      {"a or-b", "or", std::nullopt},
      {"a2or b", "or", std::nullopt},
      {"or a", "or", std::nullopt},
      {"a or b or", "or", std::nullopt},
      {"a and b", "or", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_static_supports_logical_parts(row.text, row.keyword), row.parts);
  }
}

TEST(StaticSupportsSteps, FunctionArgumentEnclosesTheRest) {
  using Argument = std::optional<std::string_view>;
  struct Row {
    std::string_view text;
    Argument argument;
  };
  // The parenthesis opened after the name must close on the last character: "selector(a)(b)"
  // closes too early and "selector((a)" not at all. Space is allowed before the parenthesis and
  // trimmed inside it, but a blank argument, a brace or a longer or shorter name gives nullopt.
  const Row rows[] = {
      {"selector(a)", "a"},           {"Selector  ( a b )", "a b"},
      {"selector(a(b))", "a(b)"},     {"selector-x(a)", std::nullopt},
      {"selector(a)b", std::nullopt}, {"selector(a)(b)", std::nullopt},
      {"selector((a)", std::nullopt}, {"selector(a))", std::nullopt},
      {"selector( )", std::nullopt},  {"selector(a{b})", std::nullopt},
      {"selector", std::nullopt},     {"selecto(a)", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_supports_function_argument(row.text, "selector"), row.argument);
  }
}

TEST(StaticSupportsSteps, FeatureOfDeclarationFirstMatchWins) {
  struct Row {
    std::string_view property;
    std::string_view value;
    SupportsFeature feature;
  };
  // The order of the checks decides rows that fit several features. The property comes before the
  // value, so MARGIN-INLINE with a color-mix() value is LogicalProperties. light-dark() and
  // color-mix() come before the oklch() or oklab() inside them, and "from" makes oklch() a
  // relative colour first. "from" must be followed by something, so "rgb(from)" matches no
  // feature.
  const Row rows[] = {
      {"MARGIN-INLINE", "color-mix(in srgb, red, blue)", SupportsFeature::LogicalProperties},
      {"padding-block-start", "0", SupportsFeature::LogicalProperties},
      {"color", "oklch(from red l c h)", SupportsFeature::RelativeColor},
      {"color", "RGB(  From red r g b)", SupportsFeature::RelativeColor},
      {"color", "rgb(0 0 0) hsl(from red h s l)", SupportsFeature::RelativeColor},
      // Only the first occurrence of each function counts.
      {"color", "rgb(0 0 0) rgb(from red r g b)", SupportsFeature::None},
      {"color", "rgb(from)", SupportsFeature::None},
      {"color", "light-dark(oklch(1 2 3), red)", SupportsFeature::LightDark},
      {"color", "color-mix(in oklch, red, oklab(1 2 3))", SupportsFeature::ColorMix},
      {"color", "OKLab(1 2 3)", SupportsFeature::OklchOklab},
      {"color", "color(display-p3 1 0 0)", SupportsFeature::ColorFunction},
      {"color", "rgba(0, 0, 0, 0)", SupportsFeature::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(target_supports_feature_for_simple_declaration({row.property, row.value}),
              row.feature);
  }
}

// A template, so that witnesses, assumptions and capability records go through the same compact
// writer and their texts can be compared byte for byte.
template <class Record> std::string json_of(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

TEST(StaticSupportsJson, WitnessInKeyOrder) {
  // The raw strings need the j delimiter because the JSON itself contains a parenthesis followed
  // by a quote, as in "(display grid)", which would end a plain raw string early. The double space
  // in the input comes out single, so the record carries the normalised condition.
  EXPECT_EQ(json_of(evaluate_static_supports_condition(" (display  grid) ", MODERN)),
            R"j({"schemaVersion":"0","product":"zavel-cascade.supports-static-eval",)j"
            R"j("condition":"(display grid)","assumption":"modernBrowser","verdict":"unknown",)j"
            R"j("reason":"unsupported supports condition shape","provenancePreserved":false})j");
  // A target assumption is written as an object holding all nine flags, the false ones included,
  // where MODERN is just a string.
  EXPECT_EQ(
      json_of(evaluate_static_supports_condition("(margin-block: 0)",
                                                 target_with(SupportsFeature::LogicalProperties))),
      R"j({"schemaVersion":"0","product":"zavel-cascade.supports-static-eval",)j"
      R"j("condition":"(margin-block: 0)","assumption":{"targetCapability":{)j"
      R"j("supportsLightDark":false,"supportsColorMix":false,"supportsOklchOklab":false,)j"
      R"j("supportsColorFunction":false,"supportsRelativeColor":false,)j"
      R"j("supportsLogicalProperties":true,"supportsCssNesting":false,"supportsCssScope":false,)j"
      R"j("supportsCascadeLayers":false}},"verdict":"alwaysTrue",)j"
      R"j("reason":"static supports assumption accepts simple declaration feature queries",)j"
      R"j("provenancePreserved":true})j");
}

TEST(StaticSupportsJson, ReadsWhatItWritesAndIgnoresUnknownKeys) {
  SupportsTargetCapabilityV0 capability;
  // Two flags from different places in the record are set, so a reader that mixed up fields would
  // not compare equal.
  capability.supports_css_scope = true;
  capability.supports_color_mix = true;
  const StaticSupportsAssumptionV0 target = capability;
  for (const StaticSupportsAssumptionV0& assumption : {MODERN, target}) {
    const auto read = read_static_supports_assumption_v0(json_of(assumption));
    // ASSERT rather than EXPECT, because the next check dereferences the result, which is only
    // allowed when it holds a value.
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, assumption);
  }

  std::string with_extra = json_of(capability);
  // Position 1 is just after the opening brace, and the inserted text ends in a comma, so the
  // object stays valid JSON. The unknown value is itself nested, which shows that a whole subtree
  // is skipped.
  with_extra.insert(1, R"("supportsFutureThing":{"x":[1]},)");
  const auto read = read_supports_target_capability_v0(with_extra);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, capability);
}

TEST(StaticSupportsJson, RefusesMalformedRecords) {
  std::string without_layers = json_of(SupportsTargetCapabilityV0{});
  // If the writer spelled this field differently, find() would give npos and replace() would
  // throw, so the row cannot quietly test an unchanged record.
  without_layers.replace(without_layers.find(R"(,"supportsCascadeLayers":false)"),
                         std::string_view(R"(,"supportsCascadeLayers":false)").size(), "");
  // Reading stops at the nesting cap, 127 arrays deep.
  std::string too_deep_path;
  for (int depth = 0; depth < 127; ++depth) too_deep_path += "[0]";
  struct Row {
    std::string text;
    std::string error;
  };
  // Line and column are part of the expected error. In the second row the 1 is the 22nd byte, and
  // a missing field is reported at the closing brace, hence the column equal to the text's size.
  // In the last row 127 brackets are accepted and the 128th is refused, which gives a path of 127
  // "[0]" steps and column 128.
  const Row rows[] = {
      {without_layers, "missing field `supportsCascadeLayers` at line 1 column " +
                           std::to_string(without_layers.size())},
      {R"({"supportsLightDark":1})",
       "supportsLightDark: invalid type: integer `1`, expected a boolean at line 1 column 22"},
      {"[]", "invalid type: array, expected an object at line 1 column 2"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {std::string(100'000, '['),
       too_deep_path + ": recursion limit exceeded at line 1 column 128"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.substr(0, 80));
    const auto read = read_supports_target_capability_v0(row.text);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), row.error);
  }
  // Only the refusal is checked here, not its wording: an unknown string, an object with an
  // incomplete capability and an extra key, and an object naming no assumption.
  for (const std::string_view text : {R"("modern")", R"({"targetCapability":{},"x":1})", "{}"}) {
    EXPECT_FALSE(read_static_supports_assumption_v0(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace zavel_cascade::supports
