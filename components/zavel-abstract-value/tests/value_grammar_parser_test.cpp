/*
 * Checks the grammar parser by turning each result into one line of text and comparing it with an
 * expected line. parse_text runs VdsParser::parse and yields either the error's code, offset and
 * message or the tree printed by the recursive describe. The tests cover the shape of trees, then
 * errors with their offsets, then the cap on nesting. The expected strings depend on the exact
 * format these two helpers produce, so changing that format means changing the tables as well.
 */
#include "zavel-abstract-value/src/value_grammar.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_abstract_value::value_grammar {
namespace {

/// The tree as one line: lists and wrappers by name, references in angle
/// brackets with their range ("∞" for an absent bound), literals bare.
std::string describe(const VdsExpression& expression) {
  // Children go through describe again, so the recursion is as deep as the tree, and the parser's
  // nesting cap is what bounds it. A node without items prints empty parentheses, as in Seq().
  const auto list = [](std::string_view name, const VdsExpression& node) {
    std::string out(name);
    out += '(';
    for (std::size_t i = 0; i < node.items.size(); ++i)
      out += (i ? ", " : "") + describe(node.items[i]);
    return out + ')';
  };
  switch (expression.kind) {
  case VdsExpression::Kind::Literal:
    return expression.text;
  case VdsExpression::Kind::Reference: {
    std::string out = "<";
    // The quotes keep a property reference apart from another reference with the same text:
    // <'border-radius'> against <border-radius>.
    out += expression.reference_kind == VdsReferenceKind::Property ? "'" + expression.text + "'"
                                                                   : expression.text;
    // Without a range the brackets are left out altogether. An absent bound prints ∞ on either
    // side, so [-∞, 1] comes out as [∞,1]. A bound that is present but empty prints nothing, which
    // is why <x [1,]> keeps its gap.
    if (expression.range) {
      out += " [" + expression.range->min().value_or("∞") + "," +
             expression.range->max().value_or("∞") + "]";
    }
    return out + ">";
  }
  case VdsExpression::Kind::Function:
    return list("fn " + expression.text, expression);
  case VdsExpression::Kind::Sequence:
    return list("Seq", expression);
  case VdsExpression::Kind::AllInAnyOrder:
    return list("All", expression);
  case VdsExpression::Kind::OneOrMoreInAnyOrder:
    return list("Any", expression);
  case VdsExpression::Kind::Choice:
    return list("Choice", expression);
  case VdsExpression::Kind::Repeat:
    // The # marks a comma-separated repeat. The minimum has a value in every repeat, but the
    // maximum may be absent: a{2} prints Repeat{2,2} and a{2,} prints Repeat{2,∞}.
    return list(std::string(expression.comma_separated ? "Repeat#{" : "Repeat{") +
                    std::to_string(expression.min) + "," +
                    (expression.max ? std::to_string(*expression.max) : "∞") + "}",
                expression);
  case VdsExpression::Kind::Required:
    return list("Required", expression);
  }
  // Reached only if kind equals none of the cases above, so the function still returns a string.
  return "?";
}

std::string parse_text(std::string_view syntax) {
  const VdsParseResult result = VdsParser::parse(syntax);
  // The error is tried first, because std::get below throws if the result does not hold a tree.
  if (const auto* error = std::get_if<VdsParseError>(&result)) {
    return "error " + error->code + " @" + std::to_string(error->offset) + ": " + error->message;
  }
  return describe(std::get<VdsExpression>(result));
}

TEST(VdsParser, BuildsTrees) {
  struct Case {
    std::string_view syntax;
    std::string_view tree;
  };
  // Items side by side bind tightest, then &&, then ||, then |, so "a b && c | d" groups as ((a b)
  // && c) | d. A bracket group leaves no node of its own. Stacked multipliers nest with the last
  // one outermost, as "#?" shows. Commas, slashes and quoted characters become plain literals,
  // which explains the ",," runs in the rect row.
  const Case cases[] = {
      {"a b | c", "Choice(Seq(a, b), c)"},
      {"a | b || c", "Choice(a, Any(b, c))"},
      {"a && b || c", "Any(All(a, b), c)"},
      {"a b && c | d", "Choice(All(Seq(a, b), c), d)"},
      {"[ <visual-box> | text ]#", "Repeat#{1,∞}(Choice(<visual-box>, text))"},
      {"[ a ]!", "Required(a)"},
      {"a{2}", "Repeat{2,2}(a)"},
      {"a{2,}", "Repeat{2,∞}(a)"},
      {"a{ 1 , 4 }", "Repeat{1,4}(a)"},
      {"a{+3}", "Repeat{3,3}(a)"},
      {"<length>#{1,4}", "Repeat#{1,4}(<length>)"},
      {"<length>#?", "Repeat{0,1}(Repeat#{1,∞}(<length>))"},
      {"a? b* c+", "Seq(Repeat{0,1}(a), Repeat{0,∞}(b), Repeat{1,∞}(c))"},
      {"fit-content(<length-percentage [0,∞]>)", "fn fit-content(<length-percentage [0,∞]>)"},
      {"<number [-∞, 1]>", "<number [∞,1]>"},
      {"<x [1,]>", "<x [1,]>"},
      {"<'Border-Radius'>", "<'border-radius'>"},
      {"<calc()>", "<calc()>"},
      {"<Length>", "<length>"},
      {"fit-content()", "fn fit-content(Seq())"},
      {"fit-content ( a )", "fn fit-content(a)"},
      {"rect( <top>, <right>, <bottom>, <left> )",
       "fn rect(Seq(<top>, ,, <right>, ,, <bottom>, ,, <left>))"},
      {"( a | b ) c", "Seq(Choice(a, b), c)"},
      {"'[' a \"|\" ']'", "Seq([, a, |, ])"},
      {"a / b & c", "Seq(a, /, b, &, c)"},
      {"10% -x_1.5\\y", "Seq(10%, -x_1.5\\y)"},
      {"\u00a0a\u3000b", "Seq(a, b)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.syntax);
    EXPECT_EQ(parse_text(c.syntax), c.tree);
  }
}

TEST(VdsParser, ReportsDefects) {
  struct Case {
    std::string_view syntax;
    std::string_view error;
  };
  // An unclosed group or function is reported where its closer was expected, so "f( a" fails at 4,
  // the end of the text. An unclosed quote, reference or repeat range points back at its opening
  // character instead. Errors inside a reference carry the offset of its "<".
  const Case cases[] = {
      {"", "error missingGrammarTerm @0: expected a grammar term"},
      {"a |", "error missingGrammarTerm @3: expected a grammar term"},
      {"a )", "error unexpectedGrammarToken @2: unexpected trailing grammar token"},
      {"a >", "error unsupportedGrammarCharacter @2: unsupported grammar character '>'"},
      {"}", "error unsupportedGrammarCharacter @0: unsupported grammar character '}'"},
      {"a 'b", "error unclosedGrammarString @2: missing closing quote"},
      {"a 'b\\'", "error unclosedGrammarString @2: missing closing quote"},
      {"a <b", "error unclosedGrammarReference @2: missing closing >"},
      {"a{2", "error unclosedGrammarRange @1: missing closing }"},
      {"a{4,2}", "error invalidGrammarRange @1: repeat range maximum precedes minimum in {4,2}"},
      {"a{,2}", "error invalidGrammarRange @1: invalid repeat range {,2}"},
      {"a{}", "error invalidGrammarRange @1: invalid repeat range {}"},
      {"a{1,2,3}", "error invalidGrammarRange @1: invalid repeat range {1,2,3}"},
      {"a{x}", "error invalidGrammarRange @1: invalid repeat range minimum \"x\""},
      {"a{-1}", "error invalidGrammarRange @1: invalid repeat range minimum \"-1\""},
      {"a{ + }", "error invalidGrammarRange @1: invalid repeat range minimum \"+\""},
      {"a{1,\"b}", "error invalidGrammarRange @1: invalid repeat range maximum \"\\\"b\""},
      {"a{99999999999999999999}",
       "error invalidGrammarRange @1: invalid repeat range minimum \"99999999999999999999\""},
      {"[ a", "error unclosedGrammarGroup @3: missing closing ]"},
      {"f( a", "error unclosedGrammarFunction @4: missing closing )"},
      {"( a ]", "error unclosedGrammarFunction @4: missing closing )"},
      {"a < >", "error emptyGrammarReference @2: empty grammar reference"},
      {"<length [0]>", "error invalidReferenceRange @0: invalid numeric range in <length [0]>"},
      {"<length [,1]>", "error invalidReferenceRange @0: invalid numeric range in <length [,1]>"},
      {"<[0,1]>", "error invalidReferenceRange @0: invalid numeric range in <[0,1]>"},
      {"<length [0,1] x>", "error trailingReferenceRangeContent @0: unexpected content after range "
                           "in <length [0,1] x>"},
      {"<length [0,1>", "error unclosedReferenceRange @0: missing ] in reference <length [0,1>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.syntax);
    EXPECT_EQ(parse_text(c.syntax), c.error);
  }
}

// Nesting follows the text only up to the cap: the level past it is refused
// at the character that opened it, so no deep text reaches a deep recursion.
TEST(VdsParser, RefusesNestingPastTheCap) {
  const std::size_t deep = 100000;
  // The cap is 256 levels: the brackets at offsets 0 to 255 are accepted and the one at 256 is
  // refused. The brackets balance, so depth is the only cause of the error.
  EXPECT_EQ(parse_text(std::string(deep, '[') + "a" + std::string(deep, ']')),
            "error unsupportedGrammarCharacter @256: unsupported grammar character '['");
  EXPECT_EQ(parse_text(std::string(deep, '(') + "a" + std::string(deep, ')')),
            "error unsupportedGrammarCharacter @256: unsupported grammar character '('");
  std::string functions;
  for (std::size_t i = 0; i < deep; ++i) functions += "f(";
  // Each level takes two characters, so 256 accepted calls fill offsets 0 to 511. The next name
  // sits at 512 and its refused parenthesis at 513. The calls are never closed, yet the cap is
  // reported because it is hit first.
  EXPECT_EQ(parse_text(functions),
            "error unsupportedGrammarCharacter @513: unsupported grammar character '('");
  // Each multiplier wraps the tree built so far, so a flat run of them deepens it too. Those at
  // offsets 1 to 256 fit, and the one at 257 does not.
  EXPECT_EQ(parse_text("a" + std::string(deep, '?')),
            "error unsupportedGrammarCharacter @257: unsupported grammar character '?'");
  // Groups and multipliers add up along one path.
  EXPECT_EQ(parse_text(std::string(200, '[') + "a" + std::string(56, '?') + std::string(200, ']'))
                .substr(0, 5),
            "Repea");
  // The case above has 200 groups and 56 marks, exactly 256 levels, and parses. Here the letter is
  // at offset 200 and the marks start at 201, so the 57th is at 257 and goes past the cap.
  EXPECT_EQ(parse_text(std::string(200, '[') + "a" + std::string(57, '?') + std::string(200, ']')),
            "error unsupportedGrammarCharacter @257: unsupported grammar character '?'");
  // Levels inside a closed group still count for whatever is applied to it. The inner group, its
  // "?" and the outer group make 3, so 253 stars reach 256. The stars start at offset 6, which
  // puts the 254th at 259.
  EXPECT_EQ(parse_text("[[a]?]" + std::string(254, '*')),
            "error unsupportedGrammarCharacter @259: unsupported grammar character '*'");
}

}  // namespace
}  // namespace zavel_abstract_value::value_grammar
