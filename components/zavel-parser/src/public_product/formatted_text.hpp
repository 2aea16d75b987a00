// The text of one JSON value of fixed shape, formatted directly in a text
// sink's layout rather than sent to it event by event: the index's fact
// lists, most of a report's bytes, are records of a few strings, integers,
// spans and ranges, whose keys are known when the program is compiled. The
// text is the same, byte for byte, as the sink's for the same events.
//
// Only the index's writer includes this: it pulls in the field-table library.
#pragma once

#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/public_product/index_record_fields.hpp"
#include "zavel-parser/src/public_product/index_records.hpp"
#include "zavel-parser/src/spans.hpp"
#include "zavel-parser/src/spans_fields.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace zavel_parser::public_product {

namespace formatted_text {

// Whether `T` is a list of texts, which a text sink writes as an array of
// strings.
template <class T> inline constexpr bool IS_TEXT_LIST = false;
template <class Item>
inline constexpr bool IS_TEXT_LIST<std::vector<Item>> =
    std::is_convertible_v<const Item&, std::string_view>;

// The field table a record is formatted from, all of whose fields are
// plain members; none for any other type.
template <class T> inline constexpr auto TABLE_OF = nullptr;
template <> inline constexpr auto TABLE_OF<spans::ParserByteSpanV0> = &spans::fields::BYTE_SPAN;
template <> inline constexpr auto TABLE_OF<spans::ParserPositionV0> = &spans::fields::POSITION;
template <> inline constexpr auto TABLE_OF<spans::ParserRangeV0> = &spans::fields::RANGE;
template <> inline constexpr auto TABLE_OF<ParserIndexAtRuleContextV0> = &fields::AT_RULE_CONTEXT;

template <class T>
inline constexpr bool HAS_TABLE = !std::is_null_pointer_v<std::remove_cv_t<decltype(TABLE_OF<T>)>>;

// Whether `T` is a list of records with a table.
template <class T> inline constexpr bool IS_RECORD_LIST = false;
template <class Item> inline constexpr bool IS_RECORD_LIST<std::vector<Item>> = HAS_TABLE<Item>;

// Whether `Field` of a table of `Record` is a plain member, written always
// in the JSON form of its type: the only kind formatted here.
template <class Record, class Field> inline constexpr bool IS_PLAIN_FIELD = false;
template <class Record, class Member>
inline constexpr bool
    IS_PLAIN_FIELD<Record, json_record::MemberField<Record, Member, json_record::Presence::Always,
                                                    json_record::ValueCodec>> = true;

// The deepest indentation a fixed-shape value's line takes, in levels.
inline constexpr std::size_t MAX_DEPTH = 15;

// A line feed and the indentation of `MAX_DEPTH` levels, copied as one block
// of this fixed size, one move of a vector register, of which the cursor
// then keeps the line's own part; the bytes past the cursor are free to hold
// anything.
inline constexpr std::size_t LINE_BLOCK = 32;
static_assert(1 + 2 * MAX_DEPTH <= LINE_BLOCK);
inline constexpr std::array<char, LINE_BLOCK> LINE_FEED_AND_SPACES = [] {
  std::array<char, LINE_BLOCK> text{};
  text.fill(' ');
  text[0] = '\n';
  return text;
}();

// A plain key quoted, with its colon and the space after it, padded to a
// multiple of 16 bytes and copied whole, as the line break is.
inline constexpr std::size_t MAX_KEY_BLOCK = json_writer::PlainKey::MAX_SIZE + 16;
template <const auto& Table, std::size_t At> struct KeyBlock {
  static constexpr std::string_view KEY = std::get<At>(Table.fields).key.text();
  // The size in the pretty layout; the compact one has no space.
  static constexpr std::size_t SIZE = KEY.size() + 4;
  static constexpr std::size_t BLOCK = (SIZE + 15) / 16 * 16;
  static constexpr std::array<char, BLOCK> TEXT = [] {
    std::array<char, BLOCK> text{};
    text[0] = '"';
    std::copy(KEY.begin(), KEY.end(), text.begin() + 1);
    text[KEY.size() + 1] = '"';
    text[KEY.size() + 2] = ':';
    text[KEY.size() + 3] = ' ';
    return text;
  }();
};

// The most text a record takes whose members are all unsigned integers or
// such records, as spans, positions and ranges are, written after one check
// for room; 0 for any other type.
template <class T> constexpr std::size_t fixed_room();

template <class Record, const auto& Table, std::size_t... At>
constexpr std::size_t fixed_members_room(std::index_sequence<At...>) {
  constexpr std::size_t rooms[] = {fixed_room<std::remove_cvref_t<
      decltype(std::declval<const Record&>().*std::get<At>(Table.fields).member)>>()...};
  std::size_t total = 2 + LINE_BLOCK;  // the brackets and the closing line break
  for (const std::size_t room : rooms) {
    if (room == 0) return 0;
    total += 1 + LINE_BLOCK + MAX_KEY_BLOCK + room;
  }
  return total;
}

template <class T> constexpr std::size_t fixed_room() {
  if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T> && !std::is_same_v<T, bool>) {
    return json_writer::MAX_UNSIGNED_DECIMAL_SIZE;
  } else if constexpr (HAS_TABLE<T>) {
    return fixed_members_room<T, *TABLE_OF<T>>(
        std::make_index_sequence<std::tuple_size_v<decltype(TABLE_OF<T>->fields)>>());
  } else {
    return 0;
  }
}

}  // namespace formatted_text

