/*
 * Checks the facts read from the ICSS blocks :export and :import. The shared check function parses
 * a source once and runs four collectors over the result, for names and sources, export values,
 * import edges and export edges, each printed as text and compared in order. The tables cover
 * well-formed, incomplete and unrelated rules, and one test exercises the duplicate filter
 * directly.
 */
#include "zavel-parser/src/facts/icss.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace facts_icss_test {
namespace {

using namespace zavel_parser::facts;
using namespace zavel_parser::facts::icss;
using zavel_parser::parse::ParseResult;
using D = zavel_syntax::StyleDialect;
using Lines = std::vector<std::string>;

// Takes a half-open byte range and returns a view into the source, so the source must outlive it.
std::string_view slice(std::string_view source, uint32_t start, uint32_t end) {
  return source.substr(start, end - start);
}

std::string_view kind_text(ParsedIcssFactKind kind) {
  switch (kind) {
  case ParsedIcssFactKind::ExportName:
    return "ExportName";
  case ParsedIcssFactKind::ImportLocalName:
    return "ImportLocalName";
  case ParsedIcssFactKind::ImportRemoteName:
    return "ImportRemoteName";
  case ParsedIcssFactKind::ImportSource:
    return "ImportSource";
  }
  // Not reached for the four enumerators; for another value the text makes the comparison fail.
  return "?";
}

struct Case {
  std::string_view source;
  Lines facts;         // "Kind name[ @source text of the span]"
  Lines values;        // "name=value"
  Lines import_edges;  // "local <- remote from source"
  Lines export_edges;  // "name -> [references]: source text of the range"
  // Kept last so that positional initializers can omit it and get CSS.
  D dialect = D::Css;
};

// EXPECT lets the later lists be compared even after an earlier one differs, so one run shows
// every list that is wrong.
void check(const Case& c) {
  SCOPED_TRACE(c.source);
  const ParseResult result = zavel_parser::parse::parse(c.source, c.dialect);
  Lines facts;
  for (const ParsedIcssFact& fact : collect_icss_facts_from_cst(c.source, result)) {
    const std::string_view text = slice(c.source, fact.start, fact.end);
    // The span is added when it differs from the name, which shows that a source such as "./a.css"
    // loses its quotes in the name but not in the range.
    facts.push_back(std::string(kind_text(fact.kind)) + " " + fact.name +
                    (text == fact.name ? "" : " @" + std::string(text)));
  }
  EXPECT_EQ(facts, c.facts);

  Lines values;
  for (const IcssExportValue& value : collect_icss_export_values_from_cst(c.source, result)) {
    values.push_back(value.name + "=" + value.value);
  }
  EXPECT_EQ(values, c.values);

  Lines import_edges;
  for (const ParsedIcssImportEdgeFact& edge :
       collect_icss_import_edge_facts_from_cst(c.source, result)) {
    // The edge range covers the local name alone, not the whole entry. For btn in the first import
    // case it is 21 to 24.
    EXPECT_EQ(slice(c.source, edge.start, edge.end), edge.local_name);
    import_edges.push_back(edge.local_name + " <- " + edge.remote_name + " from " + edge.source);
  }
  EXPECT_EQ(import_edges, c.import_edges);

  Lines export_edges;
  for (const ParsedIcssExportEdgeFact& edge :
       collect_icss_export_edge_facts_from_cst(c.source, result)) {
    std::string line = edge.name + " -> [";
    for (const std::string& reference : edge.references) {
      // A bracket at the end of the line means that no reference was added yet, so the first one
      // gets no blank before it.
      line += (line.back() == '[' ? "" : " ") + reference;
    }
    export_edges.push_back(line + "]: " + std::string(slice(c.source, edge.start, edge.end)));
  }
  EXPECT_EQ(export_edges, c.export_edges);
}

// Values are trimmed at both ends, and an empty one still makes a fact and a value. Repeated names
// are kept, since their ranges differ: a: 1; a: 2 gives two of each. An edge exists when the value
// refers to a name, so 4px gives none, and base is listed once although it is written twice. An
// unclosed block yields nothing at all.
TEST(IcssFacts, ReadsExportBlocks) {
  const Case cases[] = {
      {":export { primary: #f00; gap: 4px }",
       {"ExportName primary", "ExportName gap"},
       {"primary=#f00", "gap=4px"},
       {},
       {}},
      // Values keep inner blanks and comments; the edge range keeps the
      // trailing blank before the closing brace.
      {":export { shadow:  0 0 /* soft */ 2px  ; size: base 2px calc(base) none }",
       {"ExportName shadow", "ExportName size"},
       {"shadow=0 0 /* soft */ 2px", "size=base 2px calc(base) none"},
       {},
       {"size -> [base]: size: base 2px calc(base) none "}},
      {":export { a: 1; a: 2; --b: brand; }",
       {"ExportName a", "ExportName a", "ExportName --b"},
       {"a=1", "a=2", "--b=brand"},
       {},
       {"--b -> [brand]: --b: brand"}},
      {":export { a: ; b:; }", {"ExportName a", "ExportName b"}, {"a=", "b="}, {}, {}},
      // A name not followed by a colon is stepped over.
      {":export { stray a: 1 }", {"ExportName a"}, {"a=1"}, {}, {}},
      {":export { a: 1;", {}, {}, {}, {}},
      {"@media screen { :export { a: b } }", {"ExportName a"}, {"a=b"}, {}, {"a -> [b]: a: b "}},
  };
  for (const Case& c : cases) check(c);
}

// An edge needs a local name, a remote name and a source. Without a source the two names are still
// facts, and a quoted 'x' does not count as a remote name. Unlike the entries, the source does not
// depend on the closing brace.
TEST(IcssFacts, ReadsImportBlocks) {
  const Case cases[] = {
      {":import(\"./a.css\") { btn: button; --x: y }",
       {"ImportSource ./a.css @\"./a.css\"", "ImportLocalName btn", "ImportRemoteName button",
        "ImportLocalName --x", "ImportRemoteName y"},
       {},
       {"btn <- button from ./a.css", "--x <- y from ./a.css"},
       {}},
      {":import { btn: button; }", {"ImportLocalName btn", "ImportRemoteName button"}, {}, {}, {}},
      // An entry without an imported name has a local name but no edge.
      {":import('b.css') { a: 'x'; c: d }",
       {"ImportSource b.css @'b.css'", "ImportLocalName a", "ImportLocalName c",
        "ImportRemoteName d"},
       {},
       {"c <- d from b.css"},
       {}},
      // The source counts even when the block is not closed.
      {":import(\"./a.css\") { a: b", {"ImportSource ./a.css @\"./a.css\""}, {}, {}, {}},
  };
  for (const Case& c : cases) check(c);
}

TEST(IcssFacts, PushKeepsEachFactOnce) {
  std::vector<ParsedIcssFact> facts;
  // Must be passed along with the vector on each call, as it holds the keys of the facts already
  // pushed.
  IcssFactKeySet seen;
  using K = ParsedIcssFactKind;
  push_icss_fact(facts, seen, K::ExportName, "a", 0, 1);
  push_icss_fact(facts, seen, K::ExportName, "a", 0, 1);
  // Same name and range as before but another kind, so it is a separate fact.
  push_icss_fact(facts, seen, K::ImportLocalName, "a", 0, 1);
  const std::vector<ParsedIcssFact> expected = {{"a", 0, 1, K::ExportName},
                                                {"a", 0, 1, K::ImportLocalName}};
  EXPECT_EQ(facts, expected);
}

// The words export and import count only as the pseudo-class form. As a class name or a property
// they give no fact, and neither does an @value statement.
TEST(IcssFacts, OtherRulesYieldNothing) {
  const Case cases[] = {
      {"@value a: b; .export { import: x }", {}, {}, {}, {}},
      {".a:hover { export: b }", {}, {}, {}, {}},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace facts_icss_test
