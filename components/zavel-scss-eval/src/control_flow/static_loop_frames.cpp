/*
 * Reads the headers of @for and @each loops as text and works out their bounds or the variable
 * bindings of each iteration. A @for header yields two bound texts, and a separate function lists
 * the values once the bounds are integers. An @each header is cut at "in", its source goes through
 * the resolver, and the number of variables picks the map, tuple or single-value reading.
 * Splitting at commas and spaces is left to `value_eval::collection`. A header or list that does
 * not fit gives none instead of a partial result.
 */
#include "zavel-scss-eval/src/control_flow/static_loop_frames.hpp"

#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-scss-eval/src/value_eval/collection.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>

namespace zavel_scss_eval::static_loop_frames {
namespace {

using static_stylesheet::scss_arguments::StaticScssTopLevelColon;

std::string_view trim(std::string_view text) { return zavel_value_lattice::trim_white_space(text); }

bool is_ascii_white_space(char byte) {
  return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

char ascii_lower(char byte) { return byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte; }

// Comparing with `None` turns away malformed text as well as text with a colon. A "$" disqualifies
// the part wherever it stands, even inside quotes.
bool is_static_part(std::string_view part) {
  return !part.empty() && part.find('$') == std::string_view::npos &&
         static_scss_top_level_separator_index(part).kind == StaticScssTopLevelColon::Kind::None;
}

// Text without a container around the whole of it comes back merely trimmed: "(a, b)" gives "a,
// b", and "a b" stays "a b". The result is a view into `text`.
std::string_view inside_outer_container(std::string_view text) {
  const std::string_view trimmed = trim(text);
  return strip_static_scss_outer_container(trimmed).value_or(trimmed);
}

}  // namespace

std::optional<std::vector<std::string>> split_static_scss_top_level(std::string_view text) {
  return value_eval::collection::split_static_scss_top_level(
      text, value_eval::collection::ListSeparator::Comma);
}

std::optional<std::vector<std::string>>
split_static_scss_top_level_whitespace(std::string_view text) {
  return value_eval::collection::split_static_scss_top_level_whitespace(text);
}

// Walks from value to value, and the first colon it lands on wins: "a: b" is found at index 1. A
// step that cannot be taken makes the text malformed, which the map reader and the list readers
// both refuse.
StaticScssTopLevelColon static_scss_top_level_separator_index(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ':') return {.kind = StaticScssTopLevelColon::Kind::Found, .index = at};
    const auto next = value_eval::collection::static_scss_next_value_index(text, at);
    if (!next) return {.kind = StaticScssTopLevelColon::Kind::Malformed};
    at = *next;
  }
  return {};
}

std::optional<std::string_view> strip_static_scss_outer_container(std::string_view text) {
  const std::string_view trimmed = trim(text);
  if (trimmed.size() < 2) return std::nullopt;
  const char opener = trimmed.front();
  if (opener != '(' && opener != '[') return std::nullopt;
  const auto end = value_eval::collection::static_scss_balanced_value_end(
      trimmed, 0, opener, opener == '(' ? ')' : ']');
  // The opener's partner must be the last character. In "(a) (b)" the first group ends at 3 of 7,
  // so nothing is stripped and "a) (b" cannot result. Unbalanced text has no end, which also
  // compares unequal.
  if (end != trimmed.size()) return std::nullopt;
  return trim(trimmed.substr(1, trimmed.size() - 2));
}

std::optional<std::pair<std::string_view, std::string_view>>
static_scss_split_header_at_keyword(std::string_view header, std::string_view keyword) {
  // An empty keyword would match at `from` without moving it forward, and the loop below could run
  // forever.
  if (keyword.empty()) return std::nullopt;
  // Folding maps bytes one to one, so offsets found in the folded copy are valid in `header`, and
  // the returned halves keep their original case.
  std::string folded(header);
  std::ranges::transform(folded, folded.begin(), ascii_lower);
  std::string wanted(keyword);
  std::ranges::transform(wanted, wanted.begin(), ascii_lower);
  std::size_t from = 0;
  while (true) {
    const std::size_t at = folded.find(wanted, from);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t after = at + wanted.size();
    // Only a whole word counts. In "$into in a b" the match at 1 follows "$" and is passed over;
    // the one at 6 has spaces on both sides, giving "$into " and " a b".
    const bool starts_word = at == 0 || is_ascii_white_space(header[at - 1]);
    const bool ends_word = after == header.size() || is_ascii_white_space(header[after]);
    if (starts_word && ends_word) return std::pair{header.substr(0, at), header.substr(after)};
    from = after;
  }
}

