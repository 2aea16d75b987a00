/*
 * Checks how a CSS value is read into a tree of components, with its spans and errors. The helper
 * check reads a text and has render turn the tree into one string, so a case can state its whole
 * result. A further test reads many values into one list and compares each with a fresh read,
 * since reused storage must not show in the result.
 */
#include "zavel-value-lattice/src/token_stream.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zavel_value_lattice::token_stream {
namespace {

std::string_view kind_text(CssValueComponentKindV0 kind) {
  switch (kind) {
  case CssValueComponentKindV0::Ident:
    return "Ident";
  case CssValueComponentKindV0::Number:
    return "Number";
  case CssValueComponentKindV0::Percentage:
    return "Percentage";
  case CssValueComponentKindV0::Dimension:
    return "Dimension";
  case CssValueComponentKindV0::Hash:
    return "Hash";
  case CssValueComponentKindV0::QuotedString:
    return "QuotedString";
  case CssValueComponentKindV0::Url:
    return "Url";
  case CssValueComponentKindV0::Function:
    return "Function";
  case CssValueComponentKindV0::ParenBlock:
    return "ParenBlock";
  case CssValueComponentKindV0::BracketBlock:
    return "BracketBlock";
  case CssValueComponentKindV0::BraceBlock:
    return "BraceBlock";
  case CssValueComponentKindV0::Comma:
    return "Comma";
  case CssValueComponentKindV0::Slash:
    return "Slash";
  case CssValueComponentKindV0::Other:
    return "Other";
  }
  return "?";
}

// A tree as text: leaves as Kind«text», functions as name(...) and blocks as
// Kind(...), components separated by spaces.
std::string render(const std::vector<CssValueComponentV0>& components) {
  std::string out;
  for (const CssValueComponentV0& component : components) {
    if (!out.empty()) out += ' ';
    if (component.kind == CssValueComponentKindV0::Function) {
      // The name comes from its own field and not from the text, so RGB(1,2) shows here as rgb.
      out += component.name + "(" + render(component.children) + ")";
    } else if (component.children.empty() &&
               component.kind != CssValueComponentKindV0::ParenBlock &&
               component.kind != CssValueComponentKindV0::BracketBlock &&
               component.kind != CssValueComponentKindV0::BraceBlock) {
      // A childless component is a leaf unless it is a block; without the kind tests the empty
      // block () would print as a leaf and not as ParenBlock().
      out += std::string(kind_text(component.kind)) + "«" + component.text + "»";
    } else {
      out += std::string(kind_text(component.kind)) + "(" + render(component.children) + ")";
    }
  }
  return out;
}

// The rendered tree, or "error: message @start-end".
std::string check(std::string_view text, uint32_t base = 0) {
  const auto stream = css_value_component_stream(text, base);
  if (const auto* error = std::get_if<ComponentStreamError>(&stream)) {
    return "error: " + error->message + " @" + std::to_string(error->start) + "-" +
           std::to_string(error->end);
  }
  // The stream holds either an error or a list, so with the error ruled out this get cannot throw.
  return render(std::get<std::vector<CssValueComponentV0>>(stream));
}

TEST(CssValueComponentStream, BuildsTheComponentTree) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // A missing closer is reported as an empty span at the end of the text, 2-2 for (a, and a wrong
  // closer at its own token, 4-5 in f([a). A space before the parenthesis makes calc an identifier
  // followed by a block. A comment yields no component but still separates a from b.
  const Case cases[] = {
      {"1px solid red", "Dimension«1px» Ident«solid» Ident«red»"},
      {"rgb(1 2 3)", "rgb(Number«1» Number«2» Number«3»)"},
      {"RGB(1,2)", "rgb(Number«1» Comma«,» Number«2»)"},
      {"a / b", "Ident«a» Slash«/» Ident«b»"},
      {"[a b]", "BracketBlock(Ident«a» Ident«b»)"},
      {"calc (1px)", "Ident«calc» ParenBlock(Dimension«1px»)"},
      {"{a}()", "BraceBlock(Ident«a») ParenBlock()"},
      {"50% #fff 'x' url(a.png)", "Percentage«50%» Hash«#fff» QuotedString«'x'» Url«url(a.png)»"},
      {"a/* note */b", "Ident«a» Ident«b»"},
      {"- --x + @media é", "Ident«-» Ident«--x» Other«+» Other«@media» Ident«é»"},
      {"calc(var(--a) * 2)", "calc(var(Ident«--a») Other«*» Number«2»)"},
      {"", ""},
      {"   ", ""},
      {"(a", "error: missing closing token RightParen in CSS value @2-2"},
      {"f([a)", "error: mismatched closing token in CSS value @4-5"},
      {"(a]", "error: mismatched closing token in CSS value @2-3"},
      {"a)", "error: mismatched closing token in CSS value @1-2"},
      {"'a", "error: unterminated string @0-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(check(c.text), c.expected);
  }
}

TEST(CssValueComponentStream, SpansAreInTheCallersCoordinates) {
  const auto stream = css_value_component_stream("a f(b)", 100);
  const auto& components = std::get<std::vector<CssValueComponentV0>>(stream);
  ASSERT_EQ(components.size(), 2u);
  EXPECT_EQ(components[1].text, "f(b)");
  // The call spans offsets 2 to 6, so base 100 gives 102 to 106. The child at offset 4 gets 104,
  // counted from the same base and not from its parent.
  EXPECT_EQ(components[1].start, 102u);
  EXPECT_EQ(components[1].end, 106u);
  EXPECT_EQ(components[1].children.at(0).start, 104u);
  EXPECT_EQ(components[1].children.at(0).end, 105u);
  EXPECT_EQ(check("(a", 100), "error: missing closing token RightParen in CSS value @102-102");
}

TEST(CssValueComponentStream, RefusesNestingPastTheCapAtTheOpeningToken) {
  // The cap is 256 open levels: the parentheses at offsets 0 to 255 are accepted and the one at
  // 256 is refused, before any missing closer is reported.
  EXPECT_EQ(check(std::string(100'000, '(')), "error: CSS value nests too deeply @256-257");
  const std::string functions = [] {
    std::string text;
    for (int level = 0; level < 300; ++level) text += "f(";
    return text;
  }();
  // Each level is two bytes wide, so the 257th name stands at 512 and the parenthesis that opens
  // its level at 513.
  EXPECT_EQ(check(functions), "error: CSS value nests too deeply @513-514");
  // As deep as the cap is still read.
  const std::string deepest = std::string(256, '[') + std::string(256, ']');
  EXPECT_EQ(check(deepest).substr(0, 13), "BracketBlock(");
}

// One list read value after value, its components reused in place (a call
// where a leaf was, a leaf where a call was, shorter and longer texts), holds
// what a fresh read gives; an error leaves it empty.
TEST(CssValueComponentStream, AReusedListReadsLikeAFreshOne) {
  const std::string long_call = "f(" + std::string(200, 'a') + ", " + std::string(300, 'b') + ")";
  const std::string_view texts[] = {
      "rgb(1 2 3) a",  "a rgb(1 2 3)", "A(b(c(d)))", "x y z", long_call,
      "[a {b}] (c)",   "'a",           "a f(b)",     "",      "g(h, i(j)) k l m n o p q",
      "1px solid red", "(a",           long_call,    "a",
  };
  std::vector<CssValueComponentV0> reused;
  // Going forwards and then backwards reads each neighbouring pair in both orders, so storage is
  // reused both from long to short and from short to long.
  for (const auto order : {+1, -1}) {
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      const std::string_view text = texts[order > 0 ? i : std::size(texts) - 1 - i];
      SCOPED_TRACE(text);
      const auto fresh = css_value_component_stream(text, 7);
      const std::optional<ComponentStreamError> error = read_css_value_components(text, 7, reused);
      if (const auto* expected = std::get_if<ComponentStreamError>(&fresh)) {
        EXPECT_EQ(error, *expected);
        EXPECT_TRUE(reused.empty());
      } else {
        EXPECT_EQ(error, std::nullopt);
        EXPECT_EQ(reused, std::get<std::vector<CssValueComponentV0>>(fresh));
      }
    }
  }
  // What a long value needed is not held once a short one is read.
  ASSERT_FALSE(read_css_value_components(long_call, 0, reused));
  ASSERT_FALSE(read_css_value_components("f(a)", 0, reused));
  // The bound ties kept capacity to present size. The text f(a) has 4 bytes, so at most 32 may
  // stay reserved, although the value before it was 505 bytes long; its child held 200 bytes
  // before and may keep 20.
  EXPECT_LE(reused.capacity(), 4 * reused.size() + 16);
  EXPECT_LE(reused[0].text.capacity(), 4 * reused[0].text.size() + 16);
  EXPECT_LE(reused[0].children.capacity(), 4 * reused[0].children.size() + 16);
  EXPECT_LE(reused[0].children[0].text.capacity(), 4 * reused[0].children[0].text.size() + 16);
}

TEST(IsIdentText, AcceptsNameCharactersAfterANameStart) {
  // The last literal is the text a\31, whose CSS escape counts as part of a name; bytes outside
  // ASCII and a lone hyphen pass too.
  for (std::string_view text : {"-", "--x", "é", "_a1", "a\\31"})
    EXPECT_TRUE(is_ident_text(text)) << text;
  // A name cannot start with a digit, and a single space or point refuses the whole text.
  for (std::string_view text : {"", "1px", "#a", "a b", "a.b"})
    EXPECT_FALSE(is_ident_text(text)) << text;
}

}  // namespace
}  // namespace zavel_value_lattice::token_stream
