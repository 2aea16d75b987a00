/*
 * Tests the Less export scanner and the choice of source by dialect. Most checks go through JSON
 * text: a helper parses a source, writes its three Less lists and compares them as one string, so
 * a single row covers names, values and order. Other tests run the scanner over a large real
 * stylesheet, use a fake Sass source that records what it was asked, and call the statement
 * helpers directly.
 */
#include "zavel-sif/src/generator.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-sif/tests/fake_sass_exports.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <string>
#include <string_view>

namespace zavel_sif::generator {
namespace {

using zavel_syntax::StyleDialect;

template <class Record> std::string json_of(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// Overload resolution prefers this one for vectors, as it is the more specialised template.
// `write_json` takes single records, so the array brackets are written here.
template <class Record> std::string json_of(const std::vector<Record>& records) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  writer.begin_array();
  for (const Record& record : records) write_json(writer, record);
  writer.end_array();
  return writer.take_text();
}

// The Less lists of `source`'s exports as JSON; the Sass lists must be
// empty.
std::string less_lists(std::string_view source) {
  // The check below is an EXPECT because a fatal ASSERT returns without a value and does not
  // compile in a function that returns a string.
  const ZavelLifExportsV1 exports = parse_static_less_lif_exports_v1(source);
  EXPECT_EQ(exports.sass, ZavelSifExportsV1{});
  return json_of(exports.less_variables) + " " + json_of(exports.less_mixins) + " " +
         json_of(exports.less_detached_rulesets);
}

const std::string NONE = "[] [] []";

TEST(LessInterfaceExports, ListsTheTopLevelVariablesMixinsAndRulesets) {
  struct Case {
    std::string_view source;
    std::string expected;
  };
  // Some rows turn on one detail. ".m(@a: 1, 2; @b)" has a top-level ";", so its comma belongs to
  // the default. ".m()when (@a)" is unguarded for want of a space before "when". In "@dr" the
  // second "color" is merged and ".nested" is no member. The unclosed quote of "@open" swallows
  // "@b: 2", leaving one variable, whose value loses just the final ";".
  const Case cases[] = {
      {"", NONE},
      {"@import \"a.less\";\n@import (reference) 'b';\n@media (min-width: 10px) { .a { b: c; } }",
       NONE},
      {"@a: 1px;\n@b: red;\n@a: 2px;",
       R"j([{"name":"@a","valueRepr":"1px"},{"name":"@a","valueRepr":"2px"},)j"
       R"j({"name":"@b","valueRepr":"red"}] [] [])j"},
      {"@empty: ;", R"j([{"name":"@empty","valueRepr":null}] [] [])j"},
      {"@long: 10.50000px;", R"j([{"name":"@long","valueRepr":"10.5px"}] [] [])j"},
      {"@s: \"a;b\"; @t: ~\"x\";",
       R"j([{"name":"@s","valueRepr":"\"a;b\""},{"name":"@t","valueRepr":"~\"x\""}] [] [])j"},
      {".btn { color: red; }", R"j([] [{"name":".btn","parameters":[],"guarded":false}] [])j"},
      {".a, .b { c: d; }", NONE},
      {".a:hover { c: d; }", NONE},
      {"#ns() when (@mode = dark) { }",
       R"j([] [{"name":"#ns","parameters":[],"guarded":true}] [])j"},
      {".m()when (@a) { }", R"j([] [{"name":".m","parameters":[],"guarded":false}] [])j"},
      {".m(@a; @rest...) { } .n(...) { } .o(dark; @c) { }",
       R"j([] [{"name":".m","parameters":[{"name":"@a","defaultValueRepr":null,"variadic":false},)j"
       R"j({"name":"@rest","defaultValueRepr":null,"variadic":true}],"guarded":false},)j"
       R"j({"name":".n","parameters":[],"guarded":false},)j"
       R"j({"name":".o","parameters":[{"name":"@c","defaultValueRepr":null,"variadic":false}],)j"
       R"j("guarded":false}] [])j"},
      {".m(@a: 1, @b: f(1, 2)) { }",
       R"j([] [{"name":".m","parameters":[{"name":"@a","defaultValueRepr":"1","variadic":false},)j"
       R"j({"name":"@b","defaultValueRepr":"f(1, 2)","variadic":false}],"guarded":false}] [])j"},
      {".m(@a: 1; @b: 2) { }",
       R"j([] [{"name":".m","parameters":[{"name":"@a","defaultValueRepr":"1","variadic":false},)j"
       R"j({"name":"@b","defaultValueRepr":"2","variadic":false}],"guarded":false}] [])j"},
      {".m(@a: 1, 2; @b) { }",
       R"j([] [{"name":".m","parameters":[{"name":"@a","defaultValueRepr":"1, 2","variadic":false},)j"
       R"j({"name":"@b","defaultValueRepr":null,"variadic":false}],"guarded":false}] [])j"},
      {".m(@a { }", NONE},
      {"@dr: { color: red; color: blue; @size: 1px; $prop: 2; .nested { a: b; } };",
       R"j([] [] [{"name":"@dr","memberNames":["$prop","@size","color"]}])j"},
      {"@z: { }; @b: { a: 1; };",
       R"j([] [] [{"name":"@b","memberNames":["a"]},{"name":"@z","memberNames":[]}])j"},
      // Comments are no part of a statement.
      {"// note: a; b\n@a: 1;", R"j([{"name":"@a","valueRepr":"1"}] [] [])j"},
      {"/* ; */ @a: /* x */ 1;", R"j([{"name":"@a","valueRepr":"1"}] [] [])j"},
      {".m() {\n  // don't\n  a: 1;\n}\n@b: 2;",
       R"j([{"name":"@b","valueRepr":"2"}] [{"name":".m","parameters":[],"guarded":false}] [])j"},
      {"@u: url(//cdn/x.png);", R"j([{"name":"@u","valueRepr":"url(//cdn/x.png)"}] [] [])j"},
      {"@open: \"no end; @b: 2;", R"j([{"name":"@open","valueRepr":"\"no end; @b: 2"}] [] [])j"},
      {".m(); @a; color: red; @media screen { }", NONE},
  };
  for (const Case& c : cases) {
    // Names the Less source in a failure message, since the rows share one assertion.
    SCOPED_TRACE(c.source);
    EXPECT_EQ(less_lists(c.source), c.expected);
  }
}

// Every line of bootstrap's variables that opens with "@name:" is one
// top-level variable; its comments, many of them between statements, must
// hide none.
TEST(LessInterfaceExports, EveryVariableOfACommentedModuleIsExported) {
  std::ifstream in(std::filesystem::path(ZAVEL_SOURCE_DIR) /
                   "node_modules/bootstrap-3/less/variables.less");
  // The stylesheet comes from an installed package, so a tree without it skips the test and does
  // not fail it.
  if (!in) GTEST_SKIP() << "node_modules holds no bootstrap-3";
  std::stringstream text;
  text << in.rdbuf();
  // Needs a name of its own: the regex iterators below point into this string, and a temporary
  // would be gone before the loop runs.
  const std::string source = text.str();
  std::set<std::string> declared;
  std::size_t declarations = 0;
  // With `multiline`, "^" matches at each line start and not just at the start of the text. The
  // group holds the name without the white space and ":" after it, the form in which exports store
  // it.
  const std::regex variable(R"j(^(@[A-Za-z0-9_-]+)\s*:)j", std::regex::multiline);
  for (auto it = std::sregex_iterator(source.begin(), source.end(), variable);
       it != std::sregex_iterator(); ++it) {
    declared.insert((*it)[1].str());
    ++declarations;
  }
  const ZavelLifExportsV1 exports = parse_static_less_lif_exports_v1(source);
  std::set<std::string> exported;
  for (const auto& exported_variable : exports.less_variables)
    exported.insert(exported_variable.name);
  // The count and the set catch different faults: a variable declared twice but exported once
  // leaves the sets equal, while one name exported in place of another leaves the count equal.
  EXPECT_EQ(exports.less_variables.size(), declarations);
  EXPECT_EQ(exported, declared);
  // Keeps the test from passing on nothing, as two empty results would satisfy both checks above.
  EXPECT_GT(declarations, 300u);
}

TEST(LessInterfaceExports, EachDialectHasItsOwnSource) {
  exports::ZavelSifExportsV1 sass;
  sass.placeholders.push_back({.name = "%p"});
  const testing::FakeSassExports fake(sass);
  // The source holds valid Less, so an empty result shows that the dialect decides and not the
  // text.
  EXPECT_EQ(
      generate_static_zavel_lif_exports_v1("a.css", "@a: 1; .m() { }", StyleDialect::Css, fake),
      ZavelLifExportsV1{});
  const auto scss =
      generate_static_zavel_lif_exports_v1("a.scss", "%p { }", StyleDialect::Scss, fake);
  EXPECT_EQ(scss, (ZavelLifExportsV1{.sass = sass}));
  // The fake keeps its last question, so these two checks must come before the next call that
  // reaches it.
  EXPECT_EQ(fake.asked_source(), "%p { }");
  EXPECT_EQ(fake.asked_dialect(), StyleDialect::Scss);
  EXPECT_EQ(generate_static_zavel_lif_exports_v1("a.sass", "", StyleDialect::Sass, fake).sass,
            sass);
  // Compared with the direct Less parse, whose Sass block is empty; the placeholder "%p" from the
  // fake would break the equality.
  EXPECT_EQ(generate_static_zavel_lif_exports_v1("a.less", "@a: 1;", StyleDialect::Less, fake),
            parse_static_less_lif_exports_v1("@a: 1;"));
}

TEST(LessInterfaceExports, WritesEightKeysInOneObject) {
  ZavelLifExportsV1 exports = parse_static_less_lif_exports_v1("@a: 1; .m(@x: 2) { }");
  // Added by hand because the Less parse leaves the Sass block empty; with it, both halves of the
  // object have content.
  exports.sass.variables.push_back({.name = "$v", .defaulted = true, .value_repr = std::nullopt});
  EXPECT_EQ(json_of(exports),
            R"j({"variables":[{"name":"$v","defaulted":true,"valueRepr":null}],"mixins":[],)j"
            R"j("functions":[],"placeholders":[],"forwards":[],)j"
            R"j("lessVariables":[{"name":"@a","valueRepr":"1"}],)j"
            R"j("lessMixins":[{"name":".m","parameters":[{"name":"@x","defaultValueRepr":"2",)j"
            R"j("variadic":false}],"guarded":false}],"lessDetachedRulesets":[]})j");
  // The exports block reads back out of it; the Less keys are skipped.
  const auto block = exports::read_zavel_sif_exports_json_v1(json_of(exports));
  ASSERT_TRUE(block.has_value()) << block.error();
  EXPECT_EQ(*block, exports.sass);
}

TEST(LessInterfaceExports, StatementsAndTheirParts) {
  // The ";" inside "{ c; d }", the quotes and "h(i;j)" cuts nothing. The stray "}" ends "e }", the
  // second of ";;" becomes a statement of its own, and "k" ends with the text. The expected vector
  // stands in parentheses because the preprocessor would split the macro's arguments at its
  // commas.
  EXPECT_EQ(split_static_less_statements(" a; b { c; d } e } f;; 'g;' h(i;j); k"),
            (std::vector<std::string>{"a;", "b { c; d }", "e }", "f;", ";", "'g;' h(i;j);", "k"}));
  // Offsets 3, 8 and 14 also hold a ":", but in parentheses, brackets and quotes. In the next
  // check the "(" is never closed, so its ":" stays nested and nothing is found.
  EXPECT_EQ(top_level_character_index("a(b:c)[d:e] 'f:g' :h"), 18u);
  EXPECT_EQ(top_level_character_index("a(b:c"), std::nullopt);
  EXPECT_EQ(static_less_detached_ruleset_parts("@dr : { a: 1; } ;;"),
            (std::pair<std::string, std::string>{"@dr", "a: 1;"}));
  // Fails for its value, which opens no brace; the next one has a block but lacks the "@".
  EXPECT_EQ(static_less_detached_ruleset_parts("@dr: 1;"), std::nullopt);
  EXPECT_EQ(static_less_detached_ruleset_parts("dr: { }"), std::nullopt);
  const auto scans = scan_static_less_statements("@dr: { a: 1; b: 2; }; @x: 1;");
  // Three and not two: the "}" already ends the ruleset, so the ";" behind it is a statement by
  // itself and "@x" has index 2. The ASSERT guards the indexing below.
  ASSERT_EQ(scans.size(), 3u);
  EXPECT_EQ(scans[0].members, (std::vector<std::string>{"a: 1;", "b: 2;"}));
  EXPECT_TRUE(scans[2].members.empty());
}

}  // namespace
}  // namespace zavel_sif::generator
