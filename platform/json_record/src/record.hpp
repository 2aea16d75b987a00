// Records written and read through one table of their fields. A record's
// table lists, in key order, each JSON key with the member it holds and the
// rule for an absent value; the record's writer and, where it is read, its
// reader both come from that table, so no record lists its fields twice.
//
//   constexpr auto SPAN = json_record::table<ParserByteSpanV0>(
//       json_record::field("start", &ParserByteSpanV0::start),
//       json_record::field("end", &ParserByteSpanV0::end));
//   void write_json(JsonSink& sink, const ParserByteSpanV0& span) {
//     json_record::write_object(sink, span, SPAN);
//   }
//
// A member's JSON form follows from its type: texts, booleans and integers
// as themselves, enumerations by their texts (`base::enum_texts`), optionals
// as their value or null, vectors and sets as arrays, maps with text keys as
// objects, and any other type as a record through its own `write_json` and
// `read_json`, found by argument-dependent lookup (so a file-local record's
// functions are `static`, not in an anonymous namespace). A field may name
// a codec of its own where the form is irregular.
//
// Reading goes through the pull reader, so a failure carries the place it
// was found and the path to the value ("styles[3].path"). Keys the table does
// not list are read as JSON and skipped; a key given twice fails with
// "duplicate field `k`", a required key left out with "missing field `k`"
// just after the object's closing brace, a value of the wrong shape with
// "invalid type: …, expected …", where a record is expected as the table's
// expectation text ("struct X").
//
// A table's keys are `PlainKey`s: a table is a constant, so each key is
// checked to need no escape when the program is compiled, and a text sink
// copies it without looking at its bytes.
//
// Invariant: keys come out in table order, and a record written and read
// back through its table is equal to itself.
#pragma once

#include "base/src/enum_text.hpp"
#include "json_reader/src/json_reader.hpp"
#include "json_writer/src/json_writer.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace json_record {

using json_reader::JsonReader;
using json_reader::JsonReadError;
using json_writer::JsonSink;
using json_writer::PlainKey;

namespace detail {

template <class T> inline constexpr bool is_optional = false;
template <class T> inline constexpr bool is_optional<std::optional<T>> = true;

template <class T>
concept TextMap = requires {
  typename T::mapped_type;
}
&&std::is_convertible_v<const typename T::key_type&, std::string_view>;

template <class T>
concept Text = std::is_convertible_v<const T&, std::string_view>;

template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

// How failures name an integer type: "u64", "i32", ...
template <Integer T> constexpr std::string_view integer_expectation() {
  constexpr std::array<std::string_view, 4> unsigned_names{"u8", "u16", "u32", "u64"};
  constexpr std::array<std::string_view, 4> signed_names{"i8", "i16", "i32", "i64"};
  constexpr std::size_t index = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3;
  return std::is_signed_v<T> ? signed_names[index] : unsigned_names[index];
}

template <class T> inline constexpr bool is_vector = false;
template <class T> inline constexpr bool is_vector<std::vector<T>> = true;
template <class T> inline constexpr bool is_set = false;
template <class T> inline constexpr bool is_set<std::set<T>> = true;

}  // namespace detail

/// The failure text for `text`, which is none of the `texts` a value may take:
/// "unknown variant `x`, expected one of `a`, `b`" (with one text, "expected
/// `a`").
template <class Texts> std::string unknown_variant(std::string_view text, const Texts& texts) {
  std::string message = "unknown variant `" + std::string(text) + "`, expected ";
  message += texts.size() == 1 ? "`" : "one of `";
  bool is_first = true;
  for (const std::string_view known : texts) {
    if (!is_first) message += "`, `";
    message += known;
    is_first = false;
  }
  return message + "`";
}

template <class Key, class T> void write_member(JsonSink& sink, const Key& key, const T& value);

