/*
 * Scans SCSS list and map text one value unit at a time, stepping over strings and bracket groups
 * whole, and rebuilds text from the pieces. The quote and bracket scanners feed the next-unit
 * step, which drives the separator search behind the named-argument, key and map-entry checks.
 * Splitting into items goes through the shared top-level splitter instead. Nested map updates
 * combine both directions: parse one level, recurse into the selected value, then render it back
 * into its entry. No state is kept between calls, and refusals travel up as empty optionals or as
 * result kinds.
 */
#include "zavel-scss-eval/src/value_eval/collection.hpp"

#include "zavel-scss-eval/src/value_eval/map.hpp"

#include "zavel-syntax/src/split.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <utility>

namespace zavel_scss_eval::value_eval::collection {
namespace {

namespace split = zavel_syntax::split;
using zavel_value_lattice::trim_white_space;

bool is_quote(char c) { return c == '"' || c == '\''; }

// A list's items: only the bracket that opens a group counts inside it, as
// `static_scss_balanced_value_end` reads it. The vertical tab is trimmed away
// but separates nothing.
constexpr uint8_t ITEM_NESTING = split::PARENTHESES | split::BRACKETS | split::STRINGS;
constexpr split::TopLevelSplit COMMAS{.separator = ',',
                                      .nesting = ITEM_NESTING,
                                      .depth = split::Depth::Outermost,
                                      .balance = split::Balance::Strict,
                                      .empty = split::EmptyPiece::Fails};
constexpr split::TopLevelSplit SLASHES{.separator = '/',
                                       .nesting = ITEM_NESTING,
                                       .depth = split::Depth::Outermost,
                                       .balance = split::Balance::Strict,
                                       .empty = split::EmptyPiece::Fails};
// Empty pieces are skipped here, unlike for commas and slashes, because a run of several blanks is
// one separation and not a missing item.
constexpr split::TopLevelSplit WORDS{.separator = split::CSS_WHITE_SPACE,
                                     .nesting = ITEM_NESTING,
                                     .depth = split::Depth::Outermost,
                                     .balance = split::Balance::Strict,
                                     .empty = split::EmptyPiece::Skipped};

template <split::TopLevelSplit HOW>
std::optional<std::vector<std::string>> split_items(std::string_view text) {
  std::vector<std::string> items;
  // Each piece is copied into its own string, so the items outlive `text`. When the splitter
  // reports failure, the items gathered so far are dropped, so a caller never sees a partial list.
  if (!split::for_each_top_level_piece<HOW>(
          text, [&](std::string_view item, std::size_t) { items.emplace_back(item); })) {
    return std::nullopt;
  }
  return items;
}

// A single value that may stand on its own: not dynamic, and a top-level ":"
// search that finds nothing (a colon or an unbalanced part refuses it).
bool is_static_single_value(std::string_view text) {
  // A colon inside a group or string does not count, since the search steps over both: "(a: b)"
  // passes while "a: b" is refused. The empty text passes as well, so callers that need a value
  // must test for emptiness themselves.
  return !static_scss_text_is_dynamic(text) &&
         static_scss_top_level_separator_index(text, ':').search == TopLevelSearch::NotFound;
}

// One level of the nested update per key of `path`; `leaf` updates the
// innermost entries. The recursion is as deep as the caller's path, which the
// call text bounds.
template <class LeafUpdate>
std::optional<std::vector<StaticScssMapEntry>>
update_nested(std::vector<StaticScssMapEntry> entries, std::span<const std::string> path,
              const LeafUpdate& leaf) {
  // The path is used up, so `entries` is now the innermost map and the leaf's result, absent
  // included, becomes the result of this level.
  if (path.empty()) return leaf(std::move(entries));
  const auto key = canonical_static_scss_map_key(path.front());
  if (!key) return std::nullopt;
  // The index stays usable to the end of the function because `entries` is not changed before the
  // write-back below.
  const MapEntryLookup lookup = static_scss_map_entry_index(entries, *key);
  std::vector<StaticScssMapEntry> nested;
  switch (lookup.kind) {
  case MapEntryLookup::Kind::Unknown:
    return std::nullopt;
  case MapEntryLookup::Kind::Found: {
    const std::string& value = entries[lookup.index].value;
    // A value that is a map literal continues the walk with its own entries; "()" parses too and
    // continues with none.
    if (auto parsed = parse_static_scss_map_entries(value)) {
      // Reached when the value is no map literal. A static value such as 10px or (1, 2) leaves
      // `nested` empty, so the new map replaces it; an empty, dynamic or unbalanced value, or one
      // with a top-level colon, stops the whole update.
      nested = std::move(*parsed);
    } else if (trim_white_space(value).empty() || !is_static_single_value(value)) {
      return std::nullopt;
    }
    break;
  }
  case MapEntryLookup::Kind::NotFound:
    break;
  }
  // Each call drops one key from the path, which ends the recursion. With entries a: (b: 1), path
  // [a] and a leaf that sets b to 2, the inner call returns b: 2, which is rendered as "(b: 2)"
  // and stored as the value of a.
  auto updated = update_nested(std::move(nested), path.subspan(1), leaf);
  if (!updated) return std::nullopt;
  std::string rendered = static_scss_render_map_entries(*updated);
  if (lookup.kind == MapEntryLookup::Kind::Found) {
    // Only the value is replaced, so the entry keeps its place in the map and its key as first
    // written, even if the path spells that key with other quotes.
    entries[lookup.index].value = std::move(rendered);
  } else {
    // A new entry goes last and takes the key from the path with its quotes, not the canonical
    // form, which would lose them in the rendered map.
    entries.push_back(
        {.key = std::string(trim_white_space(path.front())), .value = std::move(rendered)});
  }
  return entries;
}

}  // namespace

// The caller vouches that `position` holds the opening quote; it is not checked. In the six-byte
// text "a\"b" with its outer quotes standing at 0 and 5, the backslash at 2 carries the scan past
// the quote at 3, and the result is 6.
std::optional<std::size_t> static_scss_quoted_value_end(std::string_view text, std::size_t position,
                                                        char quote) {
  for (std::size_t at = position + 1; at < text.size(); ++at) {
    if (text[at] == '\\') {
      if (at + 1 == text.size()) return std::nullopt;
      // Together with the loop's own step this passes the escaped character, so an escaped quote
      // cannot close the string and an escaped backslash cannot escape what follows it.
      ++at;
    } else if (text[at] == quote) {
      return at + 1;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t>
static_scss_balanced_value_end(std::string_view text, std::size_t position, char open, char close) {
  // The bracket at `position` is already counted, so the scan starts one byte later. For "(a(b))c"
  // from 0, depth rises to 2 at index 2, falls to 1 at 4 and to 0 at 5, giving 6.
  std::size_t depth = 1;
  std::size_t at = position + 1;
  while (at < text.size()) {
    const char c = text[at];
    // Strings are tested before brackets so that a bracket inside quotes leaves the depth alone:
    // in (")") the group ends at the last byte.
    if (is_quote(c)) {
      const auto after = static_scss_quoted_value_end(text, at, c);
      if (!after) return std::nullopt;
      at = *after;
      continue;
    }
    if (c == open) {
      // The decrement sits behind the `c == close` test and runs only for a closing bracket;
      // moving it ahead of that test would count every byte.
      ++depth;
    } else if (c == close && --depth == 0) {
      return at + 1;
    }
    ++at;
  }
  return std::nullopt;
}

std::optional<std::size_t> static_scss_next_value_index(std::string_view text,
                                                        std::size_t position) {
  if (position >= text.size()) return std::nullopt;
  switch (const char c = text[position]) {
  // Groups are stepped over whole, so a closing bracket met at the start of a unit has no opening
  // partner.
  case ')':
  case ']':
    return std::nullopt;
  case '(':
    return static_scss_balanced_value_end(text, position, '(', ')');
  case '[':
    return static_scss_balanced_value_end(text, position, '[', ']');
  case '"':
  case '\'':
    return static_scss_quoted_value_end(text, position, c);
  default:
    // Going byte by byte is sound for UTF-8 text, because no byte of a multi-byte character equals
    // an ASCII bracket, quote or separator.
    return position + 1;
  }
}

TopLevelSeparator static_scss_top_level_separator_index(std::string_view text, char separator) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == separator) return {.search = TopLevelSearch::Found, .position = at};
    // Each successful step moves forward by at least one byte, so the loop ends. In "(a:b):c" a
    // search for the colon jumps from 0 to 5 over the group and finds the separator there.
    const auto next = static_scss_next_value_index(text, at);
    if (!next) return {.search = TopLevelSearch::Unbalanced};
    at = *next;
  }
  return {.search = TopLevelSearch::NotFound};
}

bool static_scss_text_is_dynamic(std::string_view text) {
  return text.find('$') != std::string_view::npos;
}

std::optional<std::vector<std::string>> split_static_scss_top_level(std::string_view text,
                                                                    ListSeparator separator) {
  return separator == ListSeparator::Comma ? split_items<COMMAS>(text) : split_items<SLASHES>(text);
}

std::optional<std::vector<std::string>>
split_static_scss_top_level_whitespace(std::string_view text) {
  return split_items<WORDS>(text);
}

std::optional<std::string_view> strip_static_scss_outer_container(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.size() < 2 || (trimmed.front() != '(' && trimmed.front() != '[')) {
    return std::nullopt;
  }
  const char close = trimmed.front() == '(' ? ')' : ']';
  const auto end = static_scss_balanced_value_end(trimmed, 0, trimmed.front(), close);
  // An absent `end` also compares unequal to the size, so this one test refuses both a group that
  // never closes and text after the group: for "(a) (b)" the end is 3 and the size 7.
  if (end != trimmed.size()) return std::nullopt;
  return trim_white_space(trimmed.substr(1, trimmed.size() - 2));
}

