/*
 * Splits a browser query into clauses, working from its end, and gives Scanner the steps to match
 * one clause from left to right. A Scanner's methods share one position: a match moves it forward
 * and a failed match leaves it in place, so a caller can try another piece at the same spot.
 * Character tests and case folding cover ASCII only and do not depend on the locale.
 */
#include "browser_targets/src/query_text.hpp"

#include <algorithm>
#include <optional>

namespace browser_targets::query_text {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string to_lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), lower);
  return result;
}

static std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// `word` must be lower case, since only the text is folded, and `at` must not exceed the text's
// size, or the subtraction would wrap. What follows the word is not checked.
static bool starts_with_word(std::string_view text, std::size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

// Where the clause after a separator starting `suffix` begins, if `suffix`
// starts with a separator: "," and blanks, or blanks, `word` and blanks.
static std::optional<std::size_t> separator_end(std::string_view suffix, std::string_view word) {
  std::size_t at = 0;
  while (at < suffix.size() && is_space(suffix[at])) ++at;
  if (at == 0 || !starts_with_word(suffix, at, word)) return std::nullopt;
  at += word.size();
  const std::size_t blanks = at;
  while (at < suffix.size() && is_space(suffix[at])) ++at;
  // Blanks are required on both sides of the word, so the "or" in "a orb" separates nothing. For "
  // or ie" the result is 4, the index of "i".
  if (at == blanks) return std::nullopt;
  return at;
}

static Clause make_clause(std::string_view text, bool is_and) {
  const std::string_view trimmed = trim(text);
  // Trimming comes first, so a lone "not " becomes "not" and is an ordinary body. For "not ie 11"
  // the body is "ie 11", while `text` keeps the whole.
  const bool is_not = trimmed.starts_with("not ");
  return Clause{.is_and = is_and,
                .is_not = is_not,
                .body = std::string(is_not ? trim(trimmed.substr(4)) : trimmed),
                .text = std::string(trimmed)};
}

std::vector<Clause> split_clauses(std::string_view query) {
  // The query is cut from its end: each step takes the shortest suffix that
  // starts with a separator, so "a or b and c" is a, then b, then c.
  std::vector<Clause> reversed;
  while (!query.empty()) {
    bool found = false;
    // For "a or b and c" the first hit is " and c", 6 characters long, which yields "c" with
    // is_and set and leaves "a or b". The next is " or b", which leaves "a".
    for (std::size_t length = 1; length <= query.size() && !found; ++length) {
      const std::string_view suffix = query.substr(query.size() - length);
      std::optional<std::size_t> start;
      bool is_and = false;
      if (const auto after_and = separator_end(suffix, "and")) {
        start = after_and;
        is_and = true;
      } else if (suffix.front() == ',') {
        start = 1;
        while (*start < suffix.size() && is_space(suffix[*start])) ++*start;
      } else {
        start = separator_end(suffix, "or");
      }
      // With no separator left, the whole remainder is the first clause. This also guarantees that
      // each outer pass removes something, so the loop ends.
      if (!start && length == query.size()) start = 0;
      if (!start) continue;
      reversed.push_back(make_clause(suffix.substr(*start), is_and));
      query.remove_suffix(length);
      found = true;
    }
  }
  // Clauses were gathered last to first, so they are returned in reverse.
  return {reversed.rbegin(), reversed.rend()};
}

bool Scanner::literal(std::string_view expected) {
  if (!starts_with_word(text_, position_, expected)) return false;
  position_ += expected.size();
  return true;
}

bool Scanner::spaces() {
  const std::size_t start = position_;
  optional_spaces();
  return position_ > start;
}

void Scanner::optional_spaces() {
  while (position_ < text_.size() && is_space(text_[position_])) ++position_;
}

// Takes the longest run that `predicate` accepts; with no match `out` becomes empty and `position`
// stays.
template <typename Predicate>
static bool take_while(std::string_view text, std::size_t& position, std::string_view& out,
                       Predicate predicate) {
  const std::size_t start = position;
  while (position < text.size() && predicate(text[position])) ++position;
  out = text.substr(start, position - start);
  return position > start;
}

bool Scanner::digits(std::string_view& out) { return take_while(text_, position_, out, is_digit); }

bool Scanner::word(std::string_view& out) { return take_while(text_, position_, out, is_word); }

bool Scanner::version(std::string_view& out) {
  return take_while(text_, position_, out, [](char c) { return is_digit(c) || c == '.'; });
}

bool Scanner::share(std::string_view& out) {
  const std::size_t start = position_;
  std::string_view part;
  const bool has_whole = digits(part);
  // The dot is taken only when a digit follows: "5.25" and ".5" match whole, while "5." gives "5"
  // and leaves the dot for the next step.
  if (position_ + 1 < text_.size() && text_[position_] == '.' && is_digit(text_[position_ + 1])) {
    ++position_;
    digits(part);
  } else if (!has_whole) {
    return false;
  }
  out = text_.substr(start, position_ - start);
  return true;
}

bool Scanner::decimal(std::string_view& out) {
  const std::size_t start = position_;
  std::string_view part;
  // Unlike in share, a leading digit is required, so ".5" does not match.
  if (!digits(part)) return false;
  if (position_ + 1 < text_.size() && text_[position_] == '.' && is_digit(text_[position_ + 1])) {
    ++position_;
    digits(part);
  }
  out = text_.substr(start, position_ - start);
  return true;
}

std::string_view Scanner::rest() {
  const std::string_view left = text_.substr(position_);
  // Moving to the end makes at_end() true afterwards.
  position_ = text_.size();
  return left;
}

bool Scanner::comparison(std::string_view& out) {
  if (position_ == text_.size() || (text_[position_] != '<' && text_[position_] != '>')) {
    return false;
  }
  const std::size_t start = position_++;
  // The "=" is taken greedily, so ">=" is never reported as ">" with a stray "=" behind it.
  if (position_ < text_.size() && text_[position_] == '=') ++position_;
  out = text_.substr(start, position_ - start);
  return true;
}

bool Scanner::versions_word() {
  if (!literal("version")) return false;
  // The result is ignored because the plural "s" is optional.
  literal("s");
  return true;
}

}  // namespace browser_targets::query_text
