/*
 * Runs for_each_top_level_piece under nine named compile-time configurations, plus one written
 * inside a table row, and compares what it visits with expected results. pieces_of turns one run
 * into a list of texts with their offsets, or into nullopt when the run reports failure, so a
 * single value states the whole outcome. That conversion drops whatever was visited before a
 * failure, which is why the second test calls the splitter directly.
 */
#include "zavel-syntax/src/split.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_syntax::split {
namespace {

// A visited piece as "text@start".
using Pieces = std::vector<std::string>;

// HOW is a template argument, so each configuration yields its own plain function, whose address
// the case table can store. Offsets count bytes of `text`, not characters.
template <TopLevelSplit HOW> std::optional<Pieces> pieces_of(std::string_view text) {
  Pieces pieces;
  const bool held =
      for_each_top_level_piece<HOW>(text, [&](std::string_view piece, std::size_t start) {
        // The offset must point at the piece after trimming: in " a , b(1,2) ,c" the first piece
        // is "a" at 1, not " a " at 0.
        EXPECT_EQ(text.substr(start, piece.size()), piece);
        pieces.push_back(std::string(piece) + "@" + std::to_string(start));
      });
  // A false result wins over the pieces already collected, so "a,,b" gives nullopt and not a
  // partial list.
  if (!held) return std::nullopt;
  return pieces;
}

constexpr uint8_t ALL_BRACKETS = PARENTHESES | BRACKETS | BRACES;
// Leaves `empty` at its default, under which an empty piece makes the split fail, as the rows for
// "a,,b" and "a," show.
constexpr TopLevelSplit VALUE_COMMAS{
    .separator = ',', .nesting = ALL_BRACKETS | STRINGS, .balance = Balance::Strict};
// Skipping empty pieces lets a run of white space act as one cut: in "b\t c" the nothing between
// tab and space is dropped. It also makes a blank text succeed with no pieces.
constexpr TopLevelSplit VALUE_WORDS{.separator = WHITE_SPACE,
                                    .nesting = ALL_BRACKETS | STRINGS,
                                    .balance = Balance::Strict,
                                    .empty = EmptyPiece::Skipped};
// Braces and strings are not named here, so a comma inside them still cuts, and "{a,b}" falls into
// "{a" and "b}".
constexpr TopLevelSplit LOOSE_COMMAS{.separator = ',',
                                     .nesting = PARENTHESES | BRACKETS,
                                     .balance = Balance::Lenient,
                                     .empty = EmptyPiece::Skipped};
constexpr TopLevelSplit DECLARATIONS{.separator = ';',
                                     .nesting = PARENTHESES | BRACKETS | STRINGS | COMMENTS,
                                     .balance = Balance::Lenient,
                                     .empty = EmptyPiece::Skipped};
// Strict balance applies just to the kinds named in `nesting`. A lone "{" is therefore plain text
// here and does not fail the split.
constexpr TopLevelSplit SELECTORS{
    .separator = ',', .nesting = PARENTHESES | BRACKETS | STRINGS, .balance = Balance::Strict};
// One counter serves both bracket kinds. In "(a,b],c" the "(" raises it to 1 and hides the first
// comma, "]" brings it back to 0, and the comma at 5 cuts, so "c" starts at 6.
constexpr TopLevelSplit SHARED_DEPTH{.separator = ',',
                                     .nesting = PARENTHESES | BRACKETS | STRINGS,
                                     .depth = Depth::Shared,
                                     .balance = Balance::Lenient,
                                     .empty = EmptyPiece::Skipped};
// Only the kind of the outermost open bracket is counted until it closes. In "([,a),b" the "[" is
// text, ")" at 4 closes the "(", and the comma at 5 cuts; "(a],b" never closes its "(" and fails.
constexpr TopLevelSplit OWN_BRACKET{.separator = ',',
                                    .nesting = PARENTHESES | BRACKETS | STRINGS,
                                    .depth = Depth::Outermost,
                                    .balance = Balance::Strict};
// Cuts at a whole word instead of a character. This balance sits between the other two: an
// unclosed bracket runs to the end of the text, but a stray closer or an open string fails.
constexpr TopLevelSplit AND_WORDS{.word = "and",
                                  .nesting = PARENTHESES | BRACKETS | STRINGS,
                                  .balance = Balance::OpenBracketsRun};
constexpr TopLevelSplit CSS_WORDS{.separator = CSS_WHITE_SPACE,
                                  .nesting = PARENTHESES | BRACKETS | STRINGS,
                                  .depth = Depth::Outermost,
                                  .balance = Balance::Strict,
                                  .empty = EmptyPiece::Skipped};

TEST(TopLevelSplit, CutsOnlyWhereNothingTheCallerNamesIsOpen) {
  struct Case {
    std::string_view name;
    std::string_view text;
    std::optional<Pieces> (*split)(std::string_view);
    // nullopt expects a failed split, while an empty list expects a successful one that visits
    // nothing, so the two must not be swapped.
    std::optional<Pieces> pieces;
  };
  const std::vector<Case> cases = {
      {"trimmed pieces with offsets", " a , b(1,2) ,c", &pieces_of<VALUE_COMMAS>,
       Pieces{"a@1", "b(1,2)@5", "c@13"}},
      {"every bracket kind nests", "[a,b],{c,d},(e,f)", &pieces_of<VALUE_COMMAS>,
       Pieces{"[a,b]@0", "{c,d}@6", "(e,f)@12"}},
      {"kinds nest independently", "(],a)", &pieces_of<VALUE_COMMAS>, std::nullopt},
      {"a string hides separators and brackets", "'a,)' , \"b\\\",\"", &pieces_of<VALUE_COMMAS>,
       Pieces{"'a,)'@0", "\"b\\\",\"@8"}},
      {"an empty piece fails", "a,,b", &pieces_of<VALUE_COMMAS>, std::nullopt},
      {"a trailing separator fails", "a,", &pieces_of<VALUE_COMMAS>, std::nullopt},
      {"an empty text fails", "  ", &pieces_of<VALUE_COMMAS>, std::nullopt},
      {"a stray closer fails", "a),b", &pieces_of<VALUE_COMMAS>, std::nullopt},
      {"an open bracket fails", "a,(b", &pieces_of<VALUE_COMMAS>, std::nullopt},
      {"an open string fails", "a,'b", &pieces_of<VALUE_COMMAS>, std::nullopt},
      {"an escape at the end leaves the string open", "'a\\", &pieces_of<VALUE_COMMAS>,
       std::nullopt},
      {"comments are text unless named", "a/*,*/b", &pieces_of<VALUE_COMMAS>,
       Pieces{"a/*@0", "*/b@4"}},
      {"white space of any kind separates", "a\u3000b\t c(d e)", &pieces_of<VALUE_WORDS>,
       Pieces{"a@0", "b@4", "c(d e)@7"}},
      {"non-breaking space separates but a lookalike byte does not", "a\u00A0b\xC2x",
       &pieces_of<VALUE_WORDS>, Pieces{"a@0", "b\xC2x@3"}},
      {"white space inside brackets stays", "[ a ] { b }", &pieces_of<VALUE_WORDS>,
       Pieces{"[ a ]@0", "{ b }@6"}},
      {"only white space gives no piece", " \n ", &pieces_of<VALUE_WORDS>, Pieces{}},
      {"lenient: empties skipped", ",a,,b,", &pieces_of<LOOSE_COMMAS>, Pieces{"a@1", "b@4"}},
      {"lenient: a stray closer is text", "a),b", &pieces_of<LOOSE_COMMAS>, Pieces{"a)@0", "b@3"}},
      {"lenient: an open bracket runs to the end", "a,(b,c", &pieces_of<LOOSE_COMMAS>,
       Pieces{"a@0", "(b,c@2"}},
      {"braces and quotes are text unless named", "{a,b},'c,d'", &pieces_of<LOOSE_COMMAS>,
       Pieces{"{a@0", "b}@3", "'c@6", "d'@9"}},
      {"a comment hides separators", "a:1/*;*/;b:'x;y';", &pieces_of<DECLARATIONS>,
       Pieces{"a:1/*;*/@0", "b:'x;y'@9"}},
      {"a comment opened in a string is text", "a:'/*';b", &pieces_of<DECLARATIONS>,
       Pieces{"a:'/*'@0", "b@7"}},
      {"\"/*/\" does not close itself", "a/*/;*/;b", &pieces_of<DECLARATIONS>,
       Pieces{"a/*/;*/@0", "b@8"}},
      {"lenient: an open comment runs to the end", "a;/*b;c", &pieces_of<DECLARATIONS>,
       Pieces{"a@0", "/*b;c@2"}},
      {"strict: an open comment fails", "a/*",
       &pieces_of<TopLevelSplit{.separator = ',', .nesting = COMMENTS, .balance = Balance::Strict}>,
       std::nullopt},
      {"selectors: braces are text", ":is(a,b),[x=','],{", &pieces_of<SELECTORS>,
       Pieces{":is(a,b)@0", "[x=',']@9", "{@17"}},
      {"shared depth: any closer closes any opener", "(a,b],c", &pieces_of<SHARED_DEPTH>,
       Pieces{"(a,b]@0", "c@6"}},
      {"shared depth: lenient closers never go below zero", "a)],b,(c", &pieces_of<SHARED_DEPTH>,
       Pieces{"a)]@0", "b@4", "(c@6"}},
      {"own bracket: another kind inside is text", "([,a),b", &pieces_of<OWN_BRACKET>,
       Pieces{"([,a)@0", "b@6"}},
      {"own bracket: a closer of another kind does not close", "(a],b", &pieces_of<OWN_BRACKET>,
       std::nullopt},
      {"own bracket: its own kind nests", "[[a],b],c", &pieces_of<OWN_BRACKET>,
       Pieces{"[[a],b]@0", "c@8"}},
      {"own bracket: a stray closer fails", "a,]", &pieces_of<OWN_BRACKET>, std::nullopt},
      {"own bracket: strings still hide brackets", "(')'),b", &pieces_of<OWN_BRACKET>,
       Pieces{"(')')@0", "b@6"}},
      {"css white space: a vertical tab or non-ASCII space is text", "a\vb\f c\u00A0d\r\ne",
       &pieces_of<CSS_WORDS>, Pieces{"a\vb@0", "c\u00A0d@5", "e@11"}},
      {"css white space: trimmed of every White_Space", "\v(a b)\u00A0 c", &pieces_of<CSS_WORDS>,
       Pieces{"(a b)@1", "c@9"}},
      {"word: in any case between white space of any kind", "a and b\u3000AnD\tc",
       &pieces_of<AND_WORDS>, Pieces{"a@0", "b@6", "c@14"}},
      {"word: not inside a name, at an end or nested", "band andy and (a and b) and",
       &pieces_of<AND_WORDS>, Pieces{"band andy@0", "(a and b) and@14"}},
      {"word: two in a row share white space and leave an empty piece", "a and and b",
       &pieces_of<AND_WORDS>, std::nullopt},
      {"open brackets run: a bracket open at the end runs to it", "a and (b and c",
       &pieces_of<AND_WORDS>, Pieces{"a@0", "(b and c@6"}},
      {"open brackets run: a stray closer fails", "a) and b", &pieces_of<AND_WORDS>, std::nullopt},
      {"open brackets run: an open string fails", "a and 'b", &pieces_of<AND_WORDS>, std::nullopt},
  };
  for (const Case& c : cases) {
    // EXPECT lets the remaining rows run after a mismatch, and the name tells which row failed.
    EXPECT_EQ(c.split(c.text), c.pieces) << c.name;
  }
}

// Pieces are handed over as they are found, not held back until the whole text is known to be
// good. A caller that needs all or nothing must discard its results when the call returns false.
TEST(TopLevelSplit, VisitsThePiecesBeforeAFailure) {
  Pieces pieces;
  EXPECT_FALSE(for_each_top_level_piece<VALUE_COMMAS>(
      "a, b,,c", [&](std::string_view piece, std::size_t) { pieces.emplace_back(piece); }));
  // The empty piece between the two commas ends the walk: it is not visited itself, and "c" after
  // it is never reached.
  EXPECT_EQ(pieces, (Pieces{"a", "b"}));
}

}  // namespace
}  // namespace zavel_syntax::split
