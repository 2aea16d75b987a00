/*
 * Checks how variables are found in SCSS, Sass and Less text: the references inside a value, the
 * parts of one declaration, and the declarations of a whole stylesheet with the scope each belongs
 * to. The helpers run the parser and the scope collector, hand their results to the collector
 * under test and reduce its answer to what a table row can state. A `std::nullopt` row means that
 * one of those steps refused the text, while an empty list or map means that nothing was found.
 * Scope 0 is the root, and blocks are numbered from 1.
 */
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"

#include "zavel-scss-eval/tests/fake_less_dynamic_values.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using declarations::StaticStylesheetByteRange;
using variable_references::VariableReferenceOptions;
using zavel_syntax::StyleDialect;

// The names of the references in `text`, or none when the scan refuses it.
std::optional<std::vector<std::string>> reference_names(std::string_view text,
                                                        VariableReferenceOptions options) {
  const auto references =
      variable_references::collect_static_stylesheet_variable_references_with_options(text,
                                                                                      options);
  if (!references) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& reference : *references) {
    // The rows list only names, so the byte range of each reference is checked here: it must cover
    // the name with its leading sign and nothing else.
    EXPECT_EQ(text.substr(reference.start, reference.end - reference.start), reference.name);
    names.push_back(reference.name);
  }
  return names;
}

using Names = std::vector<std::string>;

