// SCSS lists and maps as texts: where a list item or a map entry ends, which
// separator a list uses, whether an argument is named, how map keys compare,
// how a map literal splits into entries and is written back, and how a nested
// map is updated along a path of keys. The list, map and string built-ins
// take their arguments apart and put their results together with these.
//
// Invariants: a list or map is never parsed into a value tree; it stays its
// source text. Quoted strings (with backslash escapes) and "()" and "[]"
// groups are the only structure known; braces are plain text. Nothing fails:
// a text of the wrong shape gives absent (or not found, malformed, unknown),
// and the calling built-in leaves its call as written. Every scan is linear in
// the text. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::value_eval::collection {

/// The position just after the closing quote of the quoted string whose
/// opening quote (`quote`) stands at `position`; a backslash escapes the
/// character after it. Absent when the string does not end, or ends the text
/// in a lone backslash.
std::optional<std::size_t> static_scss_quoted_value_end(std::string_view text, std::size_t position,
                                                        char quote);

/// The position just after the `close` bracket that closes the `open` group
/// starting at `position`; quoted strings inside are skipped whole and the
/// other bracket kind is plain text. Absent when the group does not end.
std::optional<std::size_t>
static_scss_balanced_value_end(std::string_view text, std::size_t position, char open, char close);

/// The position just after the value unit that starts at `position`: a whole
/// "()" or "[]" group, a whole quoted string, or one byte. Absent at the end
/// of the text, at a closing bracket, and for a group or string that does not
/// end.
std::optional<std::size_t> static_scss_next_value_index(std::string_view text,
                                                        std::size_t position);

/// The outcome of a search at top level, outside strings and groups.
enum class TopLevelSearch : uint8_t {
  Found,
  NotFound,
  Unbalanced,  // a closing bracket no group opened, or a group or string that does not end
};

/// Where the first top-level `separator` stands. `position` is meaningful
/// only when found. A separator before an unbalanced part is still found.
struct TopLevelSeparator {
  TopLevelSearch search = TopLevelSearch::NotFound;
  std::size_t position = 0;
  bool operator==(const TopLevelSeparator&) const = default;
};

TopLevelSeparator static_scss_top_level_separator_index(std::string_view text, char separator);

/// Whether `text` contains "$" anywhere, quotes included: its value depends
/// on variables.
bool static_scss_text_is_dynamic(std::string_view text);

/// What separates the items of a list that is not spaced.
enum class ListSeparator : char { Comma = ',', Slash = '/' };

/// The trimmed items of `text` split at top-level `separator`s; a text
/// without one is one item. Absent for an empty item anywhere ("a,,b", "a,",
/// ",a", the empty text) and for unbalanced text.
std::optional<std::vector<std::string>> split_static_scss_top_level(std::string_view text,
                                                                    ListSeparator separator);

/// The non-empty items of `text` split at top-level runs of ASCII white
/// space (space, tab, line feed, form feed, carriage return; not the vertical
/// tab). The empty text gives no items; absent for unbalanced text.
std::optional<std::vector<std::string>>
split_static_scss_top_level_whitespace(std::string_view text);

/// The trimmed inside of a trimmed `text` that is exactly one "()" or "[]"
/// group (a view into `text`; empty for "()"). Absent otherwise: "(a) (b)"
/// is two groups.
std::optional<std::string_view> strip_static_scss_outer_container(std::string_view text);

/// "comma", "slash" or "space" (static text): the separator of the list that
/// `text` writes, its one outer group taken off first. Absent for an empty
/// list and for a single value that is dynamic, unbalanced or holds a
/// top-level ":".
std::optional<std::string_view> static_scss_list_separator(std::string_view text);

/// One argument of a built-in call.
struct StaticScssArgument {
  enum class Kind : uint8_t { Positional, Named, Malformed };
  Kind kind = Kind::Positional;
  std::string name = {};   // named only: without its "$", "_" kept as written
  std::string value = {};  // named only: trimmed
  bool operator==(const StaticScssArgument&) const = default;
};

