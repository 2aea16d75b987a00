/*
 * Checks how animation names are gathered from parsed stylesheets, both where keyframes declare
 * them and where animation properties refer to them. The first two tests take the full path: the
 * source is parsed, facts are collected from the result, and these are compared first by kind and
 * name, then with their exact spans. The other two call the building blocks directly, one deciding
 * whether a single token is a name, the other adding a fact unless its key has been seen. Order
 * counts in every comparison of facts.
 */
#include "zavel-parser/src/facts/animations.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zavel_parser::facts::ParsedAnimationFact;
using zavel_parser::facts::ParsedAnimationFactKind;
using zavel_parser::facts::animations::animation_name_from_token;
using zavel_parser::facts::animations::AnimationFactKeys;
using zavel_parser::facts::animations::collect_animation_facts_from_cst;
using zavel_parser::facts::animations::push_animation_fact;
using D = zavel_syntax::StyleDialect;
using K = zavel_syntax::SyntaxKind;

// The collector takes the source beside the parse result, so both calls must get the same text and
// the spans can be looked up in it.
std::vector<ParsedAnimationFact> animation_facts(std::string_view source, D dialect) {
  return collect_animation_facts_from_cst(source, zavel_parser::parse::parse(source, dialect));
}

// The facts as "keyframes NAME" and "ref NAME", in order.
std::vector<std::string> fact_names(const std::vector<ParsedAnimationFact>& facts) {
  std::vector<std::string> names;
  for (const ParsedAnimationFact& fact : facts) {
    // Spans are dropped here, and any kind other than KeyframesDeclaration prints as "ref", so
    // this form can't show a wrong position.
    const bool is_keyframes = fact.kind == ParsedAnimationFactKind::KeyframesDeclaration;
    names.push_back((is_keyframes ? "keyframes " : "ref ") + fact.name);
  }
  return names;
}

// The fact of `kind` named `name` whose span is the first occurrence of
// `spelling` in `source` at or after `from`.
ParsedAnimationFact fact_at(std::string_view source, std::string_view spelling,
                            std::string_view name, ParsedAnimationFactKind kind,
                            std::size_t from = 0) {
  // The spelling has to occur in the source: otherwise find returns npos, which the cast cuts to
  // 4294967295, and the expected span is meaningless. Spelling and name are separate because a
  // quoted name's span includes its quotes.
  const auto start = static_cast<uint32_t>(source.find(spelling, from));
  return {.name = std::string(name),
          .start = start,
          .end = start + static_cast<uint32_t>(spelling.size()),
          .kind = kind};
}