// Not reported are a module's member (`math.$pi`), a name before a colon in parentheses, and names
// in quotes. A bare "$" or an at-word refuses the whole text. The last row is an unclosed string
// that ends in a backslash: the scan has to stop at the end of the text and not step over it.
TEST(StaticStylesheetVariableReferences, ScssReferences) {
  const VariableReferenceOptions scss;
  // Admits "@include" as a whole word only, so "@included" is still refused.
  const VariableReferenceOptions mixin_body{.admit_include = true};
  const struct {
    std::string_view text;
    VariableReferenceOptions options;
    std::optional<Names> names;
  } cases[] = {
      {"a + $b * math.$pi", scss, Names{"$b"}},
      {"fn($x: $y)", scss, Names{"$y"}},
      {"fn($size)", scss, Names{"$size"}},
      {"(key: $size)", scss, Names{"$size"}},
      {"( $a : 1 )", scss, Names{}},
      {"'$x' \"$y\" $z", scss, Names{"$z"}},
      {"$font_size-2x", scss, Names{"$font_size-2x"}},
      {"a $ b", scss, std::nullopt},
      {"@media", scss, std::nullopt},
      {"@include m($a);", scss, std::nullopt},
      {"@include m($a);", mixin_body, Names{"$a"}},
      {"@included", mixin_body, std::nullopt},
      {"'\\", scss, Names{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reference_names(c.text, c.options), c.names);
  }
}

// "@@b" is reported with both signs, and the interpolation "@{x}" is refused.
TEST(StaticStylesheetVariableReferences, LessReferences) {
  const VariableReferenceOptions less{.less = true};
  // Lets a "$width" pass without reporting it, so "$width @a" gives only "@a". A "$" without a
  // name is refused even so.
  const VariableReferenceOptions less_values{.less = true, .admit_less_property = true};
  const struct {
    std::string_view text;
    VariableReferenceOptions options;
    std::optional<Names> names;
  } cases[] = {
      {"@a + @@b", less, Names{"@a", "@@b"}}, {".m(@a: 1; @b: 2)", less, Names{}},
      {"@{x}", less, std::nullopt},           {"@", less, std::nullopt},
      {"$width", less, std::nullopt},         {"$width @a", less_values, Names{"@a"}},
      {"$", less_values, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reference_names(c.text, c.options), c.names);
  }
  // The counterpart for "$" names: it reports them and skips the quoted one, which leaves two.
  const auto properties =
      variable_references::collect_static_less_property_variable_references("$color '$no' $bg-1");
  ASSERT_TRUE(properties.has_value());
  ASSERT_EQ(properties->size(), 2u);
  EXPECT_EQ((*properties)[1].name, "$bg-1");
  EXPECT_EQ(variable_references::collect_static_less_property_variable_references("a $"),
            std::nullopt);
}

// A name is a label when a colon follows it and a parenthesis before it is still open. Strings and
// comments must be read on the way there: the quoted ")" closes nothing, the "(" in a comment
// opens nothing, and the apostrophe in "// it's" starts no string. The "//" inside `url(` starts
// no comment; if it did, the ".m(" after it would be lost and "@b" would no longer count as a
// label.
TEST(StaticStylesheetVariableReferences, NamedArgumentLabels) {
  const struct {
    std::string_view text;
    std::string_view reference;
    bool label;
  } cases[] = {
      {"fn($size: 2px)", "$size", true},
      {"fn(1, $size : 2px)", "$size", true},
      {".m(@a: 1; @b: 2)", "@b", true},
      {"a; @b: 2", "@b", false},
      {"m(')'; @b: 2)", "@b", true},
      {"m(a) ; @b: 2", "@b", false},
      {"// it's\n.m(@a: 1; @b: 2)", "@b", true},
      {"/* ( */ a; @b: 2", "@b", false},
      {"a { b: url(//x.png); } .m(1; @b: 2)", "@b", true},
      {"($a", "$a", false},
      {"$a: 1", "$a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The reference occurs once in each text, so the first match is the one meant.
    const std::size_t start = c.text.find(c.reference);
    EXPECT_EQ(variable_references::static_stylesheet_variable_reference_is_named_argument_label(
                  c.text, start, start + c.reference.size()),
              c.label);
  }
}

// The flags default to false, so a row names them only when they are set.
struct Extracted {
  std::string value;
  std::string statement;
  bool is_default = false;
  bool is_global = false;
  bool operator==(const Extracted&) const = default;
};

std::optional<Extracted> extract(std::string_view source, StyleDialect dialect,
                                 bool plain_value = false) {
  const auto declaration = declarations::extract_static_stylesheet_variable_declaration(
      source, 0, 1, dialect, plain_value);
  if (!declaration) return std::nullopt;
  // Each source starts with its declaration, so there must be one range, from 0 to the end of the
  // statement. That end takes in the closing ";" or, in Sass, the newline.
  EXPECT_EQ(declaration->ranges, (std::vector<StaticStylesheetByteRange>{{0, declaration->end}}));
  return Extracted{declaration->value, std::string(source.substr(0, declaration->end)),
                   declaration->is_default, declaration->is_global};
}

// A flag is taken off the value only when it is in lower case, has whitespace before it and leaves
// a value behind. "1!default", "!default" alone and "1 !DEFAULT" therefore stay values with no
// flag set. The "à" row ends in the byte 0xa0, which is a no-break space in Latin-1; here it is
// part of a character and must not count as whitespace.
TEST(StaticStylesheetDeclarations, ExtractsValueFlagsAndStatement) {
  // An SCSS declaration without its ";" is refused, while a Sass one may end at a newline or at
  // the end of the text. An unclosed quote or bracket and a stray closing one are refused too.
  const struct {
    std::string_view source;
    StyleDialect dialect;
    std::optional<Extracted> declaration;
  } cases[] = {
      {"$x: 10px !default ; b", StyleDialect::Scss,
       Extracted{"10px", "$x: 10px !default ;", true, false}},
      {"$x: 1 !global !default;", StyleDialect::Scss,
       Extracted{"1", "$x: 1 !global !default;", true, true}},
      {"$x:1!default;", StyleDialect::Scss, Extracted{"1!default", "$x:1!default;"}},
      {"$x: !default;", StyleDialect::Scss, Extracted{"!default", "$x: !default;"}},
      {"$x: 1 !DEFAULT;", StyleDialect::Scss, Extracted{"1 !DEFAULT", "$x: 1 !DEFAULT;"}},
      {"$x: l\xc3\xa0!default;", StyleDialect::Scss,
       Extracted{"l\xc3\xa0!default", "$x: l\xc3\xa0!default;"}},
      {"$x: 1\t!global;", StyleDialect::Scss, Extracted{"1", "$x: 1\t!global;", false, true}},
      // The value ends at the first ";" outside strings and brackets.
      {"$i: url(\"a;b\"); c", StyleDialect::Scss, Extracted{"url(\"a;b\")", "$i: url(\"a;b\");"}},
      {"$s: \";\";", StyleDialect::Scss, Extracted{"\";\"", "$s: \";\";"}},
      {"$s: '\\';';", StyleDialect::Scss, Extracted{"'\\';'", "$s: '\\';';"}},
      {"$m: (a: 1; b);", StyleDialect::Scss, Extracted{"(a: 1; b)", "$m: (a: 1; b);"}},
      {"$l: [a;b];", StyleDialect::Scss, Extracted{"[a;b]", "$l: [a;b];"}},
      {"$u: \"a;", StyleDialect::Scss, std::nullopt},
      {"$u: (a;", StyleDialect::Scss, std::nullopt},
      {"$u: a);", StyleDialect::Scss, std::nullopt},
      {"$x: 1", StyleDialect::Scss, std::nullopt},
      {"$x 1;", StyleDialect::Scss, std::nullopt},
      {"@a: 1 !important;", StyleDialect::Less, Extracted{"1 !important", "@a: 1 !important;"}},
      {"$x: 1 !default\n$y: 2", StyleDialect::Sass, Extracted{"1", "$x: 1 !default\n", true}},
      {"$x: 1", StyleDialect::Sass, Extracted{"1", "$x: 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(extract(c.source, c.dialect), c.declaration);
  }
  // With `plain_value` set, flags are not looked for: "!default" stays in the value and both flags
  // stay false.
  EXPECT_EQ(extract("$x: 1 !default;", StyleDialect::Scss, true),
            (Extracted{"1 !default", "$x: 1 !default;"}));
}

// The text of each range.
std::vector<std::string> range_texts(std::string_view source,
                                     const std::vector<StaticStylesheetByteRange>& ranges) {
  std::vector<std::string> texts;
  for (const auto& range : ranges) {
    texts.emplace_back(source.substr(range.start, range.end - range.start));
  }
  return texts;
}

// "@FUNCTION g;" has no block and gives no range. The inner "@mixin n" gets no range of its own,
// since the outer one already covers it.
TEST(StaticStylesheetDeclarations, BlockAtRuleRanges) {
  const std::string_view source =
      "@function f($a) { @return $a; }\n@FUNCTION g;\n@mixin m { @mixin n { } a: b; }";
  EXPECT_EQ(range_texts(source, declarations::collect_static_scss_block_at_rule_ranges(
                                    source, StyleDialect::Scss, "@function")),
            (std::vector<std::string>{"@function f($a) { @return $a; }"}));
  EXPECT_EQ(range_texts(source, declarations::collect_static_scss_block_at_rule_ranges(
                                    source, StyleDialect::Scss, "@mixin")),
            (std::vector<std::string>{"@mixin m { @mixin n { } a: b; }"}));
  // The rule's name matches in any letter case.
  EXPECT_EQ(declarations::collect_static_scss_block_at_rule_ranges("@Function f() { }",
                                                                   StyleDialect::Scss, "@function")
                .size(),
            1u);
  // In Sass the block ends where the indentation drops back, so the range keeps the newline after
  // "@return $a" and stops before ".x".
  const std::string_view sass = "@function f($a)\n  @return $a\n.x\n  a: b\n";
  EXPECT_EQ(range_texts(sass, declarations::collect_static_scss_block_at_rule_ranges(
                                  sass, StyleDialect::Sass, "@function")),
            (std::vector<std::string>{"@function f($a)\n  @return $a\n"}));
}

struct Scoped {
  std::string name;
  std::string value;
  std::size_t scope = 0;
  bool operator==(const Scoped&) const = default;
};

std::optional<std::vector<Scoped>> scss_declarations(std::string_view source,
                                                     StyleDialect dialect = StyleDialect::Scss) {
  const auto facts = zavel_parser::parse::collect_style_facts(source, dialect);
  const auto scopes = scopes::collect_static_stylesheet_scopes(source, dialect);
  if (!scopes) return std::nullopt;
  // One declaration that cannot be read refuses the whole stylesheet; it is not merely left out of
  // the list.
  const auto declarations = declarations::collect_static_scss_variable_declarations(
      source, dialect, facts.variables, *scopes);
  if (!declarations) return std::nullopt;
  std::vector<Scoped> scoped;
  for (const auto& declaration : *declarations) {
    // The outer entry repeats the ranges of the declaration inside it, and the two must agree.
    EXPECT_EQ(declaration.ranges, declaration.declaration.ranges);
    scoped.push_back({declaration.name, declaration.declaration.value, declaration.scope});
  }
  return scoped;
}

using ScopedList = std::vector<Scoped>;

// "$c: 3 !global" stands in the block of ".x" but is listed under scope 0. Parameters and locals
// of functions and mixins, the settings in "with (...)" and argument labels declare nothing. A
// missing ";" before "}" is refused.
TEST(StaticStylesheetDeclarations, ScssDeclarationsInTheirScopes) {
  const struct {
    std::string_view source;
    std::optional<ScopedList> declarations;
  } cases[] = {
      {"$a: 1;\n.x { $b: 2; $c: 3 !global; }",
       ScopedList{{"$a", "1", 0}, {"$b", "2", 1}, {"$c", "3", 0}}},
      {"@each $x in a, b { width: 1px; }", ScopedList{{"$x", "1px", 0}}},
      {"@function f($p) { $local: 1; @return $p; }\n@mixin m($q) { $l: 2; }\n$a: 1;",
       ScopedList{{"$a", "1", 0}}},
      {"@use 'lib' with ($primary: blue);\n$a: 1;", ScopedList{{"$a", "1", 0}}},
      // An assignment to another module's variable declares nothing here.
      {"@use 'lib';\nlib.$primary: blue;\n$a: 1;", ScopedList{{"$a", "1", 0}}},
      {".x { a: f($size: 1px); }", ScopedList{}},
      {"$i: url(\"a;b\");\n$s: \";\";", ScopedList{{"$i", "url(\"a;b\")", 0}, {"$s", "\";\"", 0}}},
      {"$a: 1 !important;", std::nullopt},
      {"$a: b { c: d };", std::nullopt},
      {".x { $a: 1 }", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(scss_declarations(c.source), c.declarations);
  }
}

// Indentation alone opens and closes these scopes: "$a" belongs to scope 1, the block of ".x", and
// ".y" adds no declaration.
TEST(StaticStylesheetDeclarations, SassLocalsStayInTheirBlock) {
  EXPECT_EQ(scss_declarations("$top: 0\n.x\n  $a: 2\n  b: $a\n.y\n  c: d\n", StyleDialect::Sass),
            (ScopedList{{"$top", "0", 0}, {"$a", "2", 1}}));
}

// Unlike the SCSS list, the Less result is a map keyed by scope and name, so repeated declarations
// in one scope share an entry. Declarations inside `excluded` are left out.
std::optional<declarations::StaticLessVariableDeclarationMap>
less_declarations(std::string_view source, std::vector<StaticStylesheetByteRange> excluded = {}) {
  const auto facts = zavel_parser::parse::collect_style_facts(source, StyleDialect::Less);
  const auto scopes = scopes::collect_static_stylesheet_scopes(source, StyleDialect::Less);
  if (!scopes) return std::nullopt;
  return declarations::collect_static_less_variable_declarations(
      source, facts.variables, *scopes, excluded, testing::FakeLessDynamicValues());
}

TEST(StaticStylesheetDeclarations, LessDeclarationsMergePerScope) {
  const std::string_view source = "@a: 1; @a: 2;\n.x { @a: 3; }";
  const auto map = less_declarations(source);
  ASSERT_TRUE(map.has_value());
  ASSERT_EQ(map->size(), 2u);
  const auto& root = map->at({0, "@a"});
  EXPECT_EQ(root.value, "2");
  EXPECT_EQ(range_texts(source, root.ranges), (std::vector<std::string>{"@a: 1;", "@a: 2;"}));
  // The merged entry takes its value and start from the last declaration, though its ranges cover
  // both.
  EXPECT_EQ(root.start, source.find("@a: 2"));
  EXPECT_EQ(map->at({1, "@a"}).value, "3");
  // Offset 2 lies in "@a: 1;", whose value was replaced; its bytes still count as part of a
  // declaration.
  EXPECT_TRUE(declarations::static_stylesheet_position_is_inside_scoped_declaration(*map, 2));
  EXPECT_FALSE(declarations::static_stylesheet_position_is_inside_scoped_declaration(
      *map, source.find(".x")));

  // The collector refuses "!important" on a variable, although extracting a single declaration
  // keeps it as part of the value.
  EXPECT_EQ(less_declarations("@a: 1 !important;"), std::nullopt);
  const std::string_view mixin = ".m(@p: 1) { @q: 2; }\n@r: 3;";
  // The excluded range is the first line, which holds both "@p" and "@q", so only "@r" remains.
  const auto outside = less_declarations(mixin, {{0, mixin.find('\n')}});
  ASSERT_TRUE(outside.has_value());
  EXPECT_EQ(outside->size(), 1u);
  EXPECT_TRUE(outside->contains({0, "@r"}));
}

std::optional<declarations::StaticLessPropertyDeclarationMap>
less_properties(std::string_view source, bool body_start = false) {
  const auto tokens = zavel_parser::parse::tokenize(source, StyleDialect::Less).tokens;
  const auto scopes = scopes::collect_static_stylesheet_scopes(source, StyleDialect::Less);
  if (!scopes) return std::nullopt;
  return declarations::collect_static_less_property_declarations_with_body_start(
      source, tokens, *scopes, body_start);
}

// Properties are keyed by the name a Less reference uses, "$color" for `color`, and a later one in
// the same scope replaces the earlier. The variable "@c" is no property. Outside a block a
// property counts only when `body_start` says that the text is itself a body. "!important" stays
// in the value, an unbalanced parenthesis refuses the text, and the selector "a:hover" is not read
// as a property "a".
TEST(StaticStylesheetDeclarations, LessPropertyDeclarations) {
  using Map = declarations::StaticLessPropertyDeclarationMap;
  const struct {
    std::string_view source;
    bool body_start;
    std::optional<Map> properties;
  } cases[] = {
      {".a { color: red; @c: $color; }", false, Map{{{1, "$color"}, "red"}}},
      {".a { color: red; color: blue; }", false, Map{{{1, "$color"}, "blue"}}},
      {".a { .b { } color: red; }", false, Map{}},
      {"color: red;", false, Map{}},
      {"color: red;", true, Map{{{0, "$color"}, "red"}}},
      {".a { color: red !important; }", false, Map{{{1, "$color"}, "red !important"}}},
      {".a { width: f(1)); }", false, std::nullopt},
      {".a { a:hover { color: red; } }", false, Map{{{2, "$color"}, "red"}}},
      {".a { width: 1px; a:hover{} }", false, Map{{{1, "$width"}, "1px"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(less_properties(c.source, c.body_start), c.properties);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
