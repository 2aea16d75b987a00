/*
 * Checks that the three embedded data texts parse in full with the expected contents, and that the
 * per-table lookups gather distinct values in file order. The first test parses each text
 * directly, pins row counts and sample rows, then compares the result with what the cached-style
 * accessor returns. The second test feeds a small text of its own to the parser, so it does not
 * depend on the embedded data. A change to that data needs the pinned counts, dates and rows here
 * updated with it.
 */
#include "zavel-transform-target/src/thresholds.hpp"

#include "zavel-transform-target/src/coverage.hpp"
#include "zavel-transform-target/src/embedded_data.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zavel_transform_target::thresholds {
namespace {

// Compared as a vector, so a row must list these sources in this order, not just contain them.
const std::vector<std::string> QUORUM{"caniuse", "web-features", "mdn-bcd"};

// The accessors turn a damaged file into empty records, which would plan
// every feature as unsupported without a word: the files are parsed here
// directly, so that damage fails loudly.
TEST(Thresholds, EmbeddedFilesParseWithTheirCensus) {
  const auto thresholds =
      parse_browser_threshold_data(embedded_data::EMBEDDED_BROWSER_THRESHOLDS_TOML);
  // An assertion rather than an expectation: the lines below dereference the result, which is
  // undefined when it holds an error.
  ASSERT_TRUE(thresholds.has_value()) << thresholds.error();
  EXPECT_EQ(thresholds->schema_version, "0");
  EXPECT_EQ(thresholds->product, "zavel-transform-target.browser-thresholds");
  EXPECT_EQ(thresholds->refreshed_at, "2026-07-27");
  EXPECT_EQ(thresholds->threshold_source_policy, "mdnFullUnprefixedResolverCoveredV0");
  EXPECT_EQ(thresholds->quorum_min_sources, 3U);
  EXPECT_EQ(thresholds->caniuse_resolver_package, "browser-targets");
  ASSERT_EQ(thresholds->rows.size(), 119U);
  // Repeated names collapse in the set, so the 119 rows must fall into exactly 11 tables.
  std::set<std::string> tables;
  for (const BrowserFeatureThresholdV0& row : thresholds->rows) {
    tables.insert(row.table);
    EXPECT_EQ(row.source_quorum, QUORUM) << row.table << " " << row.browser;
    EXPECT_EQ(row.last_verified, "2026-07-27") << row.table << " " << row.browser;
  }
  EXPECT_EQ(tables.size(), 11U);
  EXPECT_EQ(thresholds->rows.front(),
            (BrowserFeatureThresholdV0{.table = "light_dark",
                                       .browser = "chrome",
                                       .min_major = 123,
                                       .caniuse_key = "css-light-dark-function",
                                       .source_quorum = QUORUM,
                                       .last_verified = "2026-07-27"}));
  // Pinning the last row as well as the first catches rows lost or added at the end.
  EXPECT_EQ(thresholds->rows.back().table, "logical_properties");
  EXPECT_EQ(thresholds->rows.back().browser, "android");
  EXPECT_EQ(embedded_browser_threshold_data(), *thresholds);

  const auto bindings =
      parse_pass_feature_binding_data(embedded_data::EMBEDDED_PASS_FEATURE_BINDINGS_TOML);
  ASSERT_TRUE(bindings.has_value()) << bindings.error();
  EXPECT_EQ(bindings->product, "zavel-transform-target.pass-feature-bindings");
  EXPECT_EQ(bindings->refreshed_at, "2026-07-27");
  ASSERT_EQ(bindings->bindings.size(), 13U);
  // The index is fixed, so a binding inserted ahead of the ninth one breaks this line.
  EXPECT_EQ(bindings->bindings[8], (PassFeatureBindingV0{.pass_id = "stale-prefix-removal",
                                                         .caniuse_keys = {"flexbox"},
                                                         .support_table = "flexbox"}));
  EXPECT_EQ(embedded_pass_feature_binding_data(), *bindings);

  const auto catalogue = coverage::read_native_stage2_coverage_data(
      embedded_data::EMBEDDED_NATIVE_STAGE2_COVERAGE_JSON);
  ASSERT_TRUE(catalogue.has_value()) << catalogue.error();
  EXPECT_EQ(catalogue->covered_features.size(), 11U);
  EXPECT_EQ(catalogue->uncovered_features.size(), 6U);
  EXPECT_EQ(coverage::embedded_native_stage2_coverage_data(), *catalogue);
}

TEST(Thresholds, TableLookupsListEachValueOnceInFileOrder) {
  const auto data = parse_browser_threshold_data(R"(
[[threshold]]
table = "flexbox"
source_quorum = ["mdn-bcd", "caniuse"]
last_verified = "2026-07-27"
[[threshold]]
table = "css_scope"
source_quorum = ["web-features"]
last_verified = "2026-01-01"
[[threshold]]
table = "flexbox"
source_quorum = ["caniuse", "web-features"]
last_verified = "2025-12-31"
[[threshold]]
table = "flexbox"
last_verified = "2026-07-27"
)");
  ASSERT_TRUE(data.has_value()) << data.error();
  // The third row names caniuse again, which keeps its place from the first row. The fourth row
  // has no quorum and adds nothing.
  EXPECT_EQ(source_quorum_for_table(*data, "flexbox"),
            (std::vector<std::string>{"mdn-bcd", "caniuse", "web-features"}));
  // The fourth row repeats the date of the first, and the date of css_scope must not leak in.
  EXPECT_EQ(last_verified_for_table(*data, "flexbox"),
            (std::vector<std::string>{"2026-07-27", "2025-12-31"}));
  // A table without rows gives an empty list, not an error.
  EXPECT_TRUE(source_quorum_for_table(*data, "light_dark").empty());
}

}  // namespace
}  // namespace zavel_transform_target::thresholds
