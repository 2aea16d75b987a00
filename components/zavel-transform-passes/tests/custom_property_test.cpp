#include "zavel-transform-passes/src/domains/custom_property.hpp"

#include "zavel-transform-passes/src/helpers/rules.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::custom_property {
namespace custom_property_test {
namespace {

// A value written out so that a failing case shows what it got: 'text' for
// a literal, [a, b] for a composite, var(--x) or var(--x, fallback).
std::string shape(const CascadeValue& value) {
  if (const auto* literal = std::get_if<CascadeValue::Literal>(&value.variant)) {
    return "'" + literal->text + "'";
  }
  if (const auto* composite = std::get_if<CascadeValue::Composite>(&value.variant)) {
    std::string out = "[";
    for (const CascadeValue& piece : composite->pieces) {
      out += (out.size() > 1 ? ", " : "") + shape(piece);
    }
    return out + "]";
  }
  if (const auto* reference = std::get_if<CascadeValue::Var>(&value.variant)) {
    return "var(" + reference->name +
           (reference->fallback ? ", " + shape(*reference->fallback) : "") + ")";
  }
  if (std::holds_alternative<CascadeValue::Initial>(value.variant)) return "initial";
  if (std::holds_alternative<CascadeValue::Inherit>(value.variant)) return "inherit";
  return "other";
}

std::string shape(const std::optional<CascadeValue>& value) {
  return value ? shape(*value) : "none";
}

// The environment of `source` as "name=shape" entries in name order.
std::vector<std::string> environment_of(std::string_view source) {
  const auto tokens = runtime::lex_cache::materialize_lex_tokens(source, StyleDialect::Css);
  const std::vector<SimpleRuleSlice> rules =
      helpers::rules::collect_top_level_ordinary_rule_slices(source, tokens);
  std::vector<std::string> entries;
  for (const auto& [name, value] : collect_static_root_custom_property_env(tokens, rules)) {
    entries.push_back(name + "=" + shape(value));
  }
  return entries;
}

// `var(--a, ` nested `depth` times around 1px.
std::string nested_fallbacks(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "var(--a, ";
  return text + "1px" + std::string(depth, ')');
}

TEST(CustomPropertyValues, ParseIntoReferencesLiteralsAndKeywords) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"var(--x)", "var(--x)"},
      {"var(--x, 1px, 2px)", "var(--x, '1px, 2px')"},
      {"var(x)", "'var(x)'"},
      {"var(--a,)", "'var(--a,)'"},
      {"calc(var(--a) + 1px)", "['calc(', var(--a), ' + 1px)']"},
      {"var(--a) var(--b)", "[var(--a), ' ', var(--b)]"},
      {"VAR(--a, var(--b, red))", "var(--a, var(--b, 'red'))"},
      {"env(safe-area-inset-top)", "none"},
      {"attr(data-x)", "none"},
      {"1px var(--a, env(x))", "none"},
      {"myenv(1)", "'myenv(1)'"},
      {"\"env(x)\"", "'\"env(x)\"'"},
      {"myvar(--a)", "'myvar(--a)'"},
      {"\"var(--a)\" x", "'\"var(--a)\" x'"},
      {"red", "'red'"},
      {"", "''"},
      {"initial", "initial"},
      {"Initial", "initial"},
      {" revert-layer ", "inherit"},
      {"unset", "inherit"},
      {"revert", "inherit"},
      {"inherit", "inherit"},
      // The deepest static nesting, and one level past it.
      {nested_fallbacks(MAX_STATIC_FALLBACK_DEPTH), "static"},
      {nested_fallbacks(MAX_STATIC_FALLBACK_DEPTH + 1), "none"},
      {nested_fallbacks(40), "none"},
      {"1px " + nested_fallbacks(40), "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    const std::optional<CascadeValue> value = parse_static_custom_property_env_value(c.text);
    if (c.expected == "static") {
      EXPECT_TRUE(value.has_value());
    } else {
      EXPECT_EQ(shape(value), c.expected);
    }
  }
}