/// Whether `text` is "$name: value" (name and value non-empty), a positional
/// argument (no top-level ":"), or malformed (anything else, unbalanced text
/// included).
StaticScssArgument static_scss_named_argument(std::string_view text);

/// `items` joined with ", " in parentheses; "()" for none.
std::string static_scss_render_comma_list(std::span<const std::string> items);

/// Whether the trimmed `text` may stand as a static list member: non-empty,
/// not dynamic, and without a top-level ":" (unbalanced text is not static).
bool static_scss_collection_member_is_static(std::string_view text);

/// The form in which list members and map keys compare, byte for byte: the
/// trimmed text with one pair of enclosing matching quotes taken off (escapes
/// are not decoded), so "a", 'a' and a are one key and A and a are two.
/// Absent for an empty, dynamic or unbalanced text and for one with a
/// top-level ":".
std::optional<std::string> static_scss_comparable_collection_value(std::string_view text);

/// The canonical form of a map key; see `static_scss_comparable_collection_value`.
std::optional<std::string> canonical_static_scss_map_key(std::string_view text);

/// One entry of a map literal, both texts trimmed, the key as written.
struct StaticScssMapEntry {
  std::string key;
  std::string value;
  bool operator==(const StaticScssMapEntry&) const = default;
};

/// The entries of a map literal in source order, duplicates kept: the
/// trimmed text is one "()" or "[]" group whose inside splits at top-level
/// commas into "key: value" items. Absent for any other shape: no group, an
/// empty item (a trailing comma too), an item without a top-level ":", an
/// empty or dynamic key or value, or a value with a second top-level ":".
/// "()" gives no entries.
std::optional<std::vector<StaticScssMapEntry>> parse_static_scss_map_entries(std::string_view text);

/// The outcome of a key lookup among map entries.
struct MapEntryLookup {
  enum class Kind : uint8_t {
    Found,
    NotFound,
    Unknown,  // an entry before the match has a key without canonical form
  };
  Kind kind = Kind::NotFound;
  std::size_t index = 0;  // found only
  bool operator==(const MapEntryLookup&) const = default;
};

/// The first entry whose canonical key equals `canonical_key`, compared byte
/// for byte; callers canonicalise the key they look for.
MapEntryLookup static_scss_map_entry_index(std::span<const StaticScssMapEntry> entries,
                                           std::string_view canonical_key);

/// The value of the first entry of the map literal `map_text` whose
/// canonical key equals `canonical_key`; entries without a canonical key are
/// skipped. Absent when the map does not parse or has no such entry.
std::optional<std::string> static_scss_map_entry_value(std::string_view map_text,
                                                       std::string_view canonical_key);

/// Whether `static_scss_map_entry_value` finds the key; false also for a map
/// that does not parse.
bool static_scss_map_contains_key(std::string_view map_text, std::string_view canonical_key);

/// The entries written back as a map literal, "(key: value, ...)"; "()" for
/// none.
std::string static_scss_render_map_entries(std::span<const StaticScssMapEntry> entries);

/// `map::static_scss_set_map_entry` applied to the map nested at the end of
/// `path`: each key of the path selects (or appends) an entry whose value is
/// a map literal, parsed, updated and written back in its place. A static
/// single value on the path is replaced by a new map; any other value that is
/// no map literal, a key without canonical form or an unknown lookup gives
/// absent. An empty path sets in `entries` itself.
std::optional<std::vector<StaticScssMapEntry>>
static_scss_update_nested_map_entries(std::vector<StaticScssMapEntry> entries,
                                      std::span<const std::string> path, std::string_view key,
                                      std::string_view value);

/// `map::static_scss_merge_map_entries` of `other` applied at the end of `path`,
/// as the set form above walks it.
std::optional<std::vector<StaticScssMapEntry>>
static_scss_update_nested_map_entries(std::vector<StaticScssMapEntry> entries,
                                      std::span<const std::string> path,
                                      std::span<const StaticScssMapEntry> other);

}  // namespace zavel_scss_eval::value_eval::collection
