/*
 * Turns a browser query into support flags and those flags into a list of transform passes. A
 * query is normalized, then either matched to a fixed profile or resolved to browser versions that
 * are compared with the embedded threshold table; both ways end in the same resolution record.
 * `plan_target_transforms` sees just the flags and options, so it works the same for either
 * source. Doubt counts as lack of support: an unlisted browser, an unreadable major version or a
 * failed resolution leads to more lowering, not less.
 */
#include "zavel-transform-target/src/planning.hpp"

#include "zavel-transform-target/src/toml_subset.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace zavel_transform_target::planning {

namespace {

using thresholds::BrowserFeatureThresholdV0;
using thresholds::BrowserThresholdDataV0;
using Support = TargetFeatureSupportV0;
using Options = TargetTransformOptionsV0;

constexpr std::string_view CONTRACT_ID = "zavel-transform-target-data-v0";
constexpr std::string_view VENDOR_PREFIX_MATRIX_SOURCE = "curatedVendorPrefixMatrixTomlV0";
constexpr std::string_view STATIC_PROFILE_SOURCE = "staticTargetProfileV0";
// The resolver (this tree's browser-targets library, major version 0) and
// the two tables planning reads; 66 characters, fixed.
constexpr std::string_view RESOLVED_DATA_SOURCE =
    "browser-targets@0+browserThresholdsTomlV0+generatedFeatureMatrixV0";
static_assert(RESOLVED_DATA_SOURCE.size() == 66);

// Each feature flag with its threshold table, the pass that lowers the
// feature when some target lacks it, and the option that must allow the
// pass (none: always allowed), in the order planning adds the passes.
struct FeatureLowering {
  // A pointer to member, so that one loop can set or test each flag on whichever `Support` it is
  // given.
  bool Support::*supported;
  std::string_view table;
  TransformPassKind pass;
  bool Options::*allowed;
};
// The table names must match those in the threshold file. A name without rows leaves its flag
// false for any target set, so its pass would be asked for on every resolved query.
constexpr std::array<FeatureLowering, 9> FEATURE_LOWERINGS{{
    {&Support::supports_light_dark, "light_dark", TransformPassKind::LightDarkLowering, nullptr},
    {&Support::supports_color_mix, "color_mix", TransformPassKind::ColorMixLowering, nullptr},
    {&Support::supports_oklch_oklab, "oklch_oklab", TransformPassKind::OklchOklabLowering, nullptr},
    {&Support::supports_color_function, "color_function", TransformPassKind::ColorFunctionLowering,
     nullptr},
    {&Support::supports_relative_color, "relative_color", TransformPassKind::RelativeColorLowering,
     nullptr},
    {&Support::supports_logical_properties, "logical_properties",
     TransformPassKind::LogicalToPhysical, &Options::allow_logical_to_physical},
    {&Support::supports_css_nesting, "css_nesting", TransformPassKind::NestingUnwrap, nullptr},
    {&Support::supports_css_scope, "css_scope", TransformPassKind::ScopeFlatten,
     &Options::allow_scope_flatten},
    {&Support::supports_cascade_layers, "cascade_layers", TransformPassKind::LayerFlatten,
     &Options::allow_layer_flatten},
}};

// The passes an option asks for, in the order planning adds them.
constexpr std::array<std::pair<bool Options::*, TransformPassKind>, 4> OPTION_PASSES{{
    {&Options::enable_supports_static_eval, TransformPassKind::SupportsStaticEval},
    {&Options::enable_media_static_eval, TransformPassKind::MediaStaticEval},
    {&Options::enable_container_static_eval, TransformPassKind::ContainerStaticEval},
    {&Options::drop_dark_mode_media_queries, TransformPassKind::DeadMediaBranchRemoval},
}};

// Every feature flag set to `is_supported`, and prefixes required exactly
// when the features are not: the two static extremes.
Support uniform_support(bool is_supported) {
  Support support{.vendor_prefix_required = !is_supported};
  // Reaches just the flags listed in `FEATURE_LOWERINGS`; a new flag needs an entry there to be
  // set here.
  for (const FeatureLowering& feature : FEATURE_LOWERINGS)
    support.*feature.supported = is_supported;
  return support;
}

// Joins the contract id with the refresh marks of both data files, so the id changes when either
// mark does. Editing rows without changing the mark leaves the id as it was.
std::string target_data_snapshot_id() {
  return std::string(CONTRACT_ID) + ":thresholds-" +
         thresholds::embedded_browser_threshold_data().refreshed_at + ":bindings-" +
         thresholds::embedded_pass_feature_binding_data().refreshed_at;
}

// Builds a resolution without looking at any browser: the evidence and the resolved targets are
// not filled in. With `is_modern` true all listed features are supported and no prefixes are asked
// for; with false it is the reverse.
TargetFeatureResolutionV0 static_resolution(std::string_view profile_id, bool is_modern) {
  const TransformVendorPrefixPolicyV0 prefixes{
      .webkit = !is_modern, .moz = !is_modern, .ms = !is_modern};
  return {
      .target_data_snapshot_id = target_data_snapshot_id(),
      .profile_id = profile_id,
      .target_data_source = STATIC_PROFILE_SOURCE,
      .target_data_contract_id = CONTRACT_ID,
      .vendor_prefix_matrix_source = VENDOR_PREFIX_MATRIX_SOURCE,
      .support = uniform_support(is_modern),
      .recognized_profile = true,
      .vendor_prefix_policy = prefixes,
  };
}

// The rows of one table, in file order: looked up once per table, so that
// each target scans a table's rows, not the whole file.
using TableRows = std::vector<const BrowserFeatureThresholdV0*>;

// The pointers refer to elements of `data.rows`, so the result is valid only while `data` lives
// and its rows are not changed.
TableRows table_rows(const BrowserThresholdDataV0& data, std::string_view table) {
  TableRows rows;
  for (const BrowserFeatureThresholdV0& row : data.rows) {
    if (row.table == table) rows.push_back(&row);
  }
  return rows;
}

// If a browser has several rows in the table, the first in file order decides and the others are
// ignored. Null means the table does not list the browser.
const BrowserFeatureThresholdV0* first_row_for_browser(const TableRows& rows,
                                                       std::string_view browser) {
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const BrowserFeatureThresholdV0* r) {
    return r->browser == browser;
  });
  return row == rows.end() ? nullptr : *row;
}