TEST(AnimationFacts, FindsKeyframesNamesAndReferences) {
  struct Case {
    std::string_view source;
    D dialect;
    std::vector<std::string> facts;
  };
  // Matching of properties, at-rules and value keywords ignores case, but a name keeps its own:
  // `ANIMATION: Spin 1S EASE` gives "Spin". The name may stand anywhere among the other parts of
  // the shorthand, even last. Vendor prefixes count for keyframes rules only, so
  // `-webkit-animation` gives nothing. An empty list is a real expectation: the source must yield
  // no fact at all.
  const Case cases[] = {
      // Durations, timing functions, counts and fill modes are not names.
      {"a { animation: spin 2s ease-in-out infinite, fade 1s steps(4) forwards; }",
       D::Css,
       {"ref spin", "ref fade"}},
      {"a { animation: 1s linear 0s infinite alternate both running bounce; }",
       D::Css,
       {"ref bounce"}},
      {"a { ANIMATION: Spin 1S EASE; }", D::Css, {"ref Spin"}},
      {"a { animation: none; }", D::Css, {}},
      {"a { animation: inherit; }", D::Css, {}},
      {"a { animation: 'slide' 1s; }", D::Css, {"ref slide"}},
      // Function names and their arguments are not names.
      {"a { animation: var(--motion) 1s cubic-bezier(0, 1, 1, 0); }", D::Css, {}},
      {"a { animation-name: slide, none, fade; }", D::Css, {"ref slide", "ref fade"}},
      {"a { animation-name: \"slide\"; }", D::Css, {"ref slide"}},
      {"a { animation-name: [a] b; }", D::Css, {"ref b"}},
      // The value ends with its statement.
      {"a { animation: spin 1s; color: red }", D::Css, {"ref spin"}},
      {"a { animation: spin 1s } b { color: red }", D::Css, {"ref spin"}},
      {"a { -webkit-animation: spin 1s; }", D::Css, {}},
      {"@keyframes pulse {}", D::Css, {"keyframes pulse"}},
      {"@KEYFRAMES pulse {}", D::Css, {"keyframes pulse"}},
      {"@-webkit-keyframes pulse {}", D::Css, {"keyframes pulse"}},
      {"@-moz-KeyFrames pulse {}", D::Css, {"keyframes pulse"}},
      {"@keyframes \"pulse\" {}", D::Css, {"keyframes pulse"}},
      {"@keyframes none {}", D::Css, {}},
      {"@-webkit-keyframe pulse {}", D::Css, {}},
      // A declaration inside the keyframes rule is read with the rule too,
      // and still gives one fact.
      {"@keyframes outer { 50% { animation: inner 1s; } }",
       D::Css,
       {"keyframes outer", "ref inner"}},
      // Names glued to an interpolation are only built at compile time.
      {"a { animation: #{$prefix}-spin 1s, x-#{$p} 2s, spin 1s; }", D::Scss, {"ref spin"}},
      {"a { animation-name: #{$prefix}-spin; }", D::Scss, {}},
      {"@keyframes fade-#{$i} {} @keyframes #{$p}-spin {} @keyframes spin {}",
       D::Scss,
       {"keyframes spin"}},
      // Sass passes any other prelude through as written: it names none.
      {"@keyframes $a {} @keyframes a b {} @keyframes a #{$b} {} @keyframes spin {}",
       D::Scss,
       {"keyframes spin"}},
      {"@keyframes k { animation-name: inner; }", D::Scss, {"keyframes k", "ref inner"}},
      {"@keyframes @{name} {}", D::Less, {}},
      {"@keyframes pulse\n  from\n    color: red\n.a\n  animation: pulse 1s\n",
       D::Sass,
       {"keyframes pulse", "ref pulse"}},
      {"@keyframes pulse { } .a { animation: pulse 1s; }",
       D::Less,
       {"keyframes pulse", "ref pulse"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Compares whole lists, so an extra, missing or reordered name fails the row.
    EXPECT_EQ(fact_names(animation_facts(c.source, c.dialect)), c.facts);
  }
}

TEST(AnimationFacts, SpansCoverTheNameToken) {
  // `pulse` occurs twice on purpose, as a declaration at 19..24 and as a reference at 79..84. The
  // quoted names have spans two characters longer than the names themselves: "slide" covers
  // 48..55.
  constexpr std::string_view source =
      "@-webkit-keyframes pulse {}\n"
      "a { animation-name: \"slide\"; animation: 'fade' 1s, pulse 2s; }";
  // The last lookup starts from 'fade'; without that offset it would find the declared `pulse`
  // again and expect 19..24 for the reference.
  EXPECT_EQ(animation_facts(source, D::Css),
            (std::vector<ParsedAnimationFact>{
                fact_at(source, "pulse", "pulse", ParsedAnimationFactKind::KeyframesDeclaration),
                fact_at(source, "\"slide\"", "slide", ParsedAnimationFactKind::AnimationReference),
                fact_at(source, "'fade'", "fade", ParsedAnimationFactKind::AnimationReference),
                fact_at(source, "pulse", "pulse", ParsedAnimationFactKind::AnimationReference,
                        source.find("'fade'")),
            }));
}

TEST(AnimationFacts, NameFromTokenStripsQuotesAndRejectsKeywords) {
  struct Case {
    K kind;
    std::string_view text;
    std::optional<std::string_view> name;
  };
  // Keywords are tested after the quotes are gone and as whole words in any case: 'revert-layer'
  // in quotes is refused, NONE too, but `nones` is a name. Nested quotes are stripped as well, and
  // a string with nothing inside gives no name rather than an empty one. Numbers and custom
  // property names are refused by their kind.
  const Case cases[] = {
      {K::Ident, "spin", "spin"},
      {K::String, "\"spin\"", "spin"},
      {K::String, "'spin'", "spin"},
      {K::String, "\"'spin'\"", "spin"},
      {K::String, "\"\"", std::nullopt},
      {K::Ident, "NONE", std::nullopt},
      {K::String, "'revert-layer'", std::nullopt},
      {K::Ident, "initial", std::nullopt},
      {K::Ident, "unset", std::nullopt},
      {K::Ident, "revert", std::nullopt},
      {K::Ident, "nones", "nones"},
      {K::Number, "4", std::nullopt},
      {K::CustomPropertyName, "--spin", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Built by hand, without the tokenizer: text_start is a bare pointer to the characters, so the
    // range has to carry their exact count.
    const zavel_parser::lex::Token token{.text_start = c.text.data(),
                                         .range = {0, static_cast<uint32_t>(c.text.size())},
                                         .kind = c.kind};
    EXPECT_EQ(animation_name_from_token(token), c.name);
  }
}

// Both containers must be passed to every push for one list, since `seen` is what carries the keys
// from call to call. Of the four pushes three remain: the second repeats the first in full and is
// dropped, the third differs only in kind, and the fourth has the same kind and name at another
// span.
TEST(AnimationFacts, PushKeepsTheFirstOfEachKey) {
  std::vector<ParsedAnimationFact> facts;
  AnimationFactKeys seen;
  push_animation_fact(facts, seen, ParsedAnimationFactKind::AnimationReference, "spin", 4, 8);
  push_animation_fact(facts, seen, ParsedAnimationFactKind::AnimationReference, "spin", 4, 8);
  push_animation_fact(facts, seen, ParsedAnimationFactKind::KeyframesDeclaration, "spin", 4, 8);
  push_animation_fact(facts, seen, ParsedAnimationFactKind::AnimationReference, "spin", 9, 13);
  EXPECT_EQ(facts, (std::vector<ParsedAnimationFact>{
                       {"spin", 4, 8, ParsedAnimationFactKind::AnimationReference},
                       {"spin", 4, 8, ParsedAnimationFactKind::KeyframesDeclaration},
                       {"spin", 9, 13, ParsedAnimationFactKind::AnimationReference},
                   }));
}

}  // namespace
