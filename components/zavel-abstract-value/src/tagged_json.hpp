// The JSON form of the records that hold one of several alternatives (a
// `std::variant` shape): one object whose "kind" member names the
// alternative, beside that alternative's own members. Field tables state
// records of one shape, so this form is laid out here around them: one
// `json_record` table per alternative, in the order of the variant's
// alternatives, and one kind label per alternative in the same order.
//
// Invariant: "kind" is written first; on reading it is found wherever it
// stands, and every other key is read through the alternative's table.
#pragma once

#include "json_record/src/record.hpp"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace zavel_abstract_value::tagged_json {

using json_reader::JsonReader;
using json_writer::JsonSink;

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

/// "struct variant <type_name>::<Variant>", where the variant name is `tag`
/// with an upper-case first letter (kind labels are the variant names in
/// camel case): how failures name a variant expected as an object.
inline std::string struct_variant_name(std::string_view type_name, std::string_view tag) {
  std::string variant(tag);
  if (!variant.empty()) {
    variant[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(variant[0])));
  }
  return "struct variant " + std::string(type_name) + "::" + variant;
}

/// The index of `tag` among `labels`; when it is none of them, fails where
/// the reader stands with "unknown variant `x`, expected one of …".
template <class Labels>
std::size_t index_of_tag(JsonReader& reader, std::string_view tag, const Labels& labels) {
  const auto found = std::ranges::find(labels, tag);
  if (found == std::ranges::end(labels)) reader.fail(json_record::unknown_variant(tag, labels));
  return static_cast<std::size_t>(found - std::ranges::begin(labels));
}

/// The index among `labels` of the "kind" of the object that is the next
/// value, which stays unread. `expected` names that value when it is no
/// object. An unknown kind fails at the tag itself, so that the failure names
/// its path and place.
template <class Labels>
std::size_t peek_tag(JsonReader& reader, std::string_view expected, const Labels& labels) {
  const std::string tag = reader.peek_member_text("kind", expected);
  const auto found = std::ranges::find(labels, tag);
  if (found != std::ranges::end(labels)) {
    return static_cast<std::size_t>(found - std::ranges::begin(labels));
  }
  reader.begin_object(expected);
  while (const auto key = reader.next_key()) {
    if (*key == "kind") return index_of_tag(reader, reader.read_string(), labels);
    reader.skip_value();
  }
  assert(false && "the object lost the tag that was peeked");
  return 0;
}

/// Makes `shape` hold a value-initialised alternative number `index`.
template <class Variant> void emplace_alternative(Variant& shape, std::size_t index) {
  detail::with_index<std::variant_size_v<Variant>>(
      index, [&shape](auto at) { shape.template emplace<decltype(at)::value>(); });
}

/// Writes `shape` as {"kind": <its label>, <the members of its alternative>}.
template <class Variant, class Labels, class Tables>
void write_tagged(JsonSink& sink, const Variant& shape, const Labels& labels,
                  const Tables& tables) {
  static_assert(std::tuple_size_v<Tables> == std::variant_size_v<Variant>,
                "one table per alternative");
  sink.begin_object();
  sink.key("kind");
  sink.string(labels[shape.index()]);
  detail::with_index<std::variant_size_v<Variant>>(shape.index(), [&](auto at) {
    constexpr std::size_t I = decltype(at)::value;
    json_record::write_members(sink, std::get<I>(shape), std::get<I>(tables));
  });
  sink.end_object();
}

/// Reads the object that is the next value into alternative number `index` of
/// `shape`, through that alternative's table.
template <class Variant, class Tables>
void read_alternative(JsonReader& reader, Variant& shape, std::size_t index, const Tables& tables) {
  static_assert(std::tuple_size_v<Tables> == std::variant_size_v<Variant>,
                "one table per alternative");
  detail::with_index<std::variant_size_v<Variant>>(index, [&](auto at) {
    constexpr std::size_t I = decltype(at)::value;
    json_record::read_object(reader, shape.template emplace<I>(), std::get<I>(tables));
  });
}

/// Reads `shape` from its object form, as `write_tagged` gives it, in any key
/// order; `expected` names the value when it is no object.
template <class Variant, class Labels, class Tables>
void read_tagged(JsonReader& reader, Variant& shape, std::string_view expected,
                 const Labels& labels, const Tables& tables) {
  read_alternative(reader, shape, peek_tag(reader, expected, labels), tables);
}

}  // namespace zavel_abstract_value::tagged_json