bool is_supported_by(const BrowserFeatureThresholdV0* row, const BrowserTarget& target) {
  return row != nullptr && browser_version_at_least(target.version, row->min_major, row->min_minor);
}

TransformTargetResolvedTargetEvidenceV0 target_evidence(const TableRows& rows,
                                                        const BrowserTarget& target) {
  TransformTargetResolvedTargetEvidenceV0 evidence{.browser = target.browser,
                                                   .version = target.version};
  const BrowserFeatureThresholdV0* row = first_row_for_browser(rows, target.browser);
  // Without a row there is no threshold to report, so `matched_threshold` is left unset, which
  // tells an unlisted browser from one that is merely too old.
  if (row == nullptr) return evidence;
  evidence.supported = is_supported_by(row, target);
  // The minimum is written as major and minor, also when the minor is zero: 17 and 0 give "17.0".
  evidence.matched_threshold = TransformTargetThresholdEvidenceV0{
      .browser = row->browser,
      .min_version = std::to_string(row->min_major) + "." + std::to_string(row->min_minor),
      .caniuse_key = row->caniuse_key,
      .source_quorum = row->source_quorum,
      .last_verified = row->last_verified,
  };
  return evidence;
}

// Also true for a version whose major part cannot be read, since the comparison then answers
// false. Such a target gets the prefixes of an old browser.
bool is_below(const BrowserTarget& target, uint16_t major) {
  return !browser_version_at_least(target.version, major, 0);
}

