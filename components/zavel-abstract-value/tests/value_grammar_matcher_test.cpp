/*
 * Checks the matcher that decides whether a CSS value fits a value definition syntax. A test
 * builds a registry of named grammars, match runs one syntax against one value, and outcome
 * flattens the result into a line to compare. The four outcomes are kept strictly apart: a
 * rejection says the value does not fit, an inconclusive result says a bound was hit first, and a
 * defect says the grammar or the value could not be used. Later tests cover long component lists,
 * the bounds themselves, and the function name and parse cache helpers.
 */
#include "zavel-abstract-value/src/value_grammar.hpp"

#include "zavel-spec-audit/src/lib.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_abstract_value::value_grammar {
namespace {

using zavel_spec_audit::SpecGrammarEntryV0;
using zavel_spec_audit::SpecGrammarRegistryV0;
using zavel_value_lattice::token_stream::CssValueComponentKindV0;

// A definition without syntax differs from no definition at all: the first gives
// missingReferencedGrammar, the second unknownGrammarReference.
struct Definition {
  std::string category;
  std::string name;
  std::optional<std::string> syntax;
};

SpecGrammarRegistryV0 registry_of(const std::vector<Definition>& definitions) {
  std::map<std::string, std::vector<SpecGrammarEntryV0>, std::less<>> categories;
  for (const Definition& definition : definitions) {
    SpecGrammarEntryV0 entry;
    entry.name = definition.name;
    entry.syntax = definition.syntax;
    categories[definition.category].push_back(std::move(entry));
  }
  // Entries reach the registry ordered by name, so tests can list definitions in any order.
  for (auto& [category, entries] : categories) {
    std::ranges::sort(entries, {}, &SpecGrammarEntryV0::name);
  }
  return SpecGrammarRegistryV0(std::move(categories));
}

const SpecGrammarRegistryV0& fixture_registry() {
  // Built once, on first use, and shared by reference for the rest of the run. The entry self
  // refers to itself inside a call, so each level of grammar consumes one level of the value.
  static const SpecGrammarRegistryV0 registry = registry_of({
      {"types", "visual-box", "content-box | padding-box | border-box"},
      {"types", "no-syntax", std::nullopt},
      {"types", "broken", "a |"},
      {"types", "self", "f( <self>? )"},
      {"properties", "margin", "<length>{1,4}"},
      {"functions", "calc()", "calc( <number> )"},
      {"functions", "fit()", "<length>"},
  });
  return registry;
}

/// The outcome in one line: "matched N", "rejected", "inconclusive KIND
/// LIMIT [LABEL]" or "defect CODE: MESSAGE".
std::string outcome(const CssValueValidationV0& validation) {
  switch (validation.kind) {
  case CssValueValidationV0::Kind::Matched:
    return "matched " + std::to_string(validation.component_count);
  case CssValueValidationV0::Kind::Rejected:
    return "rejected";
  case CssValueValidationV0::Kind::Inconclusive: {
    // Indexed by the number of the limit kind, so the order must follow that enum.
    static constexpr std::string_view KINDS[] = {"steps", "depth", "states"};
    std::string out = "inconclusive " +
                      std::string(KINDS[static_cast<int>(validation.limit_kind)]) + " " +
                      std::to_string(validation.limit);
    // The reference depth limit names the reference it stopped at; the other limits in these tests
    // carry no label.
    return validation.label ? out + " " + *validation.label : out;
  }
  case CssValueValidationV0::Kind::Defect:
    return "defect " + validation.code + ": " + validation.message;
  }
  return "?";
}

std::string match(std::string_view syntax, std::string_view value,
                  const SpecGrammarRegistryV0& registry = fixture_registry()) {
  return outcome(match_css_value_grammar_v0(syntax, value, registry, MatchLimits{}));
}

TEST(ValueGrammarMatcher, MatchesValuesAgainstGrammars) {
  struct Case {
    std::string_view syntax;
    std::string_view value;
    std::string_view outcome;
  };
  // The count covers top-level components and includes commas, so "border-box, text" gives 3 while
  // rect(1px, 2px) is a single call. In "a? , b" the comma disappears together with an omitted a.
  // A repeated group must consume something, so "[ a? ]{1,3}" rejects an empty value although each
  // a is optional. A zero needs no unit as a length, but 5 does. An unknown reference is a defect
  // only when matching depends on it: "a | <unknown-type>" still accepts a.
  const Case cases[] = {
      {"[ <visual-box> | text ]#", "border-box, text", "matched 3"},
      {"[ <visual-box> | text ]#", "border-box text", "rejected"},
      {"[ <visual-box> | text ]#", "border-box,", "rejected"},
      {"<length>", "0", "matched 1"},
      {"<length>", "-0.0", "matched 1"},
      {"<length>", "5", "rejected"},
      {"<length>", "10px", "matched 1"},
      {"<length>", "10%", "rejected"},
      {"<length-percentage>", "10%", "matched 1"},
      {"<zero>", "0px", "matched 1"},
      {"AUTO | none", "auto", "matched 1"},
      {"a? , b", "b", "matched 1"},
      {"a? , b", "a, b", "matched 3"},
      {"a? , b", "a b", "rejected"},
      {"<length>#{1,2}", "1px, 2px", "matched 3"},
      {"<length>#{1,2}", "1px, 2px, 3px", "rejected"},
      {"[ a? ]{1,3}", "", "rejected"},
      {"[ a? ]+", "a a", "matched 2"},
      {"[ a? b? ]!", "", "rejected"},
      {"[ a? b? ]!", "b", "matched 1"},
      {"<length [0,∞]>", "-1px", "rejected"},
      {"<length [0,∞]>", "1px", "matched 1"},
      {"<length [1px,∞]>", "-1px", "matched 1"},
      {"<integer [1,10]>", "11", "rejected"},
      {"<integer [1,]>", "-3", "rejected"},
      {"<integer [1,]>", "5", "matched 1"},
      {"a && b", "b a", "matched 2"},
      {"a && b", "a", "rejected"},
      {"a || b", "b", "matched 1"},
      {"a || b", "b b", "rejected"},
      // Searches with more states than fit inline, and searches nested in
      // one another's items.
      {"a || b || c || d || e", "e d c b a", "matched 5"},
      {"a || b || c || d || e", "e d c b a a", "rejected"},
      {"[ a || b ] && [ c || d ] && e", "d c e b a", "matched 5"},
      {"[ a || b ] && [ c || d ] && e", "d e c b a", "rejected"},
      {"<any-value>", "a (b) c", "matched 3"},
      {"<any-value>", "", "rejected"},
      {"rect( <length>, <length> )", "RECT(1px, 2px)", "matched 1"},
      {"rect( <length>, <length> )", "rect(1px 2px)", "rejected"},
      {"f()", "f()", "matched 1"},
      {"<custom-ident>", "inherit", "rejected"},
      {"<custom-ident>", "x", "matched 1"},
      {"<dashed-ident>", "--x", "matched 1"},
      {"<dashed-ident>", "-x", "rejected"},
      {"<'margin'>", "1px 2px", "matched 2"},
      {"<calc()>", "calc(1)", "matched 1"},
      {"<fit()>", "fit(1px)", "matched 1"},
      {"<fit()>", "fit(red)", "rejected"},
      {"'a | b'", "b", "matched 1"},
      {"a | <unknown-type>", "a", "matched 1"},
      {"<unknown-type>", "x",
       "defect unknownGrammarReference: unknown types reference <unknown-type>"},
      {"<'unknown'>", "x",
       "defect unknownGrammarReference: unknown properties reference <unknown>"},
      {"<no-syntax>", "x",
       "defect missingReferencedGrammar: types reference <no-syntax> has no syntax"},
      {"<broken>", "x",
       "defect missingGrammarTerm: referenced grammar <broken>: expected a grammar term"},
      {"a >", "a", "defect unsupportedGrammarCharacter: unsupported grammar character '>'"},
      {"a", "a)", "defect invalidValueTokenStream: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.syntax) + " / " + std::string(c.value));
    // An expectation ending in a colon and space fixes only the defect code, leaving the wording
    // of the message free.
    if (c.outcome.ends_with(": ")) {
      EXPECT_TRUE(match(c.syntax, c.value).starts_with(c.outcome)) << match(c.syntax, c.value);
    } else {
      EXPECT_EQ(match(c.syntax, c.value), c.outcome);
    }
  }
}

TEST(ValueGrammarMatcher, SpansCoverTheValue) {
  const CssValueValidationV0 rejected =
      match_css_value_grammar_v0("a", "  a  b ", fixture_registry(), {});
  EXPECT_EQ(rejected.kind, CssValueValidationV0::Kind::Rejected);
  // Outer spaces are left out: a starts at offset 2, b is at 5, and the end is exclusive, giving 2
  // to 6. The span covers the whole value, not just the b left over.
  EXPECT_EQ(std::pair(rejected.span_start, rejected.span_end), std::pair(2u, 6u));
  EXPECT_EQ(rejected.syntax, "a");
}

std::string repeated(std::string_view text, std::size_t count, std::string_view separator = " ") {
  std::string out;
  for (std::size_t i = 0; i < count; ++i)
    out += std::string(i ? separator : "") + std::string(text);
  return out;
}

// Lists of 64 components or more, at the top or inside a call, take a wider
// position set than shorter ones; both must give the same answers.
TEST(ValueGrammarMatcher, LongComponentListsMatchLikeShortOnes) {
  // With n arguments the call holds n numbers and n - 1 commas, so 32 arguments give 63
  // components, just below the switch, and 40 give 79. The top level always has three.
  const auto call = [](std::size_t arguments) {
    return "a f(" + repeated("1", arguments, ",") + ") b";
  };
  struct Case {
    std::string syntax;
    std::string value;
    std::string_view expected;
  };
  // The rows with 63 and 64 repeats sit on either side of the switch at the top level. Rejections
  // are tested on both sides too, with one argument more than the grammar allows.
  const Case cases[] = {
      {"a f( <integer># ) b", call(31), "matched 3"},  // 61 arguments and commas
      {"a f( <integer># ) b", call(40), "matched 3"},  // 79
      {"a f( <integer>#{1,31} ) b", call(32), "rejected"},
      {"a f( <integer>#{1,40} ) b", call(40), "matched 3"},
      {"a f( <integer>#{1,40} ) b", call(41), "rejected"},
      {"a+", repeated("a", 63), "matched 63"},
      {"a+", repeated("a", 64), "matched 64"},
      {"a+ b", repeated("a", 70), "rejected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.syntax + " / " + c.value.substr(0, 40));
    EXPECT_EQ(match(c.syntax, c.value), c.expected);
  }
}

// Bounds turn runaway matches into inconclusive outcomes, never rejections
// and never crashes.
TEST(ValueGrammarMatcher, LimitsMakeMatchesInconclusive) {
  std::vector<Definition> chain;
  for (int i = 0; i < 70; ++i)
    chain.push_back({"types", "t" + std::to_string(i), "<t" + std::to_string(i + 1) + ">"});
  chain.push_back({"types", "t70", "x"});
  // Each reference level nests 21 evaluations, so the recursion cap comes
  // before the reference depth.
  chain.push_back({"types", "nest", std::string(20, '[') + " <nest> " + repeated("]?", 20, "")});
  const SpecGrammarRegistryV0 registry = registry_of(chain);

  // The chain needs 71 references to reach x, from t0 to t70. The first 64 are t0 to t63, so the
  // limit strikes on entering t64. Starting at t10 takes only 61 and fits.
  EXPECT_EQ(match("<t0>", "x", registry), "inconclusive depth 64 t64");
  EXPECT_EQ(match("<t10>", "x", registry), "matched 1");
  // At 21 evaluations per level, 1024 is used up after about 48 levels, well before 64 references.
  // The value x could never satisfy the grammar, but the search ends before that is known.
  EXPECT_EQ(match("<nest>", "x", registry), "inconclusive depth 1024");
  // Nested stars can split the run of a's in very many ways, and the final b makes them all fail,
  // so the step budget runs out.
  EXPECT_EQ(match("[ a* ]*", repeated("a", 100) + " b"), "inconclusive steps 50000");
  EXPECT_EQ(match("<any-value>", repeated("a", 5000)), "inconclusive states 4096");
  // With 64 items the state limit is reported even for a value of one word; with 63 the search
  // completes and can reject.
  EXPECT_EQ(match(repeated("a", 64, " && "), "a"), "inconclusive states 4096");
  EXPECT_EQ(match(repeated("a", 63, " && "), "a"), "rejected");
}

// A value nested far deeper than any grammar: the matcher descends only as
// far as the grammar's references allow.
TEST(ValueGrammarMatcher, DeeplyNestedFunctionValuesStopAtTheReferenceDepth) {
  CssValueComponentV0 value;
  value.text = "x";
  value.kind = CssValueComponentKindV0::Ident;
  for (int i = 0; i < 3000; ++i) {
    CssValueComponentV0 call;
    call.text = "f(...)";
    call.kind = CssValueComponentKindV0::Function;
    call.name = "f";
    // Moving the value in and the call back out keeps each round cheap; copying would duplicate
    // the whole nest every time.
    call.children.push_back(std::move(value));
    value = std::move(call);
  }
  const std::vector<CssValueComponentV0> components{std::move(value)};
  const auto parsed = VdsParser::parse("<self>");
  // Passing components and a parsed expression goes around the tokenizer, which would refuse this
  // depth. Each reference to self descends one call, so matching ends after 64 of the 3000 levels
  // and never sees the x inside.
  EXPECT_EQ(
      outcome(match_css_value_grammar_components_with_expression_v0(
          "<self>", components, fixture_registry(), {}, std::get<VdsExpression>(parsed), false)),
      "inconclusive depth 64 self");
  // The component stream refuses text nested this deep before matching.
  EXPECT_TRUE(match("<self>", repeated("f(", 100000, "") + repeated(")", 100000, ""))
                  .starts_with("defect invalidValueTokenStream"));
}

TEST(ValueGrammarMatcher, SmallPredicates) {
  EXPECT_TRUE(numeric_range_accepts(std::nullopt, "anything"));
  EXPECT_FALSE(numeric_range_accepts(NumericRange("0", std::nullopt), "auto"));
  EXPECT_TRUE(numeric_range_accepts(NumericRange("0", "1"), "1"));
  // The number is taken from the front of the text, so 1.5em is compared as 1.5 and exceeds 1.
  // Without a range even a keyword passes, but with one, text that has no number fails.
  EXPECT_FALSE(numeric_range_accepts(NumericRange("0", "1"), "1.5em"));
  EXPECT_FALSE(numeric_range_accepts(NumericRange("-1e3", "-2.5"), "-2"));
  EXPECT_TRUE(numeric_range_accepts(NumericRange("", "x"), "-7"));
  for (std::string_view name : {"var", "env", "attr", "calc", "min", "max", "clamp"}) {
    EXPECT_TRUE(is_deferred_css_function_name(name)) << name;
  }
  // Names are compared exactly, so they must already be in lower case.
  EXPECT_FALSE(is_deferred_css_function_name("VAR"));
  EXPECT_FALSE(is_deferred_css_function_name("rgb"));
}

TEST(ValueGrammarMatcher, RecognisesStandardFunctionsOfTheRegistry) {
  EXPECT_EQ(recognized_standard_function_names().size(), 91u);
  for (std::string_view name :
       {"rgb", "hsl", "linear-gradient", "url", "translate", "repeat", "minmax", "fit-content"}) {
    EXPECT_TRUE(is_recognized_standard_function_name(name)) << name;
  }
  // Functions whose result is deferred are not counted as standard, nor are vendor-prefixed names.
  // A name is given without the parentheses that registry entries such as calc() carry.
  for (std::string_view name : {"var", "calc", "clamp", "-webkit-gradient", "rgb()"}) {
    EXPECT_FALSE(is_recognized_standard_function_name(name)) << name;
  }
}

TEST(ValueGrammarMatcher, PinnedCacheSharesOneParse) {
  const PinnedVdsExpression first = cached_pinned_vds_expression("a | b c");
  const PinnedVdsExpression second = cached_pinned_vds_expression("a | b c");
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const VdsExpression>>(first));
  // Equal addresses prove the second call returned the cached parse. Both pointers are still held
  // here, so the address cannot have been freed and reused in between.
  EXPECT_EQ(std::get<0>(first).get(), std::get<0>(second).get());
  const PinnedVdsExpression error = cached_pinned_vds_expression("a )");
  ASSERT_TRUE(std::holds_alternative<VdsParseError>(error));
  EXPECT_EQ(std::get<VdsParseError>(error).code, "unexpectedGrammarToken");
}

}  // namespace
}  // namespace zavel_abstract_value::value_grammar