/// Writes `value` in the JSON form of its type.
template <class T> void write_value(JsonSink& sink, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    sink.boolean(value);
  } else if constexpr (detail::Integer<T> && std::is_unsigned_v<T>) {
    sink.unsigned_integer(value);
  } else if constexpr (detail::Integer<T>) {
    sink.signed_integer(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    sink.floating(static_cast<double>(value));
  } else if constexpr (base::TextEnum<T>) {
    sink.string(base::enum_text(value));
  } else if constexpr (detail::Text<T>) {
    sink.string(value);
  } else if constexpr (detail::is_optional<T>) {
    if (value) {
      write_value(sink, *value);
    } else {
      sink.null();
    }
  } else if constexpr (detail::TextMap<T>) {
    sink.begin_object();
    for (const auto& [key, item] : value) write_member(sink, key, item);
    sink.end_object();
  } else if constexpr (requires {
                         value.begin();
                         value.end();
                       }) {
    sink.begin_array();
    for (const auto& item : value) write_value(sink, item);
    sink.end_array();
  } else {
    write_json(sink, value);
  }
}

/// Reads `value` from the JSON form of its type.
template <class T> void read_value(JsonReader& reader, T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    value = reader.read_boolean();
  } else if constexpr (detail::Integer<T> && std::is_unsigned_v<T>) {
    value = static_cast<T>(
        reader.read_unsigned(std::numeric_limits<T>::max(), detail::integer_expectation<T>()));
  } else if constexpr (detail::Integer<T>) {
    value = static_cast<T>(reader.read_signed(std::numeric_limits<T>::min(),
                                              std::numeric_limits<T>::max(),
                                              detail::integer_expectation<T>()));
  } else if constexpr (std::is_same_v<T, double>) {
    value = reader.read_double("f64");
  } else if constexpr (base::TextEnum<T>) {
    const std::string text = reader.read_string();
    const std::optional<T> found = base::enum_from_text<T>(text);
    if (!found) reader.fail(unknown_variant(text, base::ENUM_TEXTS<T>));
    value = *found;
  } else if constexpr (std::is_same_v<T, std::string>) {
    value = reader.read_string();
  } else if constexpr (detail::is_optional<T>) {
    if (reader.read_null()) {
      value.reset();
    } else {
      read_value(reader, value.emplace());
    }
  } else if constexpr (detail::TextMap<T>) {
    reader.begin_object("a map");
    while (const auto key = reader.next_key()) {
      typename T::mapped_type item{};
      read_value(reader, item);
      value.insert_or_assign(typename T::key_type(*key), std::move(item));
    }
  } else if constexpr (detail::is_vector<T>) {
    reader.begin_array();
    while (reader.next_element()) read_value(reader, value.emplace_back());
  } else if constexpr (detail::is_set<T>) {
    reader.begin_array();
    while (reader.next_element()) {
      typename T::value_type item{};
      read_value(reader, item);
      value.insert(std::move(item));
    }
  } else {
    read_json(reader, value);
  }
}

/// Writes one member of the object being written, its value in the JSON form
/// of its type: for hand-written writers of documents that are no record, and
/// for every field of a table. `key` is a `PlainKey` (a table's key) or a
/// text. Texts and unsigned integers, most members of a report, go as one
/// event with their key.
template <class Key, class T> void write_member(JsonSink& sink, const Key& key, const T& value) {
  if constexpr (detail::Integer<T> && std::is_unsigned_v<T>) {
    sink.unsigned_integer_member(key, value);
  } else if constexpr (base::TextEnum<T>) {
    sink.string_member(key, base::enum_text(value));
  } else if constexpr (detail::Text<T>) {
    sink.string_member(key, value);
  } else {
    sink.key(key);
    write_value(sink, value);
  }
}

/// A member's JSON form as its type gives it.
struct ValueCodec {
  template <class T> static void write(JsonSink& sink, const T& value) { write_value(sink, value); }
  template <class T> static void read(JsonReader& reader, T& value) { read_value(reader, value); }
};

