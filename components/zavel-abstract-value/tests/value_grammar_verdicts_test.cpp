/*
 * Pins down which reason and verdict the validators give for property values. Most tests reduce a
 * full result to a Judgement through judge and compare that, while a few look at the validation
 * inside it for its component count, syntax or defect. They cover standard and registered
 * properties, the adjudication step on hand-built validations, the search for deferred calls, use
 * from several threads and very deep input. Unknown is the answer wherever the grammar cannot
 * decide, so it must not be confused with Invalid.
 */
#include "zavel-abstract-value/src/value_grammar.hpp"

#include "zavel-spec-audit/src/lib.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zavel_abstract_value::value_grammar {
namespace {

using Reason = CssValueGrammarReasonV0;
using Verdict = CssValueGrammarVerdictKindV0;

// Reason and verdict are compared as a pair, so a right verdict reached for the wrong reason still
// fails.
struct Judgement {
  Reason reason;
  Verdict verdict;
  bool operator==(const Judgement&) const = default;
};

// GoogleTest uses this operator to show both sides of a failed comparison, with the enum values as
// plain numbers.
std::ostream& operator<<(std::ostream& out, const Judgement& judgement) {
  return out << "reason " << int(judgement.reason) << " verdict " << int(judgement.verdict);
}

Judgement judge(const CssValueGrammarVerdictV0& verdict) {
  return {verdict.reason, verdict.verdict};
}

constexpr Judgement VALID{Reason::Matched, Verdict::Valid};
constexpr Judgement INVALID{Reason::Rejected, Verdict::Invalid};

TEST(ValueGrammarVerdicts, JudgesStandardPropertyValues) {
  struct Case {
    std::string_view property;
    std::string_view value;
    Judgement judgement;
  };
  // A deferred call settles the result before the rest of the value can cause a rejection:
  // "rgb(var(--r) 0 0) nonsense" is Unknown despite its last word, and five env() calls on padding
  // are Unknown while five lengths on margin are Invalid. A stray closing parenthesis is a defect,
  // also Unknown. Property names match in any case, as "Display" shows.
  const Case cases[] = {
      {"color", "red", VALID},
      {"color", "#fff", VALID},
      {"color", "rgb(0 0 0)", VALID},
      {"color", "rgba(0, 0, 0, .5)", VALID},
      {"margin", "0 auto", VALID},
      {"display", "flex", VALID},
      {"Display", "inline flex", VALID},
      {"grid-template-columns", "repeat(3, 1fr)", VALID},
      {"grid-template-columns", "1FR 2px", VALID},
      {"grid-template-columns", "1frx", INVALID},
      {"font", "12px/1.5 sans-serif", VALID},
      {"transition", "opacity .2s ease-in-out", VALID},
      {"width", "inherit", VALID},
      // Keywords and function names in any case, first in their value or
      // after items that may match nothing.
      {"display", "BLOCK", VALID},
      {"color", "RGB(0 0 0)", VALID},
      {"transform", "translateX(10px) ROTATE(45deg)", VALID},
      {"border", "1px SOLID red", VALID},
      {"font", "italic bold 12px/1.5 serif", VALID},
      {"box-shadow", "inset 0 0 1px red, 0 1px 2px #000", VALID},
      {"background-image", "url(a.png)", VALID},
      {"border", "solid solid", INVALID},
      {"color", "12px", INVALID},
      {"display", "flexx", INVALID},
      {"margin", "1px 2px 3px 4px 5px", INVALID},
      {"width", "calc(100% - 2px)", {Reason::DeferredValue, Verdict::Unknown}},
      {"width", "var(--w)", {Reason::DeferredValue, Verdict::Unknown}},
      {"color", "rgb(var(--r) 0 0) nonsense", {Reason::DeferredValue, Verdict::Unknown}},
      {"padding",
       "env(safe-area-inset-top) env(x) env(y) env(z) env(w)",
       {Reason::DeferredValue, Verdict::Unknown}},
      {"display", "-webkit-foo", {Reason::VendorPrefixedValue, Verdict::Unknown}},
      {"color",
       "linear-gradient(red, blue)",
       {Reason::StandardFunctionSubstitution, Verdict::Unknown}},
      {"no-such-property", "1px", {Reason::GrammarDefect, Verdict::Unknown}},
      {"color", "red)", {Reason::GrammarDefect, Verdict::Unknown}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + ": " + std::string(c.value));
    EXPECT_EQ(judge(validate_standard_property_value_v0(c.property, c.value)), c.judgement);
  }
}

// The process-wide caches fill while threads validate; every thread must see
// the answers that one thread alone gets.
TEST(ValueGrammarVerdicts, ThreadsValidatingAtOnceAgreeWithOneThread) {
  // The list mixes matches, a value that makes no sense for its property, a custom property and an
  // upper-case name, so the threads meet on different paths and on the same entries.
  const std::pair<std::string_view, std::string_view> declarations[] = {
      {"animation", "spin 1s linear infinite"},
      {"box-shadow", "0 0 0 .25rem rgba(13, 110, 253, .25), inset 0 1px 2px red"},
      {"grid-template-areas", "\"a b\" \"c d\""},
      {"scroll-snap-type", "x mandatory"},
      {"mask-image", "linear-gradient(black, transparent)"},
      {"text-emphasis", "filled double-circle #ffb703"},
      {"shape-outside", "circle(50%)"},
      {"offset-path", "nonsense 12"},
      {"--custom", "1px"},
      {"TRANSITION", "opacity .2s, transform .3s ease-out"},
  };
  constexpr int THREADS = 4;
  // Sized in full before a thread starts, because each thread keeps a reference to its own element
  // and growing the outer vector would move them.
  std::vector<std::vector<CssValueGrammarVerdictV0>> seen(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    // out is bound to seen[t] when the lambda is created, so the thread never reads the changing
    // t, and no two threads write to the same vector.
    threads.emplace_back([&declarations, &out = seen[t]] {
      for (int round = 0; round < 20; ++round) {
        for (const auto& [property, value] : declarations)
          out.push_back(validate_standard_property_value_v0(property, value));
      }
    });
  }
  // Joining makes every write to seen visible here, and destroying a thread that is still joinable
  // would end the program.
  for (std::thread& thread : threads) thread.join();
  // Computed after the threads have finished; running it earlier would fill the caches and leave
  // the threads nothing to race for.
  std::vector<CssValueGrammarVerdictV0> alone;
  for (const auto& [property, value] : declarations)
    alone.push_back(validate_standard_property_value_v0(property, value));
  for (const auto& verdicts : seen) {
    // Each thread stored 20 rounds of 10 verdicts in list order, so the remainder finds the
    // matching declaration: i = 23 compares with alone[3], the scroll-snap-type entry.
    for (std::size_t i = 0; i < verdicts.size(); ++i)
      EXPECT_EQ(verdicts[i], alone[i % alone.size()]) << declarations[i % alone.size()].first;
  }
}

TEST(ValueGrammarVerdicts, CssWideKeywordsMatchEveryPropertyAsOneComponent) {
  const CssValueValidationV0 validation = match_standard_property_value_v0("margin", "inherit");
  EXPECT_EQ(validation.kind, CssValueValidationV0::Kind::Matched);
  EXPECT_EQ(validation.component_count, 1u);
  // The keyword is not part of margin's grammar text, yet the result still reports the registry's
  // syntax for that property.
  EXPECT_EQ(validation.syntax,
            *zavel_spec_audit::spec_grammar_registry().entry("properties", "margin")->syntax);
}

TEST(ValueGrammarVerdicts, UnknownPropertiesAreDefects) {
  const CssValueGrammarVerdictV0 verdict = validate_standard_property_value_v0("colour", "red");
  // The whole validation is compared, so the empty syntax, the offset, the code and the message
  // naming the property are all fixed here.
  EXPECT_EQ(verdict.validation,
            grammar_defect("", 0, "unknownProperty",
                           "property \"colour\" is absent from the pinned registry"));
  EXPECT_EQ(verdict.verdict, Verdict::Unknown);
}

TEST(ValueGrammarVerdicts, ForwardTierPropertiesAreUnknownWhenRejected) {
  const zavel_spec_audit::SpecGrammarRegistryV0& registry =
      zavel_spec_audit::spec_grammar_registry();
  // The test looks up a suitable property instead of naming one: it needs the forward tier, a
  // syntax, and a grammar that really rejects the value. Without the last condition the final
  // check could see a match.
  const zavel_spec_audit::SpecGrammarEntryV0* forward = nullptr;
  for (const auto& entry : registry.entries("properties")) {
    if (entry.boundary.classification ==
            zavel_spec_audit::SpecGrammarBoundaryClassificationV0::ForwardTier &&
        entry.syntax &&
        match_standard_property_value_v0(entry.name, "1px 2px 3px 4px 5px 6px q").kind ==
            CssValueValidationV0::Kind::Rejected) {
      forward = &entry;
      break;
    }
  }
  // ASSERT stops the test here if no property qualified, since forward is dereferenced next.
  ASSERT_NE(forward, nullptr);
  SCOPED_TRACE(forward->name);
  EXPECT_EQ(judge(validate_standard_property_value_v0(forward->name, "1px 2px 3px 4px 5px 6px q")),
            (Judgement{Reason::ForwardTierProperty, Verdict::Unknown}));
}

TEST(ValueGrammarVerdicts, AdjudicatesLimitsAndDefects) {
  CssValueValidationV0 limit;
  limit.kind = CssValueValidationV0::Kind::Inconclusive;
  EXPECT_EQ(judge(adjudicate_css_value_validation_with_boundary("a", limit, false)),
            (Judgement{Reason::SearchLimit, Verdict::Unknown}));
  // The last argument marks the forward tier. It is true here, yet the defect still decides the
  // reason.
  EXPECT_EQ(judge(adjudicate_css_value_validation_with_boundary(
                "a", grammar_defect("x", 0, "c", "m"), true)),
            (Judgement{Reason::GrammarDefect, Verdict::Unknown}));
  // A matched value led by a vendor-prefixed word is not vouched for either.
  CssValueValidationV0 matched;
  matched.kind = CssValueValidationV0::Kind::Matched;
  EXPECT_EQ(judge(adjudicate_css_value_validation_with_boundary("-moz-box", matched, false)),
            (Judgement{Reason::VendorPrefixedValue, Verdict::Unknown}));
  // The kind is left at its default, which is judged as a rejection. The two checks differ only in
  // the forward-tier flag, which turns Invalid into Unknown.
  CssValueValidationV0 rejected;
  EXPECT_EQ(judge(adjudicate_css_value_validation_with_boundary("", rejected, true)),
            (Judgement{Reason::ForwardTierProperty, Verdict::Unknown}));
  EXPECT_EQ(judge(adjudicate_css_value_validation_with_boundary("", rejected, false)), INVALID);
}

TEST(ValueGrammarVerdicts, JudgesRegisteredPropertyValues) {
  struct Case {
    std::string_view syntax;
    std::string_view value;
    Judgement judgement;
    uint32_t count;
  };
  // The count is of top-level components: "anything (goes) here" has 3 because the parentheses
  // form one, and "red, #fff" has 3 because the comma is one. Quotes and spaces around the syntax
  // are ignored. Rejections and defects report 0.
  const Case cases[] = {
      {"*", "anything (goes) here", VALID, 3},
      {"'*'", "1px, 2px", VALID, 3},
      {" \" * \" ", "a", VALID, 1},
      {"<length>", "10px", VALID, 1},
      {"'<length>+'", "1px 2px", VALID, 2},
      {"<length>", "unset", VALID, 1},
      {"<color>#", "red, #fff", VALID, 3},
      {"<length>", "red", INVALID, 0},
      {"<length> |", "1px", {Reason::GrammarDefect, Verdict::Unknown}, 0},
      {"*", "a)", {Reason::GrammarDefect, Verdict::Unknown}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.syntax) + " / " + std::string(c.value));
    const CssValueGrammarVerdictV0 verdict =
        validate_registered_property_value_v0(c.syntax, c.value);
    EXPECT_EQ(judge(verdict), c.judgement);
    EXPECT_EQ(verdict.validation.component_count, c.count);
  }
  // The quotes are ignored for matching, but the reported syntax keeps them as given.
  EXPECT_EQ(match_registered_property_value_v0("'*'", "a").syntax, "'*'");
}

