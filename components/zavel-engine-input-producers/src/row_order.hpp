// The one order of every producer's sorted row lists: by a text key compared
// byte by byte (the first differing byte decides as an unsigned value, and a
// proper prefix sorts first), rows with equal keys in the order they were
// produced. A list sorted by two keys compares the first and, where it ties,
// the second, each as such a text. Readers compare a family's rows across
// runs and peers, so the order may depend on nothing but the keys and the
// input order.
#pragma once

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace engine_input_producers {

namespace detail {

inline std::string_view row_text_key(std::string_view text) { return text; }

template <class First, class Second>
std::pair<std::string_view, std::string_view> row_text_key(const std::pair<First, Second>& key) {
  return {std::string_view(key.first), std::string_view(key.second)};
}

}  // namespace detail

/// Sorts `rows` stably by `key(row)`: a text, or a pair of texts (the first
/// deciding, the second breaking its ties). The key views texts of the row.
template <class Row, class Key> void sort_rows_by_key(std::vector<Row>& rows, Key key) {
  // `std::string_view` compares through `char_traits<char>`, which orders
  // bytes as unsigned values whatever the signedness of `char`; a pair of
  // them compares the first, then the second.
  std::ranges::stable_sort(rows, std::ranges::less{},
                           [&key](const Row& row) { return detail::row_text_key(key(row)); });
}

/// Sorts `rows` stably by their `query_id`, the key of every family whose
/// rows answer queries.
template <class Row> void sort_rows_by_query_id(std::vector<Row>& rows) {
  sort_rows_by_key(
      rows, [](const Row& row) -> const auto& { return row.query_id; });
}

}  // namespace engine_input_producers
