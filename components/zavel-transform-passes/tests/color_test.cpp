/*
 * Checks colour compression at four levels: a whole stylesheet, a single value, a single gradient
 * call, and the list of properties whose values may hold colours. In the stylesheet pass,
 * hexadecimal tokens are shortened in the values of any property, while names, functions and
 * gradients are rewritten only in declarations of listed properties. Adjacent duplicates are
 * compared after that shortening. Stylesheet rows mostly go through one helper that also checks
 * the count and the length; the other tests call their function directly.
 */
#include "zavel-transform-passes/src/domains/color.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::color {
namespace color_test {
namespace {

using zavel_syntax::StyleDialect;

// The dialect comes last so that rows of plain CSS can leave it out.
struct PassCase {
  std::string_view input;
  std::string_view expected;  // empty: unchanged
  StyleDialect dialect = StyleDialect::Css;
};

void check_pass(const PassCase& c) {
  SCOPED_TRACE(c.input);
  const RewriteResult result = compress_css_colors_with_lexer(c.input, c.dialect);
  const std::string_view expected = c.expected.empty() ? c.input : c.expected;
  EXPECT_EQ(result.text, expected);
  // Ties the count to the text: a row with no expected text must report zero rewrites, and a
  // changed row at least one. A pass that counted a rewrite yielding the same bytes would fail
  // here.
  EXPECT_EQ(result.count == 0, c.expected.empty());
  // Equal length is allowed, as in "Red" to "red", but no rewrite may make the text longer.
  EXPECT_LE(result.text.size(), c.input.size());
}

// Shortening goes in steps: "#aabbccff" loses its opaque alpha and then its doubled digits, giving
// "#abc". "#FF000080" is only lower-cased, because the digits of 80 differ. A name replaces the
// digits only if it is shorter, as "navy" is for "#000080". "#ABCDEG" and "#12345" are no colours,
// having a wrong digit and a wrong length, and keep even their case.
TEST(ColorCompression, ShortensHexadecimalTokensOfValues) {
  // In ".x{a:hover #ABCDEF{" the start reads like a declaration of "a" until the second brace
  // shows that it is a selector. A hash token can therefore not be rewritten before it is known
  // what ends the run of text.
  const PassCase cases[] = {
      {"a{color:#FFFFFF}", "a{color:#fff}"},
      {"a{color:#ff0000}", "a{color:red}"},
      {"a{color:#FF000080}", "a{color:#ff000080}"},
      {"a{color:#aabbccff}", "a{color:#abc}"},
      {"a{width:#ff0000ff}", "a{width:#f00}"},  // an alpha form stays hexadecimal
      {"a{color:#ff0000ff}", "a{color:red}"},   // which a colour declaration then names
      {"a{color:#abcf}", "a{color:#abc}"},
      {"a{color:#00000000}", "a{color:#0000}"},
      {"a{color:#000080}", "a{color:navy}"},
      {"a{color:#abc}", ""},
      {"a{color:#ABCDEG}", ""},
      {"a{color:#12345}", ""},
      // Any property, also important ones: a hexadecimal colour means the same everywhere.
      {"a{width:#FFFFFF}", "a{width:#fff}"},
      {"a{color:#FFF!important}", "a{color:#fff!important}"},
      // Selectors keep their hash tokens, nested ones included.
      {"#ABCDEF{color:#FFFFFF}", "#ABCDEF{color:#fff}"},
      {".x{a:hover #ABCDEF{color:#FFFFFF}}", ".x{a:hover #ABCDEF{color:#fff}}"},
      {".x{color:#FFF;a:hover #ABCDEF{color:#FFFFFF}}",
       ".x{color:#fff;a:hover #ABCDEF{color:#fff}}"},
      {"@media (min-width:1px){#AABBCC{color:#AABBCC}}",
       "@media (min-width:1px){#AABBCC{color:#abc}}"},
      // A name would run into the word or number right before it.
      {"a{border:1px solid#FF0000}", "a{border:1px solid#f00}"},
      {"a{width:1px#FF0000}", "a{width:1px#f00}"},
      {"a{background:url(a)#FF0000}", "a{background:url(a)red}"},
  };
  for (const PassCase& c : cases) check_pass(c);
}

// Hexadecimal wins a tie: hsl(120deg 100% 50%) is pure green and becomes "#0f0", not the equally
// long "lime". Half values round up, so 50% of 255 is 127.5, then 128, written 80. Important
// declarations keep their colour names, though hash tokens in them are still shortened.
TEST(ColorCompression, RewritesTheColoursOfColourDeclarations) {
  // Names are replaced only where they stand as a colour of their own: not inside url() or a
  // string, not as part of a longer word, and not as the name of a custom property. The fallback
  // of var() is a value, so "White" is rewritten there while "--white" stays.
  const PassCase cases[] = {
      {"a{color:rgb(255 0 0)}", "a{color:red}"},
      {"a{color:rgba(0,0,0,0)}", "a{color:#0000}"},
      {"a{color:hsl(120deg 100% 50%)}", "a{color:#0f0}"},
      {"a{color:WHITE}", "a{color:#fff}"},
      {"a{color:Red}", "a{color:red}"},
      {"a{border:1px solid Black}", "a{border:1px solid #000}"},
      {"a{color:transparent}", "a{color:#0000}"},
      {"a{box-shadow:0 0 1px rgb(0 0 0 / 50%), inset 0 0 2px WHITE}",
       "a{box-shadow:0 0 1px #00000080, inset 0 0 2px #fff}"},
      {"a{color:currentcolor}", "a{color:currentColor}"},
      {"a{color:currentColor}", ""},
      {"a{column-rule-color:currentcolor}", ""},
      {"a{column-rule:1px solid CURRENTCOLOR}", ""},
      {"a{background:url(white.png) white}", "a{background:url(white.png) #fff}"},
      {"a{background:url( \"white.png\" ) white}", "a{background:url( \"white.png\" ) #fff}"},
      {"a{background:white-gradient}", ""},
      {"a{mask-image:image(\"white\")}", ""},
      {"a{color:var(--white, White)}", "a{color:var(--white, #fff)}"},
      {"a{--brand:white}", ""},
      {"a{color:white!important}", ""},
      {"a{width:white}", ""},
      {"a{color:rgb(from red r g b)}", ""},
      // 66.862745098% of 255 is a hair below a half, which engines round
      // apart: no one byte keeps each engine's colour.
      {"a{color:rgb(67.2549019608%, 66.862745098%, 91.9607843137%)}", ""},
      {"a{color:rgb(50%, 0%, 100%)}", "a{color:#8000ff}"},
      {"a{color: WHITE;}", "a{color: #fff;}"},
      {"a{background:linear-gradient(rgb(255,255,255),hsl(0 0% 0%))}",
       "a{background:linear-gradient(#fff,#000)}"},
      {"a{background-image:linear-gradient(to top, WHITE, #000000)}",
       "a{background-image:linear-gradient(#000,#fff)}"},
      // Variables of the style dialects are names, not colour keywords.
      {"a{color:$white}", "", StyleDialect::Scss},
      {"a{color:darken($white, 10%)}", "", StyleDialect::Scss},
      {"a{color:@white}", "", StyleDialect::Less},
      {"a{color:@{white}}", "", StyleDialect::Less},
      // Nested blocks are rewritten once each, the text around them kept in order.
      {".a{.b{color:white} color:white}", ".a{.b{color:#fff} color:#fff}"},
      {"@media print{a{color:WHITE}}", "@media print{a{color:#fff}}"},
      {"a{color:white", ""},  // a block that never closes is not read
      // A call that touches what follows stays, as its shorter text would
      // run into it.
      {"a{border-color:rgb(255,0,0)red}", ""},
      {"a{border-color:rgb(255,0,0)rgb(0,0,255)}", ""},
      {"a{border-color:rgb(255,0,0) rgb(0,0,255)}", "a{border-color:red #00f}"},
      // Colour and gradient calls are found in any case and among other
      // calls; a longer name or a name apart from its "(" calls neither.
      {"a{color:RGBA(255,0,0,1)}", "a{color:red}"},
      {"a{background:url(a.png) rgb(0,0,255)}", "a{background:url(a.png) #00f}"},
      {"a{background:var(--a) Linear-Gradient(to right,red,#00f)}",
       "a{background:var(--a) linear-gradient(90deg,red,#00f)}"},
      {"a{background:x-rgb(255,0,0) x-linear-gradient(to right,red,#00f)}", ""},
      {"a{background:rgb (255,0,0)}", ""},
  };
  for (const PassCase& c : cases) check_pass(c);
}

// The second copy is removed together with its own semicolon, while the first copy and any white
// space between them remain, hence "a{color:red; }". A comment between the two keeps both, and so
// does "!important" or a property that takes no colour.
TEST(ColorCompression, RemovesAnAdjacentDuplicateColourDeclaration) {
  const PassCase cases[] = {
      {"a{color:red;color:red}", "a{color:red;}"},
      {"a{color:red; color:red;}", "a{color:red; }"},
      {"a{color:red;/*x*/color:red}", ""},
      {"a{color:red;color:#00f}", ""},
      {"a{width:1px;width:1px}", ""},
      {"a{color:red!important;color:red!important}", ""},
      {"a{color:red;color:#FF0000}", "a{color:red;}"},  // equal once written shortest
      {"@media print{a{color:red;color:red}}", ""},     // only outermost blocks
  };
  for (const PassCase& c : cases) check_pass(c);
}

// The helper only tells zero from non-zero, so exact totals are checked here. The total adds up
// different kinds of rewrite: in the third row WHITE counts through its declaration and #FFFFFF as
// a hash token, and "#fff" is then already shortest, so it is not counted again.
TEST(ColorCompression, CountsEachTokenDeclarationAndDuplicate) {
  struct Case {
    std::string_view input;
    uint64_t count;
  };
  const Case cases[] = {
      {"a{color:#FFFFFF;color:#fff}", 2},  // one hash token, one duplicate
      {"a{color:WHITE;background:Black}", 2},
      {"a{border:1px solid WHITE;outline:1px solid #FFFFFF}", 2},
      {"a{color:red}", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(compress_css_colors_with_lexer(c.input, StyleDialect::Css).count, c.count);
  }
}

// A text without a hash token nor a colour property written before a
// colon is left unread: however a colour declaration is spelt, the pass
// rewrites it as it would in a text it reads whole (one with a "#" in a
// comment after it).
TEST(ColorCompression, ReadsEveryTextWithAColourDeclaration) {
  // A rewritten declaration also gets a lower-case property name and loses the white space before
  // its colon, here even a no-break space (the bytes C2 A0). "COLOR:red" keeps its case because
  // its value needs no rewrite, yet it still matches the "color:red" behind it as a duplicate.
  const PassCase cases[] = {
      {"a{COLOR:WHITE}", "a{color:#fff}"},
      {"a{Background-Color:Black}", "a{background-color:#000}"},
      {"a{color\n\t:white}", "a{color:#fff}"},
      {"a{color\xC2\xA0:white}", "a{color:#fff}"},
      {"a{color: white !important}", ""},
      {"a{color:red!important;color:red!important}", ""},
      {"a{COLOR:red;color:red}", "a{COLOR:red;}"},
      {"a{-WEBKIT-MASK:url(a) WHITE}", "a{-webkit-mask:url(a) #fff}"},
      {"a{c\\olor:white}", ""},    // an escape names no property of the list
      {"a{color/**/:white}", ""},  // nor is a comment before the colon white space
      {"a{--color:white}", ""},
      {"a{width:white}", ""},
      {"a{x:1;color:Black}", "a{x:1;color:#000}"},
      {".b{x:y}\n.a{border :1px solid Black}", ".b{x:y}\n.a{border:1px solid #000}"},
      {".a{.b{Fill:White}}", ".a{.b{fill:#fff}}", StyleDialect::Scss},
  };
  for (const PassCase& c : cases) {
    check_pass(c);
    // The comment is appended behind the last block, where it belongs to no declaration. Both runs
    // must therefore give the same text apart from these bytes, and a colour property overlooked
    // by the quick check shows up as a difference.
    const std::string whole = std::string(c.input) + "/*#*/";
    const RewriteResult read_whole = compress_css_colors_with_lexer(whole, c.dialect);
    EXPECT_EQ(compress_css_colors_with_lexer(c.input, c.dialect).text + "/*#*/", read_whole.text);
  }
}

// White space around the value is dropped from the result. In hwb(0 60% 60%) the two parts exceed
// 100% together, so they are scaled to 60/120, which is half grey, and "gray" is shorter than
// "#808080".
TEST(ColorCompression, ShortensWholeColourValues) {
  struct Case {
    std::string_view value;
    // Nullopt covers both a value that is already shortest, such as "#fff", and one that is no
    // static colour, such as var() or the empty text. A caller keeps its own text in either case.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"#FFF", "#fff"},
      {"rgb(255, 255, 255)", "#fff"},
      {" rgba(255 0 0 / 1) ", "red"},
      {"hwb(0 60% 60%)", "gray"},
      {"#fff", std::nullopt},
      {"red", std::nullopt},
      {"Red", "red"},
      {"#f00", "red"},
      {"var(--x)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(compress_static_color_value(c.value), c.expected);
  }
}

// "to bottom" and 180deg are the default and are dropped; "to left" becomes 270deg, which is one
// character shorter. "to top" and 0deg are dropped by swapping the two stops, but only for plain
// colours: with positions, moving "red 10%" would measure its 10% from the other end. A handler
// also checks the function name, so the linear one refuses a radial call.
TEST(DefaultGradients, DropDefaultArgumentsWhenShorter) {
  using Handler = std::optional<std::string> (*)(std::string_view);
  struct Case {
    // All handlers share one signature, so a plain function pointer lets a single table cover the
    // linear, radial and conic forms with their repeating variants.
    Handler handler;
    std::string_view call;
    std::optional<std::string> expected;
  };
  const Handler linear = compress_static_default_linear_gradient_direction;
  const Handler radial = compress_static_default_radial_gradient_shape;
  const Handler conic = compress_static_default_conic_gradient_angle;
  // For radial gradients the ellipse, farthest-corner and the centre are defaults, whereas
  // "circle" changes the shape and has to survive. For conic ones only a zero start angle goes, in
  // whichever unit it is written.
  const Case cases[] = {
      {linear, "linear-gradient(To  Left, red, blue)", "linear-gradient(270deg,red,blue)"},
      {linear, "linear-gradient(to right, red, blue)", "linear-gradient(90deg,red,blue)"},
      {linear, "LINEAR-GRADIENT(to right, red, blue)", "linear-gradient(90deg,red,blue)"},
      {linear, "linear-gradient(to bottom, red, blue)", "linear-gradient(red,blue)"},
      {linear, "linear-gradient(180deg, red, blue)", "linear-gradient(red,blue)"},
      {linear, "linear-gradient(to bottom, red)", std::nullopt},
      {linear, "linear-gradient(to top, red, #00f)", "linear-gradient(#00f,red)"},
      {linear, "linear-gradient(to top, red 10%, blue 90%)", std::nullopt},
      {linear, "linear-gradient(to top, rgb(1 2 3), blue)", std::nullopt},
      {linear, "linear-gradient(to top, red, 30%, blue)", std::nullopt},
      {linear, "linear-gradient(45deg, red, blue)", std::nullopt},
      {linear, "linear-gradient(to left)", std::nullopt},
      {linear, "linear-gradient(to left,red)", "linear-gradient(270deg,red)"},
      {linear, "radial-gradient(to left, red, blue)", std::nullopt},
      {compress_static_default_repeating_linear_gradient_direction,
       "repeating-linear-gradient(0deg, red, blue)", "repeating-linear-gradient(blue,red)"},
      {radial, "radial-gradient(circle at center, red, blue)", "radial-gradient(circle,red,blue)"},
      {radial, "radial-gradient(ellipse at center, red, blue)", "radial-gradient(red,blue)"},
      {radial, "radial-gradient(farthest-corner  at center, red, blue)",
       "radial-gradient(red,blue)"},
      {radial, "radial-gradient(circle, red, blue)", std::nullopt},
      {radial, "radial-gradient(at center, red)", std::nullopt},
      {compress_static_default_repeating_radial_gradient_shape,
       "repeating-radial-gradient(circle farthest-corner at center, red, blue)",
       "repeating-radial-gradient(circle,red,blue)"},
      {conic, "conic-gradient(from 0deg, red, blue)", "conic-gradient(red,blue)"},
      {conic, "conic-gradient(from 90deg, red, blue)", std::nullopt},
      {compress_static_default_repeating_conic_gradient_angle,
       "repeating-conic-gradient(from 0turn, red, blue)", "repeating-conic-gradient(red,blue)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.handler(c.call), c.expected);
  }
}

// The colour keeps its spelling and case, and the position keeps its leading space, so joining the
// two gives back the trimmed stop. Hexadecimal colours with alpha, function calls and a position
// written before the colour are refused.
TEST(DefaultGradients, ReadsPlainColourStops) {
  using Stop = StaticLinearGradientColorStop;
  struct Case {
    std::string_view stop;
    std::optional<Stop> expected;
  };
  const Case cases[] = {
      {" red ", Stop{.color = "red", .position = ""}},
      {"#ABC 10% 20%", Stop{.color = "#ABC", .position = " 10% 20%"}},
      {"#aabbcc", Stop{.color = "#aabbcc", .position = ""}},
      {"#abcd", std::nullopt},
      {"rgb(1 2 3)", std::nullopt},
      {"10% red", std::nullopt},
      {"red (", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop);
    EXPECT_EQ(parse_static_linear_gradient_color_stop(c.stop), c.expected);
  }
}

// Pins the property list exactly. The stylesheet pass rewrites colour names only for listed
// properties, so a missing name loses compression and a wrong one could turn an ordinary word into
// a colour.
TEST(ColorReferenceProperties, FiftyNamesByLength) {
  const std::map<std::size_t, std::vector<std::string_view>> by_length = {
      {4, {"fill", "mask"}},
      {5, {"color"}},
      {6, {"border", "filter", "stroke"}},
      {7, {"outline"}},
      {10, {"background", "border-top", "box-shadow", "mask-image", "stop-color"}},
      {11, {"border-left", "caret-color", "column-rule", "flood-color", "text-shadow"}},
      {12,
       {"accent-color", "border-block", "border-color", "border-image", "border-right",
        "-webkit-mask"}},
      {13, {"border-bottom", "border-inline", "outline-color"}},
      {14, {"lighting-color"}},
      {15, {"scrollbar-color"}},
      {16,
       {"background-color", "background-image", "border-block-end", "border-top-color",
        "list-style-image"}},
      {17, {"border-inline-end", "border-left-color", "column-rule-color"}},
      {18,
       {"border-block-color", "border-block-start", "border-right-color", "-webkit-mask-image"}},
      {19,
       {"border-bottom-color", "border-image-source", "border-inline-color", "border-inline-start",
        "text-emphasis-color"}},
      {21, {"text-decoration-color"}},
      {22, {"border-block-end-color"}},
      {23, {"border-inline-end-color"}},
      {24, {"border-block-start-color"}},
      {25, {"border-inline-start-color"}},
  };
  std::size_t listed = 0;
  for (const auto& [length, names] : by_length) {
    for (std::string_view name : names) {
      SCOPED_TRACE(name);
      // Checks the table itself: a misspelt name or one filed under the wrong length fails here,
      // apart from the lookup.
      EXPECT_EQ(name.size(), length);
      EXPECT_TRUE(is_static_color_reference_property(name));
      ++listed;
    }
  }
  EXPECT_EQ(listed, 50u);
  // Equal sizes catch a property that was added to the list but not to this table, which the
  // lookups above cannot notice.
  EXPECT_EQ(static_color_reference_properties().size(), listed);
  // The lookup is an exact match that neither folds case nor trims, so a caller has to pass the
  // name already lower-cased and without white space.
  for (std::string_view name : {"Color", "--color", "color ", "border-width", "font", ""}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(is_static_color_reference_property(name));
  }
}

}  // namespace
}  // namespace color_test
}  // namespace zavel_transform_passes::domains::color