std::optional<std::string_view> static_scss_list_separator(std::string_view text) {
  const std::string_view list =
      strip_static_scss_outer_container(text).value_or(trim_white_space(text));
  if (list.empty()) return std::nullopt;
  const auto splits_in_several = [](const auto& items) { return items && items->size() > 1; };
  // The order of the three tests decides mixed lists, loosest separator first: "a b, c d" is a
  // comma list of spaced items, and "a/b c" is a slash list. A text without the separator comes
  // back as one item, hence the test for more than one.
  if (splits_in_several(split_static_scss_top_level(list, ListSeparator::Comma))) return "comma";
  if (splits_in_several(split_static_scss_top_level(list, ListSeparator::Slash))) return "slash";
  if (splits_in_several(split_static_scss_top_level_whitespace(list))) return "space";
  // Only text that no separator divided gets here, so the dynamic check does not touch real lists:
  // "$a, $b" has already answered "comma". A lone static value counts as a spaced list of one.
  if (!is_static_single_value(list)) return std::nullopt;
  return "space";
}

StaticScssArgument static_scss_named_argument(std::string_view text) {
  const TopLevelSeparator colon = static_scss_top_level_separator_index(text, ':');
  switch (colon.search) {
  case TopLevelSearch::NotFound:
    return {.kind = StaticScssArgument::Kind::Positional};
  case TopLevelSearch::Unbalanced:
    return {.kind = StaticScssArgument::Kind::Malformed};
  case TopLevelSearch::Found:
    break;
  }
  const std::string_view name = trim_white_space(text.substr(0, colon.position));
  const std::string_view value = trim_white_space(text.substr(colon.position + 1));
  // A size below 2 catches a bare "$", and the front test refuses "a: b", where a colon follows
  // something that is no variable name.
  if (name.size() < 2 || name.front() != '$' || value.empty()) {
    return {.kind = StaticScssArgument::Kind::Malformed};
  }
  // Only the first top-level colon splits, so "$map: (a: 1)" gives the name map and the value (a:
  // 1). The value is not checked further here and may be dynamic.
  return {.kind = StaticScssArgument::Kind::Named,
          .name = std::string(name.substr(1)),
          .value = std::string(value)};
}

