#include "zavel-value-lattice/src/functions.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/lib.hpp"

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

}  // namespace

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

}  // namespace zavel_value_lattice::functions
