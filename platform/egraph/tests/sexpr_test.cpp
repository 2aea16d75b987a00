/*
 * Checks the text form of terms and patterns: what the reader accepts, how leaves get their
 * operator, which message and byte offset a refusal carries, and what the printer writes back.
 * Tables of cases drive the reader, with the text itself as the trace so that a failure names its
 * case. The remaining tests cover very deep nesting, equality of terms that share children, the
 * numbering of pattern variables and the rule for quoting leaves.
 */
#include "egraph/src/sexpr.hpp"

#include "egraph/tests/arith_language.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace egraph::sexpr_test {

const Language& LANGUAGE = testing::ARITH_LANGUAGE;

// The text a term reads and prints back as, or "error: " and the message.
std::string reprint(std::string_view text) {
  const base::Result<Term> term = read_term(LANGUAGE, text);
  return term ? print_term(LANGUAGE, *term) : "error: " + term.error();
}

TEST(Sexpr, ReadsAndPrintsTerms) {
  struct Case {
    std::string_view text;
    std::string_view printed;
  };
  // White space collapses to single spaces, and a parenthesis ends a leaf without any. A carriage
  // return is not white space here, so a\rb stays one bare leaf. The raw string with the t
  // delimiter is needed because its text contains a parenthesis followed by a quote, which would
  // end a plain one.
  const Case cases[] = {
      {"(+ 1 2)", "(+ 1 2)"},
      {"(* (+ x 1) (neg y))", "(* (+ x 1) (neg y))"},
      {"  ( +\t1\n  2 )  ", "(+ 1 2)"},
      {"-7", "-7"},
      {"+5", "5"},
      {"9223372036854775808", "9223372036854775808"},
      {"(+ (neg a)(neg b))", "(+ (neg a) (neg b))"},
      // Quoting: a leaf that would not read back bare is quoted, nothing
      // escaped; a quoted leaf that needs no quotes loses them.
      {R"("a b")", R"("a b")"},
      {R"("")", R"("")"},
      {R"t((+ "50%" "f(x)"))t", R"t((+ "50%" "f(x)"))t"},
      {R"(("+" "1" 2))", "(+ 1 2)"},
      {R"("{}")", R"("{}")"},
      {"\"tab\there\"", "\"tab\there\""},
      {"\"line\nfeed\"", "\"line\nfeed\""},
      {"a\rb", "a\rb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(reprint(c.text), c.printed);
  }
}

TEST(Sexpr, ReadsLeavesThroughTheLanguage) {
  struct Case {
    std::string_view text;
    Op op;
    std::string_view leaf;
  };
  // Numbers span the signed 64-bit range: -2^63 is a number, while 2^63 is one too large and
  // becomes a symbol with its text kept. A number's leaf is normalised, so +0 is stored as 0.
  // Quotes do not force a symbol: "12" in quotes is still a number.
  const Case cases[] = {
      {"-7", testing::NUM, "-7"},
      {"+0", testing::NUM, "0"},
      {"-9223372036854775808", testing::NUM, "-9223372036854775808"},
      {"9223372036854775808", testing::SYMBOL, "9223372036854775808"},
      {"+", testing::SYMBOL, "+"},
      {"1a", testing::SYMBOL, "1a"},
      {R"("12")", testing::NUM, "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const base::Result<Term> term = read_term(LANGUAGE, c.text);
    ASSERT_TRUE(term) << term.error();
    // A lone leaf is a term of one node, which makes index 0 valid below.
    ASSERT_EQ(term->size(), 1u);
    EXPECT_EQ(term->op(0), c.op);
    EXPECT_EQ(term->leaf(0), c.leaf);
  }
}

TEST(Sexpr, RejectsUnreadableText) {
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  // Offsets count from 0 and point at the offending token: in (+ 1 (foo 2 3)) the inner list opens
  // at byte 5. A list that was closed is not blamed, so (+ (neg 1) 2 names byte 0. An unterminated
  // quote swallows the closing parenthesis and is reported at its opening quote.
  const Case cases[] = {
      {"", "empty term"},
      {" \t\n", "empty term"},
      {"(+ 1)", "no operator \"+\" with 1 children at byte 0"},
      {"(+ 1 (foo 2 3))", "no operator \"foo\" with 2 children at byte 5"},
      {"(+ 1 2", "unclosed '(' at byte 0"},
      {"(+ (neg 1) 2", "unclosed '(' at byte 0"},
      {")", "unbalanced ')' at byte 0"},
      {"(+ 1 2))", "text after the term at byte 7"},
      {"x y", "text after the term at byte 2"},
      {"()", "empty list at byte 0"},
      {"(+ (x) 1)", "a list without children at byte 3"},
      {"((+ 1 2) 3)", "a list must begin with its operator at byte 1"},
      {R"((+ "abc 1))", "unterminated quoted leaf at byte 3"},
      {R"("a"b)", "a quoted leaf must be followed by white space or a parenthesis at byte 3"},
      {R"((+ a"b 1))", "a double quote inside a leaf at byte 4"},
      {R"(%"+")", "a double quote inside a leaf at byte 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const base::Result<Term> term = read_term(LANGUAGE, c.text);
    ASSERT_FALSE(term);
    EXPECT_EQ(term.error(), c.error);
  }
}

// Reading, printing and comparing must all cope with 100,000 levels, a depth at which one native
// call per level could exhaust the stack.
TEST(Sexpr, DeepNestingCostsNoNativeStack) {
  constexpr int DEPTH = 100'000;
  const std::string text = testing::nested_negations(DEPTH);
  const base::Result<Term> term = read_term(LANGUAGE, text);
  ASSERT_TRUE(term) << term.error();
  // One node per negation plus the innermost leaf.
  EXPECT_EQ(term->size(), DEPTH + 1u);
  EXPECT_EQ(print_term(LANGUAGE, *term), text);
  EXPECT_TRUE(terms_equal(*term, *term));

  const std::string unclosed(DEPTH, '(');
  // The second parenthesis stands where the operator of the first list belongs, so reading stops
  // at byte 1 however many follow.
  EXPECT_EQ(read_term(LANGUAGE, unclosed).error(), "a list must begin with its operator at byte 1");
  // Every list open: the error names the innermost.
  const std::string open_lists = text.substr(0, text.size() - DEPTH);
  // Each level opens with the five bytes "(neg ", so the innermost of 100,000 lists begins at byte
  // 5 * 99,999 = 499,995.
  EXPECT_EQ(read_term(LANGUAGE, open_lists).error(),
            "unclosed '(' at byte " + std::to_string(5 * (DEPTH - 1)));
}

TEST(Sexpr, ComparesTermsAsTrees) {
  // One tree spelled with a shared child and with two copies of it.
  Term shared;
  const Term::Index x = shared.add(testing::SYMBOL, "x");
  const Term::Index neg = shared.add(testing::NEG, "", std::vector<Term::Index>{x});
  // The node added last is the root. Both its children are the same index, so this term has three
  // nodes where the text read below gives five.
  shared.add(testing::ADD, "", std::vector<Term::Index>{neg, neg});
  const base::Result<Term> copied = read_term(LANGUAGE, "(+ (neg x) (neg x))");
  ASSERT_TRUE(copied);
  EXPECT_TRUE(terms_equal(shared, *copied));
  // Printing spells a shared child out at each use, so sharing leaves no trace in the text.
  EXPECT_EQ(print_term(LANGUAGE, shared), "(+ (neg x) (neg x))");

  // The variants differ from the shared term in one leaf, in the root operator, in the shape of a
  // child and in the whole outer level.
  for (const std::string_view other :
       {"(+ (neg x) (neg y))", "(* (neg x) (neg x))", "(+ (neg x) x)", "(neg x)"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(terms_equal(shared, *read_term(LANGUAGE, other)));
  }
}

TEST(Sexpr, ReadsPatternVariables) {
  const base::Result<Pattern> pattern = read_pattern(LANGUAGE, "(+ ?a (* ?b ?a))");
  ASSERT_TRUE(pattern) << pattern.error();
  EXPECT_EQ(std::vector<std::string>(pattern->variables().begin(), pattern->variables().end()),
            (std::vector<std::string>{"?a", "?b"}));
  const Term& term = pattern->term();
  std::vector<std::optional<uint32_t>> variables;
  // Nodes are stored children first: ?a, ?b, ?a, then the product, then the sum.
  for (Term::Index node = 0; node < term.size(); ++node) {
    variables.push_back(pattern->variable_at(node));
  }
  // Variables are numbered by first appearance, so both ?a leaves give 0 and ?b gives 1. The two
  // operator nodes have none.
  EXPECT_EQ(variables, (std::vector<std::optional<uint32_t>>{0, 1, 0, std::nullopt, std::nullopt}));

  // "?" alone is an ordinary leaf; a term never has variables.
  const base::Result<Pattern> question = read_pattern(LANGUAGE, "(+ ? 1)");
  ASSERT_TRUE(question);
  EXPECT_TRUE(question->variables().empty());
  // Read as a term, the same text is a plain leaf that prints back unchanged.
  EXPECT_EQ(reprint("?a"), "?a");

  EXPECT_EQ(read_pattern(LANGUAGE, "(?f x)").error(),
            "a pattern variable cannot head a list at byte 1");
}

TEST(Sexpr, QuotesLeavesThatWouldNotReadBack) {
  // An empty leaf would vanish if printed bare, and white space or a parenthesis would split it.
  for (const std::string_view leaf : {"", "a b", "a\tb", "a\nb", "(", ")", "{", "}", "%"}) {
    SCOPED_TRACE(leaf);
    EXPECT_TRUE(leaf_needs_quotes(leaf));
  }
  // Neither a leading question mark nor a non-ASCII letter calls for quotes.
  for (const std::string_view leaf : {"px", "-5", "a_b", "?a", "é", "a\rb"}) {
    SCOPED_TRACE(leaf);
    EXPECT_FALSE(leaf_needs_quotes(leaf));
  }
}

}  // namespace egraph::sexpr_test
