/*
 * Checks which parts of selectors are listed as type, attribute, universal, pseudo-class and
 * pseudo-element facts. A helper parses a source, collects its facts and prints each as a kind and
 * a text, and one table test compares these lines in order for CSS, SCSS and indented Sass.
 */
#include "zavel-parser/src/facts/emission_selectors.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using zavel_parser::facts::emission_selectors::collect_emission_selector_facts_from_cst;
using zavel_parser::facts::emission_selectors::ParsedEmissionSelectorFactV0;
using zavel_parser::facts::emission_selectors::ParsedEmissionSelectorKind;
using D = zavel_syntax::StyleDialect;

std::string_view kind_word(ParsedEmissionSelectorKind kind) {
  switch (kind) {
  case ParsedEmissionSelectorKind::Type:
    return "type";
  case ParsedEmissionSelectorKind::Attribute:
    return "attribute";
  case ParsedEmissionSelectorKind::Universal:
    return "universal";
  case ParsedEmissionSelectorKind::PseudoClass:
    return "pseudo-class";
  case ParsedEmissionSelectorKind::PseudoElement:
    return "pseudo-element";
  }
  // Covers values outside the enumerators; the word matches no expected line.
  return "?";
}

// The facts as "KIND TEXT", in order, each checked to be the source text of
// its span.
std::vector<std::string> emission_selectors(std::string_view source, D dialect) {
  // The parse result is a temporary that ends with this statement, so the facts used below must
  // not depend on it.
  const auto facts =
      collect_emission_selector_facts_from_cst(source, zavel_parser::parse::parse(source, dialect));
  std::vector<std::string> words;
  for (const ParsedEmissionSelectorFactV0& fact : facts.selectors) {
    // A mismatch is recorded without leaving the helper, and the trace set by the test names the
    // source.
    EXPECT_EQ(fact.text, source.substr(fact.start, fact.end - fact.start));
    words.push_back(std::string(kind_word(fact.kind)) + " " + fact.text);
  }
  return words;
}

// Classes, ids and & give no fact, so ".a #b" yields an empty list. A pseudo-class keeps its
// arguments in its text, and the selectors inside are listed again on their own: :not(ns|b, *) is
// followed by ns|b and *.
TEST(EmissionSelectorFacts, ListsSelectorNodesByPosition) {
  struct Case {
    std::string_view source;
    D dialect;
    std::vector<std::string> selectors;
  };
  const Case cases[] = {
      {"a[href]::before:hover {}",
       D::Css,
       {"type a", "attribute [href]", "pseudo-element ::before", "pseudo-class :hover"}},
      // A selector nested in a pseudo-class comes after it.
      {"*, :not(ns|b, *) {}",
       D::Css,
       {"universal *", "pseudo-class :not(ns|b, *)", "type ns|b", "universal *"}},
      {".a #b {}", D::Css, {}},
      {".a { &:hover, & > li { color: red; } }", D::Scss, {"pseudo-class :hover", "type li"}},
      {"@media print { p { margin: 0; } }", D::Css, {"type p"}},
      {"ul\n  > li\n    color: red\n", D::Sass, {"type ul", "type li"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(emission_selectors(c.source, c.dialect), c.selectors);
  }
}

}  // namespace