std::optional<StaticScssForLoopHeader> parse_static_scss_for_loop_header(std::string_view header) {
  const auto from = static_scss_split_header_at_keyword(header, "from");
  if (!from) return std::nullopt;
  const std::vector<std::string> names =
      static_stylesheet::variables::variable_names_in_text_preserving_order(from->first);
  // Exactly one variable must stand before "from"; with none or several there is nothing definite
  // to bind.
  if (names.size() != 1) return std::nullopt;
  // Whichever of "to" and "through" comes first ends the start bound.
  auto bounds = static_scss_split_header_at_keyword(from->second, "to");
  bool inclusive = false;
  const auto through = static_scss_split_header_at_keyword(from->second, "through");
  // Both splits cut the same text, so the shorter first half belongs to the keyword that comes
  // first. For " 1 through 5" there is no "to", so "through" is taken and the range includes its
  // end.
  if (through && (!bounds || through->first.size() < bounds->first.size())) {
    bounds = through;
    inclusive = true;
  }
  if (!bounds) return std::nullopt;
  StaticScssForLoopHeader read{.variable = names.front(),
                               .start = std::string(trim(bounds->first)),
                               .end = std::string(trim(bounds->second)),
                               .inclusive = inclusive};
  // A bound can be missing although both keywords are there: "$i from to 3" leaves an empty start.
  if (read.start.empty() || read.end.empty()) return std::nullopt;
  return read;
}

std::optional<std::vector<int32_t>> static_scss_for_loop_values(int32_t start, int32_t end,
                                                                bool inclusive) {
  // A range whose end lies below its start counts down: 3 to 1 gives 3, 2, and with the end
  // included 3, 2, 1. Equal bounds give an empty list, or one value when inclusive. The arithmetic
  // is 64-bit because the distance between two int32_t values can exceed the int32_t range.
  const int64_t step = end < start ? -1 : 1;
  const int64_t distance = (int64_t{end} - int64_t{start}) * step;
  const int64_t count = inclusive ? distance + 1 : distance;
  // Checked before reserving, so a huge range costs no memory.
  if (count > static_cast<int64_t>(MAX_STATIC_LOOP_ITERATIONS)) return std::nullopt;
  std::vector<int32_t> values;
  values.reserve(static_cast<std::size_t>(count));
  for (int64_t at = 0; at < count; ++at) values.push_back(static_cast<int32_t>(start + at * step));
  return values;
}

std::optional<std::vector<std::string>>
parse_static_scss_each_single_values(std::string_view list) {
  // A list written in parentheses or brackets iterates its items, as an
  // empty one iterates none; only a map (items with a colon) iterates
  // entries that are no single items.
  const std::string_view trimmed = trim(list);
  const auto container = strip_static_scss_outer_container(trimmed);
  if (container && container->empty()) return std::nullopt;
  const std::string_view items = container.value_or(trimmed);
  auto pieces = split_static_scss_top_level(items);
  // Commas take precedence over spaces: "a, b c" is two items, the second being "b c". Only when
  // commas give fewer than two pieces is the text split at spaces, so "a b c" becomes three.
  if (!pieces || pieces->size() < 2) pieces = split_static_scss_top_level_whitespace(items);
  if (!pieces || std::ranges::any_of(*pieces, [](const std::string& piece) {
        return static_scss_top_level_separator_index(piece).kind !=
               StaticScssTopLevelColon::Kind::None;
      })) {
    return std::nullopt;
  }
  return pieces;
}

