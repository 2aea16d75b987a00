/*
 * Exercises reading one compound selector into a signature and the questions answered from such
 * signatures: whether two selectors can hit the same element, whether a selector matches a partly
 * known element, how well a declaration's selector fits its use contexts, and which ancestor is
 * the nearest scope root. The tests run from the parser and the splitting helpers up to these
 * questions. One rule links them: what cannot be read exactly, or is not known exactly about an
 * element, gives a cautious answer such as Possible or Conservative, not a definite no.
 */
#include "zavel-cascade/src/selector.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zavel_cascade::selector {
namespace {

using Status = SelectorMatchStatus;
using Reason = SelectorMatchReason;
using Verdict = SelectorCoMatchVerdict;
using Certainty = SelectorContextCertainty;
using Kind = SelectorContextKind;

// An element known completely: every field exact.
ElementSignature exact_element(std::optional<std::string> tag, std::set<std::string> classes) {
  // With all the exact flags set, something absent from this element is a definite miss and can
  // give NoMatch. Attributes and pseudo-states stay empty, so the element is known to have none.
  return {.tag = std::move(tag),
          .classes = std::move(classes),
          .classes_are_exact = true,
          .attributes_are_exact = true,
          .pseudo_states_are_exact = true,
          .tag_is_exact = true,
          .id_is_exact = true};
}

// An element of which only the given classes are known.
ElementSignature open_element(std::set<std::string> classes) {
  // The exact flags keep their defaults, so a class that is not listed, or a tag, is unknown
  // rather than absent, and a failed check gives Possible.
  return {.classes = std::move(classes)};
}

// Writes the opening text depth times and closes it with as many ")": nested(":is(", 2, "#a") is
// ":is(:is(#a))". The opening text must therefore hold exactly one "(" for the result to balance.
std::string nested(std::string_view open, std::size_t depth, std::string_view inner) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  text.append(depth, ')');
  return text;
}

