/*
 * Table-driven checks for reading registered property syntaxes, classifying declared values and
 * cutting function parameters out of lexed text. Two small helpers flatten results so that a table
 * row can hold its whole expectation: a parsed syntax becomes compact JSON, and a value class
 * becomes a short label. The token-based checks first run a tokenizer, then pass its token array
 * with the same source text to the function under test, because the expected spans are byte
 * offsets into that text. The tests share no mutable state, so their order does not matter.
 */
#include "zavel-abstract-value/src/registered_property.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/lex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_abstract_value::registered_property {
namespace {

// Goes through the JSON writer so that one string comparison covers the parser and the writer
// together. The text is taken last, once the whole syntax has been written.
std::string syntax_json(std::string_view syntax) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_registered_property_syntax(parse_registered_property_syntax_v0(syntax), writer);
  return writer.take_text();
}

TEST(RegisteredPropertySyntax, ParsesWhatIsSupportedAndKeepsTheRest) {
  // In these rows the initial value is optional for the universal syntax alone; unsupported
  // syntaxes, the empty one included, still require it.
  struct Case {
    std::string_view syntax;
    bool requires_initial_value;
    std::string_view json;
  };
  // Failure has two levels. A bad alternative is kept as unsupported beside its good neighbours:
  // "<integer>+ | <foo>" gives a plus sequence and then the source "<foo>". An empty alternative,
  // as in "a || b" or "a ||", makes the whole syntax unsupported. Outer blanks and quotes are
  // ignored when recognising "*", yet an unsupported source keeps them, as " '' " shows. Type
  // names are case-sensitive, so "<Length>" is not "<length>", while the identifier "Auto" keeps
  // its capital.
  const Case cases[] = {
      {"*", false, R"("universal")"},
      {" '*' ", false, R"("universal")"},
      {"\"*\"", false, R"("universal")"},
      {"", true, R"({"unsupported":{"source":""}})"},
      {" '' ", true, R"({"unsupported":{"source":" '' "}})"},
      {"<length>*", true, R"({"unsupported":{"source":"<length>*"}})"},
      {"<length>", true,
       R"({"supported":{"alternatives":[{"sequence":{"components":[{"base":"length","multiplier":"one"}]}}]}})"},
      {"<length>#", true,
       R"({"supported":{"alternatives":[{"sequence":{"components":[{"base":"length","multiplier":"hash"}]}}]}})"},
      {"a | <percentage>", true,
       R"({"supported":{"alternatives":[{"sequence":{"components":[{"base":{"ident":"a"},"multiplier":"one"}]}},)"
       R"({"sequence":{"components":[{"base":"percentage","multiplier":"one"}]}}]}})"},
      {"<length> <length>", true,
       R"({"supported":{"alternatives":[{"sequence":{"components":[{"base":"length","multiplier":"one"},)"
       R"({"base":"length","multiplier":"one"}]}}]}})"},
      {"<length>+#", true,
       R"({"supported":{"alternatives":[{"unsupported":{"source":"<length>+#"}}]}})"},
      {"<transform-list>", true,
       R"({"supported":{"alternatives":[{"sequence":{"components":[{"base":"transformList","multiplier":"one"}]}}]}})"},
      {"<transform-list>#", true,
       R"({"supported":{"alternatives":[{"unsupported":{"source":"<transform-list>#"}}]}})"},
      {"<Length>", true,
       R"({"supported":{"alternatives":[{"unsupported":{"source":"<Length>"}}]}})"},
      {"<integer>+ | <foo>", true,
       R"({"supported":{"alternatives":[{"sequence":{"components":[{"base":"integer","multiplier":"plus"}]}},)"
       R"({"unsupported":{"source":"<foo>"}}]}})"},
      {"a || b", true, R"({"unsupported":{"source":"a || b"}})"},
      {"a ||", true, R"({"unsupported":{"source":"a ||"}})"},
      {"Auto | <number>? | <string>", true,
       R"({"supported":{"alternatives":[{"sequence":{"components":[{"base":{"ident":"Auto"},"multiplier":"one"}]}},)"
       R"({"unsupported":{"source":"<number>?"}},)"
       R"({"sequence":{"components":[{"base":"quotedString","multiplier":"one"}]}}]}})"},
      {"a #", true, R"({"supported":{"alternatives":[{"unsupported":{"source":"a #"}}]}})"},
      {"'a' | 1", true,
       R"({"supported":{"alternatives":[{"unsupported":{"source":"'a'"}},{"unsupported":{"source":"1"}}]}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.syntax);
    EXPECT_EQ(syntax_json(c.syntax), c.json);
    EXPECT_EQ(registered_property_syntax_requires_initial_value_v0(c.syntax),
              c.requires_initial_value);
  }
}

// Builds a label from the class and, where the class carries one, its detail: the numeric type for
// dimensions, the text for named colours and identifiers. For example, "10PX" becomes
// "Dimension:length".
std::string classified(std::string_view value) {
  using Kind = DeclaredValueKindV0::Kind;
  const auto kind = classify_registered_property_declared_value_v0(value);
  // An empty result means that no class applied, so it must be handled before the switch reads
  // through the optional.
  if (!kind) return "none";
  switch (kind->kind) {
  case Kind::Dimension:
    return "Dimension:" + std::string(declared_numeric_type_name(kind->numeric_type));
  case Kind::Number:
    return "Number";
  case Kind::Integer:
    return "Integer";
  case Kind::HexColor:
    return "HexColor";
  case Kind::ColorFunction:
    return "ColorFunction";
  case Kind::NamedColor:
    return "NamedColor:" + kind->text;
  case Kind::Url:
    return "Url";
  case Kind::Image:
    return "Image";
  case Kind::Transform:
    return "Transform";
  case Kind::QuotedString:
    return "QuotedString";
  case Kind::Identifier:
    return "Identifier:" + kind->text;
  case Kind::CssWide:
    return "CssWide";
  }
  // Reached only if the kind holds a value that no case above names; the label then matches no row
  // and the test fails.
  return "?";
}

TEST(ClassifyDeclaredValue, TakesTheFirstRuleThatApplies) {
  struct Case {
    std::string_view value;
    std::string_view expected;
  };
  // Order matters where several rules could fit: "Red" is also an identifier but must come out as
  // a named colour, and "inherit" as a CSS-wide keyword, while "inherits" falls through to
  // identifier. A var() or env() reference gives no class, even nested and in capitals as in
  // "calc(VAR(--a) + 1px)". Hex colours need a fitting digit count: four and six pass here, five
  // does not. A function must close at the end of the value, so "rgb(1 2 3) x" has no class.
  const Case cases[] = {
      {"  10PX ", "Dimension:length"},
      {"2dpcm", "Dimension:resolution"},
      {"1.5x", "Dimension:resolution"},
      {"3cqmin", "Dimension:length"},
      {"-1e3vmax", "Dimension:length"},
      {"50%", "Dimension:percentage"},
      {"200ms", "Dimension:time"},
      {"0.25turn", "Dimension:angle"},
      {"1foo", "none"},
      {"-.5e3", "Number"},
      {"+7", "Integer"},
      {"1.", "none"},
      {"1.2.3", "none"},
      {"#ABCDEF", "HexColor"},
      {"#abcd", "HexColor"},
      {"#ABCDE", "none"},
      {"#abcdeg", "none"},
      {"Red", "NamedColor:Red"},
      {"currentColor", "NamedColor:currentColor"},
      {"rebeccapurple", "NamedColor:rebeccapurple"},
      {"rgb(1 2 3)", "ColorFunction"},
      {"rgb(1 2 3) x", "none"},
      {"OKLCH(0.5 0.1 30)", "ColorFunction"},
      {"url(a.png)", "Url"},
      {"linear-gradient(red, blue)", "Image"},
      {"translateX(1px)", "Transform"},
      {"foo(1px)", "none"},
      {"rgb(1 2 3", "none"},
      {"var(--a)", "none"},
      {"calc(VAR(--a) + 1px)", "none"},
      {"env(safe-area-inset-top)", "none"},
      {"REVERT-LAYER", "CssWide"},
      {"inherit", "CssWide"},
      {" Unset\n", "CssWide"},
      {"inherits", "Identifier:inherits"},
      {"'word'", "QuotedString"},
      {"\"a\"", "QuotedString"},
      {"auto", "Identifier:auto"},
      {"a b", "none"},
      {"", "none"},
      {"   ", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(classified(c.value), c.expected);
    // The shortcuts that validation takes must agree with the full class.
    EXPECT_EQ(is_css_wide_keyword_value(c.value), c.expected == "CssWide");
    const auto full = classify_registered_property_declared_value_v0(c.value);
    const auto bare = classify_registered_property_declared_value_class_v0(c.value);
    // Must stop the test on a mismatch, because the block below dereferences both results after
    // testing only the full one.
    ASSERT_EQ(bare.has_value(), full.has_value());
    if (full) {
      EXPECT_EQ(bare->kind, full->kind);
      // Compared for all classes, not just dimensions, so the two functions must also agree on the
      // numeric type when it carries no meaning in the label.
      EXPECT_EQ(bare->numeric_type, full->numeric_type);
    }
  }
}

TEST(RegisteredPropertyPredicates, ReadNumbersAndUnits) {
  for (std::string_view number : {"1", "-1", "+.5", "1.5e-3", "2E+10", "007"}) {
    EXPECT_TRUE(is_css_number_token(number)) << number;
  }
  // A dot needs a digit after it and an exponent needs at least one digit, so "1." and "1e+" fail,
  // whereas "+.5" above passes without a digit before the dot.
  for (std::string_view other : {"", "+", ".", "1.", "1e", "1e+", "1..2", "1.2.3", "e1", "1px"}) {
    EXPECT_FALSE(is_css_number_token(other)) << other;
  }
  EXPECT_TRUE(is_css_integer_token("-12"));
  EXPECT_FALSE(is_css_integer_token("1.0"));
  EXPECT_FALSE(is_css_integer_token("-"));
  // "10ms" ends in both "ms" and "s". Taking "s" would leave "10m", which is not a number, so the
  // expected split is "10" and "ms".
  const std::vector<std::string_view> units = {"ms", "s", "m"};
  using Split = std::optional<std::pair<std::string_view, std::string_view>>;
  EXPECT_EQ(parse_number_with_unit("10ms", units), (Split{{"10", "ms"}}));
  EXPECT_EQ(parse_number_with_unit("1.5s", units), (Split{{"1.5", "s"}}));
  EXPECT_EQ(parse_number_with_unit("ms", units), std::nullopt);
  EXPECT_EQ(parse_number_with_unit("1.ms", units), std::nullopt);
  // Index 1 is the opening parenthesis in all three texts. Its partner must be the last character:
  // in "f(a)(b)" it closes at index 3 with text still to come.
  EXPECT_TRUE(is_single_function_call("f(a(b))", 1));
  EXPECT_FALSE(is_single_function_call("f(a)(b)", 1));
  EXPECT_FALSE(is_single_function_call("f(a))", 1));
  EXPECT_TRUE(is_container_query_length_dimension("10cqw"));
  EXPECT_FALSE(is_container_query_length_dimension("cqw"));
  EXPECT_FALSE(is_container_query_length_dimension("10px"));
}

// The parameter split over all tokens of `text` lexed as SCSS.
std::optional<NativeCssFunctionParameterV0> split(std::string_view text) {
  // The token pointers passed below belong to this tokenizer, so it has to outlive the call that
  // reads them.
  zavel_parser::lex::Tokenizer<> tokenizer(text, zavel_syntax::StyleDialect::Scss);
  tokenizer.tokenize();
  const std::vector<zavel_parser::lex::Token>& tokens = tokenizer.tokens();
  return split_native_css_function_parameter(text, tokens.data(), tokens.size(), 0, tokens.size());
}

TEST(NativeCssFunctionParameter, SplitsNameSyntaxAndDefault) {
  struct Case {
    std::string_view text;
    std::optional<std::string> syntax_text;
    std::optional<std::string> default_text;
    SourceSpanV0 span;
  };
  const Case cases[] = {
      {"--size <length>: 10px", "<length>", "10px", {0, 21}},
      {" /* c */ --size", std::nullopt, std::nullopt, {9, 15}},
      {"--x <length> ", "<length>", std::nullopt, {0, 12}},
      {"--x: f(a: b) ", std::nullopt, "f(a: b)", {0, 12}},
      {"--x [a: b]: c", "[a: b]", "c", {0, 13}},
      {"--x ): 1", ")", "1", {0, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parameter = split(c.text);
    ASSERT_TRUE(parameter.has_value());
    EXPECT_EQ(parameter->name,
              c.text.substr(parameter->name_span.start,
                            parameter->name_span.end - parameter->name_span.start));
    EXPECT_TRUE(parameter->name.starts_with("--"));
    EXPECT_EQ(parameter->syntax_text, c.syntax_text);
    EXPECT_EQ(parameter->default_text, c.default_text);
    EXPECT_EQ(parameter->span, c.span);
    // The parsed syntax is present whenever its text is, even for text such as ")" that names no
    // type.
    EXPECT_EQ(parameter->syntax.has_value(), c.syntax_text.has_value());
  }
  // The first row above has already asserted that this same text splits, so the result can be
  // dereferenced here.
  const auto typed = split("--size <length>: 10px");
  EXPECT_EQ(typed->syntax, parse_registered_property_syntax_v0("<length>"));
  // Without a name that begins with two hyphens there is no parameter at all, whatever follows the
  // colon.
  for (std::string_view nameless : {"", "   ", "size: 1", "-: 1"}) {
    EXPECT_EQ(split(nameless), std::nullopt) << nameless;
  }
}

TEST(TrimmedSourceBetweenTokens, SkipsTriviaAtBothEndsAndClampsTheRange) {
  const std::string_view text = "a /* x */ b c ";
  zavel_parser::lex::Tokenizer<> tokenizer(text, zavel_syntax::StyleDialect::Css);
  tokenizer.tokenize();
  const auto& tokens = tokenizer.tokens();
  // Trimming touches the ends only: the comment between "a" and "b" stays, while the final blank
  // goes.
  EXPECT_EQ(trimmed_source_between_tokens(text, tokens.data(), tokens.size(), 0, tokens.size()),
            "a /* x */ b c");
  // Tokens 1 to 4 are blank, comment, blank and "b", with the end index exclusive. Stopping at 4
  // therefore leaves nothing but trivia, which gives no text rather than an empty one.
  EXPECT_EQ(trimmed_source_between_tokens(text, tokens.data(), tokens.size(), 1, 5), "b");
  EXPECT_EQ(trimmed_source_between_tokens(text, tokens.data(), tokens.size(), 1, 4), std::nullopt);
  // An end past the last token is cut back to the token count; a start past it leaves an empty
  // range and so no text.
  EXPECT_EQ(trimmed_source_between_tokens(text, tokens.data(), tokens.size(), 6, 100), "c");
  EXPECT_EQ(trimmed_source_between_tokens(text, tokens.data(), tokens.size(), 100, 200),
            std::nullopt);
}

}  // namespace
}  // namespace zavel_abstract_value::registered_property
