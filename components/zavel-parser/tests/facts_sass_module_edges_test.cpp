/*
 * Runs small stylesheets through the parser and the Sass module edge collector and compares a text
 * form of the edges found with literal expectations. The `edges` helper parses, collects and
 * flattens each edge into one line, and `check_cases` does this for a table of sources. Whole
 * vectors are compared, so a missing, extra or reordered edge fails a case just as a wrong field
 * does. The tests share no state; they differ in the rule and the dialect they feed in.
 */
#include "zavel-parser/src/facts/sass.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::facts::sass {
namespace {

using zavel_syntax::StyleDialect;

// The comma depends on whether `out` is still empty, so "x" and "y" give "x,y" and an empty list
// gives "".
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += (out.empty() ? "" : ",") + text;
  return out;
}

// One line per edge: "kind source [covered text]", then whatever the edge
// carries beyond that.
std::vector<std::string> edges(std::string_view source, StyleDialect dialect = StyleDialect::Scss) {
  const parse::ParseResult result = parse::parse(source, dialect);
  std::vector<std::string> out;
  for (const ParsedSassModuleEdgeFact& edge :
       collect_sass_module_edge_facts_from_cst(source, result)) {
    std::string line;
    switch (edge.kind) {
    case ParsedSassModuleEdgeKind::Use:
      line = "use";
      break;
    case ParsedSassModuleEdgeKind::Forward:
      line = "forward";
      break;
    case ParsedSassModuleEdgeKind::Import:
      line = "import";
      break;
    }
    // `end` is exclusive. The quotes show up inside the brackets but not in `edge.source`: `@use
    // 'a'` starts its line as "use a ['a']", so range and source text are checked separately.
    line += " " + edge.source + " [" +
            std::string(source.substr(edge.start, edge.end - edge.start)) + "]";
    // Optional parts are added only when set, and in this fixed order, which the expected strings
    // must follow. A kind can come without a name: `as *` prints "wildcard", while `as m` prints
    // "alias=m".
    if (edge.namespace_kind) line += " " + std::string(*edge.namespace_kind);
    if (edge.namespace_name) line += "=" + *edge.namespace_name;
    if (edge.forward_prefix) line += " prefix=" + *edge.forward_prefix;
    // Names stand before the bar and the texts as written after it, so `hide $x, y` becomes
    // "hide(x,y|$x,y)": the name loses its `$`, the text keeps it.
    if (edge.visibility_filter_kind) {
      line += " " + std::string(*edge.visibility_filter_kind) + "(" +
              joined(edge.visibility_filter_names) + "|" + joined(edge.visibility_filter_texts) +
              ")";
    }
    if (edge.has_modifiers) line += " modifiers";
    if (edge.is_top_level) line += " top";
    out.push_back(std::move(line));
  }
  return out;
}

struct Case {
  std::string_view source;
  std::vector<std::string> edges;
};

// The trace adds the source to a failure message, since one line of code serves the whole table.
// EXPECT lets the remaining cases run after a mismatch.
void check_cases(std::span<const Case> cases, StyleDialect dialect = StyleDialect::Scss) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(edges(c.source, dialect), c.edges);
  }
}

// The default name is what follows the last `/`, `\` or `:`, less a leading `_` and cut at the
// first dot: 'a/b.c.scss' gives "b.c.scss", then "b". For '_' nothing is left, so the kind is
// still default but has no name.
TEST(SassModuleEdgeFacts, UseBindsANamespace) {
  const Case cases[] = {
      {"@use 'src/_corners';", {"use src/_corners ['src/_corners'] default=corners top"}},
      {"@use \"sass:math\";", {"use sass:math [\"sass:math\"] default=math top"}},
      {"@use 'src/_corners.scss';",
       {"use src/_corners.scss ['src/_corners.scss'] default=corners top"}},
      {"@use '../theme';", {"use ../theme ['../theme'] default=theme top"}},
      {"@use 'a/b.c.scss';", {"use a/b.c.scss ['a/b.c.scss'] default=b top"}},
      {"@use 'a\\b';", {"use a\\b ['a\\b'] default=b top"}},
      {"@use '_';", {"use _ ['_'] default top"}},
      {"@use 'sass:math' as m;", {"use sass:math ['sass:math'] alias=m top"}},
      {"@use 'a' as *;", {"use a ['a'] wildcard top"}},
      {"@use 'a' as;", {"use a ['a'] invalid top"}},
      {"@use 'a' as 'b';", {"use a ['a'] invalid top"}},
      {"@use 'a' with ($x: 1);", {"use a ['a'] default=a top"}},
      {"@use url(a);", {"use url(a) [url(a)] default=url(a) top"}},
      // Only a string or a url token is a source.
      {"@use url('a'); @use $x; @use;", {}},
  };
  check_cases(cases);
}

