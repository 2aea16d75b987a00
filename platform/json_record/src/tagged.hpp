// Records that hold one of several alternatives (a `std::variant`), written
// as one object whose tag member ("kind", "status") names the alternative
// beside that alternative's own members. Field tables state records of one
// shape, so this form is laid out around them: one table per alternative and
// one tag per alternative, both in the order of the variant's alternatives.
//
// Invariant: the tag is written first; on reading it is found wherever it
// stands, and every other key is read through the alternative's table.
#pragma once

#include "json_record/src/record.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace json_record {

/// The tag key, the tags and the tables of a tagged form; `Tables` is a tuple
/// of one table per alternative.
template <std::size_t N, class Tables> struct TaggedForm {
  PlainKey tag_key;
  std::array<std::string_view, N> tags;
  Tables tables;
};

template <std::size_t N, class... Tables>
constexpr TaggedForm<N, std::tuple<Tables...>>
tagged_form(std::string_view tag_key, const std::array<std::string_view, N>& tags,
            Tables... tables) {
  static_assert(N == sizeof...(Tables), "one table per tag");
  return {PlainKey(tag_key), tags, std::tuple<Tables...>{tables...}};
}

namespace detail {

// Calls `action(std::integral_constant<std::size_t, I>{})` for the I in [0, N)
// that equals `index`.
template <std::size_t N, class Action> void with_index(std::size_t index, const Action& action) {
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((index == I && (action(std::integral_constant<std::size_t, I>{}), true)) || ...);
  }
  (std::make_index_sequence<N>());
}

}  // namespace detail

/// The index of `tag` among `tags`; when it is none of them, fails where the
/// reader stands with "unknown variant `x`, expected one of …".
template <class Tags>
std::size_t index_of_tag(JsonReader& reader, std::string_view tag, const Tags& tags) {
  const auto found = std::ranges::find(tags, tag);
  if (found == std::ranges::end(tags)) reader.fail(unknown_variant(tag, tags));
  return static_cast<std::size_t>(found - std::ranges::begin(tags));
}

/// The index among `tags` of member `tag_key` of the object that is the next
/// value, which stays unread. `expected` names that value when it is no
/// object. An unknown tag fails at the tag itself, so that the failure names
/// its path and place.
template <class Tags>
std::size_t peek_tag(JsonReader& reader, std::string_view tag_key, const Tags& tags,
                     std::string_view expected) {
  const std::string tag = reader.peek_member_text(tag_key, expected);
  const auto found = std::ranges::find(tags, tag);
  if (found != std::ranges::end(tags))
    return static_cast<std::size_t>(found - std::ranges::begin(tags));
  reader.begin_object(expected);
  while (const auto key = reader.next_key()) {
    if (*key == tag_key) return index_of_tag(reader, reader.read_string(), tags);
    reader.skip_value();
  }
  assert(false && "the object lost the tag that was peeked");
  return 0;
}

/// Makes `variant` hold a value-initialised alternative number `index`.
template <class Variant> void emplace_alternative(Variant& variant, std::size_t index) {
  detail::with_index<std::variant_size_v<Variant>>(
      index, [&variant](auto at) { variant.template emplace<decltype(at)::value>(); });
}

/// Writes `variant` as {<tag key>: <its tag>, <the members of its alternative>}.
template <class Variant, std::size_t N, class Tables>
void write_tagged(JsonSink& sink, const Variant& variant, const TaggedForm<N, Tables>& form) {
  static_assert(N == std::variant_size_v<Variant>, "one tag per alternative");
  sink.begin_object();
  sink.string_member(form.tag_key, form.tags[variant.index()]);
  detail::with_index<N>(variant.index(), [&](auto at) {
    constexpr std::size_t I = decltype(at)::value;
    write_members(sink, std::get<I>(variant), std::get<I>(form.tables));
  });
  sink.end_object();
}

/// Reads the object that is the next value into alternative number `index`
/// of `variant`, through that alternative's table.
template <class Variant, std::size_t N, class Tables>
void read_alternative(JsonReader& reader, Variant& variant, std::size_t index,
                      const TaggedForm<N, Tables>& form) {
  static_assert(N == std::variant_size_v<Variant>, "one tag per alternative");
  detail::with_index<N>(index, [&](auto at) {
    constexpr std::size_t I = decltype(at)::value;
    read_object(reader, variant.template emplace<I>(), std::get<I>(form.tables));
  });
}

/// Reads `variant` from its object form, as `write_tagged` gives it, in any
/// key order; `expected` names the value when it is no object.
template <class Variant, std::size_t N, class Tables>
void read_tagged(JsonReader& reader, Variant& variant, const TaggedForm<N, Tables>& form,
                 std::string_view expected) {
  read_alternative(reader, variant, peek_tag(reader, form.tag_key, form.tags, expected), form);
}

}  // namespace json_record