// Merges the needs of all targets: a flag is only ever switched on, so one old browser is enough.
// The cutoffs are exclusive, so chrome 49 asks for webkit and chrome 50 does not. This is decided
// apart from `vendor_prefix_required`, which comes from the threshold tables.
TransformVendorPrefixPolicyV0 vendor_prefix_policy(const std::vector<BrowserTarget>& targets) {
  TransformVendorPrefixPolicyV0 policy;
  for (const BrowserTarget& target : targets) {
    const std::string_view browser = target.browser;
    if (browser == "safari" || browser == "ios_saf") policy.webkit = true;
    if ((browser == "chrome" || browser == "op_mob" || browser == "and_chr" ||
         browser == "android" || browser == "opera") &&
        is_below(target, 50)) {
      policy.webkit = true;
    }
    if (browser == "firefox" && is_below(target, 70)) policy.moz = true;
    if (browser == "ie" || (browser == "edge" && is_below(target, 79))) policy.ms = true;
  }
  return policy;
}

// Gives one item per pass-feature binding, in binding order, each holding a verdict for every
// target in target order.
std::vector<TransformTargetDataEvidenceV0> evidence(const BrowserThresholdDataV0& data,
                                                    const std::vector<BrowserTarget>& targets) {
  std::vector<TransformTargetDataEvidenceV0> evidence;
  for (const thresholds::PassFeatureBindingV0& binding :
       thresholds::embedded_pass_feature_binding_data().bindings) {
    // The reference stays good for this iteration because nothing else is appended to the vector
    // until the next one.
    TransformTargetDataEvidenceV0& item = evidence.emplace_back(TransformTargetDataEvidenceV0{
        .pass_id = binding.pass_id,
        .support_table = binding.support_table,
        .caniuse_keys = binding.caniuse_keys,
        .source_quorum = thresholds::source_quorum_for_table(data, binding.support_table),
        .last_verified = thresholds::last_verified_for_table(data, binding.support_table),
    });
    const TableRows rows = table_rows(data, binding.support_table);
    item.resolved_targets.reserve(targets.size());
    for (const BrowserTarget& target : targets) {
      item.resolved_targets.push_back(target_evidence(rows, target));
    }
    // The emptiness test is needed because `all_of` is true for an empty list, which would report
    // support with no target behind it.
    item.all_resolved_targets_supported =
        !item.resolved_targets.empty() &&
        std::all_of(
            item.resolved_targets.begin(), item.resolved_targets.end(),
            [](const TransformTargetResolvedTargetEvidenceV0& target) { return target.supported; });
  }
  return evidence;
}