// All or nothing: "(a: 1, b: 2)" gives a with 1 and b with 2, but one piece without a colon
// rejects the whole list. The list is not trimmed first, so its parentheses must be its very first
// and last characters.
std::optional<std::vector<std::pair<std::string, std::string>>>
parse_static_scss_each_map_entries(std::string_view list) {
  if (list.size() < 2 || list.front() != '(' || list.back() != ')') return std::nullopt;
  const std::string_view inside = trim(list.substr(1, list.size() - 2));
  if (inside.empty()) return std::nullopt;
  const auto pieces = split_static_scss_top_level(inside);
  if (!pieces) return std::nullopt;
  std::vector<std::pair<std::string, std::string>> entries;
  for (const std::string& piece : *pieces) {
    // Only the first colon separates key from value; a later one stays in the value.
    const StaticScssTopLevelColon colon = static_scss_top_level_separator_index(piece);
    if (colon.kind != StaticScssTopLevelColon::Kind::Found) return std::nullopt;
    const std::string_view text = piece;
    const std::string_view key = trim(text.substr(0, colon.index));
    const std::string_view value = trim(text.substr(colon.index + 1));
    if (key.empty() || value.empty() || key.find('$') != std::string_view::npos ||
        value.find('$') != std::string_view::npos) {
      return std::nullopt;
    }
    entries.emplace_back(key, value);
  }
  return entries;
}

std::optional<std::vector<std::vector<std::string>>>
parse_static_scss_each_tuple_entries(std::string_view list, std::size_t arity) {
  // With arity 2, "(a b, c d)" is first cut into "a b" and "c d". Commas find one part in each, so
  // the space split supplies the two. In "((a, b), (c, d))" the inner commas already suffice. A
  // flat "(a, b)" gives tuples of one part and is refused.
  const auto tuples = split_static_scss_top_level(inside_outer_container(list));
  if (!tuples) return std::nullopt;
  std::vector<std::vector<std::string>> entries;
  for (const std::string& tuple : *tuples) {
    const std::string_view inside = inside_outer_container(tuple);
    auto parts = split_static_scss_top_level(inside);
    if (!parts) return std::nullopt;
    if (parts->size() != arity) {
      parts = split_static_scss_top_level_whitespace(inside);
      if (!parts) return std::nullopt;
    }
    if (parts->size() != arity || !std::ranges::all_of(*parts, is_static_part)) {
      return std::nullopt;
    }
    entries.push_back(std::move(*parts));
  }
  return entries;
}

std::optional<std::vector<StaticScssLoopBindingFrame>>
parse_static_scss_each_loop_binding_frames(std::string_view header,
                                           const StaticScssLoopSourceResolver& resolve) {
  const auto split = static_scss_split_header_at_keyword(header, "in");
  if (!split) return std::nullopt;
  const std::vector<std::string> names =
      static_stylesheet::variables::variable_names_in_text_preserving_order(split->first);
  const std::string_view source = trim(split->second);
  // Each reading asks the resolver afresh, as the source may read
  // differently for each shape.
  const auto list = [&]() { return resolve(source).value_or(std::string(source)); };
  std::vector<StaticScssLoopBindingFrame> frames;
  if (names.size() == 2) {
    // A map is tried first for two variables. If the text is no map, or has too many entries,
    // control falls through to the tuple reading.
    if (const auto entries = parse_static_scss_each_map_entries(list());
        entries && entries->size() <= MAX_STATIC_LOOP_ITERATIONS) {
      for (const auto& [key, value] : *entries) {
        frames.push_back({{names[0], key}, {names[1], value}});
      }
      return frames;
    }
  }
  if (names.size() >= 2) {
    const auto tuples = parse_static_scss_each_tuple_entries(list(), names.size());
    if (!tuples || tuples->size() > MAX_STATIC_LOOP_ITERATIONS) return std::nullopt;
    for (const std::vector<std::string>& tuple : *tuples) {
      StaticScssLoopBindingFrame& frame = frames.emplace_back();
      // Indexing `tuple` by the variable count relies on the tuple parser having refused any tuple
      // whose size differs from the arity.
      for (std::size_t at = 0; at < names.size(); ++at) frame.emplace_back(names[at], tuple[at]);
    }
    return frames;
  }
  // Two or more variables have returned by now, so this turns away a header that names none.
  if (names.size() != 1) return std::nullopt;
  const auto items = parse_static_scss_each_single_values(list());
  if (!items || items->empty() || items->size() > MAX_STATIC_LOOP_ITERATIONS) return std::nullopt;
  for (const std::string& item : *items) frames.push_back({{names[0], item}});
  return frames;
}

}  // namespace zavel_scss_eval::static_loop_frames
