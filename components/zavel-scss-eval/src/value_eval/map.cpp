/*
 * Folds a call of a sass map function into its result by text alone: the call is split into
 * arguments, the map argument is parsed into a list of key and value texts, the list is read or
 * changed, and the outcome is rendered back to text. The handlers near the end only fix a function
 * name and pass the call to a shared operation. Keys are put in canonical form before they are
 * looked up, while entries keep the spelling they came with. Failure travels as an empty optional
 * from the innermost step to the handler, so a half-made result is not returned.
 */
#include "zavel-scss-eval/src/value_eval/map.hpp"

#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <utility>

namespace zavel_scss_eval::value_eval::map {
namespace {

using collection::canonical_static_scss_map_key;
using collection::MapEntryLookup;
using collection::parse_static_scss_map_entries;
using collection::static_scss_map_entry_index;
using collection::static_scss_render_map_entries;
using zavel_value_lattice::trim_white_space;
using zavel_value_lattice::functions::parse_whole_function_value_arguments;

using Entries = std::vector<StaticScssMapEntry>;

// The canonical forms of `keys`, or absent when one has none.
std::optional<std::vector<std::string>> canonical_keys(std::span<const std::string> keys) {
  // The result keeps the order and count of the given keys, which the has-key walk relies on when
  // it treats the last one as the key to test.
  std::vector<std::string> canonical;
  canonical.reserve(keys.size());
  for (const std::string& key : keys) {
    auto form = canonical_static_scss_map_key(key);
    // One key without a canonical form refuses the whole list, since dropping it would quietly
    // shorten a path or leave a requested removal undone.
    if (!form) return std::nullopt;
    canonical.push_back(std::move(*form));
  }
  return canonical;
}

// The entries of an argument, or the written result of updating them.
std::optional<std::string> written(const std::optional<Entries>& entries) {
  // Lets the callers pass the result of an update straight through: a refused update stays a
  // refusal instead of being rendered as an empty map.
  if (!entries) return std::nullopt;
  return static_scss_render_map_entries(*entries);
}

// The key texts or the value texts of a map argument, as a comma list.
std::optional<std::string> entry_texts(std::string_view call, std::string_view function_name,
                                       std::string StaticScssMapEntry::*field) {
  // Exactly one argument is taken, so a call with a further argument stays as written.
  const auto arguments = parse_whole_function_value_arguments(call, function_name);
  if (!arguments || arguments->size() != 1) return std::nullopt;
  const auto entries = parse_static_scss_map_entries((*arguments)[0]);
  if (!entries) return std::nullopt;
  StaticScssListValue texts{
      .items = {}, .bracketed = false, .separator = StaticScssListSeparator::Comma};
  texts.items.reserve(entries->size());
  // The member pointer picks which half of each entry is copied, so the keys and values calls
  // share this code and list their results in the same entry order.
  for (const StaticScssMapEntry& entry : *entries) texts.items.push_back(entry.*field);
  return static_scss_render_list_result(texts);
}

// Maps nested deeper than this in both arguments are not merged: the call
// stays rather than recursing once per level of a hostile text.
constexpr std::size_t MAX_DEEP_MERGE_DEPTH = 256;

// Takes the base entries by value and returns them changed, so a refusal halfway leaves the caller
// with no partly merged list. The depth counts the nested merges already entered: 0 for the outer
// maps, one more for each pair of maps below them.
std::optional<Entries> deep_merge(Entries entries, std::span<const StaticScssMapEntry> other,
                                  std::size_t depth) {
  for (const StaticScssMapEntry& entry : other) {
    const auto canonical_key = canonical_static_scss_map_key(entry.key);
    if (!canonical_key) return std::nullopt;
    // The lookup runs on the list as merged so far, so a key that the other map repeats meets the
    // entry its first occurrence added and the later value wins.
    const MapEntryLookup lookup = static_scss_map_entry_index(entries, *canonical_key);
    if (lookup.kind == MapEntryLookup::Kind::Unknown) return std::nullopt;
    std::string value = entry.value;
    if (lookup.kind == MapEntryLookup::Kind::Found) {
      // Not const, because the parsed entries are moved into the recursive merge below.
      auto existing = parse_static_scss_map_entries(entries[lookup.index].value);
      const auto incoming = parse_static_scss_map_entries(entry.value);
      // Only two maps merge; otherwise the incoming value replaces the old one. Merging (a: (b:
      // 1), d: 5) with (a: (c: 2), d: 6) gives a the entries b: 1 and c: 2, while d becomes 6.
      if (existing && incoming) {
        // Checked only when another level would be entered, so a merge at depth 256 still
        // completes if none of its matching keys holds a map on both sides.
        if (depth == MAX_DEEP_MERGE_DEPTH) return std::nullopt;
        auto merged = deep_merge(std::move(*existing), *incoming, depth + 1);
        if (!merged) return std::nullopt;
        // An entry stores its value as text, so the merged inner map has to be rendered before it
        // can take the old value's place.
        value = static_scss_render_map_entries(*merged);
      }
      entries[lookup.index].value = std::move(value);
    } else {
      entries.push_back({.key = entry.key, .value = std::move(value)});
    }
  }
  return entries;
}

}  // namespace

// Both the key and the value are checked before the list is touched. An existing entry keeps its
// position and its key text; only a new key goes to the end.
std::optional<Entries> static_scss_set_map_entry(Entries entries, std::string_view key,
                                                 std::string_view value) {
  const auto canonical_key = canonical_static_scss_map_key(key);
  const std::string_view trimmed_value = trim_white_space(value);
  if (!canonical_key || !collection::static_scss_collection_member_is_static(trimmed_value)) {
    return std::nullopt;
  }
  const MapEntryLookup lookup = static_scss_map_entry_index(entries, *canonical_key);
  switch (lookup.kind) {
  case MapEntryLookup::Kind::Unknown:
    return std::nullopt;
  case MapEntryLookup::Kind::Found:
    entries[lookup.index].value = std::string(trimmed_value);
    return entries;
  case MapEntryLookup::Kind::NotFound:
    entries.push_back(
        {.key = std::string(trim_white_space(key)), .value = std::string(trimmed_value)});
    return entries;
  }
  // Reached only if the lookup kind is none of the three listed above; it refuses instead of
  // running off the end of the function.
  return std::nullopt;
}

// The shallow merge: incoming values are copied without being parsed, so a nested map is replaced
// whole. Merging (a: 1, b: 2) with (b: 3, c: 4) gives a: 1, b: 3, c: 4, in that order.
std::optional<Entries> static_scss_merge_map_entries(Entries entries,
                                                     std::span<const StaticScssMapEntry> other) {
  for (const StaticScssMapEntry& entry : other) {
    const auto canonical_key = canonical_static_scss_map_key(entry.key);
    if (!canonical_key) return std::nullopt;
    const MapEntryLookup lookup = static_scss_map_entry_index(entries, *canonical_key);
    switch (lookup.kind) {
    case MapEntryLookup::Kind::Unknown:
      return std::nullopt;
    case MapEntryLookup::Kind::Found:
      entries[lookup.index].value = entry.value;
      break;
    case MapEntryLookup::Kind::NotFound:
      entries.push_back(entry);
      break;
    }
  }
  return entries;
}

// Starts the depth count at 0, which keeps the counter out of the public signature.
std::optional<Entries>
static_scss_deep_merge_map_entries(Entries entries, std::span<const StaticScssMapEntry> other) {
  return deep_merge(std::move(entries), other, 0);
}

// Handles one key of the path per call and recurses with the rest. For the path a, b on (a: (b: 1,
// c: 2)), the first call finds a, the second erases b from the inner map, and a is written back
// holding only c: 2.
std::optional<Entries> static_scss_deep_remove_map_entries(Entries entries,
                                                           std::span<const std::string> path) {
  if (path.empty()) return std::nullopt;
  const auto key = canonical_static_scss_map_key(path.front());
  if (!key) return std::nullopt;
  const MapEntryLookup lookup = static_scss_map_entry_index(entries, *key);
  switch (lookup.kind) {
  case MapEntryLookup::Kind::Unknown:
    return std::nullopt;
  case MapEntryLookup::Kind::NotFound:
    // Sass adds the missing key with a null value on the way to a deeper
    // key; the call stays rather than lose that entry.
    if (path.size() > 1) return std::nullopt;
    return entries;
  case MapEntryLookup::Kind::Found:
    break;
  }
  if (path.size() == 1) {
    // Erasing keeps the order of the remaining entries. The cast is there because iterator
    // arithmetic takes a signed offset.
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(lookup.index));
    return entries;
  }
  // A reference into the list, valid to the end because no entry is added or erased after this
  // point; assigning to it updates the entry in place.
  std::string& value = entries[lookup.index].value;
  if (auto nested = parse_static_scss_map_entries(value)) {
    // At least two keys are left here, so the shortened path is never empty and the empty-path
    // refusal above cannot be hit by the recursion.
    auto removed = static_scss_deep_remove_map_entries(std::move(*nested), path.subspan(1));
    if (!removed) return std::nullopt;
    value = static_scss_render_map_entries(*removed);
    return entries;
  }
  // A single value has nothing below it to remove.
  if (collection::static_scss_collection_member_is_static(value)) return entries;
  return std::nullopt;
}

