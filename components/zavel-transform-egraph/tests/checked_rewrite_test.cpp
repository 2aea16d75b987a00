/*
 * Exercises checked rewrites in the order a rewrite meets the stages: planning passes from source
 * text, declaring gaps, reading terms for the proof kernel, deciding on a proof and running the
 * admitted rewrite in the e-graph. Helpers at the top build tokens and proofs, and many decision
 * cases spoil parts of a copy to reach one particular refusal. Execution tests either go through
 * the decision or hand in an accepted one, which lets them run terms that carry no evidence. The
 * tests share no mutable state.
 */
#include "zavel-transform-egraph/src/checked_rewrite.hpp"

#include "zavel-cascade-proof/src/certificate.hpp"
#include "zavel-transform-cst/tests/compact_json.hpp"
#include "zavel-transform-cst/tests/fake_pass_runtime.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_egraph::checked_rewrite {
namespace {

namespace certificate = zavel_cascade_proof::certificate;
namespace proof_kernel = zavel_cascade_proof::proof_kernel;
using zavel_transform_cst::testing::compact_json;
using Ids = std::vector<std::string>;

// Spelled out here instead of read from the code under test, so that a changed owner text fails
// the claims test.
constexpr std::string_view OWNER = "zavel-transform-egraph maintainers";

RewriteTermV0 atom(std::string text) { return RewriteTermV0::atom(std::move(text)); }
RewriteTermV0 is_of(RewriteTermV0 argument) {
  return RewriteTermV0::apply("selectorIs", {std::move(argument)});
}

// The token the kernel issues for (is a) → a under `catalog`.
RewriteIssuanceTokenV0 is_single_token(const proof_kernel::RewriteRuleCatalogV0& catalog) {
  // The certificate is a single step: binding x to the atom a makes the rule's two sides the same
  // terms that are passed to the check below. A different binding would not prove these endpoints.
  const certificate::RewriteCertificateEnvelopeV0 envelope{
      .root = certificate::RewriteCertificateV0::rule_application(
          "selector-is-single-v0", {{.variable = "x", .term = atom("a")}})};
  auto token =
      certificate::check_rewrite_certificate_v0(is_of(atom("a")), atom("a"), catalog, envelope, {});
  EXPECT_TRUE(token.has_value());
  return *token;
}

// Uses the selector catalogue that the decision accepts tokens from; the overload with a parameter
// exists to obtain a token the decision must refuse.
RewriteIssuanceTokenV0 is_single_token() {
  return is_single_token(proof_kernel::selector_rewrite_rule_catalog_v0());
}

// Both texts are non-blank, which the decision demands of a gap before it looks at anything
// specific to the pass.
IndependentCheckGapV0 gap() { return not_independently_checked("supply evidence"); }

// Leaves all three obligations as gaps and vouches only for the computed value. That is enough for
// a calc rewrite to be admitted, but not for a selector rewrite, which needs tokens.
CheckedEgraphRewriteProofV0 gaps_proof(std::string pass_id, std::string before, std::string after) {
  return {.specificity = gap(),
          .provenance = gap(),
          .cascade_safety = gap(),
          .computed_value_preserved = true,
          .before_term = std::move(before),
          .after_term = std::move(after),
          .pass_id = std::move(pass_id)};
}

// The smallest evidence a selector rewrite is admitted with: tokens for specificity and cascade
// safety, while provenance may stay a gap. The computed value flag is false on purpose, to show
// that selector rewrites are not judged by it. The two term texts must read as the endpoints the
// token was issued for, so a test that changes them invalidates the tokens.
CheckedEgraphRewriteProofV0 selector_proof() {
  return {.specificity = is_single_token(),
          .provenance = gap(),
          .cascade_safety = is_single_token(),
          .computed_value_preserved = false,
          .before_term = "(is a)",
          .after_term = "a",
          .pass_id = "selector-is-where-compression"};
}

TEST(Plan, RequestsTheSelectorPassBeforeTheCalcPass) {
  const zavel_transform_cst::testing::FakeTransformPassRuntime runtime;
  struct Case {
    std::string_view source;
    Ids requested;
  };
  // The first source has calc() before :where(), yet the selector pass still comes first, so the
  // order does not follow the text. The second shows that a match inside a CSS comment counts, and
  // the third that an upper-case CALC( does not.
  const Case cases[] = {
      {".a { width: calc(1px + 2px) } :where(.b) {}",
       {"selector-is-where-compression", "calc-reduction"}},
      {"/* :is( */ a {}", {"selector-is-where-compression"}},
      {"a { width: CALC(1px) }", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const TransformEgraphPlanV0 plan = plan_egraph_rewrite_passes_for_source(runtime, c.source);
    EXPECT_EQ(plan.requested_pass_ids, c.requested);
    EXPECT_EQ(plan.planned_pass_ids, plan.pass_plan.ordered_pass_ids);
    EXPECT_EQ(plan.pass_plan.requested_pass_ids, c.requested);
  }
  // The flags stand for selector and calc in that order, so false, true requests calc alone.
  // Comparing the whole text also pins the key order and the nested plan.
  EXPECT_EQ(compact_json(plan_egraph_rewrite_passes(runtime, false, true)),
            R"j({"schemaVersion":"0","product":"zavel-transform-egraph.plan",)j"
            R"j("requestedPassIds":["calc-reduction"],"plannedPassIds":["calc-reduction"],)j"
            R"j("passPlan":{"schemaVersion":"0","product":"fake.plan","buildProfile":"test",)j"
            R"j("requestedPassIds":["calc-reduction"],"orderedPassIds":["calc-reduction"],)j"
            R"j("satisfiedDagEdgeCount":0,"violatedDagEdgeCount":0,"allRequestedRegistered":true,)j"
            R"j("conflictingUnorderedPassPairs":[]}})j");
}

TEST(Claims, DeclareGapsWithOwnerAndQuotedClaim) {
  EXPECT_EQ(not_independently_checked("x"), (IndependentCheckGapV0{std::string(OWNER), "x"}));
  // Quotes and backslashes in the claim must come out escaped: a "b" \c becomes a \"b\" \\c
  // between the outer quotes.
  EXPECT_EQ(declared_cascade_safety_gap_v0(R"j(a "b" \c)j").reentry_condition,
            R"j(replace producer claim "a \"b\" \\c" with a matching S1 certificate )j"
            "before tightening cascade-safety admission");
  EXPECT_EQ(declared_cascade_safety_gap_v0("").owner, OWNER);
}

TEST(KernelTerms, ExistOnlyForSelectorTerms) {
  const RewriteTermV0 list_a_a = RewriteTermV0::apply("selectorList2", {atom("a"), atom("a")});
  struct Case {
    std::string_view term;
    std::optional<RewriteTermV0> kernel;
  };
  // A quoted symbol loses its quotes, so "a b" is one atom. Numbers have no kernel form, and one
  // of them inside a selector term is enough to refuse the whole term, as (is 5) shows. Unbalanced
  // and empty texts give nothing instead of an error.
  const Case cases[] = {
      {"foo_bar", atom("foo_bar")},
      {"(is (list a a))", is_of(list_a_a)},
      {"(where a)", RewriteTermV0::apply("selectorWhere", {atom("a")})},
      {"\"a b\"", atom("a b")},
      {"5", std::nullopt},
      {"(is 5)", std::nullopt},
      {"(calc (unit 1 px))", std::nullopt},
      {"(box1 a)", std::nullopt},
      {"(is a", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(selector_kernel_term_v0(c.term), c.kernel);
  }
}

TEST(Decision, RefusesWithTheFirstFailingCheck) {
  proof_kernel::RewriteRuleCatalogV0 other_catalog =
      proof_kernel::selector_rewrite_rule_catalog_v0();
  // The erased rule must not be selector-is-single-v0: the kernel still has to issue a token under
  // this smaller catalogue for the case further down.
  other_catalog.rules.erase(other_catalog.rules.begin());
  struct Case {
    std::string_view name;
    CheckedEgraphRewriteProofV0 proof;
    // Empty means the proof must be accepted.
    std::optional<std::string_view> reason;
  };
  std::vector<Case> cases;
  cases.push_back({"unmanaged pass", gaps_proof("color-compression", "(unit 1 px)", "(unit 1 px)"),
                   "pass is not managed by zavel-transform-egraph"});
  cases.push_back(
      {"empty pass id", gaps_proof("", "a", "a"), "pass is not managed by zavel-transform-egraph"});
  {
    // With both tokens gone two checks would fail, and the expected reason shows that specificity
    // is reported ahead of cascade safety. The vector holds a copy, so the same proof can be
    // altered again for the next case.
    CheckedEgraphRewriteProofV0 proof = selector_proof();
    proof.specificity = gap();
    proof.cascade_safety = gap();
    cases.push_back({"selector without tokens", proof,
                     "selector rewrite requires a checker-issued derivability token for "
                     "specificity"});
    // A blank gap is refused before any selector step; U+3000 is white space.
    proof.provenance = IndependentCheckGapV0{.owner = " \xE3\x80\x80", .reentry_condition = "x"};
    cases.push_back(
        {"blank owner", proof, "independent-check gap is missing an owner or re-entry condition"});
  }
  {
    CheckedEgraphRewriteProofV0 proof = gaps_proof("calc-reduction", "(calc 1)", "1");
    proof.cascade_safety = IndependentCheckGapV0{.owner = "me", .reentry_condition = "\t\n"};
    cases.push_back({"blank re-entry condition", proof,
                     "independent-check gap is missing an owner or re-entry condition"});
  }
  {
    // The specificity token stays, so the decision gets past that check and reaches cascade
    // safety.
    CheckedEgraphRewriteProofV0 proof = selector_proof();
    proof.cascade_safety = gap();
    cases.push_back({"selector cascade gap", proof,
                     "selector rewrite requires a checker-issued derivability token for cascade "
                     "safety"});
  }
  {
    // Provenance could have been a gap, but once a token is supplied it is checked like the
    // others.
    CheckedEgraphRewriteProofV0 proof = selector_proof();
    proof.provenance = is_single_token(other_catalog);
    cases.push_back({"token of another catalogue", proof,
                     "rewrite certificate token does not match the trusted rule catalog"});
  }
  {
    // The tokens still prove (is a) to a, so renaming the class on both sides refuses a rewrite of
    // the very same shape.
    CheckedEgraphRewriteProofV0 proof = selector_proof();
    proof.before_term = "(is b)";
    proof.after_term = "b";
    cases.push_back({"token for other endpoints", proof,
                     "rewrite certificate token does not match candidate endpoints"});
  }
  {
    // Tokens are compared with the endpoints for calc rewrites too, although gaps alone would have
    // been admitted, as the next case shows.
    CheckedEgraphRewriteProofV0 proof = gaps_proof("calc-reduction", "(calc 1)", "1");
    proof.provenance = is_single_token();
    cases.push_back({"calc with a token", proof,
                     "rewrite certificate token does not match candidate endpoints"});
  }
  cases.push_back(
      {"calc with gaps only", gaps_proof("calc-reduction", "(calc 1)", "1"), std::nullopt});
  cases.push_back({"selector with tokens", selector_proof(), std::nullopt});
  // Each of these passes has its own wording. The selector pass is absent because its proof is
  // accepted with the flag false.
  const std::pair<std::string_view, std::string_view> computed_value_refusals[] = {
      {"calc-reduction", "calc rewrite does not preserve computed value"},
      {"shorthand-combining", "shorthand rewrite does not preserve computed value"},
      {"stale-prefix-removal", "stale-prefix removal does not preserve computed value"},
  };
  for (const auto& [pass, reason] : computed_value_refusals) {
    CheckedEgraphRewriteProofV0 proof = gaps_proof(std::string(pass), "a", "a");
    proof.computed_value_preserved = false;
    cases.push_back({pass, proof, reason});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EgraphRewriteDecisionV0 decision = decide_checked_egraph_rewrite(c.proof);
    EXPECT_EQ(decision.pass_id, c.proof.pass_id);
    EXPECT_EQ(decision.accepted, !c.reason);
    EXPECT_EQ(decision.blocked_reason,
              c.reason ? std::optional<std::string>(*c.reason) : std::nullopt);
  }
}

TEST(Execution, RecordsARefusalWithoutRunning) {
  // Before and expected terms differ so that the record shows which one ends up in "after": a
  // refused rewrite keeps the before term. The zero iteration limit tells a refusal apart from a
  // run, which reports 8.
  const EgraphRewriteExecutionV0 execution =
      execute_checked_egraph_rewrite(gaps_proof("color-compression", "(unit 1 px)", "(unit 2 px)"));
  EXPECT_EQ(compact_json(execution),
            R"j({"schemaVersion":"0","product":"zavel-transform-egraph.execution",)j"
            R"j("passId":"color-compression","accepted":false,)j"
            R"j("blockedReason":"pass is not managed by zavel-transform-egraph",)j"
            R"j("before":"(unit 1 px)","after":"(unit 1 px)","expectedAfter":"(unit 2 px)",)j"
            R"j("afterMatchesCandidate":false,"engine":"egraph","iterationLimit":0,)j"
            R"j("iterationCount":0,"eclassCount":0,"enodeCount":0})j");
}

TEST(Execution, ComparesTheExtractedTermWithTheExpectedOne) {
  struct Case {
    std::string_view pass;
    std::string_view before;
    std::string_view expected;
    std::string_view after;
    std::optional<std::string_view> reason;
  };
  // Acceptance needs the extracted term to equal the expected one, not merely to be equivalent to
  // it. Thus (box4 1 2 1 2) expected unchanged is refused, since extraction prefers (box2 1 2). In
  // (box4 1 2 3 2) the second and fourth values agree, so only the fourth can go and (box3 1 2 3)
  // remains.
  const Case cases[] = {
      {"shorthand-combining", "(box4 1 2 1 2)", "(box2 1 2)", "(box2 1 2)", std::nullopt},
      {"shorthand-combining", "(box4 1 2 1 2)", "(box4 1 2 1 2)", "(box2 1 2)",
       "egraph extraction did not match candidate output"},
      {"shorthand-combining", "(box4 a a a a)", "(box1 a)", "(box1 a)", std::nullopt},
      {"shorthand-combining", "(box4 1 2 3 2)", "(box3 1 2 3)", "(box3 1 2 3)", std::nullopt},
      {"calc-reduction", "(calc (+ (unit 1 px) (unit 2 px)))", "(unit 3 px)", "(unit 3 px)",
       std::nullopt},
      // The printer quotes "%"; read, both are one term.
      {"calc-reduction", "(calc (+ (unit 10 %) (unit 20 %)))", "(unit 30 %)", "(unit 30 \"%\")",
       std::nullopt},
      // Subtracting a length from itself leaves a length.
      {"calc-reduction", "(calc (- (unit 5 px) (unit 5 px)))", "(unit 0 px)", "(unit 0 px)",
       std::nullopt},
      {"calc-reduction", "(calc (- 5 5))", "0", "0", std::nullopt},
      {"calc-reduction", "(calc (* (unit 4 px) 1))", "(unit 4 px)", "(unit 4 px)", std::nullopt},
      // Different units never fold.
      {"calc-reduction", "(calc (+ (unit 1 px) (unit 2 em)))", "(unit 3 px)",
       "(+ (unit 1 px) (unit 2 em))", "egraph extraction did not match candidate output"},
      // A fold past 64 bits changes nothing.
      {"calc-reduction", "(calc (+ 9223372036854775807 1))", "-9223372036854775808",
       "(+ 9223372036854775807 1)", "egraph extraction did not match candidate output"},
      {"selector-is-where-compression", "(where (list a a))", "(where a)", "(where a)",
       std::nullopt},
      {"stale-prefix-removal", "(stale-prefix-decl _2dwebkit_2dx x v normal)", "(decl x v normal)",
       "(decl x v normal)", std::nullopt},
      // An expected term that does not read matches nothing.
      {"shorthand-combining", "(box4 1 2 1 2)", "(box2 1 2", "(box2 1 2)",
       "egraph extraction did not match candidate output"},
  };
  // A ready-made acceptance skips the proof checks, so selector terms can run here without tokens.
  const EgraphRewriteDecisionV0 admitted{.accepted = true};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    const EgraphRewriteExecutionV0 execution =
        execute_egraph_rewrite_after_decision(c.pass, c.before, c.expected, admitted);
    EXPECT_EQ(execution.after, c.after);
    EXPECT_EQ(execution.accepted, !c.reason);
    EXPECT_EQ(execution.after_matches_candidate, !c.reason);
    EXPECT_EQ(execution.blocked_reason,
              c.reason ? std::optional<std::string>(*c.reason) : std::nullopt);
    EXPECT_EQ(execution.iteration_limit, 8u);
    EXPECT_GE(execution.iteration_count, 1u);
    EXPECT_LE(execution.iteration_count, 8u);
    // An e-class holds at least one e-node, so there can never be fewer nodes than classes.
    EXPECT_GE(execution.enode_count, execution.eclass_count);
    EXPECT_GT(execution.eclass_count, 0u);
  }
}

TEST(Execution, RecordsAnUnreadableBeforeTermWithoutRunning) {
  // calc takes one argument, so two do not parse. The proof itself is admitted, which means the
  // failure comes from reading the term, and the record keeps the before text as it was given.
  const EgraphRewriteExecutionV0 execution =
      execute_checked_egraph_rewrite(gaps_proof("calc-reduction", "(calc 1 2)", "1"));
  EXPECT_FALSE(execution.accepted);
  EXPECT_EQ(execution.blocked_reason, "rewrite expression could not parse");
  EXPECT_EQ(execution.after, "(calc 1 2)");
  EXPECT_EQ(execution.iteration_limit, 0u);
  EXPECT_EQ(execution.iteration_count + execution.eclass_count + execution.enode_count, 0u);
}

TEST(Execution, AdmitsAndAcceptsAKernelCheckedSelectorRewrite) {
  // Takes both stages together: the tokens satisfy the decision, then the e-graph must reach the
  // same result on its own.
  const EgraphRewriteExecutionV0 execution = execute_checked_egraph_rewrite(selector_proof());
  EXPECT_TRUE(execution.accepted);
  EXPECT_EQ(execution.after, "a");
  EXPECT_EQ(execution.expected_after, "a");
}

TEST(Execution, TakesTermsOfAnyDepthWithoutCrashing) {
  // Builds 100,000 nested (is …) around one atom. Code that recursed once per level while reading,
  // comparing or destroying such a term could exhaust the call stack.
  std::string deep;
  for (int i = 0; i < 100'000; ++i) deep += "(is ";
  deep += "a" + std::string(100'000, ')');
  EXPECT_TRUE(selector_kernel_term_v0(deep).has_value());
  // Far more matches and e-nodes than the runner allows: it stops at a limit.
  const EgraphRewriteExecutionV0 execution = execute_egraph_rewrite_after_decision(
      "selector-is-where-compression", deep, "a", {.accepted = true});
  // Whether the rewrite was accepted is left unchecked, because a run cut short by a limit need
  // not have reached a.
  EXPECT_EQ(execution.iteration_limit, 8u);
  EXPECT_LE(execution.iteration_count, 8u);
  // The nested terms are all different, so loading the input alone already takes 100,001 e-nodes,
  // counting the atom.
  EXPECT_GE(execution.enode_count, 100'000u);
  // Nothing but opening brackets must fail as unreadable, again without running out of stack.
  EXPECT_FALSE(selector_kernel_term_v0(std::string(100'000, '(')).has_value());
  CheckedEgraphRewriteProofV0 proof = selector_proof();
  // Only the before term changes, so the decision has to compare a very deep term with the token's
  // shallow one and refuse the mismatch.
  proof.before_term = deep;
  EXPECT_EQ(decide_checked_egraph_rewrite(proof).blocked_reason,
            "rewrite certificate token does not match candidate endpoints");
}

}  // namespace
}  // namespace zavel_transform_egraph::checked_rewrite
