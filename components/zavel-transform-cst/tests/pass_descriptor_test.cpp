/*
 * Pins the tables and lookups that describe the transform passes: descriptors, ordering edges,
 * build profiles, observation contracts and minify classifications. Passes are named in two ways,
 * by `TransformPassKind` and by string id, and several tests use the numeric value of the kind as
 * a position. Most expectations compare whole vectors or structs, so a change of order fails as
 * surely as a change of content. The tests share no state; those on conflicts and `after` pass in
 * their own edges to show what depends on them.
 */
#include "zavel-transform-cst/src/pass_descriptor.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_cst::pass_descriptor {
namespace pass_descriptor_test {
namespace {

using Kind = TransformPassKind;
using Ids = std::vector<std::string>;

TEST(PassDescriptors, SelectorMergingWaitsForItsEightPredecessorsInEdgeOrder) {
  const std::vector<TransformPassDescriptorV0> descriptors = default_transform_pass_descriptors();
  // Must stop the test on failure, because the next statement indexes the vector without a bounds
  // check.
  ASSERT_EQ(descriptors.size(), 44u);
  // The descriptor list is indexed by the kind's numeric value; the check of `merging.kind` at the
  // end confirms that the two agree.
  const TransformPassDescriptorV0& merging =
      descriptors[static_cast<std::size_t>(Kind::SelectorMerging)];
  EXPECT_EQ(merging.after,
            (Ids{"css-modules-class-hashing", "number-compression", "unit-normalization",
                 "color-compression", "url-quote-strip", "string-quote-normalize",
                 "shorthand-combining", "calc-reduction"}));
  EXPECT_TRUE(merging.conflicts.empty());
  EXPECT_EQ(merging.pass_id, "selector-merging");
  // The two ordinals are on different scales: the descriptor holds 120 where the function returns
  // 12.
  EXPECT_EQ(merging.sort_ordinal, 120);
  EXPECT_EQ(transform_pass_sort_ordinal(Kind::SelectorMerging), 12);
  EXPECT_EQ(merging.lane, TransformPassLane::Structural);
  EXPECT_EQ(merging.phase, 40);
  EXPECT_EQ(merging.kind, Kind::SelectorMerging);
}

TEST(PassDescriptors, ColourLoweringsConflictUnlessAPathOrdersThem) {
  const std::vector<TransformPassDagEdgeV0> defaults = default_transform_dag_edges();
  const std::vector<TransformPassDagEdgeV0> none;
  // An edge runs from the pass that goes first to the one that follows. These two join function
  // lowering to mix lowering only through the oklch pass, so the case shows that an indirect path
  // settles the conflict too.
  const std::vector<TransformPassDagEdgeV0> ordered = {
      {"color-function-lowering", "oklch-oklab-lowering", ""},
      {"oklch-oklab-lowering", "color-mix-lowering", ""}};
  struct Case {
    std::string_view name;
    // A reference, so the named vectors above must outlive the table.
    const std::vector<TransformPassDagEdgeV0>& edges;
    Ids mix_conflicts;
    Ids function_conflicts;
  };
  // The default edges give the same conflicts as no edges at all, so they do not order this pair.
  const Case cases[] = {
      {"default edges", defaults, {"color-function-lowering"}, {"color-mix-lowering"}},
      {"no edges", none, {"color-function-lowering"}, {"color-mix-lowering"}},
      {"a path orders them", ordered, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A conflict is reported from both sides: each of the two passes names the other, and both
    // lists empty together once a path exists.
    EXPECT_EQ(transform_pass_descriptor_with_edges(Kind::ColorMixLowering, c.edges).conflicts,
              c.mix_conflicts);
    EXPECT_EQ(transform_pass_descriptor_with_edges(Kind::ColorFunctionLowering, c.edges).conflicts,
              c.function_conflicts);
    EXPECT_TRUE(
        transform_pass_descriptor_with_edges(Kind::OklchOklabLowering, c.edges).conflicts.empty());
  }
  // `after` is built from the edges passed in, so with none given even the printing pass waits for
  // nothing.
  EXPECT_TRUE(transform_pass_descriptor_with_edges(Kind::PrintCss, none).after.empty());
}

TEST(PassDescriptors, AfterKeepsRepeatedEdges) {
  // The middle edge ends at another id and must add nothing; the equal edges around it must both
  // count.
  const std::vector<TransformPassDagEdgeV0> edges = {
      {"comment-strip", "print-css", ""}, {"x", "y", ""}, {"comment-strip", "print-css", ""}};
  EXPECT_EQ(transform_pass_descriptor_with_edges(Kind::PrintCss, edges).after,
            (Ids{"comment-strip", "comment-strip"}));
}

TEST(BuildProfiles, SafeSemanticAndStrict) {
  // Order is part of the profile: `print-css` stands last, after the passes that change the text.
  EXPECT_EQ(safe_minify_build_profile(),
            (TransformBuildProfileV0{
                .pass_ids = {"whitespace-strip", "comment-strip", "number-compression",
                             "unit-normalization", "color-compression", "url-quote-strip",
                             "string-quote-normalize", "calc-reduction", "print-css"},
                .profile_id = "safe"}));
  const TransformBuildProfileV0 semantic = semantic_minify_build_profile();
  EXPECT_EQ(semantic.profile_id, "semantic");
  Ids semantic_ids;
  // Custom-property substitution is not in it: outside a closed world another
  // sheet or an inline style may set the properties the sheet reads.
  for (std::size_t kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 28, 34, 43}) {
    // Positions are turned into ids through the kind table, so inserting or moving a kind there
    // means renumbering the list above. The ids must come out in this ascending order.
    semantic_ids.emplace_back(transform_pass_id(TRANSFORM_PASS_KINDS[kind]));
  }
  EXPECT_EQ(semantic.pass_ids, semantic_ids);
  EXPECT_EQ(strict_verification_build_profile(),
            (TransformBuildProfileV0{.pass_ids = {"rule-deduplication", "rule-merging",
                                                  "selector-merging", "nesting-unwrap",
                                                  "scope-flatten", "layer-flatten"},
                                     .profile_id = "strict-verification"}));
}

// Tree shaking and empty-rule removal change which rules exist too, yet a
// strict run does not check them rule by rule.
TEST(BuildProfiles, StrictLeavesOutReachabilityAndEmptyRulePasses) {
  const Ids strict = strict_verification_build_profile().pass_ids;
  for (Kind kind : {Kind::TreeShakeClass, Kind::TreeShakeKeyframes, Kind::TreeShakeValue,
                    Kind::TreeShakeCustomProperty, Kind::EmptyRuleRemoval}) {
    SCOPED_TRACE(transform_pass_id(kind));
    const PassSemanticContractV0 contract = pass_observation_contract(kind);
    // Each of these passes lists axis 2 as preserved and is still absent from the strict profile,
    // so the profile cannot be derived from that axis alone. The first search must hit and the
    // second must miss.
    EXPECT_NE(std::find(contract.preserved_axes.begin(), contract.preserved_axes.end(), 2),
              contract.preserved_axes.end());
    EXPECT_EQ(std::find(strict.begin(), strict.end(), transform_pass_id(kind)), strict.end());
  }
}

TEST(BuildProfiles, FromPassesKeepsOrderAndRepeatsAndWritesJson) {
  // Printing comes first and twice on purpose: a builder that sorted or dropped duplicates would
  // give another list.
  const std::vector<Kind> kinds = {Kind::PrintCss, Kind::CommentStrip, Kind::PrintCss};
  const TransformBuildProfileV0 profile = transform_build_profile_from_passes("plan", kinds);
  EXPECT_EQ(profile.pass_ids, (Ids{"print-css", "comment-strip", "print-css"}));
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, profile);
  // The text is compared exactly, so key order counts. Schema version and product are written
  // although the caller supplied only the id and the passes.
  EXPECT_EQ(writer.take_text(),
            R"j({"schemaVersion":"0","product":"zavel-transform-cst.build-profile",)j"
            R"j("profileId":"plan","passIds":["print-css","comment-strip","print-css"]})j");
}

TEST(ObservationContracts, KeepTheirOrderAndMarkTargetChangesAsTouchedOnly) {
  // Axis 6 is both touched and preserved, so the two lists may overlap, and `{0, 1, 10, 6}` shows
  // that they are not sorted.
  EXPECT_EQ(pass_observation_contract(Kind::WhitespaceStrip),
            (PassSemanticContractV0{
                .touched_axes = {6}, .preserved_axes = {0, 1, 10, 6}, .witness_kinds = {0}}));
  EXPECT_EQ(pass_observation_contract(Kind::SelectorMerging).witness_kinds,
            (std::vector<uint8_t>{3, 14}));
  // Axis 11 (what a target browser sees) is touched, never preserved, and
  // only by prefixing, colour lowering, static conditions and dead branches.
  for (Kind kind : TRANSFORM_PASS_KINDS) {
    const std::size_t k = static_cast<std::size_t>(kind);
    SCOPED_TRACE(transform_pass_id(kind));
    const PassSemanticContractV0 contract = pass_observation_contract(kind);
    // Thirteen passes, picked by numeric kind: 13 to 19, 24 to 27, 40 and 41. Renumbering the enum
    // means updating these ranges.
    const bool changes_target = (k >= 13 && k <= 19) || (k >= 24 && k <= 27) || k == 40 || k == 41;
    const auto has_axis = [](const std::vector<uint8_t>& axes) {
      return std::find(axes.begin(), axes.end(), 11) != axes.end();
    };
    // Comparing for equality checks both directions: a listed pass that does not touch axis 11
    // fails, and so does an unlisted one that does.
    EXPECT_EQ(has_axis(contract.touched_axes), changes_target);
    EXPECT_FALSE(has_axis(contract.preserved_axes));
  }
}

TEST(MinifyClassifications, ClosedWorldPassesAloneNeedTheBundle) {
  const std::vector<MinifyPassClassificationV0> classifications =
      default_minify_pass_classifications();
  ASSERT_EQ(classifications.size(), 44u);
  Ids closed_world;
  for (const MinifyPassClassificationV0& classification : classifications) {
    SCOPED_TRACE(classification.pass_id);
    // The list and the single lookup must give equal records, so callers can use either.
    EXPECT_EQ(classification, minify_pass_profile_classification(classification.kind));
    // The flag carries no information of its own: it is false exactly for the closed-world class.
    EXPECT_EQ(classification.runs_without_closed_world,
              classification.profile_class != MinifyPassProfileClassV0::ClosedWorld);
    if (!classification.runs_without_closed_world) {
      closed_world.emplace_back(classification.pass_id);
    }
  }
  // Ids were gathered in list order, so this fixes their order as well as which passes need the
  // bundle.
  EXPECT_EQ(closed_world, (Ids{"layer-flatten", "custom-property-static-resolve",
                               "tree-shake-class", "tree-shake-keyframes", "tree-shake-value",
                               "tree-shake-custom-property"}));
  EXPECT_EQ(minify_pass_profile_classification(Kind::LayerFlatten).reason,
            "requires a closed-world bundle before mutation");
  // This class is not the closed-world one, so by the loop above the pass runs without a bundle.
  EXPECT_EQ(minify_pass_profile_classification(Kind::VendorPrefixing).profile_class,
            MinifyPassProfileClassV0::OtherSurface);
}

}  // namespace
}  // namespace pass_descriptor_test
}  // namespace zavel_transform_cst::pass_descriptor
