/*
 * Checks the path from a browser query to a list of transform passes. A query is normalised, then
 * matched against the static profile names or handed to the browser resolver; the resulting
 * targets are held against the threshold tables to give support flags, a vendor prefix policy and
 * evidence. Queries that yield no targets fall back to a conservative resolution that supports
 * nothing. The support flags and the caller's options then decide which passes are required and
 * which are blocked. Early tests take these steps one at a time, later ones run them together, and
 * several expectations depend on the embedded threshold data.
 */
#include "zavel-transform-target/src/planning.hpp"

#include "zavel-transform-cst/tests/fake_pass_runtime.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_target::planning {
namespace {

using Ids = std::vector<std::string>;
using Targets = std::vector<BrowserTarget>;

// Marks a resolution computed from real browser targets, as opposed to "staticTargetProfileV0" for
// profiles and fallbacks. Its length is checked as well, at the end of the threshold test.
constexpr std::string_view RESOLVED_SOURCE =
    "browser-targets@0+browserThresholdsTomlV0+generatedFeatureMatrixV0";

TargetFeatureResolutionV0 resolve(Targets targets) {
  return target_feature_support_for_targets(std::move(targets));
}

TEST(Planning, NormalizesQueries) {
  // Each pair is the raw query and its normal form: runs of white space shrink to one space, the
  // ends are trimmed, and ASCII capitals become small letters. The literal with byte escapes is
  // split before "17" because a hex escape takes in all hex digits that follow it, so the digits
  // would otherwise join the escape.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  Baseline \t 2024\n ", "baseline 2024"},
      {"> 0.5%,  LAST 2 Versions,\r\nnot dead", "> 0.5%, last 2 versions, not dead"},
      // No-break and ideographic spaces separate words; other non-ASCII text,
      // capitals included, stays as it is.
      {"\xC2\xA0Safari\xE3\x80\x80\xE2\x80\xAF>=\xE1\x9A\x80"
       "17 \xC3\x89t\xC3\xA9",
       "safari >= 17 \xC3\x89t\xC3\xA9"},
      {" \t\n", ""},
  };
  for (const auto& [query, normalized] : cases) {
    SCOPED_TRACE(query);
    EXPECT_EQ(normalize_target_query(query), normalized);
  }
}