/// When a field's key is written.
enum class Presence : uint8_t {
  /// Always; an optional member is written as null when absent. Reading
  /// requires the key unless the member is optional (then absent and null
  /// both read as none).
  Always,
  /// Only when the optional member holds a value; absent or null reads as none.
  OmittedWhenAbsent,
  /// Only when the member differs from a value-initialised one (false, 0, an
  /// empty list); absent reads as that value.
  OmittedWhenDefault,
  /// Always; absent reads as a value-initialised member, for input records
  /// whose keys may all be left out.
  DefaultedWhenAbsent,
};

/// A key and the member it holds. `Codec` has static `write(JsonSink&, const
/// Member&)` and, for records that are read, `read(JsonReader&, Member&)`.
template <class Record, class Member, Presence P, class Codec> struct MemberField {
  PlainKey key;
  Member Record::*member;
  [[no_unique_address]] Codec codec{};
};

/// A key whose value is computed from the whole record when it is written
/// (a count of a list, a label of a member); reading skips it.
template <class Compute> struct ComputedField {
  PlainKey key;
  Compute compute;
};

/// A key whose value is the same for every record (a schema version, a fixed
/// product name, a fixed list); reading skips it.
template <class Value> struct ConstantField {
  PlainKey key;
  Value value;
};

template <class Record, class Member>
constexpr MemberField<Record, Member, Presence::Always, ValueCodec> field(std::string_view key,
                                                                          Member Record::*member) {
  return {PlainKey(key), member};
}

template <class Record, class Member, class Codec>
constexpr MemberField<Record, Member, Presence::Always, Codec>
field(std::string_view key, Member Record::*member, Codec codec) {
  return {PlainKey(key), member, codec};
}

template <class Record, class Member>
requires detail::is_optional<Member>
constexpr MemberField<Record, Member, Presence::OmittedWhenAbsent, ValueCodec>
omit_absent(std::string_view key, Member Record::*member) {
  return {PlainKey(key), member};
}

template <class Record, class Member>
constexpr MemberField<Record, Member, Presence::OmittedWhenDefault, ValueCodec>
omit_default(std::string_view key, Member Record::*member) {
  return {PlainKey(key), member};
}

template <class Record, class Member>
constexpr MemberField<Record, Member, Presence::DefaultedWhenAbsent, ValueCodec>
defaulted(std::string_view key, Member Record::*member) {
  return {PlainKey(key), member};
}

template <class Compute>
constexpr ComputedField<Compute> computed(std::string_view key, Compute compute) {
  return {PlainKey(key), compute};
}

template <class Value> constexpr ConstantField<Value> constant(std::string_view key, Value value) {
  return {PlainKey(key), value};
}

/// A key that is read into its member when given and never written: for a
/// payload that rides along in input records but no writer states.
template <class Record, class Member> struct ReadOnlyField {
  PlainKey key;
  Member Record::*member;
};

template <class Record, class Member>
constexpr ReadOnlyField<Record, Member> read_only(std::string_view key, Member Record::*member) {
  return {PlainKey(key), member};
}

/// "schemaVersion" and "product", the keys a versioned record opens with,
/// for records that hold neither because both are fixed for the record.
constexpr auto product_header(std::string_view schema_version, std::string_view product) {
  return std::tuple{constant("schemaVersion", schema_version), constant("product", product)};
}

/// A field written only when `is_written(record)` holds, for keys that a
/// record's own state leaves out (a payload that only some kinds carry);
/// reading takes the key when it is there and requires it nowhere.
template <class Predicate, class Field> struct ConditionalField {
  Predicate is_written;
  Field field;
  PlainKey key = field.key;
};

template <class Predicate, class Field>
constexpr ConditionalField<Predicate, Field> when(Predicate is_written, Field field) {
  return {is_written, field};
}

