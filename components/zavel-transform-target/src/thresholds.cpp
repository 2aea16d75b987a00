/*
 * Turns the two embedded TOML texts into typed records and answers per-table lookups on them.
 * Constant key tables tie each TOML key to a record member and a value parser; a shape combines
 * the root keys, row keys, row header and error texts of one file, and both parse functions hand
 * their shape to the same subset parser. The embedded accessors run those parsers once and keep
 * the records in function-local statics. The lookups take the record as an argument, so they work
 * equally on data parsed from other text.
 */
#include "zavel-transform-target/src/thresholds.hpp"

#include "zavel-transform-target/src/embedded_data.hpp"
#include "zavel-transform-target/src/toml_subset.hpp"

#include <algorithm>
#include <array>
#include <mutex>

namespace zavel_transform_target::thresholds {

namespace {

using toml_subset::assign_value;
using toml_subset::parse_toml_string;
using toml_subset::parse_toml_string_array;
using toml_subset::parse_toml_u16;
using toml_subset::TomlKey;

using Threshold = BrowserFeatureThresholdV0;
using ThresholdData = BrowserThresholdDataV0;
using Binding = PassFeatureBindingV0;
using BindingData = PassFeatureBindingDataV0;

// The resolver keys are the same in both files.
template <class Root> constexpr std::array<TomlKey<Root>, 3> resolver_keys() {
  // Member pointers belong to one class, so the list is a template over the root record; it
  // compiles for any record that has these three members as strings.
  return {{
      {"caniuse_resolver_workspace_dependency",
       assign_value<&Root::caniuse_resolver_workspace_dependency, parse_toml_string>},
      {"caniuse_resolver_package",
       assign_value<&Root::caniuse_resolver_package, parse_toml_string>},
      {"caniuse_resolver_version",
       assign_value<&Root::caniuse_resolver_version, parse_toml_string>},
  }};
}

// The keys that describe the file itself, shared in the same way as the resolver keys.
template <class Root> constexpr std::array<TomlKey<Root>, 3> header_keys() {
  return {{
      {"schema_version", assign_value<&Root::schema_version, parse_toml_string>},
      {"product", assign_value<&Root::product, parse_toml_string>},
      {"refreshed_at", assign_value<&Root::refreshed_at, parse_toml_string>},
  }};
}

// Concatenates key arrays at compile time. The sizes are deduced per argument and summed for the
// result, so adding a key to one part needs no count changed here.
template <class Key, std::size_t... N>
constexpr auto join_keys(const std::array<Key, N>&... parts) {
  // Value-initialized because the slots are filled by assignment below, which requires a key type
  // that can be default-constructed.
  std::array<Key, (N + ...)> keys{};
  // Start of the next part in the result. The comma fold runs left to right, copying a part before
  // advancing: parts of 3, 2 and 3 keys land at offsets 0, 3 and 5 and fill all 8 slots.
  std::size_t next = 0;
  ((std::copy(parts.begin(), parts.end(), keys.begin() + next), next += N), ...);
  return keys;
}

constexpr auto THRESHOLD_ROOT_KEYS =
    join_keys(header_keys<ThresholdData>(),
              std::array<TomlKey<ThresholdData>, 2>{{
                  {"threshold_source_policy",
                   assign_value<&ThresholdData::threshold_source_policy, parse_toml_string>},
                  {"quorum_min_sources",
                   assign_value<&ThresholdData::quorum_min_sources, toml_subset::parse_toml_usize>},
              }},
              resolver_keys<ThresholdData>());

// Major and minor are read as separate 16-bit numbers, not as one decimal, so that 15.10 can rank
// above 15.9.
constexpr std::array<TomlKey<Threshold>, 7> THRESHOLD_ROW_KEYS{{
    {"table", assign_value<&Threshold::table, parse_toml_string>},
    {"browser", assign_value<&Threshold::browser, parse_toml_string>},
    {"min_major", assign_value<&Threshold::min_major, parse_toml_u16>},
    {"min_minor", assign_value<&Threshold::min_minor, parse_toml_u16>},
    {"caniuse_key", assign_value<&Threshold::caniuse_key, parse_toml_string>},
    {"source_quorum", assign_value<&Threshold::source_quorum, parse_toml_string_array>},
    {"last_verified", assign_value<&Threshold::last_verified, parse_toml_string>},
}};

// Everything specific to the threshold file is in this shape. A new column needs a record member
// and an entry in the row keys; without the entry its name is reported as an unknown key.
constexpr toml_subset::TomlSubsetShape<ThresholdData, Threshold> THRESHOLD_FILE{
    .row_header = "[[threshold]]",
    .unknown_root_key = "unknown browser threshold root key",
    .unknown_row_key = "unknown browser threshold key",
    .root_keys = THRESHOLD_ROOT_KEYS,
    .row_keys = THRESHOLD_ROW_KEYS,
    .rows = &ThresholdData::rows,
};

constexpr auto BINDING_ROOT_KEYS =
    join_keys(header_keys<BindingData>(), resolver_keys<BindingData>());

constexpr std::array<TomlKey<Binding>, 3> BINDING_ROW_KEYS{{
    {"pass_id", assign_value<&Binding::pass_id, parse_toml_string>},
    {"caniuse_keys", assign_value<&Binding::caniuse_keys, parse_toml_string_array>},
    {"support_table", assign_value<&Binding::support_table, parse_toml_string>},
}};

// Same structure as the threshold shape, with the rows collected in the bindings member.
constexpr toml_subset::TomlSubsetShape<BindingData, Binding> BINDING_FILE{
    .row_header = "[[binding]]",
    .unknown_root_key = "unknown pass feature binding root key",
    .unknown_row_key = "unknown pass feature binding key",
    .root_keys = BINDING_ROOT_KEYS,
    .row_keys = BINDING_ROW_KEYS,
    .rows = &BindingData::bindings,
};

// Linear search before each append, which keeps first-appearance order without a second container;
// adding "a" to "b", "a" changes nothing. The cost grows with the square of the distinct values,
// so it suits short lists.
void append_once(std::vector<std::string>& values, const std::string& value) {
  if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

}  // namespace

base::Result<BrowserThresholdDataV0> parse_browser_threshold_data(std::string_view text) {
  return toml_subset::parse_toml_subset(text, THRESHOLD_FILE);
}

base::Result<PassFeatureBindingDataV0> parse_pass_feature_binding_data(std::string_view text) {
  return toml_subset::parse_toml_subset(text, BINDING_FILE);
}

const BrowserThresholdDataV0& embedded_browser_threshold_data() {
  // Parsed under a one-time guard, so that concurrent first callers parse the
  // file once; read without a lock afterwards, since it never changes.
  static std::once_flag parsed;
  // Static storage lets the lambda below fill the record without a capture and keeps the returned
  // reference valid after the call. Nothing may write to it once the guard has completed, because
  // readers take no lock.
  static BrowserThresholdDataV0 data;
  // A parse error is dropped in favour of the empty record, and the guard still counts as done, so
  // later calls do not parse again. An exception leaves the guard unset, and the next caller
  // retries.
  std::call_once(parsed, [] {
    data = parse_browser_threshold_data(embedded_data::EMBEDDED_BROWSER_THRESHOLDS_TOML)
               .value_or(BrowserThresholdDataV0{});
  });
  return data;
}

// Has its own guard and record, so loading the bindings neither triggers nor waits for the
// threshold parse.
const PassFeatureBindingDataV0& embedded_pass_feature_binding_data() {
  static std::once_flag parsed;
  static PassFeatureBindingDataV0 data;
  std::call_once(parsed, [] {
    data = parse_pass_feature_binding_data(embedded_data::EMBEDDED_PASS_FEATURE_BINDINGS_TOML)
               .value_or(PassFeatureBindingDataV0{});
  });
  return data;
}

// Table names are compared exactly, including case; a name that no row carries gives an empty
// list.
std::vector<std::string> last_verified_for_table(const BrowserThresholdDataV0& data,
                                                 std::string_view table) {
  std::vector<std::string> dates;
  for (const BrowserFeatureThresholdV0& row : data.rows) {
    if (row.table == table) append_once(dates, row.last_verified);
  }
  return dates;
}

// Gives the union over the rows, not what they have in common: rows listing "a", "b" and "b", "c"
// yield "a", "b", "c". A source in the result therefore need not back every row of the table.
std::vector<std::string> source_quorum_for_table(const BrowserThresholdDataV0& data,
                                                 std::string_view table) {
  std::vector<std::string> sources;
  for (const BrowserFeatureThresholdV0& row : data.rows) {
    if (row.table != table) continue;
    for (const std::string& source : row.source_quorum) append_once(sources, source);
  }
  return sources;
}

}  // namespace zavel_transform_target::thresholds
