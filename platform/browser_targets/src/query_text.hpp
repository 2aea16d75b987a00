// The lexical side of browser queries: splitting a query into its clauses and
// matching one clause against the patterns of the query kinds. Letters match
// regardless of case; "whitespace" is the ASCII set the query language treats
// as blanks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace browser_targets::query_text {

/// One clause of a query: how it joins the clauses before it, whether it is
/// negated, its text without the "not " (`body`) and its text as written
/// (`text`, for error messages).
struct Clause {
  bool is_and = false;
  bool is_not = false;
  std::string body;
  std::string text;
};

/// The clauses of `query`, first to last. Clauses are separated by ",",
/// " or " and " and "; a clause beginning with a lower-case "not " is
/// negated. An empty query has no clause.
std::vector<Clause> split_clauses(std::string_view query);

/// A cursor over one clause that matches the pieces of a pattern in turn;
/// each method consumes what it matched and returns whether it matched, and
/// the view-returning ones return views into the clause text.
class Scanner {
public:
  explicit Scanner(std::string_view text) : text_(text) {}

  /// A literal word or symbol, letters in any case.
  bool literal(std::string_view expected);
  /// One or more whitespace characters.
  bool spaces();
  /// Any whitespace.
  void optional_spaces();
  /// One or more digits.
  bool digits(std::string_view& out);
  /// One or more word characters (letters, digits, "_").
  bool word(std::string_view& out);
  /// One or more digits and dots.
  bool version(std::string_view& out);
  /// A share: digits, digits "." digits, or "." digits.
  bool share(std::string_view& out);
  /// ">", ">=", "<" or "<=".
  bool comparison(std::string_view& out);
  /// A decimal: digits, optionally "." and digits.
  bool decimal(std::string_view& out);
  /// Whatever is left of the clause, consumed.
  std::string_view rest();
  /// The end of the clause.
  bool at_end() const { return position_ == text_.size(); }
  /// "versions" or "version".
  bool versions_word();

private:
  std::string_view text_;
  std::size_t position_ = 0;
};

bool is_space(char c);
bool is_word(char c);
std::string to_lower(std::string_view text);

}  // namespace browser_targets::query_text