namespace detail {

template <class Item> constexpr auto as_tuple(Item item) { return std::tuple<Item>{item}; }
template <class... Items> constexpr auto as_tuple(std::tuple<Items...> items) { return items; }

}  // namespace detail

/// Fields that several tables share (a header, a group of context keys),
/// which may hold groups of their own; `table` lays a group's fields out in
/// place.
template <class... Items> constexpr auto group(Items... items) {
  return std::tuple_cat(detail::as_tuple(items)...);
}

/// The fields of `Record` in key order, and what a value of the wrong shape
/// is expected to be in read failures. A positional record also reads from
/// an array of its fields' values in table order.
template <class Record, class... Fields> struct Table {
  std::string_view expectation;
  std::tuple<Fields...> fields;
  bool is_positional = false;
};

namespace detail {

template <class Record, class... Fields>
constexpr Table<Record, Fields...> make_table(std::string_view expectation,
                                              std::tuple<Fields...> fields,
                                              bool is_positional = false) {
  return {expectation, fields, is_positional};
}

}  // namespace detail

/// The table of a record that is written, or read where "an object" names it
/// well enough in failures.
template <class Record, class... Items> constexpr auto table(Items... items) {
  return detail::make_table<Record>("an object", std::tuple_cat(detail::as_tuple(items)...));
}

/// The table of a record whose read failures name it: `expectation` is the
/// whole text, as "struct ZavelResolverTsconfigPathMappingV0".
template <class Record, class... Items>
constexpr auto named_table(std::string_view expectation, Items... items) {
  return detail::make_table<Record>(expectation, std::tuple_cat(detail::as_tuple(items)...));
}

/// The table of a record read from an object or, positionally, from an array
/// that holds every field's value in table order (an optional one may be
/// null); an array of any other length fails with "invalid length N,
/// expected <expectation> with M elements" after its closing bracket.
/// Documents written by tools that store records as tuples take this form.
template <class Record, class... Items>
constexpr auto positional_table(std::string_view expectation, Items... items) {
  return detail::make_table<Record>(expectation, std::tuple_cat(detail::as_tuple(items)...), true);
}

namespace detail {

// One member written by `Codec`; the plain codec goes through `write_member`,
// which sends a text or an unsigned integer with its key as one event.
template <class Codec, class T>
void write_coded_member(JsonSink& sink, PlainKey key, const T& value) {
  if constexpr (std::is_same_v<Codec, ValueCodec>) {
    write_member(sink, key, value);
  } else {
    sink.key(key);
    Codec::write(sink, value);
  }
}

// `Owner` is the record or one of its bases, so that records sharing a
// group of members through a base share its fields too.
template <class Record, class Owner, class Member, Presence P, class Codec>
void write_field(JsonSink& sink, const Record& record,
                 const MemberField<Owner, Member, P, Codec>& field) {
  const Member& member = record.*field.member;
  if constexpr (P == Presence::OmittedWhenAbsent) {
    if (member) write_coded_member<Codec>(sink, field.key, *member);
  } else {
    if constexpr (P == Presence::OmittedWhenDefault) {
      if (member == Member{}) return;
    }
    write_coded_member<Codec>(sink, field.key, member);
  }
}

template <class Record, class Compute>
void write_field(JsonSink& sink, const Record& record, const ComputedField<Compute>& field) {
  write_member(sink, field.key, field.compute(record));
}

template <class Record, class Member>
void write_field(JsonSink&, const Record&, const ReadOnlyField<Record, Member>&) {}

template <class Record, class Value>
void write_field(JsonSink& sink, const Record&, const ConstantField<Value>& field) {
  write_member(sink, field.key, field.value);
}

template <class Record, class Predicate, class Field>
void write_field(JsonSink& sink, const Record& record,
                 const ConditionalField<Predicate, Field>& conditional) {
  if (conditional.is_written(record)) write_field(sink, record, conditional.field);
}

template <class Record, class Owner, class Member, Presence P, class Codec>
void read_field(JsonReader& reader, Record& record,
                const MemberField<Owner, Member, P, Codec>& field) {
  Member& value = record.*field.member;
  if constexpr (P == Presence::OmittedWhenAbsent) {
    if (reader.read_null()) {
      value.reset();
    } else {
      Codec::read(reader, value.emplace());
    }
  } else {
    Codec::read(reader, value);
  }
}

template <class Record, class Compute>
void read_field(JsonReader& reader, Record&, const ComputedField<Compute>&) {
  reader.skip_value();
}

template <class Record, class Member>
void read_field(JsonReader& reader, Record& record, const ReadOnlyField<Record, Member>& field) {
  read_value(reader, record.*field.member);
}

template <class Record, class Value>
void read_field(JsonReader& reader, Record&, const ConstantField<Value>&) {
  reader.skip_value();
}

template <class Record, class Predicate, class Field>
void read_field(JsonReader& reader, Record& record,
                const ConditionalField<Predicate, Field>& conditional) {
  read_field(reader, record, conditional.field);
}

template <class Predicate, class Field>
constexpr bool is_required(const ConditionalField<Predicate, Field>&) {
  return false;
}

template <class Record, class Member, Presence P, class Codec>
constexpr bool is_required(const MemberField<Record, Member, P, Codec>&) {
  return P == Presence::Always && !is_optional<Member>;
}

template <class Compute> constexpr bool is_required(const ComputedField<Compute>&) { return false; }

template <class Value> constexpr bool is_required(const ConstantField<Value>&) { return false; }

template <class Record, class Member>
constexpr bool is_required(const ReadOnlyField<Record, Member>&) {
  return false;
}

}  // namespace detail

