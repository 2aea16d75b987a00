/*
 * Tests how the proof obligations of a pass are collected and built. The collectors take a pass
 * kind, a sheet as text or IR, and an optional closed bundle; their results are compared with
 * fixed expectations, between text and IR, and with the builder for that kind called directly.
 * Further tests call the builders alone and follow how a verdict, a blocked reason and a ledger
 * entry end up in an obligation. The last ones repeat equal declarations in one sheet, so that a
 * result carried over with the wrong span would be noticed.
 */
#include "zavel-transform-passes/src/runtime/cascade_proof.hpp"

#include "zavel-cascade-proof/src/discharge_ledger.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::runtime::cascade_proof {
namespace cascade_proof_test {
namespace {

using zavel_cascade::proofs::LayerFlattenInputV0;
using zavel_cascade::proofs::LayerFlattenProofV0;
using zavel_cascade::supports::StaticSupportsEvalVerdictV0;
using zavel_cascade::supports::StaticSupportsEvalWitnessV0;
using zavel_cascade_proof::discharge_ledger::DischargeLedgerLookupStatusV0;
using zavel_cascade_proof::discharge_ledger::DischargeLedgerVerdictV0;
using Kind = TransformPassKind;

// Collectors take the bundle by pointer, so passing this address means "closed" and nullptr means
// "open". It is const and shared by the tests below.
const ClosedWorldBundleV0 BUNDLE{};

// Without a bundle the layer pass fails as a whole before any block is judged, so there is one
// obligation however many layers the sheet has.
TEST(CascadeProof, LayerFlattenWithoutABundleHasOneOpenObligation) {
  const auto obligations = collect_cascade_proof_obligations_for_pass_input(
      "layer-flatten", Kind::LayerFlatten, "@layer a { b { c: d } }",
      zavel_syntax::StyleDialect::Css, {}, nullptr);
  // Stops the test on a wrong count, since the first element is bound by reference on the next
  // line.
  ASSERT_EQ(obligations.size(), 1u);
  const TransformCascadeProofObligationV0& missing = obligations[0];
  EXPECT_FALSE(missing.accepted);
  EXPECT_FALSE(missing.provenance_preserved);
  // There is no span because the obligation is about the missing bundle and not about any place in
  // the sheet.
  EXPECT_EQ(missing.source_span_start, std::nullopt);
  EXPECT_EQ(missing.source_span_end, std::nullopt);
  EXPECT_EQ(missing.discharge_evidence, std::nullopt);
  EXPECT_EQ(missing.blocked_reason,
            "requires an explicit closed-style-world bundle witness before mutation");
  EXPECT_EQ(missing.checked_obligations, (std::vector<std::string>{"closedBundleWitness"}));
  // Even an obligation that is not met has been looked up in the ledger; what it lacks is the
  // evidence of a discharge.
  ASSERT_TRUE(missing.discharge_ledger_lookup);
  // Compared as text, so the order of the keys and the exact spacing are part of the expectation.
  EXPECT_EQ(
      missing.proof_payload_json,
      R"({"product":"zavel-cascade.layer-flatten-proof","accepted":false,)"
      R"("blockedReason":"requires an explicit closed-style-world bundle witness before mutation"})");

  // The IR collector says the same.
  const auto from_ir = collect_cascade_proof_obligations_for_ir_pass_input(
      "layer-flatten", Kind::LayerFlatten,
      zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
          "@layer a {}", zavel_syntax::StyleDialect::Css, "test"),
      {}, nullptr);
  // The IR comes from another sheet, "@layer a {}", and the obligations are still equal, which
  // shows that nothing of the sheet enters into them.
  EXPECT_EQ(from_ir, obligations);
}

// Uses one sheet with a decidable @supports rule. A pass outside the set must give nothing for it,
// even with a bundle and the full collectors at hand.
TEST(CascadeProof, OnlyTheSixPassesHaveObligations) {
  const TransformPassCollectorsV0& collectors =
      pass_collectors::default_transform_pass_collectors();
  const std::string source = "@supports (display: grid) { a { b: c } }";
  EXPECT_TRUE(collect_cascade_proof_obligations_for_pass_input(
                  "rule-merging", Kind::RuleMerging, source, zavel_syntax::StyleDialect::Css, {},
                  &BUNDLE, collectors)
                  .empty());
  const auto ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, zavel_syntax::StyleDialect::Css, "test");
  // Shorthand combining and stale prefix removal do have obligations when collected from source
  // text, as later tests show, but get none from an IR.
  for (const Kind kind : {Kind::ShorthandCombining, Kind::StalePrefixRemoval, Kind::RuleMerging}) {
    EXPECT_TRUE(
        collect_cascade_proof_obligations_for_ir_pass_input("p", kind, ir, {}, &BUNDLE, collectors)
            .empty());
  }
  // Both supports passes read the landed candidates.
  for (const Kind kind : {Kind::SupportsStaticEval, Kind::DeadSupportsBranchRemoval}) {
    // Runs without a bundle: the supports passes do not need one, unlike layer flattening.
    const auto obligations =
        collect_cascade_proof_obligations_for_ir_pass_input("p", kind, ir, {}, nullptr, collectors);
    ASSERT_EQ(obligations.size(), 1u);
    EXPECT_TRUE(obligations[0].accepted);
    EXPECT_EQ(obligations[0].proof_product, "zavel-cascade.supports-static-eval");
    // The @supports rule opens the sheet, so its span starts at byte 0.
    EXPECT_EQ(obligations[0].source_span_start, 0u);
  }
}