// Each step replaces the current text with the value found in it. For map-get((a: (b: 1)), a, b)
// the text goes from the whole map to (b: 1) and then to 1.
std::optional<std::string>
parse_static_scss_map_get_value_with_name(std::string_view call, std::string_view function_name) {
  const auto arguments = parse_whole_function_value_arguments(call, function_name);
  if (!arguments || arguments->size() < 2) return std::nullopt;
  std::string current(trim_white_space((*arguments)[0]));
  for (std::size_t at = 1; at < arguments->size(); ++at) {
    const auto key = canonical_static_scss_map_key((*arguments)[at]);
    if (!key) return std::nullopt;
    auto value = collection::static_scss_map_entry_value(current, *key);
    // A step that yields no value leaves the call as written, and no null is produced for it.
    if (!value) return std::nullopt;
    current = std::move(*value);
  }
  return current;
}

std::optional<std::string>
parse_static_scss_map_has_key_value_with_name(std::string_view call,
                                              std::string_view function_name) {
  const auto arguments = parse_whole_function_value_arguments(call, function_name);
  if (!arguments || arguments->size() < 2) return std::nullopt;
  // All keys are made canonical before the walk begins, so an unreadable key late in the path
  // refuses the call even if an earlier step would have settled the answer.
  const auto keys = canonical_keys(std::span(*arguments).subspan(1));
  if (!keys) return std::nullopt;
  std::string current(trim_white_space((*arguments)[0]));
  // Stops one short of the last key, which is tested and not followed. With a single key the loop
  // does not run and the outer map itself is tested.
  for (std::size_t at = 0; at + 1 < keys->size(); ++at) {
    auto value = collection::static_scss_map_entry_value(current, (*keys)[at]);
    if (!value) return "false";
    current = std::move(*value);
  }
  return collection::static_scss_map_contains_key(current, keys->back()) ? "true" : "false";
}