std::string static_scss_render_comma_list(std::span<const std::string> items) {
  std::string rendered = "(";
  for (std::size_t index = 0; index < items.size(); ++index) {
    if (index != 0) rendered += ", ";
    // Items are written as they are. One that holds a top-level comma, such as "a, b", would read
    // back as two items.
    rendered += items[index];
  }
  rendered += ')';
  return rendered;
}

bool static_scss_collection_member_is_static(std::string_view text) {
  return !trim_white_space(text).empty() && is_static_single_value(text);
}

std::optional<std::string> static_scss_comparable_collection_value(std::string_view text) {
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || !is_static_single_value(trimmed)) return std::nullopt;
  // Quotes are taken off after the static check, while they still shield their content, so a
  // quoted "a:b" is accepted and gives a:b. A pair of quotes around nothing gives an empty string,
  // which is a present key and not an absent one.
  if (trimmed.size() >= 2 && is_quote(trimmed.front()) && trimmed.back() == trimmed.front()) {
    trimmed = trimmed.substr(1, trimmed.size() - 2);
  }
  return std::string(trimmed);
}

std::optional<std::string> canonical_static_scss_map_key(std::string_view text) {
  return static_scss_comparable_collection_value(text);
}

std::optional<std::vector<StaticScssMapEntry>>
parse_static_scss_map_entries(std::string_view text) {
  const auto inside = strip_static_scss_outer_container(text);
  if (!inside) return std::nullopt;
  std::vector<StaticScssMapEntry> entries;
  // This must come before the split, which refuses empty text and would turn the valid empty map
  // "()" into a failure.
  if (inside->empty()) return entries;
  const auto items = split_static_scss_top_level(*inside, ListSeparator::Comma);
  if (!items) return std::nullopt;
  entries.reserve(items->size());
  for (const std::string& item : *items) {
    const TopLevelSeparator colon = static_scss_top_level_separator_index(item, ':');
    if (colon.search != TopLevelSearch::Found) return std::nullopt;
    const std::string_view key = trim_white_space(std::string_view(item).substr(0, colon.position));
    const std::string_view value =
        trim_white_space(std::string_view(item).substr(colon.position + 1));
    // The key needs no colon or balance check, since the search reached the first top-level colon
    // through it. The value is still unscanned, so "a: b: c" is refused here. Keys that pass have
    // a canonical form.
    if (key.empty() || value.empty() || static_scss_text_is_dynamic(key) ||
        !is_static_single_value(value)) {
      return std::nullopt;
    }
    // `key` and `value` are views into `items`, which dies on return, so the entry takes copies. A
    // nested map stays text: "(a: 1, b: (c: 2))" gives b the value "(c: 2)".
    entries.push_back({.key = std::string(key), .value = std::string(value)});
  }
  return entries;
}

