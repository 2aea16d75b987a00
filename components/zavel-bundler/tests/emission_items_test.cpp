/*
 * Checks how selector, at-rule and animation facts are merged into one ordered list of emission
 * items. Some cases parse real source text, while the tie cases hand facts built by hand straight
 * to collect_emission_items, which gives full control over equal ranges. Items are compared as
 * text rows holding raw kind numbers, so renumbering an item kind makes these tests fail.
 */
#include "zavel-bundler/src/emission_items.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_bundler::emission_items {
namespace {

using zavel_parser::facts::ParsedAnimationFact;
using zavel_parser::facts::ParsedAnimationFactKind;
using zavel_parser::facts::ParsedAtRuleFact;
using zavel_parser::facts::ParsedSelectorFact;
using zavel_parser::facts::ParsedSelectorFactKind;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

// "kind/sub-kind name start-end" per item.
std::vector<std::string> item_rows(const std::vector<EmissionItemV0>& items) {
  // An empty name leaves two spaces in a row, which is why the placeholder reads "13/0  0-0".
  std::vector<std::string> rows;
  for (const EmissionItemV0& item : items) {
    rows.push_back(std::to_string(item.kind) + "/" + std::to_string(item.sub_kind) + " " +
                   item.name + " " + std::to_string(item.start) + "-" + std::to_string(item.end));
  }
  return rows;
}

std::vector<EmissionItemV0> items_of_source(std::string_view source, StyleDialect dialect) {
  // One parse result serves both collectors, so the ranges they report refer to the same text and
  // can be ordered together.
  const zavel_parser::parse::ParseResult parsed = zavel_parser::parse::parse(source, dialect);
  return collect_emission_items(
      zavel_parser::facts::facts_from_cst(source, parsed),
      zavel_parser::facts::emission_selectors::collect_emission_selector_facts_from_cst(source,
                                                                                        parsed));
}

TEST(EmissionItems, ParsedSourcesGiveTheirItemsInSourceOrder) {
  struct Case {
    std::string_view source;
    StyleDialect dialect;
    std::vector<std::string> rows;
  };
  // Taken from the enum rather than written as numbers, so the expected rows survive a renumbering
  // of SyntaxKind.
  const uint32_t media = zavel_syntax::into_raw(SyntaxKind::MediaRule);
  const uint32_t keyframes = zavel_syntax::into_raw(SyntaxKind::KeyframesRule);
  // Ranges cover the name as reported: an at-rule includes its @, so @media is 0-6, while a class
  // leaves out its dot, so .a at the start is 1-2. In the long source spin appears twice, as kind
  // 12 where the animation property refers to it and as kind 11 where @keyframes declares it.
  const Case cases[] = {
      // Nothing emitted: the placeholder keeps the module's place.
      {"", StyleDialect::Css, {"13/0  0-0"}},
      {"/* only a comment */", StyleDialect::Css, {"13/0  0-0"}},
      {".a { color: red }", StyleDialect::Css, {"0/0 a 1-2"}},
      // Emission selectors, at-rules and keyframes interleave by position.
      {"@media print { div.a { animation: spin 1s } } @keyframes spin {} @frob x;",
       StyleDialect::Css,
       {"9/" + std::to_string(media) + " @media 0-6", "3/0 div 15-18", "0/0 a 19-20",
        "12/0 spin 34-38", "9/" + std::to_string(keyframes) + " @keyframes 46-56",
        "11/0 spin 57-61", "10/8704 @frob 65-70"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(item_rows(items_of_source(c.source, c.dialect)), c.rows) << c.source;
  }
}

TEST(EmissionItems, TiesAtOneRangeBreakByKindThenSyntaxKindThenName) {
  struct Case {
    std::string_view label;
    std::vector<ParsedSelectorFact> selectors;
    std::vector<ParsedAtRuleFact> at_rules;
    std::vector<ParsedAnimationFact> animations;
    std::vector<std::string> rows;
  };
  // No order between the two raw values is assumed; the expected rows are built with min, max and
  // a comparison, so they hold whichever is smaller.
  const uint32_t media = zavel_syntax::into_raw(SyntaxKind::MediaRule);
  const uint32_t supports = zavel_syntax::into_raw(SyntaxKind::SupportsRule);
  // In the first case the facts arrive as b, z, a with one shared range. Class (0) sorts before Id
  // (1), then a before z, giving a, z, b. In the last case the range decides first: kind 12 at 1-3
  // precedes kind 0 at 9-12.
  const Case cases[] = {
      {"two selectors: kind first, then name",
       {{"b", 4, 6, ParsedSelectorFactKind::Id},
        {"z", 4, 6, ParsedSelectorFactKind::Class},
        {"a", 4, 6, ParsedSelectorFactKind::Class}},
       {},
       {},
       {"0/0 a 4-6", "0/0 z 4-6", "1/0 b 4-6"}},
      {"two known at-rules: syntax kind before name",
       {},
       {{"a", 0, 3, SyntaxKind::SupportsRule}, {"z", 0, 3, SyntaxKind::MediaRule}},
       {},
       {"9/" + std::to_string(std::min(media, supports)) + (media < supports ? " z 0-3" : " a 0-3"),
        "9/" + std::to_string(std::max(media, supports)) +
            (media < supports ? " a 0-3" : " z 0-3")}},
      {"two unknown at-rules: by name",
       {},
       {{"y", 0, 3, std::nullopt}, {"x", 0, 3, std::nullopt}},
       {},
       {"10/8704 x 0-3", "10/8704 y 0-3"}},
      {"range before kind",
       {{"late", 9, 12, ParsedSelectorFactKind::Class}},
       {},
       {{"early", 1, 3, ParsedAnimationFactKind::AnimationReference}},
       {"12/0 early 1-3", "0/0 late 9-12"}},
  };
  for (const Case& c : cases) {
    ParsedStyleFacts facts;
    facts.selectors = c.selectors;
    facts.at_rules = c.at_rules;
    facts.animations = c.animations;
    // The emission selectors are passed empty, so selector rows can come only from
    // facts.selectors.
    EXPECT_EQ(item_rows(collect_emission_items(facts, {})), c.rows) << c.label;
  }
}

TEST(EmissionItems, DisclosureIsTheFixedList) {
  std::vector<std::string> rows;
  for (const TransformBundleEmissionItemProjectionV0& triple :
       emission_item_projection_disclosure()) {
    rows.push_back(std::to_string(triple.group) + "," + std::to_string(triple.source_kind) + "," +
                   std::to_string(triple.projected_kind));
  }
  // The comparison is by position, so the order of the triples is pinned as well. The third
  // numbers together cover 0 to 17, each once: group 0 gives 0, 1, 17 and 8, and source kind 4 in
  // group 1 gives the other fourteen.
  EXPECT_EQ(rows,
            (std::vector<std::string>{"0,0,0", "0,1,1", "0,2,17", "0,3,8", "1,4,2", "1,4,3",
                                      "1,4,4", "1,4,5", "1,4,6", "1,4,7", "1,4,9", "1,4,10",
                                      "1,4,11", "1,4,12", "1,4,13", "1,4,14", "1,4,15", "1,4,16"}));
}

}  // namespace
}  // namespace zavel_bundler::emission_items