TEST(CustomPropertyValues, AnUnclosedCallIsLiteralTextAtAnyDepth) {
  std::string text;
  for (int i = 0; i < 100'000; ++i) text += "var(--a,";
  EXPECT_EQ(shape(parse_static_custom_property_env_value(text)), "'" + text + "'");
}

TEST(CustomPropertyValues, VarArgumentsNeedACustomPropertyName) {
  using Arguments = std::vector<std::string>;
  EXPECT_EQ(shape(parse_static_var_arguments(Arguments{})), "none");
  EXPECT_EQ(shape(parse_static_var_arguments(Arguments{"--"})), "var(--)");
  EXPECT_EQ(shape(parse_static_var_arguments(Arguments{"-"})), "none");
  EXPECT_EQ(shape(parse_static_var_arguments(Arguments{"a"})), "none");
  EXPECT_EQ(shape(parse_static_var_arguments(Arguments{"--a", "b", "c"})), "var(--a, 'b, c')");
  EXPECT_EQ(shape(parse_static_var_arguments(Arguments{"--a", "env(x)"})), "none");
}

TEST(CustomPropertyValues, AFunctionNameStartsACallOnlyWhereNoNameGoesOn) {
  struct Case {
    std::string_view text;
    std::size_t position;
    bool expected;
  };
  const Case cases[] = {
      {"env(x)", 0, true},
      {"ENV(x)", 0, true},
      {"myenv(x)", 2, false},
      {"a-env(x)", 2, false},
      {"a_env(x)", 2, false},
      {"\xc3\xa9"
       "env(x)",
       2, false},
      {" env(x)", 1, true},
      {",env(x)", 1, true},
      {"env (x)", 0, false},
      {"env", 0, false},
      {"env(", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(css_function_name_starts_at(c.text, c.position, "env"), c.expected);
  }
}

TEST(CustomPropertyValues, OnlyLiteralsAndTheirCompositesRender) {
  EXPECT_EQ(
      render_static_cascade_value(CascadeValue::composite(
          {CascadeValue::literal("a "), CascadeValue::composite({CascadeValue::literal("b")})})),
      "a b");
  EXPECT_EQ(render_static_cascade_value(
                CascadeValue::composite({CascadeValue::literal("a"), CascadeValue::var("--b")})),
            std::nullopt);
  for (const CascadeValue& value :
       {CascadeValue{CascadeValue::Initial{}}, CascadeValue{CascadeValue::Inherit{}},
        CascadeValue{CascadeValue::Unset{}}, CascadeValue{CascadeValue::GuaranteedInvalid{}},
        CascadeValue{CascadeValue::Indeterminate{}}}) {
    EXPECT_EQ(render_static_cascade_value(value), std::nullopt);
  }
}

TEST(CustomPropertyRegistrations, ReadTheFirstNonImportantDescriptorOfEachName) {
  const std::string source = "a{} @PROPERTY  --b { Syntax: '<color>'; inherits: false !important;"
                             " inherits: true; initial-value: green; initial-value: red } "
                             "@property --c; @property x {} @property --d { } @property --e";
  const auto tokens = runtime::lex_cache::materialize_lex_tokens(source, StyleDialect::Css);
  const std::vector<CustomPropertyRegistrationRule> rules =
      collect_custom_property_registration_rules(tokens);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].name, "--b");
  EXPECT_EQ(rules[0].syntax, "'<color>'");
  EXPECT_EQ(rules[0].inherits, "true");
  EXPECT_EQ(rules[0].initial_value, "green");
  EXPECT_EQ(source.substr(rules[0].start, rules[0].end - rules[0].start).substr(0, 13),
            "@PROPERTY  --");
  EXPECT_EQ(source[rules[0].end - 1], '}');
  EXPECT_EQ(rules[1], (CustomPropertyRegistrationRule{.name = "--d",
                                                      .start = source.find("@property --d"),
                                                      .end = source.find("} @property --e") + 1}));
}

