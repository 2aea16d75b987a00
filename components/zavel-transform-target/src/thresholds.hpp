// The browser threshold table (the first version of each browser that
// supports a CSS feature, per feature table) and the pass-feature bindings
// (which transform pass depends on which table), as records read from the
// line-based TOML files built into the library, and the lookups planning
// makes in them.
//
// Invariant: the records are built by the parsers and read-only afterwards;
// each embedded file is parsed at most once per process.
#pragma once

#include "base/src/result.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_target::thresholds {

/// One row of the threshold table: from version `min_major`.`min_minor` on,
/// `browser` (as the browser-target resolver spells it: "chrome",
/// "ios_saf") supports the feature of `table`.
struct BrowserFeatureThresholdV0 {
  std::string table{};
  std::string browser{};
  uint16_t min_major = 0;
  uint16_t min_minor = 0;
  std::string caniuse_key{};
  std::vector<std::string> source_quorum{};  // the data sources that agree
  std::string last_verified{};               // a date
  bool operator==(const BrowserFeatureThresholdV0&) const = default;
};

/// The whole threshold file. The three resolver texts name the browser-query
/// resolver the table was checked against; only `refreshed_at` is read
/// afterwards.
struct BrowserThresholdDataV0 {
  std::string schema_version{};
  std::string product{};
  std::string refreshed_at{};
  std::string threshold_source_policy{};
  uint64_t quorum_min_sources = 0;
  std::string caniuse_resolver_workspace_dependency{};
  std::string caniuse_resolver_package{};
  std::string caniuse_resolver_version{};
  std::vector<BrowserFeatureThresholdV0> rows{};  // in file order
  bool operator==(const BrowserThresholdDataV0&) const = default;
};

/// The pass `pass_id` depends on the feature of threshold table
/// `support_table`.
struct PassFeatureBindingV0 {
  std::string pass_id{};
  std::vector<std::string> caniuse_keys{};
  std::string support_table{};
  bool operator==(const PassFeatureBindingV0&) const = default;
};

/// The whole bindings file.
struct PassFeatureBindingDataV0 {
  std::string schema_version{};
  std::string product{};
  std::string refreshed_at{};
  std::string caniuse_resolver_workspace_dependency{};
  std::string caniuse_resolver_package{};
  std::string caniuse_resolver_version{};
  std::vector<PassFeatureBindingV0> bindings{};  // in file order
  bool operator==(const PassFeatureBindingDataV0&) const = default;
};

/// Reads a threshold file (rows under "[[threshold]]"). Errors are those of
/// `toml_subset::parse_toml_subset`, with "unknown browser threshold root
/// key `k`" and "unknown browser threshold key `k`".
base::Result<BrowserThresholdDataV0> parse_browser_threshold_data(std::string_view text);

/// Reads a bindings file (rows under "[[binding]]"), with "unknown pass
/// feature binding root key `k`" and "unknown pass feature binding key `k`".
base::Result<PassFeatureBindingDataV0> parse_pass_feature_binding_data(std::string_view text);

/// The threshold table built into the library, parsed on the first call.
/// A file that does not parse gives the empty record, so that planning sees
/// no rows and every feature counts as unsupported. Thread-safe: concurrent
/// first callers wait for one parse; every caller sees the same object, which
/// lives as long as the process.
const BrowserThresholdDataV0& embedded_browser_threshold_data();

/// The bindings built into the library, as `embedded_browser_threshold_data`
/// (the empty record when the file does not parse).
const PassFeatureBindingDataV0& embedded_pass_feature_binding_data();

/// The `last_verified` dates of the rows of `table`, each once, in order of
/// first appearance.
std::vector<std::string> last_verified_for_table(const BrowserThresholdDataV0& data,
                                                 std::string_view table);

/// The sources named in the `source_quorum` lists of the rows of `table`,
/// each once, in order of first appearance.
std::vector<std::string> source_quorum_for_table(const BrowserThresholdDataV0& data,
                                                 std::string_view table);

}  // namespace zavel_transform_target::thresholds
