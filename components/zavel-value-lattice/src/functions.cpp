#include "zavel-value-lattice/src/functions.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/segments.hpp"

#include <algorithm>
#include <array>
#include <cassert>

namespace zavel_value_lattice::functions {
namespace {

std::optional<std::vector<std::string>> split_copied(std::string_view value, SplitMode mode) {
  const auto segments = split_top_level_segments(value, 0, mode);
  if (!segments) return std::nullopt;
  std::vector<std::string> texts;
  texts.reserve(segments->size());
  for (const ValueSegmentV0& segment : *segments) texts.emplace_back(segment.text);
  return texts;
}

// Bytes that continue a name: a function name right after one is the tail of
// a longer name ("x-abs(", "math.abs(").
bool continues_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

// Where a scan resumes after the string whose opening quote is at `open`: past
// its closing quote, or at the end of the value when it never closes. None
// when the string ends in a lone backslash as the value's last byte.
std::optional<std::size_t> string_end(std::string_view value, std::size_t open) {
  const char quote = value[open];
  for (std::size_t at = open + 1; at < value.size(); ++at) {
    if (value[at] == '\\') {
      if (at + 1 == value.size()) return std::nullopt;
      ++at;
    } else if (value[at] == quote) {
      return at + 1;
    }
  }
  return value.size();
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_quote(char c) { return c == '"' || c == '\''; }

// The start of the first call of `table` outside strings in `value` at or
// after `from`.
std::optional<std::size_t> next_table_call(std::string_view value, std::size_t from,
                                           const StaticFunctionTable& table) {
  std::size_t at = next_call_start_or_quote(value, from);
  while (at < value.size()) {
    if (is_quote(value[at])) {
      at = next_call_start_or_quote(value, string_end(value, at).value_or(value.size()));
    } else if (static_css_function_at(value, at, table)) {
      return at;
    } else {
      at = next_call_start_or_quote(value, at + 1);
    }
  }
  return std::nullopt;
}

struct FoldedCall {
  std::string text;
  std::size_t end = 0;  // the byte after the call's ")"
};

// The replacement of the call of `table` that starts at `at`; none when no
// call starts there, it never closes, it holds another call (folded in a later
// pass, after the scan meets the inner one), or its handler declines.
std::optional<FoldedCall> fold_innermost_call_at(std::string_view value, std::size_t at,
                                                 const StaticFunctionTable& table) {
  const auto row = static_css_function_at(value, at, table);
  if (!row) return std::nullopt;
  const std::size_t open = at + row->name.size();
  // Innermost calls only, and the first call of the table after the "("
  // decides: if this call has not closed before it, that call is nested in
  // this one (read with the same string and parenthesis rules, it closes
  // first) or this one never closes, and either way this one waits. Matching
  // parentheses only up to there makes each byte scanned for at most the one
  // call nearest before it, so a pass stays linear on deeply nested input.
  const auto next = next_table_call(value, open + 1, table);
  const auto close = matching_function_call_end(value.substr(0, next.value_or(value.size())), open);
  if (!close) return std::nullopt;
  assert(row->handler && "a function table row without a handler");
  auto replacement = row->handler(value.substr(at, *close + 1 - at));
  if (!replacement) return std::nullopt;
  return FoldedCall{.text = std::move(*replacement), .end = *close + 1};
}

}  // namespace

bool calls_substitution_function(std::string_view value) {
  constexpr std::array<std::string_view, 3> NAMES{"var", "env", "attr"};
  constexpr std::size_t LONGEST = 4;
  for (std::size_t open = value.find('('); open != std::string_view::npos;
       open = value.find('(', open + 1)) {
    // Back over the name, but no further than one byte past the longest:
    // a longer name is another function's.
    std::size_t start = open;
    while (start > 0 && open - start <= LONGEST && continues_name(value[start - 1])) --start;
    const zavel_syntax::keyword::CssKeywordText name(value.substr(start, open - start));
    if (std::any_of(NAMES.begin(), NAMES.end(),
                    [&](std::string_view n) { return name.equals(n); })) {
      return true;
    }
  }
  return false;
}

std::optional<std::vector<std::string>> split_top_level_value_arguments(std::string_view value) {
  return split_copied(value, SplitMode::Comma);
}

std::optional<std::vector<std::string>>
split_top_level_whitespace_value_components(std::string_view value) {
  return split_copied(value, SplitMode::WhiteSpace);
}

std::optional<std::string_view> parse_whole_function_value_inner(std::string_view value,
                                                                 std::string_view function_name) {
  const std::string_view text = trim_white_space(value);
  const auto call = zavel_syntax::keyword::CssKeywordText(text).strip_prefix(function_name);
  if (!call || call->size() < 2 || call->front() != '(' || call->back() != ')') {
    return std::nullopt;
  }
  return call->substr(1, call->size() - 2);
}

std::optional<std::vector<std::string>>
parse_whole_function_value_arguments(std::string_view value, std::string_view function_name) {
  const auto inner = parse_whole_function_value_inner(value, function_name);
  if (!inner) return std::nullopt;
  return split_top_level_value_arguments(*inner);
}

std::optional<std::size_t> matching_function_call_end(std::string_view value,
                                                      std::size_t open_index) {
  if (open_index >= value.size() || value[open_index] != '(') return std::nullopt;
  std::size_t depth = 0;
  char quote = 0;
  for (std::size_t at = open_index; at < value.size(); ++at) {
    const char c = value[at];
    if (quote != 0) {
      if (c == '\\') {
        ++at;  // the escaped byte; a continuation byte never closes anything
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return at;
    }
  }
  return std::nullopt;
}

StaticFunctionTable::StaticFunctionTable(std::span<const StaticFunctionRow> rows) : rows_(rows) {
  index_.reserve(rows.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const std::string_view name = rows[row].name;
    assert(!name.empty() && "a function table row without a name");
    std::string folded(name);
    for (char& c : folded) {
      assert((continues_name(c) || name == "%") &&
             "a function name of bytes that cannot start a call");
      c = ascii_lower(c);
    }
    longest_name_ = std::max(longest_name_, folded.size());
    index_.emplace_back(std::move(folded), row);
  }
  // A stable sort keeps the first row of a name first among its equals.
  std::stable_sort(index_.begin(), index_.end(),
                   [](const auto& left, const auto& right) { return left.first < right.first; });
  index_.erase(
      std::unique(index_.begin(), index_.end(),
                  [](const auto& left, const auto& right) { return left.first == right.first; }),
      index_.end());
}

std::optional<StaticFunctionRow> StaticFunctionTable::find(std::string_view name) const {
  if (name.empty() || name.size() > longest_name_) return std::nullopt;
  // Compares an indexed (lower-cased) name with `name` folded on the fly, so
  // a look-up allocates nothing.
  const auto folded_less = [](std::string_view lower, std::string_view text) {
    const std::size_t common = std::min(lower.size(), text.size());
    for (std::size_t at = 0; at < common; ++at) {
      const char c = ascii_lower(text[at]);
      if (lower[at] != c) return lower[at] < c;
    }
    return lower.size() < text.size();
  };
  const auto found = std::lower_bound(
      index_.begin(), index_.end(), name,
      [&](const auto& entry, std::string_view key) { return folded_less(entry.first, key); });
  // Not less and not longer, of equal length: equal when no byte differs.
  if (found == index_.end() || found->first.size() != name.size()) return std::nullopt;
  for (std::size_t at = 0; at < name.size(); ++at) {
    if (found->first[at] != ascii_lower(name[at])) return std::nullopt;
  }
  return rows_[found->second];
}

std::size_t next_call_start_or_quote(std::string_view value, std::size_t from) {
  if (from >= value.size()) return value.size();
  // A call's name is followed by its "(", so before the next "(" (or quote)
  // only the first byte of the name right before it can start one.
  std::size_t stop = from;
  while (stop < value.size() && value[stop] != '(' && !is_quote(value[stop])) ++stop;
  if (stop == value.size() || value[stop] != '(') return stop;
  std::size_t start = stop;
  if (start > from && value[start - 1] == '%') return start - 1;
  while (start > from && continues_name(value[start - 1])) --start;
  // A name that begins before `from` starts no call at or after it.
  if (start == from && start > 0 && continues_name(value[start - 1])) return stop;
  return start;
}

std::optional<StaticFunctionRow> static_css_function_at(std::string_view value,
                                                        std::size_t position,
                                                        const StaticFunctionTable& table) {
  if (position >= value.size() || (position != 0 && continues_name(value[position - 1]))) {
    return std::nullopt;
  }
  std::size_t name_end = position;
  if (value[position] == '%') {
    ++name_end;
  } else {
    while (name_end < value.size() && continues_name(value[name_end])) ++name_end;
  }
  if (name_end == value.size() || value[name_end] != '(') return std::nullopt;
  return table.find(value.substr(position, name_end - position));
}

// The scan steps byte by byte rather than by code point: names, quotes and
// backslashes are ASCII, and no byte of a multi-byte character is one of them
// or starts a name.
std::optional<std::string>
substitute_static_css_function_references_in_value(std::string_view value,
                                                   const StaticFunctionTable& table) {
  std::string output;
  std::size_t copied = 0;
  bool replaced = false;
  std::size_t at = next_call_start_or_quote(value, 0);
  while (at < value.size()) {
    if (is_quote(value[at])) {
      const auto after = string_end(value, at);
      if (!after) return std::nullopt;
      at = next_call_start_or_quote(value, *after);
      continue;
    }
    auto folded = fold_innermost_call_at(value, at, table);
    if (!folded) {
      at = next_call_start_or_quote(value, at + 1);
      continue;
    }
    output.append(value.substr(copied, at - copied));
    output += folded->text;
    copied = at = folded->end;
    replaced = true;
  }
  if (!replaced) return std::nullopt;
  output.append(value.substr(copied));
  return output;
}

std::optional<std::string>
substitute_static_css_function_references_in_value_until_stable(std::string_view value,
                                                                const StaticFunctionTable& table) {
  auto current = substitute_static_css_function_references_in_value(value, table);
  if (!current || *current == value) return std::nullopt;
  for (std::size_t pass = 1; pass < MAX_SUBSTITUTION_PASSES; ++pass) {
    auto next = substitute_static_css_function_references_in_value(*current, table);
    if (!next || *next == *current) break;
    current = std::move(next);
  }
  return current;
}

}  // namespace zavel_value_lattice::functions