// Sheets whose @scope, @layer or @supports rules are spelled, hidden or
// broken in the ways a reader of the IR could trip on.
TEST(CascadeProof, AsksForTheIrOnlyWhenACollectorBoundForThePassReadsIt) {
  using zavel_syntax::StyleDialect;
  // Covers an empty sheet, upper case, at-rules that are just text in strings, a url or comments,
  // a missing parenthesis, nesting, keywords built by interpolation in Scss and Less, and the
  // indented syntax.
  const std::pair<std::string_view, StyleDialect> sheets[] = {
      {"", StyleDialect::Css},
      {"@scope (.a) { .b { c: d } } @scope { .e { f: g } }", StyleDialect::Css},
      {"@scope (.a) to (.b) { .c { d: e } } @SCOPE (.f) {}", StyleDialect::Css},
      {".a { content: \"@scope (.b) {}\"; background: url(@scope) } /* @scope (.c) {} */",
       StyleDialect::Css},
      {"@scope (.a { .b { c: d }", StyleDialect::Css},
      {"@layer a { .b { c: d } } @layer a, b;", StyleDialect::Css},
      {"@supports (display: grid) { a { b: c } }", StyleDialect::Css},
      {".a { @scope (.b) { &:hover { c: d } } }", StyleDialect::Scss},
      {"@#{scope} (.a) { .b { c: d } }", StyleDialect::Scss},
      {"@s: scope; @{s} (.a) { .b { c: d } }", StyleDialect::Less},
      {"@scope (.a)\n  .b\n    c: d\n", StyleDialect::Sass},
  };
  // A copy, so clearing one collector leaves the shared default set as it was.
  TransformPassCollectorsV0 scope_unbound = pass_collectors::default_transform_pass_collectors();
  // With no collector bound for it, scope flattening has nothing to read the IR with, and the
  // table below expects no request for one.
  scope_unbound.scope_flatten_candidates_from_ir = nullptr;
  // Layer flattening without a bundle has one obligation, the missing
  // bundle, whatever the IR holds.
  const struct {
    Kind kind;
    // A reference, so scope_unbound has to outlive the table and has to be changed before the
    // loops use it.
    const TransformPassCollectorsV0& collectors;
    // The expectation when a bundle is passed.
    bool reads_ir;
    // Differs from the field above for layer flattening alone, which has its answer before it
    // needs an IR.
    bool reads_ir_without_bundle;
  } passes[] = {
      {Kind::ScopeFlatten, pass_collectors::default_transform_pass_collectors(), true, true},
      {Kind::LayerFlatten, pass_collectors::default_transform_pass_collectors(), true, false},
      {Kind::SupportsStaticEval, pass_collectors::default_transform_pass_collectors(), true, true},
      {Kind::DeadSupportsBranchRemoval, pass_collectors::default_transform_pass_collectors(), true,
       true},
      {Kind::RuleMerging, pass_collectors::default_transform_pass_collectors(), false, false},
      {Kind::ScopeFlatten, scope_unbound, false, false},
  };
  for (const auto& [source, dialect] : sheets) {
    SCOPED_TRACE(source);
    const TransformIrV0 ir =
        zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(source, dialect,
                                                                                    "test");
    // The expected flags belong to the pass and not to the sheet. Whether the IR is asked for must
    // therefore not depend on what the source holds, not even when it is empty.
    for (const auto& pass : passes) {
      SCOPED_TRACE(zavel_transform_cst::transform_pass_id(pass.kind));
      // The cast gives both list elements one type; a bare nullptr beside a pointer would leave
      // the type of the list undeducible.
      for (const ClosedWorldBundleV0* bundle :
           {static_cast<const ClosedWorldBundleV0*>(nullptr), &BUNDLE}) {
        // Starts again at zero for each combination of sheet, pass and bundle.
        std::size_t reads = 0;
        // Passes a callback in place of the IR. Its return type is spelled out because a deduced
        // one would drop the reference and copy the IR on each call.
        const auto lazily = collect_cascade_proof_obligations_for_ir_pass_input(
            "p", pass.kind,
            [&]() -> const TransformIrV0& {
              ++reads;
              return ir;
            },
            {}, bundle, pass.collectors);
        // Putting off the IR may change when it is built but not the result, so the overload that
        // gets it ready-made serves as the reference.
        EXPECT_EQ(lazily, collect_cascade_proof_obligations_for_ir_pass_input(
                              "p", pass.kind, ir, {}, bundle, pass.collectors));
        // Checks whether the callback ran and not how often, so a collector may ask more than
        // once.
        EXPECT_EQ(reads != 0, bundle ? pass.reads_ir : pass.reads_ir_without_bundle);
      }
    }
  }
}

