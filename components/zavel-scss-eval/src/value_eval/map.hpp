// The SCSS map built-ins (map-get, map-has-key, map-keys, map-values,
// map-merge, map-remove with their "map." names, and map.deep-merge,
// map.deep-remove and map.set) and the operations on map entries they and the
// nested map update share.
//
// Invariants: a map is the entry list of its literal text
// (`collection::parse_static_scss_map_entries`); keys compare by their
// canonical form, so a, "a" and 'a' are one key and A another. An entry keeps
// its key text as first written. Every refusal is absent and leaves the call
// as written: a missing key gives no null. Pure functions, any thread.
#pragma once

#include "zavel-scss-eval/src/value_eval/collection.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::value_eval::map {

using collection::StaticScssMapEntry;

/// `entries` with `key` set to `value`: the entry whose canonical key matches
/// gets the trimmed value in place, otherwise {trimmed key, trimmed value} is
/// appended. Absent when the key has no canonical form, the value is empty,
/// dynamic or holds a top-level ":" (or is unbalanced), or the lookup is
/// unknown.
std::optional<std::vector<StaticScssMapEntry>>
static_scss_set_map_entry(std::vector<StaticScssMapEntry> entries, std::string_view key,
                          std::string_view value);

/// `entries` with every entry of `other` merged in, in order: a matching
/// canonical key takes the other value in place, otherwise the other entry is
/// appended. Absent when a key of `other` has no canonical form or a lookup
/// is unknown.
std::optional<std::vector<StaticScssMapEntry>>
static_scss_merge_map_entries(std::vector<StaticScssMapEntry> entries,
                              std::span<const StaticScssMapEntry> other);

/// As `static_scss_merge_map_entries`, except that where both the existing
/// and the other value are maps they are merged the same way, recursively,
/// and written back. Absent, besides, where both nest maps more than 256
/// levels deep.
std::optional<std::vector<StaticScssMapEntry>>
static_scss_deep_merge_map_entries(std::vector<StaticScssMapEntry> entries,
                                   std::span<const StaticScssMapEntry> other);

/// `entries` without the entry at the end of `path` (one or more keys): a
/// missing last key, or a static single value where a map was looked for,
/// changes nothing. Absent for an empty path, a key without canonical form,
/// an unknown lookup, a key missing before the last, or a value on the way
/// that is neither a map nor a static single value.
std::optional<std::vector<StaticScssMapEntry>>
static_scss_deep_remove_map_entries(std::vector<StaticScssMapEntry> entries,
                                    std::span<const std::string> path);

// The operations behind the handlers: `call` is one whole call of
// `function_name`; the result replaces it, absent leaves it as written.

/// map-get: the value at the end of the key path (two or more arguments).
std::optional<std::string>
parse_static_scss_map_get_value_with_name(std::string_view call, std::string_view function_name);
/// map-has-key: "true" or "false" for the key path (two or more arguments).
std::optional<std::string>
parse_static_scss_map_has_key_value_with_name(std::string_view call,
                                              std::string_view function_name);
/// map-keys: the keys as written, as a comma list.
std::optional<std::string>
parse_static_scss_map_keys_value_with_name(std::string_view call, std::string_view function_name);
/// map-values: the values, as a comma list.
std::optional<std::string>
parse_static_scss_map_values_value_with_name(std::string_view call, std::string_view function_name);
/// map-merge: the second map merged in, inside the map a key path between
/// the two leads to when one is given.
std::optional<std::string>
parse_static_scss_map_merge_value_with_name(std::string_view call, std::string_view function_name);
/// map-remove: the map without the entries of the given keys.
std::optional<std::string>
parse_static_scss_map_remove_value_with_name(std::string_view call, std::string_view function_name);

// The handlers of the built-in function table.
std::optional<std::string> parse_static_scss_map_get_value(std::string_view call);
std::optional<std::string> parse_static_scss_map_get_namespaced_value(std::string_view call);
std::optional<std::string> parse_static_scss_map_has_key_value(std::string_view call);
std::optional<std::string> parse_static_scss_map_has_key_namespaced_value(std::string_view call);
std::optional<std::string> parse_static_scss_map_keys_value(std::string_view call);
std::optional<std::string> parse_static_scss_map_keys_namespaced_value(std::string_view call);
std::optional<std::string> parse_static_scss_map_values_value(std::string_view call);
std::optional<std::string> parse_static_scss_map_values_namespaced_value(std::string_view call);
std::optional<std::string> parse_static_scss_map_merge_value(std::string_view call);
std::optional<std::string> parse_static_scss_map_merge_namespaced_value(std::string_view call);
/// map.deep-merge: exactly two maps, merged recursively.
std::optional<std::string> parse_static_scss_map_deep_merge_namespaced_value(std::string_view call);
std::optional<std::string> parse_static_scss_map_remove_value(std::string_view call);
std::optional<std::string> parse_static_scss_map_remove_namespaced_value(std::string_view call);
/// map.deep-remove: a map and a key path.
std::optional<std::string>
parse_static_scss_map_deep_remove_namespaced_value(std::string_view call);
/// map.set: a map, an optional key path, a key and a value.
std::optional<std::string> parse_static_scss_map_set_value(std::string_view call);

}  // namespace zavel_scss_eval::value_eval::map