// One of U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000 starting at `text`: its length in
// UTF-8 bytes, 0 for anything else.
std::size_t white_space_length(std::string_view text) {
  // Reading past the end gives 0, which matches none of the bytes tested below, so a sequence cut
  // off at the end of the text is not taken for white space.
  const auto byte = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0U;
  };
  const unsigned char first = byte(0);
  if (first == ' ' || (first >= '\t' && first <= '\r')) return 1;
  if (first == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
  if (first == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;
  if (first == 0xE2 && byte(1) == 0x80) {
    const unsigned char third = byte(2);
    // The third byte picks the character: 0x80 to 0x8A are U+2000 to U+200A, 0xA8 and 0xA9 are
    // U+2028 and U+2029, and 0xAF is U+202F. U+200B, with 0x8B, is not matched.
    if ((third >= 0x80 && third <= 0x8A) || third == 0xA8 || third == 0xA9 || third == 0xAF) {
      return 3;
    }
  }
  if (first == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;
  if (first == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;
  return 0;
}

// Sorts by sort ordinal, ties kept in order, and keeps each pass once.
void sort_passes(std::vector<TransformPassKind>& passes) {
  std::stable_sort(passes.begin(), passes.end(), [](TransformPassKind a, TransformPassKind b) {
    return zavel_transform_cst::transform_pass_sort_ordinal(a) <
           zavel_transform_cst::transform_pass_sort_ordinal(b);
  });
  // `unique` drops only neighbours, so it must follow the sort. It also relies on different passes
  // having different ordinals; with a shared one, repeats could stay apart.
  passes.erase(std::unique(passes.begin(), passes.end()), passes.end());
}

std::vector<std::string> pass_ids(const std::vector<TransformPassKind>& passes) {
  std::vector<std::string> ids;
  ids.reserve(passes.size());
  for (const TransformPassKind pass : passes) {
    ids.emplace_back(zavel_transform_cst::transform_pass_id(pass));
  }
  return ids;
}

}  // namespace

// Trims the query, folds each run of white space into one space and lowers ASCII letters: "  Last
// 2 \t Chrome Versions " becomes "last 2 chrome versions". The result is never longer than the
// input, so the reserved size is enough.
std::string normalize_target_query(std::string_view query) {
  std::string normalized;
  normalized.reserve(query.size());
  bool is_after_white_space = false;
  std::size_t i = 0;
  while (i < query.size()) {
    if (const std::size_t length = white_space_length(query.substr(i))) {
      is_after_white_space = true;
      i += length;
      continue;
    }
    // The space is held back until another character follows, which is what drops white space at
    // both ends.
    if (is_after_white_space && !normalized.empty()) normalized.push_back(' ');
    is_after_white_space = false;
    // Copies a single byte, so a longer UTF-8 character takes several rounds. Its later bytes lie
    // in 0x80 to 0xBF and cannot be mistaken for the start of white space.
    const char c = query[i++];
    normalized.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return normalized;
}

// Expects text from `normalize_target_query`: the names are compared exactly, so " Modern" would
// go to the resolver instead. An empty query counts as modern.
TargetFeatureResolutionV0 target_feature_support_for_query(std::string_view normalized_query) {
  if (normalized_query.empty() || normalized_query == "modern" ||
      normalized_query == "baseline 2024" || normalized_query == "baseline-2024") {
    return static_resolution("modern-evergreen", true);
  }
  if (normalized_query == "legacy" || normalized_query == "legacy-webview") {
    return static_resolution("legacy-webview", false);
  }
  return target_feature_support_for_targets(
      browser_targets::resolve_browser_targets(normalized_query));
}

// Takes the resolver's result as it is, so a failure and an empty target list are handled here.
// Both give the unknown profile, but only a failure carries an error text.
TargetFeatureResolutionV0
target_feature_support_for_targets(const base::Result<std::vector<BrowserTarget>>& resolved) {
  if (!resolved) return unknown_conservative_resolution(resolved.error());
  const std::vector<BrowserTarget>& targets = *resolved;
  if (targets.empty()) return unknown_conservative_resolution(std::nullopt);
  const BrowserThresholdDataV0& data = thresholds::embedded_browser_threshold_data();
  TargetFeatureResolutionV0 resolution{
      .target_data_snapshot_id = target_data_snapshot_id(),
      .target_data_evidence = evidence(data, targets),
      .profile_id = "browserslist-resolved",
      .target_data_source = RESOLVED_DATA_SOURCE,
      .target_data_contract_id = CONTRACT_ID,
      .vendor_prefix_matrix_source = VENDOR_PREFIX_MATRIX_SOURCE,
      .support =
          {
              .vendor_prefix_required =
                  !target_set_is_subset_of_browser_threshold_table(data, targets, "flexbox") ||
                  !target_set_is_subset_of_browser_threshold_table(data, targets,
                                                                   "sticky_positioning"),
          },
      .recognized_profile = true,
      .vendor_prefix_policy = vendor_prefix_policy(targets),
  };
  for (const BrowserTarget& target : targets) {
    resolution.resolved_targets.push_back(target.browser + " " + target.version);
  }
  // A feature counts as supported only if every target meets its table; one target below the
  // threshold clears the flag for the whole set.
  for (const FeatureLowering& feature : FEATURE_LOWERINGS) {
    resolution.support.*feature.supported =
        target_set_is_subset_of_browser_threshold_table(data, targets, feature.table);
  }
  return resolution;
}

// Starts from the same flags as the legacy profile, so planning asks for the same passes, and
// differs in its id, `recognized_profile` and the error.
TargetFeatureResolutionV0 unknown_conservative_resolution(std::optional<std::string> error) {
  TargetFeatureResolutionV0 resolution = static_resolution("unknown-conservative", false);
  resolution.recognized_profile = false;
  resolution.resolution_error = std::move(error);
  return resolution;
}

// Compares numerically by major, then minor, so 17.10 is at least 17.9. For a range the lower end
// counts: "17.5-17.6" against 17.6 compares 5 with 6 and gives false. An unreadable major gives
// false, while an unreadable minor counts as 0.
bool browser_version_at_least(std::string_view version, uint16_t min_major, uint16_t min_minor) {
  // "TP" in either letter case has no number to compare and passes any minimum.
  if (version.size() == 2 && (version[0] == 't' || version[0] == 'T') &&
      (version[1] == 'p' || version[1] == 'P')) {
    return true;
  }
  const std::string_view lower_end = version.substr(0, version.find('-'));
  const std::size_t dot = lower_end.find('.');
  const base::Result<uint16_t> major = toml_subset::parse_toml_u16(lower_end.substr(0, dot));
  if (!major) return false;
  std::string_view minor_text;
  if (dot != std::string_view::npos) {
    minor_text = lower_end.substr(dot + 1);
    // Cuts off a third part, so "16.4.1" is compared as 16.4.
    minor_text = minor_text.substr(0, minor_text.find('.'));
  }
  const uint16_t minor = toml_subset::parse_toml_u16(minor_text).value_or(0);
  return *major > min_major || (*major == min_major && minor >= min_minor);
}

// False for an empty target set, and false as soon as one target's browser has no row in the
// table.
bool target_set_is_subset_of_browser_threshold_table(const BrowserThresholdDataV0& data,
                                                     const std::vector<BrowserTarget>& targets,
                                                     std::string_view table) {
  const TableRows rows = table_rows(data, table);
  return !targets.empty() &&
         std::all_of(targets.begin(), targets.end(), [&](const BrowserTarget& target) {
           return is_supported_by(first_row_for_browser(rows, target.browser), target);
         });
}

// Scans the whole file for the table's rows on each call; `evidence` avoids this by collecting the
// rows once for all targets.
TransformTargetResolvedTargetEvidenceV0
resolved_target_evidence_for_table(const BrowserThresholdDataV0& data, const BrowserTarget& target,
                                   std::string_view table) {
  return target_evidence(table_rows(data, table), target);
}

// A blocked pass is one the targets need but the options forbid; it is recorded so that the plan
// can report it.
void push_required_or_blocked(TransformPassKind pass, bool is_allowed,
                              std::vector<TransformPassKind>& required,
                              std::vector<TransformPassKind>& blocked) {
  (is_allowed ? required : blocked).push_back(pass);
}

// Collects passes from three sources: the prefix decision, the unsupported features and the
// options. With no feature supported and the three allow options off, six lowerings join
// `VendorPrefixing` in `required`, while the logical, scope and layer passes land in `blocked`.
TransformTargetPlanV0 plan_target_transforms(const TransformPassRuntime& runtime,
                                             std::string_view target_label,
                                             const TargetFeatureSupportV0& support,
                                             const TargetTransformOptionsV0& options) {
  // Exactly one of the two prefix passes is chosen: prefixes are either added or cleaned up.
  std::vector<TransformPassKind> required{support.vendor_prefix_required
                                              ? TransformPassKind::VendorPrefixing
                                              : TransformPassKind::StalePrefixRemoval};
  std::vector<TransformPassKind> blocked;
  for (const FeatureLowering& feature : FEATURE_LOWERINGS) {
    if (support.*feature.supported) continue;
    push_required_or_blocked(feature.pass, feature.allowed == nullptr || options.*feature.allowed,
                             required, blocked);
  }
  for (const auto& [enabled, pass] : OPTION_PASSES) {
    // These passes do not depend on browser support and are never blocked.
    if (options.*enabled) required.push_back(pass);
  }
  // Has to come before the plan is built, since both the id lists and the runtime take the sorted
  // passes without repeats.
  sort_passes(required);
  sort_passes(blocked);
  TransformTargetPlanV0 plan{
      .target_label = std::string(target_label),
      .required_pass_ids = pass_ids(required),
      .blocked_pass_ids = pass_ids(blocked),
      .pass_plan = runtime.plan_transform_passes(required),
  };
  // Taken from the runtime's plan rather than from `required`, so it shows the order the runtime
  // settled on.
  plan.planned_pass_ids = plan.pass_plan.ordered_pass_ids;
  return plan;
}

}  // namespace zavel_transform_target::planning