/// Writes the members of `record` in table order, without the braces: for a
/// record laid out inside an object that its caller opens.
template <class Record, class... Fields>
void write_members(JsonSink& sink, const Record& record, const Table<Record, Fields...>& table) {
  std::apply([&](const auto&... field) { (detail::write_field(sink, record, field), ...); },
             table.fields);
}

namespace detail {

template <class Field> inline constexpr bool is_unsigned_integer_field = false;
template <class Record, class Member>
inline constexpr bool
    is_unsigned_integer_field<MemberField<Record, Member, Presence::Always, ValueCodec>> =
        (Integer<Member> && std::is_unsigned_v<Member>);
template <class Record, class Member>
inline constexpr bool is_unsigned_integer_field<
    MemberField<Record, Member, Presence::DefaultedWhenAbsent, ValueCodec>> =
    (Integer<Member> && std::is_unsigned_v<Member>);

}  // namespace detail

/// Writes `record` as one object; a record of unsigned integers only (a
/// position, a span) as one event.
template <class Record, class... Fields>
void write_object(JsonSink& sink, const Record& record, const Table<Record, Fields...>& table) {
  if constexpr (sizeof...(Fields) > 0 && (detail::is_unsigned_integer_field<Fields> && ...)) {
    const auto members = std::apply(
        [&](const auto&... field) {
          return std::array{json_writer::UnsignedIntegerMember{field.key, record.*field.member}...};
        },
        table.fields);
    sink.unsigned_integer_object(members);
  } else {
    sink.begin_object();
    write_members(sink, record, table);
    sink.end_object();
  }
}

namespace detail {

// Calls `read(field, index)` for the field of `fields` whose key is `key`,
// and tells whether there is one.
template <class... Fields, class Read>
bool read_listed_field(const std::tuple<Fields...>& fields, std::string_view key,
                       const Read& read) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return ([&] {
      const auto& field = std::get<I>(fields);
      if (field.key != key) return false;
      read(field, I);
      return true;
    }() || ...);
  }
  (std::index_sequence_for<Fields...>());
}

}  // namespace detail

