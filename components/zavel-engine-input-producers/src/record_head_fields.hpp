// The head every producer record opens with, for the tables of the records
// that hold an `input_version`: "schemaVersion", always "0", then (for the
// records that name their product) "product", then "inputVersion", the
// engine input's version. A record nested in another
// writes its own head with the same values.
//
// Only `*_json.cpp` files include this: it pulls in the field-table library.
#pragma once

#include "json_record/src/record.hpp"

#include <string_view>

namespace engine_input_producers::fields {

template <class Record>
inline constexpr auto RECORD_HEAD_FIELDS =
    json_record::group(json_record::constant("schemaVersion", std::string_view("0")),
                       json_record::field("inputVersion", &Record::input_version));

/// The head of a record that names its product: "schemaVersion", then
/// "product", then "inputVersion".
template <class Record> constexpr auto product_record_head(std::string_view product) {
  return json_record::group(json_record::constant("schemaVersion", std::string_view("0")),
                            json_record::constant("product", product),
                            json_record::field("inputVersion", &Record::input_version));
}

/// The table of every producer signal: its head, its canonical bundle, its
/// evaluator candidates.
template <class Signal>
inline constexpr auto SIGNAL_TABLE = json_record::table<Signal>(
    RECORD_HEAD_FIELDS<Signal>, json_record::field("canonicalBundle", &Signal::canonical_bundle),
    json_record::field("evaluatorCandidates", &Signal::evaluator_candidates));

/// The table of the bundle of a family whose rows answer class-expression
/// queries: its head, then its four lists.
template <class Bundle>
inline constexpr auto QUERY_BUNDLE_TABLE = json_record::table<Bundle>(
    RECORD_HEAD_FIELDS<Bundle>, json_record::field("queryFragments", &Bundle::query_fragments),
    json_record::field("fragments", &Bundle::fragments),
    json_record::field("matchFragments", &Bundle::match_fragments),
    json_record::field("candidates", &Bundle::candidates));

}  // namespace engine_input_producers::fields