MapEntryLookup static_scss_map_entry_index(std::span<const StaticScssMapEntry> entries,
                                           std::string_view canonical_key) {
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const auto key = canonical_static_scss_map_key(entries[index].key);
    // A key such as $k might turn out to equal the wanted one, so the search stops rather than
    // report a later match or a miss. Entries after a match are never looked at.
    if (!key) return {.kind = MapEntryLookup::Kind::Unknown};
    if (*key == canonical_key) return {.kind = MapEntryLookup::Kind::Found, .index = index};
  }
  return {.kind = MapEntryLookup::Kind::NotFound};
}

std::optional<std::string> static_scss_map_entry_value(std::string_view map_text,
                                                       std::string_view canonical_key) {
  const auto entries = parse_static_scss_map_entries(map_text);
  if (!entries) return std::nullopt;
  for (const StaticScssMapEntry& entry : *entries) {
    // An absent canonical key compares unequal to any text, so such an entry is passed over
    // without a separate test.
    if (canonical_static_scss_map_key(entry.key) == canonical_key) return entry.value;
  }
  return std::nullopt;
}

bool static_scss_map_contains_key(std::string_view map_text, std::string_view canonical_key) {
  // The whole map text is parsed again on each call; a caller that also needs the value can ask
  // for it once and test the result.
  return static_scss_map_entry_value(map_text, canonical_key).has_value();
}

std::string static_scss_render_map_entries(std::span<const StaticScssMapEntry> entries) {
  std::string rendered = "(";
  for (std::size_t index = 0; index < entries.size(); ++index) {
    if (index != 0) rendered += ", ";
    // Keys keep their quotes and values their text, but spacing between the parts becomes uniform:
    // "(a:1,b:2)" is written back as "(a: 1, b: 2)" once parsed.
    rendered += entries[index].key;
    rendered += ": ";
    rendered += entries[index].value;
  }
  rendered += ')';
  return rendered;
}

std::optional<std::vector<StaticScssMapEntry>>
static_scss_update_nested_map_entries(std::vector<StaticScssMapEntry> entries,
                                      std::span<const std::string> path, std::string_view key,
                                      std::string_view value) {
  // The lambda holds `key` and `value` by reference, which is enough because it runs before this
  // call returns. It is reached only once the entire path has resolved, so a refusal on the way
  // sets nothing.
  return update_nested(std::move(entries), path, [&](std::vector<StaticScssMapEntry> nested) {
    return map::static_scss_set_map_entry(std::move(nested), key, value);
  });
}

std::optional<std::vector<StaticScssMapEntry>>
static_scss_update_nested_map_entries(std::vector<StaticScssMapEntry> entries,
                                      std::span<const std::string> path,
                                      std::span<const StaticScssMapEntry> other) {
  // The walk is shared with the set form and only the leaf differs. `entries` is the function's
  // own vector, so a caller that passed a copy keeps its map unchanged when the result is absent.
  return update_nested(std::move(entries), path, [&](std::vector<StaticScssMapEntry> nested) {
    return map::static_scss_merge_map_entries(std::move(nested), other);
  });
}

}  // namespace zavel_scss_eval::value_eval::collection