namespace detail {

// Reads the array form of a positional record.
template <class Record, class... Fields>
void read_positional(JsonReader& reader, Record& record, const Table<Record, Fields...>& table) {
  constexpr std::size_t count = sizeof...(Fields);
  std::size_t length = 0;
  reader.begin_array(table.expectation);
  const bool is_whole = std::apply(
      [&](const auto&... field) {
        return ((reader.next_element() && (read_field(reader, record, field), ++length, true)) &&
                ...);
      },
      table.fields);
  if (is_whole) {
    for (; reader.next_element(); ++length) reader.skip_value();
  }
  if (length != count) {
    reader.fail("invalid length " + std::to_string(length) + ", expected " +
                std::string(table.expectation) + " with " + std::to_string(count) +
                (count == 1 ? " element" : " elements"));
  }
}

}  // namespace detail

/// Reads one object into `record`, which starts value-initialised; a
/// positional record reads from an array too.
template <class Record, class... Fields>
void read_object(JsonReader& reader, Record& record, const Table<Record, Fields...>& table) {
  constexpr std::size_t count = sizeof...(Fields);
  std::array<bool, count> is_seen{};
  if (table.is_positional && reader.peek_kind() == json_reader::JsonValueKind::Array) {
    detail::read_positional(reader, record, table);
    return;
  }
  reader.begin_object(table.expectation);
  while (const auto key = reader.next_key()) {
    const bool is_listed =
        detail::read_listed_field(table.fields, *key, [&](const auto& field, std::size_t index) {
          if (is_seen[index]) reader.fail("duplicate field `" + std::string(field.key) + "`");
          is_seen[index] = true;
          detail::read_field(reader, record, field);
        });
    if (!is_listed) reader.skip_value();
  }
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (
        [&] {
          const auto& field = std::get<I>(table.fields);
          if (detail::is_required(field) && !is_seen[I]) {
            reader.fail("missing field `" + std::string(field.key) + "`");
          }
        }(),
        ...);
  }
  (std::make_index_sequence<count>());
}

// Lenient reading, for input that is taken as far as it makes sense (the
// editor's messages): a value of the wrong form is read past and leaves its
// member at its default instead of failing the read.

namespace detail {

// `integer` as a `T`, none outside its range.
template <Integer T> std::optional<T> integer_within(JsonReader::IntegerValue integer) {
  if (!integer.is_negative || integer.magnitude == 0) {
    if (integer.magnitude > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
      return std::nullopt;
    }
    return static_cast<T>(integer.magnitude);
  }
  if constexpr (std::is_unsigned_v<T>) {
    return std::nullopt;
  } else {
    // -(min + 1) is the largest magnitude below the minimum's, so nothing
    // here overflows.
    const auto below_minimum = static_cast<uint64_t>(-(std::numeric_limits<T>::min() + 1));
    if (integer.magnitude - 1 > below_minimum) return std::nullopt;
    return static_cast<T>(-static_cast<T>(integer.magnitude - 1) - 1);
  }
}

// Reads past the next value unless it is of `kind`; tells whether it is.
inline bool is_next_of_kind(JsonReader& reader, json_reader::JsonValueKind kind) {
  if (reader.peek_kind() == kind) return true;
  reader.skip_value();
  return false;
}

}  // namespace detail