// One term is enough to fail a set. "require:b=false" is a stated but unmet requirement, and
// "unknown:b" has a form that is not recognised; both leave the set undischarged, while "pass:x"
// alone is discharged.
TEST(CascadeProof, ClassifiesCanonicalRequirements) {
  const struct {
    std::vector<std::string> terms;
    bool discharged;
  } cases[] = {
      {{"require:a=true", "require:b=true"}, true},
      {{"require:a=true", "require:b=false"}, false},
      {{"require:a=true", "unknown:b"}, false},
      {{"pass:x"}, true},
  };
  for (const auto& c : cases) {
    // Names the row by its last term, which is different in each of the four rows.
    SCOPED_TRACE(c.terms.back());
    const auto classified = classify_canonical_requirements_v0(
        zavel_cascade_proof::canonical_smt_input_v0("o", "p", c.terms));
    EXPECT_EQ(classified.discharged, c.discharged);
    // The terms must come back complete and in the order given, including those of a set that
    // fails.
    EXPECT_EQ(classified.input.canonical_terms, c.terms);
  }
}

// What counts is that the condition could be decided. Always false is as useful to the pass as
// always true, since the branch can then be dropped; an unknown verdict blocks.
TEST(CascadeProof, AcceptsADecidedSupportsWitnessEvenWhenFalse) {
  const struct {
    StaticSupportsEvalVerdictV0 verdict;
    bool accepted;
  } cases[] = {
      {StaticSupportsEvalVerdictV0::AlwaysTrue, true},
      {StaticSupportsEvalVerdictV0::AlwaysFalse, true},
      {StaticSupportsEvalVerdictV0::Unknown, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.verdict));
    // The provenance flag follows the verdict in these rows, so the undecided one comes without
    // provenance too.
    const StaticSupportsEvalWitnessV0 witness{.condition = "(x: y)",
                                              .verdict = c.verdict,
                                              .reason = "the reason",
                                              .provenance_preserved = c.accepted};
    const auto obligation = supports_obligation("supports-static-eval", 3, 9, witness);
    EXPECT_EQ(obligation.accepted, c.accepted);
    // The reason of the witness turns into the blocked reason only when the verdict is unknown.
    EXPECT_EQ(obligation.blocked_reason,
              c.accepted ? std::nullopt : std::optional<std::string>("the reason"));
    // The same text is kept as the witness in every row, accepted or not, so its presence says
    // nothing about the outcome.
    EXPECT_EQ(obligation.cascade_safe_witness, "the reason");
    EXPECT_TRUE(obligation.canonical_smt_input);
    EXPECT_TRUE(obligation.discharge_ledger_lookup);
    // Even an accepted supports obligation carries no discharge evidence, although it has a ledger
    // lookup. The layer obligation in the next test carries both.
    EXPECT_EQ(obligation.discharge_evidence, std::nullopt);
  }
}

