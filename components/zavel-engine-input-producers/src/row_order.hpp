// The one order of every producer's sorted row lists: by a text key compared
// byte by byte (the first differing byte decides as an unsigned value, and a
// proper prefix sorts first), rows with equal keys in the order they were
// produced. Readers compare a family's rows across runs and peers, so the
// order may depend on nothing but the keys and the input order.
#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

namespace engine_input_producers {

/// Sorts `rows` stably by `key(row)`, a text (a view of the row, or a text
/// of its own: each key lives through its comparison).
template <class Row, class Key> void sort_rows_by_key(std::vector<Row>& rows, Key key) {
  // `std::string_view` compares through `char_traits<char>`, which orders
  // bytes as unsigned values whatever the signedness of `char`.
  std::ranges::stable_sort(rows, [&key](const Row& a, const Row& b) {
    return std::string_view(key(a)) < std::string_view(key(b));
  });
}

}  // namespace engine_input_producers
