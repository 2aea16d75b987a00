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

std::optional<Pieces> pieces_of(std::string_view text, TopLevelSplit split) {
  Pieces pieces;
  const bool held =
      for_each_top_level_piece(text, split, [&](std::string_view piece, std::size_t start) {
        EXPECT_EQ(text.substr(start, piece.size()), piece);
        pieces.push_back(std::string(piece) + "@" + std::to_string(start));
      });
  if (!held) return std::nullopt;
  return pieces;
}

constexpr uint8_t ALL_BRACKETS = PARENTHESES | BRACKETS | BRACES;
constexpr TopLevelSplit VALUE_COMMAS{
    .separator = ',', .nesting = ALL_BRACKETS | STRINGS, .balance = Balance::Strict};
constexpr TopLevelSplit VALUE_WORDS{.separator = WHITE_SPACE,
                                    .nesting = ALL_BRACKETS | STRINGS,
                                    .balance = Balance::Strict,
                                    .empty = EmptyPiece::Skipped};
constexpr TopLevelSplit LOOSE_COMMAS{.separator = ',',
                                     .nesting = PARENTHESES | BRACKETS,
                                     .balance = Balance::Lenient,
                                     .empty = EmptyPiece::Skipped};
constexpr TopLevelSplit DECLARATIONS{.separator = ';',
                                     .nesting = PARENTHESES | BRACKETS | STRINGS | COMMENTS,
                                     .balance = Balance::Lenient,
                                     .empty = EmptyPiece::Skipped};
constexpr TopLevelSplit SELECTORS{
    .separator = ',', .nesting = PARENTHESES | BRACKETS | STRINGS, .balance = Balance::Strict};

TEST(TopLevelSplit, CutsOnlyWhereNothingTheCallerNamesIsOpen) {
  struct Case {
    std::string_view name;
    std::string_view text;
    TopLevelSplit split;
    std::optional<Pieces> pieces;
  };
  const std::vector<Case> cases = {
      {"trimmed pieces with offsets", " a , b(1,2) ,c", VALUE_COMMAS,
       Pieces{"a@1", "b(1,2)@5", "c@13"}},
      {"every bracket kind nests", "[a,b],{c,d},(e,f)", VALUE_COMMAS,
       Pieces{"[a,b]@0", "{c,d}@6", "(e,f)@12"}},
      {"kinds nest independently", "(],a)", VALUE_COMMAS, std::nullopt},
      {"a string hides separators and brackets", "'a,)' , \"b\\\",\"", VALUE_COMMAS,
       Pieces{"'a,)'@0", "\"b\\\",\"@8"}},
      {"an empty piece fails", "a,,b", VALUE_COMMAS, std::nullopt},
      {"a trailing separator fails", "a,", VALUE_COMMAS, std::nullopt},
      {"an empty text fails", "  ", VALUE_COMMAS, std::nullopt},
      {"a stray closer fails", "a),b", VALUE_COMMAS, std::nullopt},
      {"an open bracket fails", "a,(b", VALUE_COMMAS, std::nullopt},
      {"an open string fails", "a,'b", VALUE_COMMAS, std::nullopt},
      {"an escape at the end leaves the string open", "'a\\", VALUE_COMMAS, std::nullopt},
      {"comments are text unless named", "a/*,*/b", VALUE_COMMAS, Pieces{"a/*@0", "*/b@4"}},
      {"white space of any kind separates", "a\u3000b\t c(d e)", VALUE_WORDS,
       Pieces{"a@0", "b@4", "c(d e)@7"}},
      {"non-breaking space separates but a lookalike byte does not", "a\u00A0b\xC2x", VALUE_WORDS,
       Pieces{"a@0", "b\xC2x@3"}},
      {"white space inside brackets stays", "[ a ] { b }", VALUE_WORDS,
       Pieces{"[ a ]@0", "{ b }@6"}},
      {"only white space gives no piece", " \n ", VALUE_WORDS, Pieces{}},
      {"lenient: empties skipped", ",a,,b,", LOOSE_COMMAS, Pieces{"a@1", "b@4"}},
      {"lenient: a stray closer is text", "a),b", LOOSE_COMMAS, Pieces{"a)@0", "b@3"}},
      {"lenient: an open bracket runs to the end", "a,(b,c", LOOSE_COMMAS, Pieces{"a@0", "(b,c@2"}},
      {"braces and quotes are text unless named", "{a,b},'c,d'", LOOSE_COMMAS,
       Pieces{"{a@0", "b}@3", "'c@6", "d'@9"}},
      {"a comment hides separators", "a:1/*;*/;b:'x;y';", DECLARATIONS,
       Pieces{"a:1/*;*/@0", "b:'x;y'@9"}},
      {"a comment opened in a string is text", "a:'/*';b", DECLARATIONS, Pieces{"a:'/*'@0", "b@7"}},
      {"\"/*/\" does not close itself", "a/*/;*/;b", DECLARATIONS, Pieces{"a/*/;*/@0", "b@8"}},
      {"lenient: an open comment runs to the end", "a;/*b;c", DECLARATIONS,
       Pieces{"a@0", "/*b;c@2"}},
      {"strict: an open comment fails",
       "a/*",
       {.separator = ',', .nesting = COMMENTS, .balance = Balance::Strict},
       std::nullopt},
      {"selectors: braces are text", ":is(a,b),[x=','],{", SELECTORS,
       Pieces{":is(a,b)@0", "[x=',']@9", "{@17"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pieces_of(c.text, c.split), c.pieces) << c.name;
  }
}

TEST(TopLevelSplit, VisitsThePiecesBeforeAFailure) {
  Pieces pieces;
  EXPECT_FALSE(
      for_each_top_level_piece("a, b,,c", VALUE_COMMAS, [&](std::string_view piece, std::size_t) {
        pieces.emplace_back(piece);
      }));
  EXPECT_EQ(pieces, (Pieces{"a", "b"}));
}

}  // namespace
}  // namespace zavel_syntax::split