TEST(Planning, ResolvesStaticProfilesByExactName) {
  // `is_modern` stands for the whole outcome: the modern profile supports the features and needs
  // no prefixes, while the legacy one is the reverse in each flag checked here.
  struct Case {
    std::string_view query;
    std::string_view profile_id;
    bool is_modern;
  };
  const Case cases[] = {
      {"", "modern-evergreen", true},
      {"modern", "modern-evergreen", true},
      {"baseline 2024", "modern-evergreen", true},
      {"baseline-2024", "modern-evergreen", true},
      {"legacy", "legacy-webview", false},
      {"legacy-webview", "legacy-webview", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // These queries are already in normal form, and the lookup gets them as they stand. The empty
    // query is a valid name for the modern profile, not an error.
    const TargetFeatureResolutionV0 resolution = target_feature_support_for_query(c.query);
    EXPECT_EQ(resolution.profile_id, c.profile_id);
    EXPECT_TRUE(resolution.recognized_profile);
    EXPECT_EQ(resolution.target_data_source, "staticTargetProfileV0");
    EXPECT_EQ(resolution.target_data_contract_id, "zavel-transform-target-data-v0");
    EXPECT_EQ(resolution.vendor_prefix_matrix_source, "curatedVendorPrefixMatrixTomlV0");
    EXPECT_EQ(resolution.target_data_snapshot_id,
              "zavel-transform-target-data-v0:thresholds-2026-07-27:bindings-2026-07-27");
    EXPECT_EQ(resolution.support.supports_light_dark, c.is_modern);
    EXPECT_EQ(resolution.support.supports_cascade_layers, c.is_modern);
    EXPECT_EQ(resolution.support.vendor_prefix_required, !c.is_modern);
    EXPECT_EQ(resolution.vendor_prefix_policy,
              (TransformVendorPrefixPolicyV0{
                  .webkit = !c.is_modern, .moz = !c.is_modern, .ms = !c.is_modern}));
    // A static profile is answered without looking at browser versions, so there are no targets
    // and no evidence to report.
    EXPECT_TRUE(resolution.target_data_evidence.empty());
    EXPECT_TRUE(resolution.resolved_targets.empty());
    EXPECT_FALSE(resolution.resolution_error.has_value());
  }
}

TEST(Planning, TestsVersionTexts) {
  struct Case {
    std::string_view version;
    uint16_t major;
    uint16_t minor;
    bool is_at_least;
  };
  // A range counts as its lower end: "15.2-15.3" meets 15.2 but not 15.3. "TP" in either case
  // meets even 65535.65535, but "TPX" is no version and fails even 0.0. An unreadable minor counts
  // as 0, so "17.x" meets 17.0 and misses 17.1, whereas an unreadable major fails outright.
  // "70000" does not fit in 16 bits, so it fails against 1.0 instead of passing as a large number.
  // Parts after the minor are ignored.
  const Case cases[] = {
      {"17.5", 17, 5, true},       {"17.4", 17, 5, false},     {"18.0", 17, 5, true},
      {"17", 17, 0, true},         {"17", 17, 1, false},       {"15.2-15.3", 15, 2, true},
      {"15.2-15.3", 15, 3, false}, {"TP", 65535, 65535, true}, {"tP", 1000, 0, true},
      {"TPX", 0, 0, false},        {"", 0, 0, false},          {"x.5", 0, 0, false},
      {"17.x", 17, 0, true},       {"17.x", 17, 1, false},     {"17.5.9", 17, 5, true},
      {"+17.+5", 17, 5, true},     {"70000", 1, 0, false},     {"4.4.3-4.4.4", 4, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " >= " + std::to_string(c.major) + "." +
                 std::to_string(c.minor));
    EXPECT_EQ(browser_version_at_least(c.version, c.major, c.minor), c.is_at_least);
  }
}

TEST(Planning, ResolvedTargetsMeetTheThresholds) {
  // Shared by the Safari 17.4 and op_mob 80 cases, which miss the same two features for different
  // reasons: the first has rows it falls short of, the second has no rows at all.
  const TargetFeatureSupportV0 all_but_light_dark_and_relative_color{
      .supports_color_mix = true,
      .supports_oklch_oklab = true,
      .supports_color_function = true,
      .supports_logical_properties = true,
      .supports_css_nesting = true,
      .supports_css_scope = true,
      .supports_cascade_layers = true};
  struct Case {
    Targets targets;
    TargetFeatureSupportV0 support;
    TransformVendorPrefixPolicyV0 prefixes;
  };
  // With several targets a feature is supported only if all of them meet it, so Edge 79 holds back
  // Chrome 130 and leaves just logical properties. The prefix policy adds up instead: a prefix is
  // on as soon as one target needs it. `vendor_prefix_required` is separate from that policy:
  // Safari 17.4 has the webkit prefix on without it, and Chrome 50 has it set with no prefix on.
  const Case cases[] = {
      // 17.4 is below light-dark's 17.5 but meets @scope's 17.4.
      {{{"safari", "17.4"}}, all_but_light_dark_and_relative_color, {.webkit = true}},
      {{{"firefox", "115"}},
       {.supports_color_mix = true,
        .supports_oklch_oklab = true,
        .supports_color_function = true,
        .supports_logical_properties = true,
        .supports_cascade_layers = true},
       {}},
      {{{"firefox", "60"}},
       {.vendor_prefix_required = false, .supports_logical_properties = true},
       {.moz = true}},
      // No table has a row for ie.
      {{{"chrome", "130"}, {"ie", "11"}}, {.vendor_prefix_required = true}, {.ms = true}},
      // Chrome below 56 lacks unprefixed sticky positioning.
      {{{"edge", "78"}, {"chrome", "49"}, {"android", "4.4.3-4.4.4"}},
       {.vendor_prefix_required = true},
       {.webkit = true, .ms = true}},
      {{{"chrome", "50"}}, {.vendor_prefix_required = true}, {}},
      {{{"edge", "79"}, {"chrome", "130"}, {"opera", "TP"}},
       {.supports_logical_properties = true},
       {}},
      // op_mob has no light-dark or relative-colour row: both count as unsupported.
      {{{"op_mob", "80"}}, all_but_light_dark_and_relative_color, {}},
  };
  for (const Case& c : cases) {
    // The trace names the first target only, which is enough to tell the cases apart.
    SCOPED_TRACE(c.targets.front().browser + " " + c.targets.front().version);
    const TargetFeatureResolutionV0 resolution = resolve(c.targets);
    EXPECT_EQ(resolution.profile_id, "browserslist-resolved");
    EXPECT_TRUE(resolution.recognized_profile);
    EXPECT_EQ(resolution.target_data_source, RESOLVED_SOURCE);
    EXPECT_FALSE(resolution.resolution_error.has_value());
    EXPECT_EQ(resolution.support, c.support);
    EXPECT_EQ(resolution.vendor_prefix_policy, c.prefixes);
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(resolution.resolved_targets.size(), c.targets.size());
    EXPECT_EQ(resolution.resolved_targets[0], c.targets[0].browser + " " + c.targets[0].version);
    // The number of evidence entries does not depend on the targets: one target or three, it is
    // 13.
    EXPECT_EQ(resolution.target_data_evidence.size(), 13U);
  }
  EXPECT_EQ(RESOLVED_SOURCE.size(), 66U);
}

TEST(Planning, EvidenceNamesTheRowEachTargetMetOrMissed) {
  const TargetFeatureResolutionV0 resolution =
      resolve({{"safari", "17.4"}, {"op_mob", "80"}, {"chrome", "124"}});
  // Evidence is picked by position here and at index 8 below, so reordering the embedded bindings
  // breaks these lines even when the data is still right.
  const TransformTargetDataEvidenceV0& light_dark = resolution.target_data_evidence[0];
  EXPECT_EQ(light_dark.pass_id, "light-dark-lowering");
  EXPECT_EQ(light_dark.support_table, "light_dark");
  EXPECT_EQ(light_dark.caniuse_keys, Ids{"css-light-dark-function"});
  EXPECT_EQ(light_dark.source_quorum, (Ids{"caniuse", "web-features", "mdn-bcd"}));
  EXPECT_EQ(light_dark.last_verified, Ids{"2026-07-27"});
  // Builds the expected light-dark row for one browser; only the browser and its minimum version
  // differ between rows. The version is written with its minor part, hence "123.0" for Chrome.
  const auto light_dark_row = [](std::string browser, std::string min_version) {
    return TransformTargetThresholdEvidenceV0{
        .browser = std::move(browser),
        .min_version = std::move(min_version),
        .caniuse_key = "css-light-dark-function",
        .source_quorum = {"caniuse", "web-features", "mdn-bcd"},
        .last_verified = "2026-07-27"};
  };
  // One target for each outcome. Safari 17.4 misses its row, and that row (17.5) is still reported
  // so a reader can see by how much; op_mob has no row and reports none; Chrome 124 meets 123.0.
  const std::vector<TransformTargetResolvedTargetEvidenceV0> targets{
      {"safari", "17.4", false, light_dark_row("safari", "17.5")},
      {"op_mob", "80", false, std::nullopt},
      {"chrome", "124", true, light_dark_row("chrome", "123.0")},
  };
  EXPECT_EQ(light_dark.resolved_targets, targets);
  // Asking for a single target and table must give the same record as the full resolution does.
  EXPECT_EQ(resolved_target_evidence_for_table(thresholds::embedded_browser_threshold_data(),
                                               {"safari", "17.4"}, "light_dark"),
            targets[0]);
  // Chrome passes, but one failing target is enough to clear the flag.
  EXPECT_FALSE(light_dark.all_resolved_targets_supported);
  // Flexbox: every target meets it; the ninth binding is its stale-prefix one.
  EXPECT_EQ(resolution.target_data_evidence[8].pass_id, "stale-prefix-removal");
  EXPECT_TRUE(resolution.target_data_evidence[8].all_resolved_targets_supported);
}

TEST(Planning, QueriesWithoutTargetsAreUnknownConservative) {
  // Three ways to end up without targets: an empty list, an error from the resolver, and a direct
  // call with a reason. An empty list carries no error text, while the other two keep theirs word
  // for word.
  const std::pair<TargetFeatureResolutionV0, std::optional<std::string>> cases[] = {
      {resolve({}), std::nullopt},
      {target_feature_support_for_targets(tl::make_unexpected("unknown browser query `x`")),
       "unknown browser query `x`"},
      {unknown_conservative_resolution("why"), "why"},
  };
  for (const auto& [resolution, error] : cases) {
    SCOPED_TRACE(error.value_or("no error"));
    EXPECT_EQ(resolution.profile_id, "unknown-conservative");
    EXPECT_FALSE(resolution.recognized_profile);
    EXPECT_EQ(resolution.target_data_source, "staticTargetProfileV0");
    EXPECT_EQ(resolution.resolution_error, error);
    // Nothing is assumed to work and all three prefixes are on, so an unknown audience gets the
    // most cautious output.
    EXPECT_EQ(resolution.support, (TargetFeatureSupportV0{.vendor_prefix_required = true}));
    EXPECT_EQ(resolution.vendor_prefix_policy,
              (TransformVendorPrefixPolicyV0{.webkit = true, .moz = true, .ms = true}));
    EXPECT_TRUE(resolution.target_data_evidence.empty());
  }
}

TEST(Planning, QueriesTheResolverRejectsAreUnknownConservative) {
  // Profile names match exactly, so "baseline widely available" is not taken for a relative of
  // "baseline 2024"; it goes to the resolver like any other text and is rejected there.
  for (const std::string_view query : {"baseline widely available", "not a browser query ((("}) {
    SCOPED_TRACE(query);
    const TargetFeatureResolutionV0 resolution =
        target_feature_support_for_query(normalize_target_query(query));
    EXPECT_EQ(resolution.profile_id, "unknown-conservative");
    EXPECT_FALSE(resolution.recognized_profile);
    ASSERT_TRUE(resolution.resolution_error.has_value());
    // The wording belongs to the resolver, so the test asks only that some reason is given.
    EXPECT_FALSE(resolution.resolution_error->empty());
  }
}

// Through the resolver: queries naming one browser version, and a broad one.
TEST(Planning, ResolvesBrowserQueriesEndToEnd) {
  struct Case {
    std::string_view query;
    std::string_view target;
    bool supports_light_dark;
    bool supports_css_scope;
    TransformVendorPrefixPolicyV0 prefixes;
  };
  const Case cases[] = {
      {"Safari 17.4", "safari 17.4", false, true, {.webkit = true}},
      {"firefox 115", "firefox 115", false, false, {}},
      {"firefox 60", "firefox 60", false, false, {.moz = true}},
      {"ie 11", "ie 11", false, false, {.ms = true}},
      {"chrome 124", "chrome 124", true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // Normalising comes first, as in the full query plan; "Safari 17.4" reaches the resolver in
    // small letters.
    const TargetFeatureResolutionV0 resolution =
        target_feature_support_for_query(normalize_target_query(c.query));
    // Stops at a failed resolution and prints the resolver's own error, which says more than the
    // mismatches that would follow.
    ASSERT_EQ(resolution.profile_id, "browserslist-resolved")
        << resolution.resolution_error.value_or("");
    // Compares the whole list, so each of these queries must resolve to exactly one target.
    EXPECT_EQ(resolution.resolved_targets, Ids{std::string(c.target)});
    EXPECT_EQ(resolution.support.supports_light_dark, c.supports_light_dark);
    EXPECT_EQ(resolution.support.supports_css_scope, c.supports_css_scope);
    EXPECT_EQ(resolution.vendor_prefix_policy, c.prefixes);
  }
  const TargetFeatureResolutionV0 ie = target_feature_support_for_query("ie 11");
  EXPECT_EQ(ie.support, (TargetFeatureSupportV0{.vendor_prefix_required = true}));

  // A broad query reaches old browsers that lack most features.
  const TargetFeatureResolutionV0 broad =
      target_feature_support_for_query("> 0.5%, last 2 versions, not dead");
  EXPECT_EQ(broad.profile_id, "browserslist-resolved");
  EXPECT_EQ(broad.target_data_source, RESOLVED_SOURCE);
  // A lower bound, not an exact list: which browsers such a query selects depends on the usage and
  // release data behind the resolver.
  EXPECT_GT(broad.resolved_targets.size(), 10U);
  EXPECT_FALSE(broad.resolution_error.has_value());
  EXPECT_EQ(broad.target_data_evidence.size(), 13U);
  // An evidence entry holds one record per resolved target, including those without a row in its
  // table.
  EXPECT_EQ(broad.target_data_evidence[0].resolved_targets.size(), broad.resolved_targets.size());
}

TEST(Planning, PlansRequiredAndBlockedPassesInSortOrder) {
  const zavel_transform_cst::testing::FakeTransformPassRuntime runtime;
  // The support flags come from the two static profiles, so this test does not depend on the
  // threshold tables.
  const TargetFeatureSupportV0 modern = target_feature_support_for_query("baseline 2024").support;
  const TargetFeatureSupportV0 legacy = target_feature_support_for_query("legacy-webview").support;
  struct Case {
    const char* name;
    TargetFeatureSupportV0 support;
    TargetTransformOptionsV0 options;
    Ids required;
    Ids blocked;
  };
  // The `allow_` options matter only when a feature is missing: for legacy they move the three
  // structural passes from blocked to required, at their sorted places, and for modern they change
  // nothing. The `enable_` options and `drop_dark_mode_media_queries` add their passes even when
  // all features are supported. Prefixing and stale prefix removal do not appear together: legacy
  // gets the first and modern the second.
  const Case cases[] = {
      {"modern", modern, {}, {"stale-prefix-removal"}, {}},
      // Relative colour, added fifth, sorts last by its ordinal.
      {"legacy",
       legacy,
       {},
       {"vendor-prefixing", "light-dark-lowering", "color-mix-lowering", "oklch-oklab-lowering",
        "color-function-lowering", "nesting-unwrap", "relative-color-lowering"},
       {"logical-to-physical", "scope-flatten", "layer-flatten"}},
      {"legacy, structural passes allowed",
       legacy,
       {.allow_logical_to_physical = true,
        .allow_scope_flatten = true,
        .allow_layer_flatten = true},
       {"vendor-prefixing", "light-dark-lowering", "color-mix-lowering", "oklch-oklab-lowering",
        "color-function-lowering", "logical-to-physical", "nesting-unwrap", "scope-flatten",
        "layer-flatten", "relative-color-lowering"},
       {}},
      {"modern, every option",
       modern,
       {.allow_logical_to_physical = true,
        .allow_scope_flatten = true,
        .allow_layer_flatten = true,
        .enable_supports_static_eval = true,
        .enable_media_static_eval = true,
        .enable_container_static_eval = true,
        .drop_dark_mode_media_queries = true},
       {"stale-prefix-removal", "supports-static-eval", "media-static-eval",
        "dead-media-branch-removal", "container-static-eval"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransformTargetPlanV0 plan =
        plan_target_transforms(runtime, "label", c.support, c.options);
    EXPECT_EQ(plan.target_label, "label");
    EXPECT_EQ(plan.required_pass_ids, c.required);
    EXPECT_EQ(plan.blocked_pass_ids, c.blocked);
    // The runtime is asked for the required passes alone; blocked ones are reported but not
    // requested. The planned list is then whatever order the runtime returns.
    EXPECT_EQ(plan.pass_plan.requested_pass_ids, c.required);
    EXPECT_EQ(plan.planned_pass_ids, plan.pass_plan.ordered_pass_ids);
  }
}

TEST(Planning, PlanListsFollowASwappedSortOrdinalOverride) {
  using zavel_transform_cst::transform_pass_catalog_ordinal;
  // Catalogue ordinals count from 1 and the override table from 0, hence the subtraction.
  const auto slot = [](TransformPassKind kind) {
    return std::size_t{transform_pass_catalog_ordinal(kind)} - 1U;
  };
  auto ordinals = zavel_transform_cst::default_transform_pass_sort_ordinals();
  // The first swap exchanges two passes that are both required for legacy, the second two that are
  // both blocked, so each output list shows one swap.
  std::swap(ordinals[slot(TransformPassKind::VendorPrefixing)],
            ordinals[slot(TransformPassKind::RelativeColorLowering)]);
  std::swap(ordinals[slot(TransformPassKind::ScopeFlatten)],
            ordinals[slot(TransformPassKind::LogicalToPhysical)]);
  // Has to be a named local: an unnamed temporary would be destroyed at the end of this statement,
  // before the plan is made.
  const zavel_transform_cst::ScopedTransformPassSortOrdinalOverride override_ordinals(ordinals);

  const zavel_transform_cst::testing::FakeTransformPassRuntime runtime;
  const TransformTargetPlanV0 plan = plan_target_transforms(
      runtime, "legacy-webview", target_feature_support_for_query("legacy").support, {});
  // Vendor prefixing and relative colour have traded the first and last places, and the passes
  // between them keep their order.
  EXPECT_EQ(plan.required_pass_ids,
            (Ids{"relative-color-lowering", "light-dark-lowering", "color-mix-lowering",
                 "oklch-oklab-lowering", "color-function-lowering", "nesting-unwrap",
                 "vendor-prefixing"}));
  // The default order is logical-to-physical, scope-flatten, layer-flatten; the first two have
  // changed places.
  EXPECT_EQ(plan.blocked_pass_ids, (Ids{"scope-flatten", "logical-to-physical", "layer-flatten"}));
}

TEST(Planning, PushesAPassToTheListItsPermissionChooses) {
  std::vector<TransformPassKind> required;
  std::vector<TransformPassKind> blocked;
  // Both lists start empty, so the comparisons below also show that a pass is added to one list
  // and not to the other.
  push_required_or_blocked(TransformPassKind::ScopeFlatten, true, required, blocked);
  push_required_or_blocked(TransformPassKind::LayerFlatten, false, required, blocked);
  EXPECT_EQ(required, std::vector{TransformPassKind::ScopeFlatten});
  EXPECT_EQ(blocked, std::vector{TransformPassKind::LayerFlatten});
}

}  // namespace
}  // namespace zavel_transform_target::planning