/// One value's text, reusing its buffer from value to value: strings,
/// booleans, unsigned integers, lists of strings, and records with a table
/// here and lists of them. Not thread-safe.
class FormattedText {
public:
  /// The deepest a value may start at: the index's facts have lines five
  /// levels deeper than their own (an at-rule context's range's positions).
  static constexpr std::size_t MAX_START_DEPTH = formatted_text::MAX_DEPTH - 5;

  /// Starts a new value, dropping the last one, at `depth` in `layout`: the
  /// depth `TextFormatter::begin_formatted_value` gives, at most
  /// `MAX_START_DEPTH`.
  void start(json_writer::Layout layout, std::size_t depth) {
    assert(depth <= MAX_START_DEPTH && "a fixed-shape value sits within a few levels");
    is_pretty_ = layout == json_writer::Layout::Pretty;
    depth_ = depth;
    is_first_ = true;
    cursor_ = buffer_.get();
  }

  /// The value written since `start`; a view into this object's buffer.
  std::string_view text() const& {
    return {buffer_.get(), static_cast<std::size_t>(cursor_ - buffer_.get())};
  }
  std::string_view text() && = delete;

  /// Begins another value after the last, the next member of the array
  /// that holds both: the comma and the line break before it.
  void begin_next_value() { cursor_ = put_member_start(room(MEMBER_START_ROOM)); }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }

  /// The key of field `At` of `Table` inside the innermost object.
  template <const auto& Table, std::size_t At> void key() {
    using Block = formatted_text::KeyBlock<Table, At>;
    char* out = put_member_start(room(MEMBER_START_ROOM + formatted_text::MAX_KEY_BLOCK));
    std::memcpy(out, Block::TEXT.data(), Block::BLOCK);
    cursor_ = out + Block::SIZE - (is_pretty_ ? 0 : 1);
  }

  /// A value after a key.
  template <class T> void value(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      string(value);
    } else if constexpr (std::is_same_v<T, bool>) {
      char* out = room(8);
      std::memcpy(out, value ? "true    " : "false   ", 8);
      cursor_ = out + (value ? 4 : 5);
    } else if constexpr (std::is_integral_v<T> && std::is_unsigned_v<T>) {
      cursor_ =
          json_writer::put_unsigned_decimal(room(json_writer::MAX_UNSIGNED_DECIMAL_SIZE), value);
    } else if constexpr (formatted_text::fixed_room<T>() != 0) {
      cursor_ = put_fixed_object<*formatted_text::TABLE_OF<T>>(
          room(formatted_text::fixed_room<T>()), value, depth_);
    } else if constexpr (formatted_text::HAS_TABLE<T>) {
      object<*formatted_text::TABLE_OF<T>>(value);
    } else if constexpr (formatted_text::IS_TEXT_LIST<T>) {
      open('[');
      for (const auto& item : value) {
        cursor_ = put_member_start(room(MEMBER_START_ROOM));
        string(item);
      }
      close(']');
    } else {
      static_assert(formatted_text::IS_RECORD_LIST<T>, "a formatted value has a form here");
      open('[');
      for (const auto& item : value) {
        cursor_ = put_member_start(room(MEMBER_START_ROOM));
        object<*formatted_text::TABLE_OF<typename T::value_type>>(item);
      }
      close(']');
    }
  }