TEST(SelectorSignature, ReadsCompoundSelectors) {
  struct Case {
    std::string_view text;
    std::optional<std::string> tag;
    std::optional<std::string> id;
    std::set<std::string> classes;
    std::set<std::string> attributes;
    std::set<std::string> pseudo_classes;
    Specificity specificity;
    // Set when part of a functional argument could not be read and the specificity may therefore
    // be too low. The default lets the exact cases leave it out.
    bool lossy = false;
  };
  // Specificity counts what is written while the sets hold each name once: "div#a.b.b" has one
  // class but {1, 2, 1}, and "#a#b" keeps the last id yet counts two. An argument list takes its
  // highest branch, so ":is(.a, #b)" is {1, 0, 0}, while a complex branch adds up its parts, so
  // ":not(.a .b)" is {0, 2, 0}. ":where" adds nothing. In an argument an unreadable branch only
  // sets lossy and the others still count.
  const Case cases[] = {
      {"div#a.b.b", "div", "a", {"b"}, {}, {}, {1, 2, 1}},
      {"#a#b", std::nullopt, "b", {}, {}, {}, {2, 0, 0}},
      {"*", std::nullopt, std::nullopt, {}, {}, {}, {0, 0, 0}},
      {"*.a", std::nullopt, std::nullopt, {"a"}, {}, {}, {0, 1, 0}},
      {"  \u00a0a:hover\u3000", "a", std::nullopt, {}, {}, {"hover"}, {0, 1, 1}},
      {"a.b::before", "a", std::nullopt, {"b"}, {}, {}, {0, 1, 2}},
      {"[href]", std::nullopt, std::nullopt, {}, {"href"}, {}, {0, 1, 0}},
      {"[ href^=x ]", std::nullopt, std::nullopt, {}, {"href"}, {}, {0, 1, 0}},
      {"[|lang]", std::nullopt, std::nullopt, {}, {"lang"}, {}, {0, 1, 0}},
      {".a\\:b.c", std::nullopt, std::nullopt, {"a\\:b", "c"}, {}, {}, {0, 2, 0}},
      {"DIV.Ä", "DIV", std::nullopt, {"Ä"}, {}, {}, {0, 1, 1}},
      {":is(.a, #b)", std::nullopt, std::nullopt, {}, {}, {}, {1, 0, 0}},
      {":not(.a .b)", std::nullopt, std::nullopt, {}, {}, {}, {0, 2, 0}},
      {":where(#b)", std::nullopt, std::nullopt, {}, {}, {}, {0, 0, 0}},
      {":IS(a > .b)", std::nullopt, std::nullopt, {}, {}, {}, {0, 1, 1}},
      {":is(:nth-child(2), #b)", std::nullopt, std::nullopt, {}, {}, {}, {1, 0, 0}, true},
      {":has()", std::nullopt, std::nullopt, {}, {}, {}, {0, 0, 0}, true},
      {":is(+)", std::nullopt, std::nullopt, {}, {}, {}, {0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<SelectorSignature> signature = parse_simple_selector_signature(c.text);
    // The signature is dereferenced below, so a refused text has to stop the test here.
    ASSERT_TRUE(signature.has_value());
    EXPECT_EQ(signature->tag, c.tag);
    EXPECT_EQ(signature->id, c.id);
    EXPECT_EQ(signature->classes, c.classes);
    EXPECT_EQ(signature->attributes, c.attributes);
    EXPECT_EQ(signature->pseudo_classes, c.pseudo_classes);
    EXPECT_EQ(signature->specificity, c.specificity);
    EXPECT_EQ(signature->lossy, c.lossy);
  }
}

// Only the outer blanks go; the blanks inside the argument and the capital in "Not" stay. The name
// is still recognised whatever its case: the tag gives 1, the two classes in the argument give 2
// and ":where" gives 0, hence {0, 2, 1}.
TEST(SelectorSignature, KeepsTheTrimmedTextAndFunctionalArgumentsAsWritten) {
  const std::optional<SelectorSignature> signature =
      parse_simple_selector_signature(" a:Not( .a .b ):where(#x) ");
  ASSERT_TRUE(signature.has_value());
  EXPECT_EQ(signature->text, "a:Not( .a .b ):where(#x)");
  const std::vector<SelectorFunctionalPseudoConstraintV0> expected = {
      {.name = "Not", .argument = " .a .b "}, {.name = "where", .argument = "#x"}};
  EXPECT_EQ(signature->functional_pseudos, expected);
  EXPECT_EQ(signature->specificity, (Specificity{0, 2, 1}));
}

TEST(SelectorSignature, RejectsWhatTheModelCannotRead) {
  // Some of these fail only because of where they stand. A backslash is refused in a tag or an id
  // though a class may hold one, and ":nth-child(2)" is refused as a selector of its own though
  // inside ":is()" it only makes the result lossy. The no-break space separates compounds just as
  // a plain blank does.
  const std::string_view cases[] = {
      "",
      " \t\u2028 ",
      "a b",
      "a>b",
      "a + b",
      "a~b",
      "a,b",
      "a\u00a0b",
      ":nth-child(2)",
      "::slotted(x)",
      "#a\\b",
      "di\\v",
      "[href",
      "[]",
      "[ = ]",
      "a:is(.b",
      "div span.x",
      "divspan&",
      ".1a",
      ".",
      "#",
      ":",
      "::",
      "a|b",
      "a\"b\"",
      "a%",
      "ab.c d",
      ":lang(en)",
      "a*b",
  };
  for (std::string_view text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_simple_selector_signature(text).has_value());
  }
  // The inner form does not trim.
  EXPECT_FALSE(parse_simple_selector_signature_inner(" a").has_value());
  // Shows that the blank alone caused the refusal above; a caller of the inner form has to trim
  // first.
  EXPECT_TRUE(parse_simple_selector_signature_inner("a").has_value());
}

// At the bound the "#a" in the middle is still reached and gives {1, 0, 0}; one level deeper it is
// given up, leaving zero and the lossy flag. The depth of 100'000 is there because a reader that
// called itself once per level could run out of stack.
TEST(SelectorSignature, NestingPastTheBoundIsLossyNotDeep) {
  const std::size_t bound = MAX_SELECTOR_NESTING_DEPTH;
  struct Case {
    std::size_t depth;
    bool lossy;
    Specificity specificity;
  };
  const Case cases[] = {
      {bound, false, {1, 0, 0}},
      {bound + 1, true, {0, 0, 0}},
      {100'000, true, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    const std::string text = nested(":is(", c.depth, "#a");
    const std::optional<SelectorSignature> signature = parse_simple_selector_signature(text);
    ASSERT_TRUE(signature.has_value());
    EXPECT_EQ(signature->lossy, c.lossy);
    EXPECT_EQ(signature->specificity, c.specificity);
    // The answer is the same on both sides of the bound: a functional pseudo-class is not
    // evaluated against an element, so even the exactly read text gives Possible.
    const SelectorMatchWitness witness = selector_match_witness(text, exact_element("a", {}));
    EXPECT_EQ(witness.status, Status::Possible);
    EXPECT_EQ(witness.reason, Reason::Unsupported);
  }
  // Unclosed, the same depth is refused at the outermost "(".
  std::string unclosed;
  for (std::size_t i = 0; i < 100'000; ++i) unclosed += ":is(";
  EXPECT_FALSE(parse_simple_selector_signature(unclosed).has_value());
  // The witness is compared whole, so a text that cannot be read has to give just the generic
  // unsupported witness, with nothing kept from a partial read.
  EXPECT_EQ(selector_match_witness(unclosed, exact_element("a", {})),
            SelectorMatchWitness::unsupported(unclosed));
}

TEST(SelectorSplitting, SplitsListsAndComplexSelectors) {
  struct Case {
    std::string_view text;
    std::vector<std::string> branches;
    std::vector<std::string> components;
  };
  // The list splitter drops empty entries and ignores commas inside brackets or parentheses, but a
  // comma between bare quotes does split. A stray ")" does not upset it: ") , a" still gives two
  // branches. The component splitter cuts at blanks and leaves out ">", "+" and "~", while a comma
  // stays as component text, so " .a , .b ,, " gives ".a", ",", ".b" and ",,".
  const Case cases[] = {
      {" .a , .b ,, ", {".a", ".b"}, {".a", ",", ".b", ",,"}},
      {":is(.a, .b) > .c", {":is(.a, .b) > .c"}, {":is(.a, .b)", ".c"}},
      {"[a=\", \"] ~ b", {"[a=\", \"] ~ b"}, {"[a=\", \"]", "b"}},
      {"\"a, b\"", {"\"a", "b\""}, {"\"a,", "b\""}},
      {"a\u00a0\u00a0+\tb", {"a\u00a0\u00a0+\tb"}, {"a", "b"}},
      {") , a", {")", "a"}, {")", ",", "a"}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(split_selector_list(c.text), c.branches);
    EXPECT_EQ(split_complex_selector_components(c.text), c.components);
  }
  // The helper takes a begin and an end index, trims the piece and skips it when nothing is left.
  // Of " a b ", 0 to 2 gives "a", 2 to 3 is a single blank and adds nothing, and 3 to 99 is cut
  // off at the end of the text and gives "b".
  std::vector<std::string> list;
  push_selector_component(" a b ", 0, 2, list);
  push_selector_component(" a b ", 2, 3, list);
  push_selector_component(" a b ", 3, 99, list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

TEST(SelectorIdentifier, ReadsByCodePoints) {
  // The "é" takes two bytes in UTF-8 but one index here. The name "é-1x" thus runs from 1 to 5,
  // where ":" stands; counted in bytes, it would end at 6.
  const SelectorCharacters characters = decode_selector_characters("#é-1x:_\\a");
  struct Case {
    std::size_t index;
    std::optional<std::pair<std::string_view, std::size_t>> read;
  };
  // Index 9 is the end of the text and 99 lies far beyond it; both have to give nothing rather
  // than read out of range. The backslash at 7 does not start a name, but the "a" behind it does.
  const Case cases[] =
      {
          {0, std::nullopt},      {1, std::pair{"é-1x", 5}},
          {3, std::nullopt},  // a digit cannot start one
          {6, std::pair{"_", 7}}, {7, std::nullopt},
          {8, std::pair{"a", 9}}, {9, std::nullopt},
          {99, std::nullopt},
      };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const std::optional<SelectorIdentifier> read = read_identifier(characters, c.index);
    ASSERT_EQ(read.has_value(), c.read.has_value());
    // The ASSERT above has shown that both sides agree, so past this line the expected value is
    // present too.
    if (!read) continue;
    EXPECT_EQ(read->text, c.read->first);
    EXPECT_EQ(read->next, c.read->second);
  }
}

// Two classes, attributes or states can sit on one element, so they never prove two selectors
// apart; a different type or id does.
TEST(SelectorCoMatch, SeparatesOnlyByTypeAndId) {
  struct Case {
    std::string_view a;
    std::string_view b;
    Verdict verdict;
  };
  // Disjoint comes before Conservative: "div.a" and "span::before" are apart by type even though
  // the pseudo-element is not modelled exactly. Without such a difference, one side that is
  // unreadable or inexact is enough for Conservative.
  const Case cases[] = {
      {"DIV", "div", Verdict::Disjoint},
      {"#a", "span#b", Verdict::Disjoint},
      {"div.a", "span::before", Verdict::Disjoint},
      {".a", ".b", Verdict::Exact},
      {"div[href]", "div:hover", Verdict::Exact},
      {"a.b::before", "a.b", Verdict::Conservative},
      {"a.b", "a.b::before", Verdict::Conservative},
      {"[href^=x]", "a", Verdict::Conservative},
      {":where(#b)", "a", Verdict::Conservative},
      {":is(.a)", "#b", Verdict::Conservative},
      {".a", ".a .b", Verdict::Conservative},
      {":nth-child(2)", "div", Verdict::Conservative},
      {" .a ", "\t.b", Verdict::Exact},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
    EXPECT_EQ(selector_co_match_verdict(c.a, c.b), c.verdict);
    // The verdict must not depend on the order of the two selectors, so each pair is also asked
    // the other way round.
    EXPECT_EQ(selector_co_match_verdict(c.b, c.a), c.verdict);
  }
}

// A constraint is lossy when the signature keeps less than the text says: "[href=x]" is stored as
// the name "href" alone, so the value is lost. Plain classes, ids, bare attributes and simple
// states are kept whole.
TEST(SelectorCoMatch, FlagsLossyConstraintsOnTheText) {
  struct Case {
    std::string_view text;
    bool lossy;
  };
  const Case cases[] = {
      {"a.b#c[href]:hover", false}, {"[href=x]", true},   {"[a][b~=c]", true}, {"[a b]", true},
      {"a::after", true},           {":where(.a)", true}, {"[[a]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<SelectorSignature> signature = parse_simple_selector_signature(c.text);
    ASSERT_TRUE(signature.has_value());
    EXPECT_EQ(selector_signature_has_lossy_co_match_constraints(*signature), c.lossy);
  }
  // Decided on the text alone: an unclosed "[" and a ":" before no name.
  EXPECT_TRUE(selector_signature_has_lossy_co_match_constraints({.text = "a[b"}));
  EXPECT_TRUE(selector_signature_has_lossy_co_match_constraints({.text = "a:"}));
  // These signatures are built by hand with nothing but a text, since the parser turns such texts
  // down. A name followed by "(" is lossy even if the name is unknown.
  EXPECT_TRUE(selector_signature_has_lossy_co_match_constraints({.text = "a:x(1)"}));
}

// Status and reason are settled separately. A miss on an exactly known part gives NoMatch, and a
// miss on an open part gives Possible.
TEST(SelectorMatch, MatchesOneBranch) {
  struct Case {
    std::string_view branch;
    ElementSignature element;
    Status status;
    Reason reason;
  };
  const ElementSignature open_div{.tag = "div", .classes = {"a"}};
  // The "span.b" case shows the split: the exactly known tag makes it NoMatch, yet the reason
  // names the class, which is checked later and is itself only unknown. In the same way "span#x"
  // reports the id and "span:hover" the state, not the tag.
  const Case cases[] = {
      {"*", exact_element(std::nullopt, {}), Status::Match, Reason::Universal},
      {"div.a", exact_element("div", {"a", "b"}), Status::Match, Reason::Satisfied},
      {"span.a", exact_element("div", {"a"}), Status::NoMatch, Reason::TagMismatch},
      {"span.a", open_div, Status::Possible, Reason::TagMismatch},
      {"span#x", exact_element("div", {}), Status::NoMatch, Reason::IdMismatch},
      {"span#x", open_div, Status::Possible, Reason::IdMismatch},
      {".b", exact_element("div", {"a"}), Status::NoMatch, Reason::MissingClass},
      {".b", open_div, Status::Possible, Reason::MissingClass},
      {"span.b", ElementSignature{.tag = "div", .tag_is_exact = true}, Status::NoMatch,
       Reason::MissingClass},
      {"[href]", exact_element("a", {}), Status::NoMatch, Reason::MissingAttribute},
      {":hover", open_div, Status::Possible, Reason::MissingPseudoState},
      {"span:hover", exact_element("div", {}), Status::NoMatch, Reason::MissingPseudoState},
      // A lossy constraint overrides a definite miss.
      {"span[href^=x]", exact_element("div", {}), Status::Possible, Reason::Unsupported},
      {"a:is(.b)", exact_element("a", {"b"}), Status::Possible, Reason::Unsupported},
      {"a b", exact_element("a", {}), Status::Possible, Reason::Unsupported},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.branch);
    const SelectorMatchWitness witness = selector_match_branch_witness(c.branch, c.element);
    EXPECT_EQ(witness.status, c.status);
    EXPECT_EQ(witness.reason, c.reason);
  }
}

// Later misses replace the reason but not the earlier records, so the witness lists all that
// failed. Class "a" is present and is left out. Two classes, two attributes and one state make the
// 5 in {1, 5, 1}.
TEST(SelectorMatch, RecordsWhatFailed) {
  const SelectorMatchWitness witness = selector_match_branch_witness(
      "span#x.a.b[href][rel]:hover", ElementSignature{.tag = "div", .classes = {"a"}});
  const SelectorMatchWitness expected{
      .selector = "span#x.a.b[href][rel]:hover",
      .branch = "span#x.a.b[href][rel]:hover",
      .mismatched_tag = "span",
      .mismatched_id = "x",
      .missing_classes = {"b"},
      .missing_attributes = {"href", "rel"},
      .missing_pseudo_states = {"hover"},
      .specificity = {1, 5, 1},
      .status = Status::Possible,
      .reason = Reason::MissingPseudoState,
  };
  EXPECT_EQ(witness, expected);

  // Matching and reading are judged apart: the branch counts as unsupported for the match even
  // though its specificity is exact, one for the type and one for the pseudo-element.
  const SelectorMatchWitness lossy =
      selector_match_branch_witness("a::before", exact_element("a", {}));
  EXPECT_EQ(lossy.unsupported_branches, (std::vector<std::string>{"a::before"}));
  EXPECT_FALSE(lossy.lossy);  // the signature itself read the pseudo-element exactly
  EXPECT_EQ(lossy.specificity, (Specificity{0, 0, 2}));
}

// A better status wins first, then the higher specificity, then the later branch. So ".b" as a
// match beats "div.b", which is only possible when the tag is unknown; "div.b" beats ".b" when
// both match; and of two equally possible classes the second is taken.
TEST(SelectorMatch, ChoosesTheBestBranchOfAList) {
  struct Case {
    std::string_view selector;
    ElementSignature element;
    Status status;
    std::string_view branch;
    std::vector<std::string> unsupported;
  };
  // An unreadable branch counts as Possible with no specificity. With an open element ".x" is
  // Possible too and wins by its class; with an exact one ".x" is NoMatch, so an unreadable branch
  // beats it and the whole list stays Possible.
  const Case cases[] = {
      {".a, .b", exact_element("div", {"b"}), Status::Match, ".b", {}},
      {".a, .b", open_element({"c"}), Status::Possible, ".b", {}},
      {".b, div.b, #x", exact_element("div", {"b"}), Status::Match, "div.b", {}},
      {".b, .c.b", open_element({"b", "c"}), Status::Match, ".c.b", {}},
      {"div.b, .b", open_element({"b"}), Status::Match, ".b", {}},
      {"a b, :nth-child(1), .x",
       open_element({}),
       Status::Possible,
       ".x",
       {"a b", ":nth-child(1)"}},
      {"a b, :nth-child(1), .x",
       exact_element("div", {}),
       Status::Possible,
       ":nth-child(1)",
       {"a b"}},
      {"span, #x", exact_element("div", {}), Status::NoMatch, "#x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    const SelectorMatchWitness witness = selector_match_witness(c.selector, c.element);
    EXPECT_EQ(witness.selector, c.selector);
    EXPECT_EQ(witness.status, c.status);
    // For a list of several branches the reason is this one whatever the outcome; the chosen
    // branch's own reason is not passed on.
    EXPECT_EQ(witness.reason, Reason::SelectorList);
    EXPECT_EQ(witness.branch, c.branch);
    EXPECT_EQ(witness.unsupported_branches, c.unsupported);
  }
  // One branch keeps its own reason and list.
  const SelectorMatchWitness single = selector_match_witness(" a b ", exact_element("a", {}));
  EXPECT_EQ(single.reason, Reason::Unsupported);
  // The selector is returned with its outer blanks while the branch is trimmed, so the two fields
  // can differ even for a single branch.
  EXPECT_EQ(single.selector, " a b ");
  EXPECT_EQ(single.unsupported_branches, (std::vector<std::string>{"a b"}));
  // A text with commas but no branch is not treated as a miss: it becomes unsupported as a whole,
  // blanks included.
  EXPECT_EQ(selector_match_witness(" , ", exact_element("a", {})),
            SelectorMatchWitness::unsupported(" , "));
}

// Fields left out here, such as the specificity and the lists of misses, have to stay at their
// defaults, as nothing was read that could fill them.
TEST(SelectorMatch, UnsupportedWitnessIsConservative) {
  const SelectorMatchWitness witness = SelectorMatchWitness::unsupported("a b");
  const SelectorMatchWitness expected{.selector = "a b",
                                      .unsupported_branches = {"a b"},
                                      .branch = "a b",
                                      .lossy = true,
                                      .status = Status::Possible,
                                      .reason = Reason::Unsupported};
  EXPECT_EQ(witness, expected);
}

// Strength ranks the fit: 3 when a context is the selector itself, 2 when the selector is one
// component of a context, 1 for ":root" or for a guess, 0 for no fit. Certainty tells the two
// kinds of 1 apart.
TEST(SelectorContext, RanksOneDeclarationAgainstContexts) {
  struct Case {
    std::string_view declaration;
    std::vector<std::string> contexts;
    std::size_t strength;
    Certainty certainty;
    Kind kind;
    std::optional<std::string> context;
  };
  // A certain fit beats a guess wherever it stands, so ".x .a" is chosen though an unreadable
  // context comes first. Without one, the first unreadable context is named as the fallback; if
  // the declaration's selector is itself unreadable, as with "a b", that is simply the first
  // context. ".c .d" can be split and does not hold ".a", so it counts as a real miss.
  const Case cases[] = {
      {":root", {}, 1, Certainty::Certain, Kind::Root, std::nullopt},
      {":root", {":root"}, 1, Certainty::Certain, Kind::Root, std::nullopt},
      {".a", {".x .a"}, 2, Certainty::Certain, Kind::CompoundComponent, ".x .a"},
      {".a", {".x .a", ".a"}, 3, Certainty::Certain, Kind::ExactSelector, ".a"},
      {".a", {".b, .x > .a"}, 2, Certainty::Certain, Kind::CompoundComponent, ".b, .x > .a"},
      {".a", {"a:nth-child(2)", ".x .a"}, 2, Certainty::Certain, Kind::CompoundComponent, ".x .a"},
      {".a",
       {".b", "a:nth-child(2)", " , "},
       1,
       Certainty::Possible,
       Kind::UnmodelledFallback,
       "a:nth-child(2)"},
      {".a", {".b", " , "}, 1, Certainty::Possible, Kind::UnmodelledFallback, " , "},
      {"a b", {".b", ".c"}, 1, Certainty::Possible, Kind::UnmodelledFallback, ".b"},
      {".a", {".b", ".c .d"}, 0, Certainty::None, Kind::None, std::nullopt},
      {".a", {}, 0, Certainty::None, Kind::None, std::nullopt},
  };
  // One memo of readable selectors across every case, as a caller that
  // weighs many use sites keeps it: its answers never differ.
  SelectorReadability readability;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration);
    const SelectorContextWitness witness =
        selector_context_witness_for_declaration(c.declaration, c.contexts);
    const std::vector<std::string> declarations = {std::string(c.declaration)};
    // The memo is filled by earlier cases while the second call starts fresh, so an answer that
    // depended on what was asked before would show up here.
    EXPECT_EQ(selector_context_witness(declarations, c.contexts, readability),
              selector_context_witness(declarations, c.contexts));
    EXPECT_EQ(witness.selector, std::string(c.declaration));
    EXPECT_EQ(witness.context, c.context);
    EXPECT_EQ(witness.strength, c.strength);
    EXPECT_EQ(witness.certainty, c.certainty);
    EXPECT_EQ(witness.kind, c.kind);
    // A fallback counts as resolved as well; only the kind None does not.
    EXPECT_EQ(witness.resolved, c.kind != Kind::None);
  }
}

// A stronger selector displaces an earlier, weaker one: ".a" at 2 gives way to ".b" at 3, and
// ":root" at 1 gives way to ".a" at 2.
TEST(SelectorContext, TakesTheFirstStrongestDeclarationSelector) {
  const std::vector<std::string> contexts = {".x .a", ".b"};
  struct Case {
    std::vector<std::string> declarations;
    SelectorContextWitness witness;
  };
  // No selector at all is not the same as no fit. An empty list is resolved with strength 1, while
  // ".c" and ".d", which fit neither context, leave the witness at its defaults.
  const Case cases[] = {
      {{},
       {.strength = 1,
        .resolved = true,
        .certainty = Certainty::Certain,
        .kind = Kind::NoSelector}},
      {{".c", ".d"}, {}},
      {{".a", ".b", ":root"},
       {.selector = ".b",
        .context = ".b",
        .strength = 3,
        .resolved = true,
        .certainty = Certainty::Certain,
        .kind = Kind::ExactSelector}},
      {{":root", ".a", ".x"},
       {.selector = ".a",
        .context = ".x .a",
        .strength = 2,
        .resolved = true,
        .certainty = Certainty::Certain,
        .kind = Kind::CompoundComponent}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selector_context_witness(c.declarations, contexts), c.witness);
  }
}

TEST(ScopeProximity, FindsTheNearestMatchingAncestor) {
  using Ancestors = std::vector<std::pair<ElementIdentityV0, ElementSignature>>;
  const ElementIdentityV0 card{.text = "card", .first = 1};
  const ElementIdentityV0 page{.text = "page", .first = 2};
  // Ordered from the nearest ancestor outwards. Both "card" and "page" have the class "card", so a
  // search for ".card" has to stop at the first of them.
  const Ancestors chain = {
      {{.text = "inner"}, exact_element("span", {})},
      {card, exact_element("div", {"card"})},
      {page, exact_element("div", {"card", "page"})},
  };
  // Nothing is known about this ancestor, so ".card" is neither met nor ruled out.
  const Ancestors unsure = {{{.text = "x"}, open_element({})}};
  struct Case {
    std::string_view root;
    // A reference, so the vectors above have to outlive the table; they are locals of the same
    // test and do.
    const Ancestors& ancestors;
    bool complete;
    AncestorScopeProximity proximity;
  };
  const Ancestors empty;
  // The numbers are the index of the match and how many ancestors were looked at: "card" is at 1
  // after 2 looks. A match holds even if the chain is incomplete, since what is missing lies
  // further out. Without a match an incomplete chain gives ChainIncomplete, and this also takes
  // the place of Ambiguous; only a complete chain allows NoMatchingAncestor, even an empty one.
  const Case cases[] = {
      {".card", chain, true, {card, 1, 2, AncestorScopeStatus::MatchedAncestor}},
      {".card", chain, false, {card, 1, 2, AncestorScopeStatus::MatchedAncestor}},
      {"div.page", chain, true, {page, 2, 3, AncestorScopeStatus::MatchedAncestor}},
      {"main",
       chain,
       true,
       {std::nullopt, std::nullopt, 3, AncestorScopeStatus::NoMatchingAncestor}},
      {"main", chain, false, {std::nullopt, std::nullopt, 3, AncestorScopeStatus::ChainIncomplete}},
      {".card", unsure, true, {std::nullopt, std::nullopt, 1, AncestorScopeStatus::Ambiguous}},
      {".card",
       unsure,
       false,
       {std::nullopt, std::nullopt, 1, AncestorScopeStatus::ChainIncomplete}},
      {".card",
       empty,
       true,
       {std::nullopt, std::nullopt, 0, AncestorScopeStatus::NoMatchingAncestor}},
      {".card",
       empty,
       false,
       {std::nullopt, std::nullopt, 0, AncestorScopeStatus::ChainIncomplete}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    EXPECT_EQ(scope_proximity_from_ancestor_signatures(c.root, c.ancestors, c.complete),
              c.proximity);
  }
}

}  // namespace
}  // namespace zavel_cascade::selector