/// Reads `value` when the next value has the JSON form of its type and tells
/// whether it had; any other value is read past and leaves `value` as it
/// was. Booleans, texts and integers within the type's range (no fraction,
/// no exponent) read as themselves; an optional reads a value of its item's
/// form and is none for anything else, null included; a vector reads an
/// array, keeping the elements of its item's form and skipping the others;
/// any other type is a record read through its own `read_lenient_json`
/// (which `read_lenient_object` gives), found by argument-dependent lookup.
template <class T> bool read_lenient_value(JsonReader& reader, T& value) {
  using json_reader::JsonValueKind;
  if constexpr (std::is_same_v<T, bool>) {
    if (!detail::is_next_of_kind(reader, JsonValueKind::Boolean)) return false;
    value = reader.read_boolean();
    return true;
  } else if constexpr (detail::Integer<T>) {
    const std::optional<JsonReader::IntegerValue> integer = reader.read_integer_if_any();
    const std::optional<T> within = integer ? detail::integer_within<T>(*integer) : std::nullopt;
    if (within) value = *within;
    return within.has_value();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!detail::is_next_of_kind(reader, JsonValueKind::String)) return false;
    value = reader.read_string();
    return true;
  } else if constexpr (detail::is_optional<T>) {
    typename T::value_type item{};
    if (!read_lenient_value(reader, item)) {
      value.reset();
      return false;
    }
    value = std::move(item);
    return true;
  } else if constexpr (detail::is_vector<T>) {
    if (!detail::is_next_of_kind(reader, JsonValueKind::Array)) return false;
    reader.begin_array();
    while (reader.next_element()) {
      typename T::value_type item{};
      if (read_lenient_value(reader, item)) value.push_back(std::move(item));
    }
    return true;
  } else {
    return read_lenient_json(reader, value);
  }
}

/// A key read by `read_lenient_value` into its member: absent or of the
/// wrong form, the member keeps its value-initialised default, and given
/// twice, its last value counts. A required one makes a record that lacks
/// it, or holds it in the wrong form, unreadable (so that a lenient array
/// skips that element). Only read, never written.
template <class Record, class Member, bool IsRequired> struct LenientField {
  static constexpr bool is_required = IsRequired;
  PlainKey key;
  Member Record::*member;
};

template <class Record, class Member>
constexpr LenientField<Record, Member, false> lenient(std::string_view key,
                                                      Member Record::*member) {
  return {PlainKey(key), member};
}

template <class Record, class Member>
constexpr LenientField<Record, Member, true> lenient_required(std::string_view key,
                                                              Member Record::*member) {
  return {PlainKey(key), member};
}

/// Reads the next value into `record`, which starts value-initialised, when
/// it is an object, through a table of lenient fields; keys the table does
/// not list are skipped. Tells whether the record is readable: false for a
/// value that is no object (read past) and for an object without one of its
/// required keys in the right form.
template <class Record, class... Fields>
bool read_lenient_object(JsonReader& reader, Record& record,
                         const Table<Record, Fields...>& table) {
  if (!detail::is_next_of_kind(reader, json_reader::JsonValueKind::Object)) return false;
  std::array<bool, sizeof...(Fields)> is_read{};
  reader.begin_object(table.expectation);
  while (const auto key = reader.next_key()) {
    const bool is_listed =
        detail::read_listed_field(table.fields, *key, [&](const auto& field, std::size_t index) {
          auto& member = record.*field.member;
          // A key given twice counts with its last value alone, as the
          // editor's own JSON reading has it.
          member = std::remove_cvref_t<decltype(member)>{};
          is_read[index] = read_lenient_value(reader, member);
        });
    if (!is_listed) reader.skip_value();
  }
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return ((!Fields::is_required || is_read[I]) && ...);
  }
  (std::index_sequence_for<Fields...>());
}

/// `text`, one JSON value or nothing (a value left out), read into a
/// value-initialised `Record` through `read_lenient_value`; the default
/// record for the empty text and for text that is no JSON.
template <class Record> Record read_lenient_record(std::string_view text) {
  Record record{};
  if (text.empty()) return record;
  if (!json_reader::read_json_text(
          text, [&record](JsonReader& reader) { read_lenient_value(reader, record); })) {
    return Record{};
  }
  return record;
}

/// Reads `text` as exactly one `Record` through its `read_json`; only
/// whitespace may surround it.
template <class Record> tl::expected<Record, JsonReadError> read_record(std::string_view text) {
  Record record{};
  auto read = json_reader::read_json_text(
      text, [&record](JsonReader& reader) { read_json(reader, record); });
  if (!read) return tl::make_unexpected(std::move(read.error()));
  return record;
}

}  // namespace json_record
