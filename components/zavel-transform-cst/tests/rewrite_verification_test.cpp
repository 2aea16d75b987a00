/*
 * Checks when a transform rewrite is certified and which refusal is answered when it is not. Most
 * tests turn the verifier's result into one line of text with `describe` and compare that with the
 * expected line. The others look inside a verified rewrite, at the IRs its candidates share and at
 * the flags, proof terms and evidence in its report. The plan verifier gets one source and a list
 * of passes, while the candidate verifier gets a before and an after text, so its tests can break
 * either side alone.
 */
#include "zavel-transform-cst/src/rewrite_verification.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_cst::rewrite_verification {
namespace rewrite_verification_test {
namespace {

using Kind = TransformPassKind;
using zavel_cascade_proof::SmtVerdictV0;
using zavel_syntax::StyleDialect;

// `BROKEN` lacks its closing brace, and the `SolverRejected` rows of both tables turn on that
// alone.
constexpr std::string_view CLEAN = ".a { color: red }\n.b { color: blue }";
constexpr std::string_view BROKEN = ".a { color: red";

// An outcome as one line: "verified" and the pass ids, or the refusal and
// what it carries.
struct Describe {
  std::string operator()(const SolverRejected& error) const {
    // The verdict is written as its number, so the `SolverRejected 1` rows depend on the order of
    // the enumerators of `SmtVerdictV0`.
    return "SolverRejected " + std::to_string(static_cast<int>(error.verdict));
  }
  std::string operator()(const NotCertified& error) const {
    return "NotCertified " + std::string(error.pass_id);
  }
  std::string operator()(const ClosedWorldEvidenceRequired& error) const {
    return "ClosedWorldEvidenceRequired " + std::string(error.pass_id);
  }
};

std::string describe(const tl::expected<VerifiedRewriteV0, TransformVerificationErrorV0>& result) {
  // `std::visit` needs an overload of `Describe` for each alternative, so a new kind of refusal
  // stops compiling here until it has its own wording.
  if (!result) return std::visit(Describe{}, result.error());
  return "verified " + std::string(result->report.pass_id);
}

std::string
describe(const tl::expected<std::vector<VerifiedRewriteV0>, TransformVerificationErrorV0>& result) {
  if (!result) return std::visit(Describe{}, result.error());
  std::string text = "verified [";
  for (const VerifiedRewriteV0& rewrite : *result) {
    // Each id is followed by a space, the last one too: two passes read `[comment-strip print-css
    // ]`, while an empty plan reads `[]`.
    text += std::string(rewrite.report.pass_id) + " ";
  }
  return text + "]";
}

TEST(RewritePlanVerification, IdentityPlansAreCertifiedUntilAPassIsRefused) {
  struct Case {
    std::string_view source;
    std::vector<Kind> kinds;
    std::string_view outcome;
  };
  // An empty plan is verified even for `BROKEN`, as there is no candidate to refuse. The last row
  // pins that missing evidence is answered ahead of the solver when one pass would fail on both
  // counts.
  const Case cases[] = {
      {CLEAN, {}, "verified []"},
      {BROKEN, {}, "verified []"},
      {CLEAN,
       {Kind::CommentStrip, Kind::WhitespaceStrip, Kind::PrintCss, Kind::CommentStrip},
       "verified [comment-strip whitespace-strip print-css comment-strip ]"},
      {CLEAN, {Kind::TreeShakeClass}, "ClosedWorldEvidenceRequired tree-shake-class"},
      {CLEAN,
       {Kind::CommentStrip, Kind::TreeShakeKeyframes, Kind::LayerFlatten},
       "ClosedWorldEvidenceRequired tree-shake-keyframes"},
      {CLEAN, {Kind::LayerFlatten}, "ClosedWorldEvidenceRequired layer-flatten"},
      {CLEAN, {Kind::TreeShakeValue}, "ClosedWorldEvidenceRequired tree-shake-value"},
      {CLEAN,
       {Kind::TreeShakeCustomProperty},
       "ClosedWorldEvidenceRequired tree-shake-custom-property"},
      // Passes that need a cascade proof are still certified as identities.
      {CLEAN, {Kind::RuleMerging, Kind::ScopeFlatten}, "verified [rule-merging scope-flatten ]"},
      // A source that does not parse cleanly certifies nothing; the first
      // refusal is the one answered.
      {BROKEN, {Kind::CommentStrip, Kind::TreeShakeClass}, "SolverRejected 1"},
      {BROKEN,
       {Kind::TreeShakeClass, Kind::CommentStrip},
       "ClosedWorldEvidenceRequired tree-shake-class"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    EXPECT_EQ(describe(verify_rewrite_plan_with_backend(c.source, StyleDialect::Css,
                                                        "zavel-query-transform:t", c.kinds)),
              c.outcome);
  }
}

TEST(RewritePlanVerification, EveryCandidateSharesTheOneIrOfTheSource) {
  const std::vector<Kind> kinds = {Kind::CommentStrip, Kind::PrintCss};
  const auto verified =
      verify_rewrite_plan_with_backend(CLEAN, StyleDialect::Scss, "zavel-query-transform:t", kinds);
  ASSERT_TRUE(verified);
  ASSERT_EQ(verified->size(), 2u);
  const RewriteCandidateV0& first = verified->front().candidate;
  // The IRs are held by pointer, so this line and the next compare identity: an equal IR built a
  // second time would fail. The contents are compared after that, with an IR built afresh from the
  // same source, dialect and signature.
  EXPECT_EQ(first.before, first.after);
  EXPECT_EQ(first.before, verified->back().candidate.before);
  EXPECT_EQ(*first.before, stable_ir::build_stable_transform_ir_from_source(
                               CLEAN, StyleDialect::Scss, "zavel-query-transform:t"));
  EXPECT_EQ(first.semantic_signature, "zavel-query-transform:t");
  EXPECT_EQ(verified->back().candidate.kind, Kind::PrintCss);
}

TEST(RewriteCandidateVerification, FlagsOfTheIrsDecideCertification) {
  struct Case {
    std::string_view name;
    Kind kind;
    std::string_view before;
    std::string_view after;
    std::optional<std::string> evidence;
    std::string_view outcome;
  };
  // One broken side, before or after, is enough for a refusal, and evidence lifts only the
  // closed-world refusal.
  const Case cases[] = {
      {"a clean rewrite", Kind::EmptyRuleRemoval, ".a {}\n.b { x: y }", ".b { x: y }", std::nullopt,
       "verified empty-rule-removal"},
      {"a rewrite that breaks the source", Kind::CommentStrip, CLEAN, BROKEN, std::nullopt,
       "SolverRejected 1"},
      {"a rewrite of a broken source", Kind::CommentStrip, BROKEN, CLEAN, std::nullopt,
       "SolverRejected 1"},
      {"a closed-world pass without evidence", Kind::TreeShakeClass, CLEAN, ".a { color: red }",
       std::nullopt, "ClosedWorldEvidenceRequired tree-shake-class"},
      {"a closed-world pass with evidence", Kind::TreeShakeClass, CLEAN, ".a { color: red }",
       "bundle:all-files", "verified tree-shake-class"},
      {"evidence does not excuse a broken source", Kind::LayerFlatten, BROKEN, BROKEN,
       "bundle:all-files", "SolverRejected 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RewriteCandidateV0 candidate =
        RewriteCandidateV0::from_sources(c.kind, c.before, c.after, StyleDialect::Css, "sig");
    EXPECT_EQ(describe(verify_rewrite_candidate_inner(std::move(candidate),
                                                      stub_smt_backend_descriptor(), c.evidence)),
              c.outcome);
  }
}

TEST(RewriteCandidateVerification, ReportCarriesTheFlagsTheProofAndTheEvidence) {
  RewriteCandidateV0 candidate = RewriteCandidateV0::from_sources(
      Kind::LayerFlatten, "@layer a { .x {} }", ".x {}", StyleDialect::Css, "sig");
  EXPECT_EQ(candidate.pass_spec.pass_id, "layer-flatten");
  EXPECT_EQ(candidate.pass_spec.obligation, cascade_safe_obligation(Kind::LayerFlatten));
  EXPECT_EQ(candidate.pass_spec.catalog, "compile-time-exhaustive-pass-catalog");
  // These are the byte lengths of the two literals: 18 for `@layer a { .x {} }` and 5 for `.x {}`.
  // They are read before the candidate is moved into the verifier.
  EXPECT_EQ(candidate.before->source_byte_len, 18u);
  EXPECT_EQ(candidate.after->source_byte_len, 5u);

  const auto verified = verify_rewrite_candidate_inner(
      std::move(candidate), stub_smt_backend_descriptor(), "bundle:all-files");
  ASSERT_TRUE(verified);
  const VerificationReportV0& report = verified->report;
  EXPECT_EQ(report.evidence, "bundle:all-files");
  EXPECT_TRUE(report.provenance_consistent);
  EXPECT_TRUE(report.certified);
  EXPECT_FALSE(report.contains_bogus_or_trivia);
  EXPECT_TRUE(report.stable_post_semantic_ir);
  EXPECT_EQ(report.proof.verdict, SmtVerdictV0::Accepted);
  EXPECT_EQ(report.proof.obligation_id, "transform-rewrite-candidate");
  // The whole list is compared, so the order and number of the terms are fixed as well. The
  // bogus-or-trivia flag enters negated: false in the report, `no-bogus-or-trivia=true` in the
  // proof.
  EXPECT_EQ(report.proof.canonical_input.canonical_terms,
            (std::vector<std::string>{
                "pass:layer-flatten", "require:cascade-obligation-declared=true",
                "require:provenance-recomputed=true", "require:provenance-preserved=true",
                "require:no-bogus-or-trivia=true", "require:stable-post-semantic-ir=true"}));
}

TEST(RewriteCandidateVerification, InconsistentProvenanceIsRejected) {
  stable_ir::StableTransformIrV0 after =
      stable_ir::build_stable_transform_ir_from_source(CLEAN, StyleDialect::Css, "sig");
  // One anchor is dropped while the text stays that of `CLEAN`, so the parse cannot be the reason
  // for the refusal.
  after.provenance_anchors.pop_back();
  RewriteCandidateV0 candidate =
      RewriteCandidateV0::from_sources(Kind::CommentStrip, CLEAN, CLEAN, StyleDialect::Css, "sig");
  // The candidate points to a const IR, so the altered one has to replace it as a whole. It was
  // built with the same `sig` as the candidate, which leaves the anchors as the only difference.
  candidate.after = std::make_shared<const stable_ir::StableTransformIrV0>(std::move(after));
  EXPECT_EQ(describe(verify_rewrite_candidate_inner(std::move(candidate),
                                                    stub_smt_backend_descriptor(), std::nullopt)),
            "SolverRejected 1");
}

}  // namespace
}  // namespace rewrite_verification_test
}  // namespace zavel_transform_cst::rewrite_verification