std::optional<std::string>
parse_static_scss_map_keys_value_with_name(std::string_view call, std::string_view function_name) {
  return entry_texts(call, function_name, &StaticScssMapEntry::key);
}

std::optional<std::string>
parse_static_scss_map_values_value_with_name(std::string_view call,
                                             std::string_view function_name) {
  return entry_texts(call, function_name, &StaticScssMapEntry::value);
}

std::optional<std::string>
parse_static_scss_map_merge_value_with_name(std::string_view call, std::string_view function_name) {
  const auto arguments = parse_whole_function_value_arguments(call, function_name);
  if (!arguments || arguments->size() < 2) return std::nullopt;
  auto entries = parse_static_scss_map_entries(arguments->front());
  const auto other = parse_static_scss_map_entries(arguments->back());
  if (!entries || !other) return std::nullopt;
  // The keys between the first and last argument. Two arguments give an empty path, a merge at the
  // top level; map-merge(m, a, b, n) gives the path a, b. The size check above keeps the
  // subtraction from wrapping.
  const auto path = std::span(*arguments).subspan(1, arguments->size() - 2);
  return written(
      collection::static_scss_update_nested_map_entries(std::move(*entries), path, *other));
}

std::optional<std::string>
parse_static_scss_map_remove_value_with_name(std::string_view call,
                                             std::string_view function_name) {
  const auto arguments = parse_whole_function_value_arguments(call, function_name);
  if (!arguments || arguments->size() < 2) return std::nullopt;
  const auto entries = parse_static_scss_map_entries(arguments->front());
  const auto keys = canonical_keys(std::span(*arguments).subspan(1));
  if (!entries || !keys) return std::nullopt;
  Entries kept;
  for (const StaticScssMapEntry& entry : *entries) {
    const auto key = canonical_static_scss_map_key(entry.key);
    // Without a canonical form it cannot be told whether this entry is one of those to remove, so
    // the call is refused rather than guessing that it stays.
    if (!key) return std::nullopt;
    // Membership is all that counts, so a key named twice or one the map lacks does no harm:
    // removing "a" and c from (a: 1, b: 2) keeps b: 2.
    if (std::find(keys->begin(), keys->end(), *key) == keys->end()) kept.push_back(entry);
  }
  return static_scss_render_map_entries(kept);
}