// The `*` ends the prefix and is not part of it, so `as *` alone sets none. Expected filter lists
// are sorted and free of duplicates: `show b, $c, b` gives the names b,c but the texts $c,b, as
// `$` sorts before letters.
TEST(SassModuleEdgeFacts, ForwardPrefixesAndVisibility) {
  const Case cases[] = {
      {"@forward 'src/list' as list-* hide $x, y;",
       {"forward src/list ['src/list'] prefix=list- hide(x,y|$x,y) top"}},
      {"@forward 'a' show b with ($c: 1);", {"forward a ['a'] show(b|b) top"}},
      {"@forward 'a' as pre;", {"forward a ['a'] prefix=pre top"}},
      {"@forward 'a' as pre-* show b, $c, b;", {"forward a ['a'] prefix=pre- show(b,c|$c,b) top"}},
      {"@forward 'a' as *;", {"forward a ['a'] top"}},
      {"@forward 'a';", {"forward a ['a'] top"}},
  };
  check_cases(cases);
}

// A modifier belongs to the source it follows: in `'a', 'b' screen` the edge of b has modifiers
// and that of a has none.
TEST(SassModuleEdgeFacts, ImportsGiveAnEdgePerSource) {
  const Case cases[] = {
      {"@import 'a', 'b' screen;", {"import a ['a'] top", "import b ['b'] modifiers top"}},
      {"@import url(a.css);", {"import url(a.css) [url(a.css)] top"}},
      // A url function is no url token: its string is the source, and the
      // closing parenthesis counts as a modifier.
      {"@import url('a.css');", {"import a.css ['a.css'] modifiers top"}},
      {"@import 'a.css' supports(display: grid);", {"import a.css ['a.css'] modifiers top"}},
      // Both keywords read the one string, which gives one edge.
      {"@import @import 'a';", {"import a ['a'] top"}},
  };
  check_cases(cases);
}

// The dialect decides which rules count: plain CSS yields an import edge but nothing for `@use`
// and `@forward`. In Less, `(reference)` stands before the source and does not set the modifier
// flag.
TEST(SassModuleEdgeFacts, DialectsWithoutModuleRules) {
  const Case css[] = {
      {"@import 'a.css';", {"import a.css ['a.css'] top"}},
      {"@use 'a'; @forward 'b';", {}},
  };
  check_cases(css, StyleDialect::Css);
  const Case less[] = {
      {"@import (reference) 'a.less';", {"import a.less ['a.less'] top"}},
  };
  check_cases(less, StyleDialect::Less);
}

// A rule inside the block of another still gives its edge, only without the flag, and `@media`
// nests just as a style rule does. In indented Sass the deeper line makes `@import 'c'` a child of
// `.x`.
TEST(SassModuleEdgeFacts, TopLevelIsWhereTheRuleStands) {
  const Case cases[] = {
      {".x { @use 'a'; }", {"use a ['a'] default=a"}},
      {".x { @import 'a'; }", {"import a ['a']"}},
      {"@media s { @import 'a'; }", {"import a ['a']"}},
      // The block of a `@use` is kept as tokens of the rule.
      {"@use 'a' { @import 'b'; }", {"use a ['a'] default=a top", "import b ['b'] top"}},
  };
  check_cases(cases);
  const Case sass[] = {
      {"@use 'a' as b\n.x\n  @import 'c'\n", {"use a ['a'] alias=b top", "import c ['c']"}},
  };
  check_cases(sass, StyleDialect::Sass);
}

}  // namespace
}  // namespace zavel_parser::facts::sass