TEST(CascadeProof, ProvesALayerAsIfItHadNoPeersAndTakesTheLedgersDischarge) {
  // Everything but the two peers is in favour of flattening, so the difference between the proof
  // and the obligation can come from nothing else.
  const LayerFlattenInputV0 input{
      .layer_name = "base", .peer_layer_count = 2, .has_closed_bundle_witness = true};
  const LayerFlattenProofV0 proof = zavel_cascade::proofs::prove_layer_flatten_candidate(input);
  ASSERT_FALSE(proof.accepted);  // the peers block the candidate's own proof
  // The builder gets both the input and the failed proof. From these it still reaches an accepted
  // obligation, as the number of peers is left out of what it proves.
  const auto obligation = layer_obligation("layer-flatten", 0, 20, input, proof);
  EXPECT_TRUE(obligation.accepted);
  EXPECT_EQ(obligation.blocked_reason, std::nullopt);
  // Acceptance and provenance are separate answers: this obligation is accepted without preserving
  // provenance.
  EXPECT_FALSE(obligation.provenance_preserved);
  ASSERT_TRUE(obligation.discharge_ledger_lookup);
  EXPECT_EQ(obligation.discharge_ledger_lookup->status, DischargeLedgerLookupStatusV0::Matched);
  EXPECT_EQ(obligation.discharge_ledger_lookup->verdict, DischargeLedgerVerdictV0::Accepted);
  ASSERT_TRUE(obligation.discharge_evidence);
  // The evidence must name the very cell that the lookup matched, so that the discharge can be
  // traced back to it.
  EXPECT_EQ(obligation.discharge_evidence->ledger_cell_key,
            obligation.discharge_ledger_lookup->cell_key);

  // An unlayered competitor is not left out as the peers were. One such rule blocks the
  // obligation, and no evidence is attached.
  const LayerFlattenInputV0 competing{
      .layer_name = "base", .unlayered_competing_rule_count = 1, .has_closed_bundle_witness = true};
  const auto blocked =
      layer_obligation("layer-flatten", 0, 20, competing,
                       zavel_cascade::proofs::prove_layer_flatten_candidate(competing));
  EXPECT_FALSE(blocked.accepted);
  EXPECT_TRUE(blocked.blocked_reason);
  EXPECT_EQ(blocked.discharge_evidence, std::nullopt);
}