// A handler receives nothing but the call text, so the global name with a dash and the module name
// with a dot each need their own function to supply the name the call is parsed against.
std::optional<std::string> parse_static_scss_map_get_value(std::string_view call) {
  return parse_static_scss_map_get_value_with_name(call, "map-get");
}
std::optional<std::string> parse_static_scss_map_get_namespaced_value(std::string_view call) {
  return parse_static_scss_map_get_value_with_name(call, "map.get");
}
std::optional<std::string> parse_static_scss_map_has_key_value(std::string_view call) {
  return parse_static_scss_map_has_key_value_with_name(call, "map-has-key");
}
std::optional<std::string> parse_static_scss_map_has_key_namespaced_value(std::string_view call) {
  return parse_static_scss_map_has_key_value_with_name(call, "map.has-key");
}
std::optional<std::string> parse_static_scss_map_keys_value(std::string_view call) {
  return parse_static_scss_map_keys_value_with_name(call, "map-keys");
}
std::optional<std::string> parse_static_scss_map_keys_namespaced_value(std::string_view call) {
  return parse_static_scss_map_keys_value_with_name(call, "map.keys");
}
std::optional<std::string> parse_static_scss_map_values_value(std::string_view call) {
  return parse_static_scss_map_values_value_with_name(call, "map-values");
}
std::optional<std::string> parse_static_scss_map_values_namespaced_value(std::string_view call) {
  return parse_static_scss_map_values_value_with_name(call, "map.values");
}
std::optional<std::string> parse_static_scss_map_merge_value(std::string_view call) {
  return parse_static_scss_map_merge_value_with_name(call, "map-merge");
}
std::optional<std::string> parse_static_scss_map_merge_namespaced_value(std::string_view call) {
  return parse_static_scss_map_merge_value_with_name(call, "map.merge");
}
std::optional<std::string> parse_static_scss_map_remove_value(std::string_view call) {
  return parse_static_scss_map_remove_value_with_name(call, "map-remove");
}
std::optional<std::string> parse_static_scss_map_remove_namespaced_value(std::string_view call) {
  return parse_static_scss_map_remove_value_with_name(call, "map.remove");
}

std::optional<std::string>
parse_static_scss_map_deep_merge_namespaced_value(std::string_view call) {
  const auto arguments = parse_whole_function_value_arguments(call, "map.deep-merge");
  // Unlike the shallow merge, no key path is accepted between the two maps, so a third argument
  // refuses the call.
  if (!arguments || arguments->size() != 2) return std::nullopt;
  auto entries = parse_static_scss_map_entries((*arguments)[0]);
  const auto other = parse_static_scss_map_entries((*arguments)[1]);
  if (!entries || !other) return std::nullopt;
  return written(static_scss_deep_merge_map_entries(std::move(*entries), *other));
}

std::optional<std::string>
parse_static_scss_map_deep_remove_namespaced_value(std::string_view call) {
  const auto arguments = parse_whole_function_value_arguments(call, "map.deep-remove");
  if (!arguments || arguments->size() < 2) return std::nullopt;
  auto entries = parse_static_scss_map_entries(arguments->front());
  if (!entries) return std::nullopt;
  // The minimum of two arguments guarantees a path of at least one key. The keys go in as written;
  // the removal makes each canonical when it reaches that level.
  return written(
      static_scss_deep_remove_map_entries(std::move(*entries), std::span(*arguments).subspan(1)));
}

std::optional<std::string> parse_static_scss_map_set_value(std::string_view call) {
  const auto arguments = parse_whole_function_value_arguments(call, "map.set");
  if (!arguments || arguments->size() < 3) return std::nullopt;
  auto entries = parse_static_scss_map_entries(arguments->front());
  if (!entries) return std::nullopt;
  const std::size_t count = arguments->size();
  // The last two arguments are the key and the value, and what lies between them and the map is
  // the path. With map.set(m, a, b, 1) the count is 4, the path is a, the key b and the value 1;
  // with three arguments the path is empty.
  const auto path = std::span(*arguments).subspan(1, count - 3);
  return written(collection::static_scss_update_nested_map_entries(
      std::move(*entries), path, (*arguments)[count - 2], (*arguments)[count - 1]));
}

}  // namespace zavel_scss_eval::value_eval::map