TEST(ValueGrammarVerdicts, FindsDeferredCallsAtAnyDepth) {
  const auto components = std::get<0>(zavel_value_lattice::token_stream::css_value_component_stream(
      "a rgb(1 2 3) [x (y { calc(1) })] f(g(h(env(x))))", 0));
  const bool expected[] = {false, false, true, true};
  // A difference in length must stop the test, because the loop indexes expected by the number of
  // components. The text has four at top level: a, rgb(…), the bracket block and f(…).
  ASSERT_EQ(components.size(), std::size(expected));
  for (std::size_t i = 0; i < components.size(); ++i) {
    EXPECT_EQ(contains_deferred_css_value(components[i]), expected[i]) << components[i].text;
  }
}

// No verdict crashes on text nested far past every cap.
TEST(ValueGrammarVerdicts, DeepValuesGetAVerdict) {
  const std::string deep = std::string(100000, '(') + std::string(100000, ')');
  // Only the verdict is checked, so the reason behind Unknown may change without breaking this
  // test.
  EXPECT_EQ(validate_standard_property_value_v0("width", deep).verdict, Verdict::Unknown);
  std::string calls;
  for (int i = 0; i < 100000; ++i) calls += "rgb(";
  calls += std::string(100000, ')');
  EXPECT_EQ(validate_standard_property_value_v0("color", calls).verdict, Verdict::Unknown);
}

}  // namespace
}  // namespace zavel_abstract_value::value_grammar