TEST(CascadeProof, BlocksAnUndecidedLayerInversion) {
  // Rank and source order disagree: "a" wins while the layers stand because its rank is higher,
  // but "b" would win without them because it comes later. Erasing the layers would change the
  // result.
  const std::vector<zavel_cascade_proof::LayerInversionDeclarationV0> declarations{
      {.id = "a", .layer_rank = 1, .source_order = 0},
      {.id = "b", .layer_rank = 0, .source_order = 1}};
  const auto obligation = layer_inversion_obligation("layer-flatten", 4, 8, declarations);
  EXPECT_FALSE(obligation.accepted);
  EXPECT_FALSE(obligation.provenance_preserved);
  EXPECT_EQ(obligation.cascade_safe_witness,
            "layered cascade order cannot be erased while an ordering inversion remains");
  // Any reason will do here; the fixed wording is checked on the witness text above.
  EXPECT_TRUE(obligation.blocked_reason);
}

TEST(CascadeProof, AlwaysAcceptsAStalePrefixCandidate) {
  // The final argument is the importance flag, which appears below as "important:false" in the
  // terms and as a bare boolean in the payload.
  const auto obligation = stale_prefix_removal_obligation(
      "stale-prefix-removal", 2, 30, "-webkit-hyphens", "hyphens", "auto", false);
  EXPECT_TRUE(obligation.accepted);
  EXPECT_TRUE(obligation.provenance_preserved);
  EXPECT_TRUE(obligation.discharge_ledger_lookup);
  EXPECT_EQ(obligation.cascade_safe_witness,
            "-webkit-hyphens is removed only because hyphens has an exact value peer with the same "
            "importance flag");
  ASSERT_TRUE(obligation.canonical_smt_input);
  // The order of the terms is part of the expectation, and so is their number: both properties,
  // the value and the importance.
  EXPECT_EQ(
      obligation.canonical_smt_input->canonical_terms,
      (std::vector<std::string>{"prefixed-property:-webkit-hyphens", "unprefixed-property:hyphens",
                                "value:auto", "important:false"}));
  // The obligations listed in the payload name what the candidate has to satisfy: a known prefix
  // mapping, an unprefixed peer with the same value, and equal importance.
  EXPECT_EQ(obligation.proof_payload_json,
            R"({"product":"zavel-cascade.stale-prefix-removal-proof","accepted":true,)"
            R"("prefixedProperty":"-webkit-hyphens","unprefixedProperty":"hyphens","value":"auto",)"
            R"("important":false,"checkedObligations":["knownVendorPrefixMapping",)"
            R"("exactUnprefixedPeer","sameImportantFlag"]})");
}

TEST(CascadeProof, ShorthandCombiningHasAnObligationPerMergeTheDefaultFinds) {
  // The four margin longhands make up one merge and so one obligation. No bundle is passed, and
  // none is needed.
  const auto obligations = collect_cascade_proof_obligations_for_pass_input(
      "shorthand-combining", Kind::ShorthandCombining,
      "a{margin-top:0;margin-right:0;margin-bottom:0;margin-left:0}",
      zavel_syntax::StyleDialect::Css, {}, nullptr);
  ASSERT_EQ(obligations.size(), 1u);
  EXPECT_TRUE(obligations[0].accepted);
  // The span starts at the first longhand, right after the two bytes of "a{", and not at the rule.
  EXPECT_EQ(obligations[0].source_span_start, 2u);
}

TEST(CascadeProof, StalePrefixRemovalHasAnObligationPerCandidateTheDefaultFinds) {
  const auto obligations = collect_cascade_proof_obligations_for_pass_input(
      "stale-prefix-removal", Kind::StalePrefixRemoval, "a{-webkit-transform:none;transform:none}",
      zavel_syntax::StyleDialect::Css, {}, nullptr);
  ASSERT_EQ(obligations.size(), 1u);
  EXPECT_TRUE(obligations[0].accepted);
  // The prefixed declaration is the one to be removed, and it also follows the two bytes of "a{".
  EXPECT_EQ(obligations[0].source_span_start, 2u);
}