TEST(CustomPropertyEnvironment, HoldsOnlyNamesNothingElseCanChange) {
  struct Case {
    std::string_view source;
    std::vector<std::string> expected;
  };
  constexpr std::string_view UNIVERSAL = "syntax: '*'; inherits: true;";
  const std::string universal(UNIVERSAL);
  const Case cases[] = {
      {":root{--a:red}", {"--a='red'"}},
      {":ROOT{--a: red ; --b: calc(var(--a) + 1px)}",
       {"--a='red'", "--b=['calc(', var(--a), ' + 1px)']"}},
      {":root, html{--a:red}", {}},
      {":root{--a:1px} .x{--a:2px}", {}},
      {".x{--a:2px} :root{--a:1px}", {}},
      {":root{--a:1px; --a:1px}", {}},
      {":root{--a:red !important} @property --a{syntax:'*';inherits:true;initial-value:blue}", {}},
      {":root{--a:env(x); --b:blue}", {"--b='blue'"}},
      {"@property --b{syntax:'*';inherits:false;initial-value:green}", {"--b='green'"}},
      {":root{--b:red} @property --b{syntax:\"*\";inherits:true;initial-value:green}",
       {"--b='red'"}},
      {"@property --c{syntax:'*';inherits:true;initial-value:1px}"
       " @property --c{syntax:'*';inherits:true;initial-value:1px}",
       {}},
      {"@property --c{syntax:'*';inherits:true;initial-value:env(x)}", {}},
      // A registration checks values against its syntax, or keeps the
      // root's value from the other elements, or is no valid rule at all.
      {"@property --d{syntax:'<color>';inherits:false;initial-value:green}", {}},
      {"@property --d{initial-value:green}", {}},
      {":root{--d:red} @property --d{syntax:'*';inherits:false;initial-value:green}", {}},
      {":root{--d:red} @property --d{syntax:'<color>';inherits:true;initial-value:green}", {}},
      // Declarations anywhere else: inside an at-rule, a nested rule, a
      // keyframe step, a :root rule that is not top level, and one the
      // simple-declaration reader skips.
      {":root{--bg:#fff} @media (prefers-color-scheme:dark){:root{--bg:#000}}", {}},
      {":root{--x:1px} .a{.b{--x:2px}}", {}},
      {":root{--x:1px} @keyframes k{from{--x:2px}}", {}},
      {":root{--x:1px} .a{--x:/* c */2px}", {}},
      // A :root rule holding a comment is no rule the reader takes apart.
      {":root{--x:1px; --y:/* c */2px}", {}},
      {":root{--x:1px} .a{color:var(--x)}", {"--x='1px'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(environment_of(c.source), c.expected);
  }
  EXPECT_EQ(environment_of(":root{--u:1} @property --u{" + universal + "initial-value:2}"),
            std::vector<std::string>{"--u='1'"});
}

TEST(CustomPropertyEnvironment, DeclaredNamesCountEveryFormAtAnyDepth) {
  const std::string source =
      ":root{--a:1} @media x{.b{--c : 2}} @property --d{} .e{color:var(--f)}";
  const auto tokens = runtime::lex_cache::materialize_lex_tokens(source, StyleDialect::Css);
  EXPECT_EQ(collect_declared_custom_property_names(tokens),
            (std::vector<std::string>{"--a", "--c", "--d"}));
}

TEST(CustomPropertySubstitution, ReplacesCallsWhoseValueTheSheetFixes) {
  struct Case {
    std::string_view source;
    std::string_view expected;  // the source itself when unchanged
    uint64_t count = 0;
    StyleDialect dialect = StyleDialect::Css;
  };
  const Case cases[] = {
      {".a{color:var(--x, red)} .b{margin:var(--y, 1px)}",
       ".a{color:var(--x, red)} .b{margin:var(--y, 1px)}"},
      {":root{--gap:4px} .a{margin:var(--gap) var(--gap)}", ":root{--gap:4px} .a{margin: 4px 4px;}",
       1},
      {":root{--gap:4px} .a{margin:var(--gap) var(--dynamic)}",
       ":root{--gap:4px} .a{margin: 4px var(--dynamic);}", 1},
      {":root{--c:red} .a{COLOR: var(--c)}", ":root{--c:red} .a{color: red;}", 1},
      {":root{--c:red} .a{color: var(--c) !important; top: 0}",
       ":root{--c:red} .a{color: red !important; top: 0}", 1},
      {":root{--gap:4px} .a{--b: var(--gap)}", ":root{--gap:4px} .a{--b: var(--gap)}"},
      {":root{--a: inherit} .a{color:var(--a)}", ":root{--a: inherit} .a{color:var(--a)}"},
      {":root{--gap:4px} .a{margin:Var(--gap)}", ":root{--gap:4px} .a{margin: 4px;}", 1},
      {":root{--gap:4px} .a{content:\"var(--gap)\"}",
       ":root{--gap:4px} .a{content:\"var(--gap)\"}"},
      {":root{--bg:#fff} @media (prefers-color-scheme:dark){:root{--bg:#000}} a{color:var(--bg)}",
       ":root{--bg:#fff} @media (prefers-color-scheme:dark){:root{--bg:#000}} a{color:var(--bg)}"},
      {":root{--x:1px} @layer t{:root{--c:red}} .a{color:var(--c,blue)}",
       ":root{--x:1px} @layer t{:root{--c:red}} .a{color:var(--c,blue)}"},
      {":root{--bp:600px} @media (min-width: var(--bp)){.a{color:red}}",
       ":root{--bp:600px} @media (min-width: var(--bp)){.a{color:red}}"},
      {":root{--x:1px} .a{color:var(--never-declared, blue)}", ":root{--x:1px} .a{color: blue;}",
       1},
      {":root{--a:var(--b) 2px; --b:1px} .a{margin:var(--a)}",
       ":root{--a:var(--b) 2px; --b:1px} .a{margin: 1px 2px;}", 1},
      {":root{--a:var(--p, red)} .x{--p:blue} .a{color:var(--a)}",
       ":root{--a:var(--p, red)} .x{--p:blue} .a{color:var(--a)}"},
      {":root{--a:var(--b); --b:var(--a)} .a{color:var(--a, blue)}",
       ":root{--a:var(--b); --b:var(--a)} .a{color: blue;}", 1},
      {":root{--a:translate(1px); --b:scale(2)} .a{transform:var(--a)var(--b)}",
       ":root{--a:translate(1px); --b:scale(2)} .a{transform: translate(1px)scale(2);}", 1},
      {":root{--gap:4px} @media print{.a{margin:var(--gap)}}",
       ":root{--gap:4px} @media print{.a{margin: 4px;}}", 1},
      {"@property --w{syntax:'*';inherits:false;initial-value:3px} .a{width:var(--w)}",
       "@property --w{syntax:'*';inherits:false;initial-value:3px} .a{width: 3px;}", 1},
      // Replacements that would read otherwise than the call: a number
      // joined to the unit after it, descriptors that take no var(), a
      // value the property refuses (invalid at computed-value time, where
      // a refused declaration is dropped), a value that is no balanced
      // text.
      {":root{--n:4} .a{margin:var(--n)px}", ":root{--n:4} .a{margin:var(--n)px}"},
      {":root{--f:x} @font-face{font-family:var(--f)}",
       ":root{--f:x} @font-face{font-family:var(--f)}"},
      {":root{--w:red} .a{width:var(--w)}", ":root{--w:red} .a{width:var(--w)}"},
      {":root{--p:var(x)} .a{color:var(--p)}", ":root{--p:var(x)} .a{color:var(--p)}"},
      // A preprocessor evaluates ordinary values but not custom
      // properties': only plain values are written in.
      {":root{--c:red} .a{color:var(--c)}", ":root{--c:red} .a{color: red;}", 1,
       StyleDialect::Scss},
      {":root{--c:darken(red, 10%)} .a{color:var(--c)}",
       ":root{--c:darken(red, 10%)} .a{color:var(--c)}", 0, StyleDialect::Scss},
      {":root{--c:1px-2px} .a{margin:var(--c)}", ":root{--c:1px-2px} .a{margin:var(--c)}", 0,
       StyleDialect::Less},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const RewriteResult result =
        substitute_static_css_custom_properties_with_lexer(c.source, c.dialect);
    EXPECT_EQ(result.text, c.expected);
    EXPECT_EQ(result.count, c.count);
  }
}

TEST(CustomPropertySubstitution, LeavesDeeplyNestedCallsAsWritten) {
  std::string unclosed = ":root{--a:1px} .a{color:";
  for (int i = 0; i < 100'000; ++i) unclosed += "var(--a,";
  unclosed += "}";
  EXPECT_EQ(substitute_static_css_custom_properties_with_lexer(unclosed, StyleDialect::Css).count,
            0u);
  const std::string closed = ":root{--b:1px} .a{margin:" + nested_fallbacks(40) + "}";
  EXPECT_EQ(substitute_static_css_custom_properties_with_lexer(closed, StyleDialect::Css).text,
            closed);
}

TEST(CustomPropertySubstitution, ConditionPreludesMayReferenceCustomProperties) {
  for (const std::string_view keyword :
       {"@media", "@SCOPE", "@supports", "@container", "@custom-media"}) {
    EXPECT_TRUE(at_rule_prelude_can_reference_custom_properties(keyword)) << keyword;
  }
  for (const std::string_view keyword : {"@layer", "@font-face", "@import", "media", "@medias"}) {
    EXPECT_FALSE(at_rule_prelude_can_reference_custom_properties(keyword)) << keyword;
  }
}

}  // namespace
}  // namespace custom_property_test
}  // namespace zavel_transform_passes::domains::custom_property