private:
  // Room for a comma and a line break.
  static constexpr std::size_t MEMBER_START_ROOM = 1 + formatted_text::LINE_BLOCK;

  // At least `size` more bytes at the cursor, which the returned pointer
  // points to; the caller then moves the cursor.
  [[gnu::always_inline]] char* room(std::size_t size) {
    if (static_cast<std::size_t>(limit_ - cursor_) < size) grow(size);
    return cursor_;
  }

  [[gnu::noinline]] void grow(std::size_t size) {
    const std::size_t written = static_cast<std::size_t>(cursor_ - buffer_.get());
    const std::size_t capacity = std::max(
        {2 * static_cast<std::size_t>(limit_ - buffer_.get()), written + size, std::size_t{4096}});
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(buffer.get(), buffer_.get(), written);
    buffer_ = std::move(buffer);
    cursor_ = buffer_.get() + written;
    limit_ = buffer_.get() + capacity;
  }

  void string(std::string_view text) {
    cursor_ = json_writer::put_string_literal(room(json_writer::string_literal_room(text)), text);
  }

  // A comma unless the member is the first, then the line break and the
  // indentation of the innermost container's members.
  [[gnu::always_inline]] char* put_member_start(char* out) {
    *out = ',';
    out += is_first_ ? 0 : 1;
    is_first_ = false;
    return put_line_break(out, depth_);
  }

  [[gnu::always_inline]] char* put_line_break(char* out, std::size_t depth) const {
    if (!is_pretty_) return out;
    std::memcpy(out, formatted_text::LINE_FEED_AND_SPACES.data(), formatted_text::LINE_BLOCK);
    return out + 1 + 2 * depth;
  }

  [[gnu::always_inline]] void open(char bracket) {
    *room(1) = bracket;
    ++cursor_;
    ++depth_;
    is_first_ = true;
  }

  // A container is a member of the one around it, which is then no longer
  // empty.
  [[gnu::always_inline]] void close(char bracket) {
    --depth_;
    char* out = room(1 + formatted_text::LINE_BLOCK);
    if (!is_first_) out = put_line_break(out, depth_);
    *out++ = bracket;
    cursor_ = out;
    is_first_ = false;
  }

  // A record whose table's fields are all plain members.
  template <const auto& Table, class Record> void object(const Record& record) {
    open('{');
    [&]<std::size_t... At>(std::index_sequence<At...>) { (member<Table, At>(record), ...); }
    (std::make_index_sequence<std::tuple_size_v<decltype(Table.fields)>>());
    close('}');
  }

  // A record of `fixed_room` at `depth`, at `out`, which has that room: the
  // first member's comma and the closing line break are known when compiled.
  template <const auto& Table, class Record>
  char* put_fixed_object(char* out, const Record& record, std::size_t depth) const {
    *out++ = '{';
    [&]<std::size_t... At>(std::index_sequence<At...>) {
      ((out = put_fixed_member<Table, At>(out, record, depth + 1)), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(Table.fields)>>());
    out = put_line_break(out, depth);
    *out++ = '}';
    return out;
  }

  template <const auto& Table, std::size_t At, class Record>
  char* put_fixed_member(char* out, const Record& record, std::size_t depth) const {
    using Block = formatted_text::KeyBlock<Table, At>;
    static_assert(
        formatted_text::IS_PLAIN_FIELD<Record,
                                       std::remove_cvref_t<decltype(std::get<At>(Table.fields))>>,
        "a formatted record's members are plain");
    if constexpr (At != 0) *out++ = ',';
    out = put_line_break(out, depth);
    std::memcpy(out, Block::TEXT.data(), Block::BLOCK);
    out += Block::SIZE - (is_pretty_ ? 0 : 1);
    const auto& value = record.*std::get<At>(Table.fields).member;
    using Member = std::remove_cvref_t<decltype(value)>;
    if constexpr (std::is_integral_v<Member>) {
      return json_writer::put_unsigned_decimal(out, value);
    } else {
      return put_fixed_object<*formatted_text::TABLE_OF<Member>>(out, value, depth);
    }
  }

  template <const auto& Table, std::size_t At, class Record> void member(const Record& record) {
    const auto& field = std::get<At>(Table.fields);
    static_assert(formatted_text::IS_PLAIN_FIELD<Record, std::remove_cvref_t<decltype(field)>>,
                  "a formatted record's members are plain");
    key<Table, At>();
    value(record.*field.member);
  }

  std::unique_ptr<char[]> buffer_;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
  std::size_t depth_ = 0;
  bool is_first_ = true;
  bool is_pretty_ = true;
};

}  // namespace zavel_parser::public_product