// Rules a, b and e hold the same declarations; c differs by importance, d by value and f by
// property.
TEST(CascadeProof, RepeatedStalePrefixesHaveTheObligationsOfTheirOwnCandidates) {
  // The repeats of one prefixed declaration share all but their spans; the
  // others (another value, importance or property) have their own proofs.
  const std::string source = "a{-webkit-transform:none;transform:none}"
                             "b{-webkit-transform:none;transform:none}"
                             "c{-webkit-transform:none!important;transform:none!important}"
                             "d{-webkit-transform:scale(2);transform:scale(2)}"
                             "e{-webkit-transform:none;transform:none}"
                             "f{-moz-appearance:none;appearance:none}";
  const auto obligations = collect_cascade_proof_obligations_for_pass_input(
      "stale-prefix-removal", Kind::StalePrefixRemoval, source, zavel_syntax::StyleDialect::Css, {},
      nullptr);
  // Asks the default collector directly, to get the candidates that the obligations should have
  // come from.
  const auto candidates =
      pass_collectors::default_transform_pass_collectors()
          .stale_vendor_prefixes->collect_stale_vendor_prefix_removal_proof_candidates_from_source(
              source, zavel_syntax::StyleDialect::Css);
  ASSERT_EQ(candidates.size(), 6u);
  // Equal sizes are required before the loop, which uses one index for both lists.
  ASSERT_EQ(obligations.size(), candidates.size());
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    SCOPED_TRACE(c);
    // Each obligation is rebuilt from its own candidate. If b were given the result of a,
    // everything would match except the span, and the comparison would fail at index 1.
    EXPECT_EQ(obligations[c],
              stale_prefix_removal_obligation(
                  "stale-prefix-removal", candidates[c].prefixed_start, candidates[c].prefixed_end,
                  candidates[c].prefixed_property, candidates[c].unprefixed_property,
                  candidates[c].value, candidates[c].important));
  }
}

// Rules a, b and f are repeats, and so are g and h, which merge two longhands and not four. In d
// the color declaration comes first, which moves the margins to another place in the block.
TEST(CascadeProof, RepeatedMergesHaveTheObligationsOfTheirOwnCandidates) {
  // The repeats of one merge share all but their spans; the others (another
  // value, order in the block or shorthand) have their own.
  const std::string source =
      "a{margin-top:0;margin-right:0;margin-bottom:0;margin-left:0}"
      "b{margin-top:0;margin-right:0;margin-bottom:0;margin-left:0}"
      "c{margin-top:1px;margin-right:0;margin-bottom:0;margin-left:0}"
      "d{color:red;margin-top:0;margin-right:0;margin-bottom:0;margin-left:0}"
      "e{padding-top:0;padding-right:0;padding-bottom:0;padding-left:0}"
      "f{margin-top:0;margin-right:0;margin-bottom:0;margin-left:0}"
      "g{overflow-x:hidden;overflow-y:hidden}"
      "h{overflow-x:hidden;overflow-y:hidden}";
  const auto obligations = collect_cascade_proof_obligations_for_pass_input(
      "shorthand-combining", Kind::ShorthandCombining, source, zavel_syntax::StyleDialect::Css, {},
      nullptr);
  const auto candidates =
      pass_collectors::default_transform_pass_collectors().longhand_merge_candidates(
          source, zavel_syntax::StyleDialect::Css);
  // One merge per rule, so the repeats are not folded into a single candidate.
  ASSERT_EQ(candidates.size(), 8u);
  ASSERT_EQ(obligations.size(), candidates.size());
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    SCOPED_TRACE(c);
    // Longhand lists, inputs and the proof of the candidate all enter the builder, so a result
    // reused for a merely similar merge, such as c after b, would differ in more than its span.
    EXPECT_EQ(obligations[c],
              shorthand_obligation("shorthand-combining", candidates[c].start, candidates[c].end,
                                   candidates[c].shorthand_property,
                                   candidates[c].longhand_properties, candidates[c].longhand_inputs,
                                   candidates[c].proof));
  }
}

}  // namespace
}  // namespace cascade_proof_test
}  // namespace zavel_transform_passes::runtime::cascade_proof
