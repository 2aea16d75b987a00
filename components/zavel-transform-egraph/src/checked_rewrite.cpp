/*
 * Decides whether a proposed CSS rewrite may run, then runs it in an e-graph and accepts it if the
 * cheapest extracted term equals the expected one. A proof passes through an ordered chain of
 * checks, and the first failure becomes the blocked reason. An accepted decision leads to parsing,
 * rule lookup, saturation and extraction, while a refused one is turned into an execution record
 * directly. Planning is a separate entry that asks the pass runtime to order the wanted passes.
 * The functions share only constants, so the decision must be carried by the caller into the
 * execution.
 */
#include "zavel-transform-egraph/src/checked_rewrite.hpp"

#include "egraph/src/extract.hpp"
#include "egraph/src/runner.hpp"
#include "egraph/src/sexpr.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-egraph/src/language.hpp"
#include "zavel-transform-egraph/src/rules.hpp"

#include <cassert>
#include <chrono>
#include <utility>

namespace zavel_transform_egraph::checked_rewrite {

namespace {

using zavel_transform_cst::TransformPassKind;
using zavel_transform_cst::pass_runtime::TransformPassRuntime;

// Not blank, so gaps built here pass the owner half of the blank-gap check.
constexpr std::string_view GAP_OWNER = "zavel-transform-egraph maintainers";
constexpr std::string_view SELECTOR_PASS = "selector-is-where-compression";
constexpr std::string_view CALC_PASS = "calc-reduction";
constexpr std::string_view SHORTHAND_PASS = "shorthand-combining";
constexpr std::string_view STALE_PREFIX_PASS = "stale-prefix-removal";

// Given both by the decision for an unknown pass id and by the execution when no rules exist for
// the pass.
constexpr std::string_view UNMANAGED_PASS = "pass is not managed by zavel-transform-egraph";
constexpr std::string_view BLANK_GAP =
    "independent-check gap is missing an owner or re-entry condition";
constexpr std::string_view SELECTOR_SPECIFICITY_GAP =
    "selector rewrite requires a checker-issued derivability token for specificity";
constexpr std::string_view SELECTOR_CASCADE_GAP =
    "selector rewrite requires a checker-issued derivability token for cascade safety";
constexpr std::string_view CATALOG_MISMATCH =
    "rewrite certificate token does not match the trusted rule catalog";
constexpr std::string_view ENDPOINT_MISMATCH =
    "rewrite certificate token does not match candidate endpoints";
constexpr std::string_view UNPARSABLE_BEFORE = "rewrite expression could not parse";
constexpr std::string_view EXTRACTION_MISMATCH = "egraph extraction did not match candidate output";

EgraphRewriteDecisionV0 refuse(std::string_view pass_id, std::string_view reason) {
  return {
      .pass_id = std::string(pass_id), .accepted = false, .blocked_reason = std::string(reason)};
}

// The text a computed-value refusal gives for a pass that must preserve
// computed values; none for the selector pass, which need not.
std::optional<std::string_view> computed_value_refusal(std::string_view pass_id) {
  if (pass_id == STALE_PREFIX_PASS) return "stale-prefix removal does not preserve computed value";
  if (pass_id == SHORTHAND_PASS) return "shorthand rewrite does not preserve computed value";
  if (pass_id == CALC_PASS) return "calc rewrite does not preserve computed value";
  // A pass not named above lands here, and the decision then ignores its computed-value mark. A
  // newly managed pass that must preserve computed values needs its own line here as well as a
  // place in the managed-pass test.
  return std::nullopt;
}

// Null when the claim is a gap. The pointer refers into `claim`, so it must not outlive it.
const RewriteIssuanceTokenV0* issued_token(const EgraphRewriteClaimEvidenceV0& claim) {
  return std::get_if<RewriteIssuanceTokenV0>(&claim);
}

// Text made only of white space counts as blank, so "  " is no owner.
bool is_blank(std::string_view text) { return zavel_syntax::utf8::trim_white_space(text).empty(); }

// Repeats the before term as `after` and leaves the match flag false and the counts 0, even if the
// expected text happens to equal the before text.
EgraphRewriteExecutionV0 unexecuted(std::string_view pass_id, std::string_view before,
                                    std::string_view expected_after, std::string_view reason) {
  return {.pass_id = std::string(pass_id),
          .accepted = false,
          .blocked_reason = std::string(reason),
          .before = std::string(before),
          .after = std::string(before),
          .expected_after = std::string(expected_after)};
}

}  // namespace

TransformEgraphPlanV0 plan_egraph_rewrite_passes(const TransformPassRuntime& runtime,
                                                 bool selector_wanted, bool calc_wanted) {
  std::vector<TransformPassKind> kinds;
  if (selector_wanted) kinds.push_back(TransformPassKind::SelectorIsWhereCompression);
  if (calc_wanted) kinds.push_back(TransformPassKind::CalcReduction);
  TransformEgraphPlanV0 plan;
  for (TransformPassKind kind : kinds) {
    // These ids come from the pass table, whereas the decision compares with the constants above.
    // The spellings must agree, or a proof carrying a planned id is refused as unmanaged.
    plan.requested_pass_ids.emplace_back(zavel_transform_cst::transform_pass_id(kind));
  }
  plan.pass_plan = runtime.plan_transform_passes(kinds);
  // Requested ids keep the selector-then-calc order of the pushes above; planned ids take whatever
  // order the planner chose.
  plan.planned_pass_ids = plan.pass_plan.ordered_pass_ids;
  return plan;
}

TransformEgraphPlanV0 plan_egraph_rewrite_passes_for_source(const TransformPassRuntime& runtime,
                                                            std::string_view source) {
  // A plain substring search, with no parsing: "-webkit-calc(" also asks for the calc pass. A hit
  // only requests a pass; admitting a rewrite still needs a proof.
  const bool selector_wanted = source.find(":is(") != std::string_view::npos ||
                               source.find(":where(") != std::string_view::npos;
  return plan_egraph_rewrite_passes(runtime, selector_wanted,
                                    source.find("calc(") != std::string_view::npos);
}

IndependentCheckGapV0 not_independently_checked(std::string reentry_condition) {
  return {.owner = std::string(GAP_OWNER), .reentry_condition = std::move(reentry_condition)};
}

IndependentCheckGapV0 declared_cascade_safety_gap_v0(std::string_view claim) {
  std::string condition = "replace producer claim \"";
  for (char c : claim) {
    // Escapes byte by byte, so the claim a"b is written a\"b. UTF-8 text survives because no byte
    // of a multi-byte character equals a quote or a backslash.
    if (c == '"' || c == '\\') condition.push_back('\\');
    condition.push_back(c);
  }
  condition += "\" with a matching S1 certificate before tightening cascade-safety admission";
  return not_independently_checked(std::move(condition));
}

// The order of the checks is visible to callers: a proof failing several of them reports the
// first. For example, calc-reduction with three filled-in gaps is accepted when the computed-value
// mark is set, and refused with the calc reason when it is not.
EgraphRewriteDecisionV0 decide_checked_egraph_rewrite(const CheckedEgraphRewriteProofV0& proof) {
  const std::optional<RewriteTermV0> before = selector_kernel_term_v0(proof.before_term);
  // Converted only if `before` was, so a present `after` implies a present `before`. The endpoint
  // check below relies on this when it dereferences both.
  const std::optional<RewriteTermV0> after =
      before ? selector_kernel_term_v0(proof.after_term) : std::nullopt;
  const auto catalog = zavel_cascade_proof::proof_kernel::selector_rewrite_rule_catalog_v0();
  const std::string_view pass = proof.pass_id;
  if (pass != CALC_PASS && pass != SHORTHAND_PASS && pass != STALE_PREFIX_PASS &&
      pass != SELECTOR_PASS) {
    return refuse(pass, UNMANAGED_PASS);
  }
  // A claim left at its default holds a default token, not a gap, because the token is the
  // variant's first alternative. It therefore goes through the token checks.
  const EgraphRewriteClaimEvidenceV0* claims[] = {&proof.specificity, &proof.provenance,
                                                  &proof.cascade_safety};
  for (const EgraphRewriteClaimEvidenceV0* claim : claims) {
    const auto* gap = std::get_if<IndependentCheckGapV0>(claim);
    if (gap && (is_blank(gap->owner) || is_blank(gap->reentry_condition))) {
      return refuse(pass, BLANK_GAP);
    }
  }
  // Specificity and cascade safety must be tokens here, but provenance may stay a gap. If
  // provenance is a token, it has to match the catalog too.
  if (pass == SELECTOR_PASS) {
    if (!issued_token(proof.specificity)) return refuse(pass, SELECTOR_SPECIFICITY_GAP);
    if (!issued_token(proof.cascade_safety)) return refuse(pass, SELECTOR_CASCADE_GAP);
    for (const EgraphRewriteClaimEvidenceV0* claim : claims) {
      const RewriteIssuanceTokenV0* token = issued_token(*claim);
      if (token && !token->matches_catalog_v0(catalog)) return refuse(pass, CATALOG_MISMATCH);
    }
  }
  // Runs for every managed pass. Calc terms have no kernel form, so a calc proof carrying any
  // token is refused here, while one with gaps passes on.
  for (const EgraphRewriteClaimEvidenceV0* claim : claims) {
    const RewriteIssuanceTokenV0* token = issued_token(*claim);
    if (!token) continue;
    // Without kernel endpoints no token can be bound to them, so any token
    // claims more than was checked.
    if (!after || !token->matches_endpoints_v0(*before, *after)) {
      return refuse(pass, ENDPOINT_MISMATCH);
    }
  }
  if (const auto refusal = computed_value_refusal(pass);
      refusal && !proof.computed_value_preserved) {
    return refuse(pass, *refusal);
  }
  return {.pass_id = std::string(pass), .accepted = true, .blocked_reason = std::nullopt};
}

// Converts bottom-up in one sweep. "(where a)" gives the atom a, then selectorWhere applied to it;
// "(where (unit 30 %))" gives none, because the unit node stays unconverted and so does its
// parent.
std::optional<RewriteTermV0> selector_kernel_term_v0(std::string_view term) {
  using language::CssRewriteKind;
  const base::Result<egraph::Term> read = language::read_css_term(term);
  // An empty term has no root to return at the end, so it stops here.
  if (!read || read->empty()) return std::nullopt;
  // Post-order: every child is converted before its parent, and a read term
  // uses each child once, so converted children move into their parent.
  std::vector<std::optional<RewriteTermV0>> converted(read->size());
  for (egraph::Term::Index node = 0; node < read->size(); ++node) {
    const auto kind = static_cast<CssRewriteKind>(read->op(node));
    const std::span<const egraph::Term::Index> children = read->children(node);
    if (kind == CssRewriteKind::Symbol) {
      converted[node] = RewriteTermV0::atom(std::string(read->leaf(node)));
      continue;
    }
    std::string_view head;
    if (kind == CssRewriteKind::Is) head = "selectorIs";
    if (kind == CssRewriteKind::Where) head = "selectorWhere";
    if (kind == CssRewriteKind::List) head = "selectorList2";
    // Leaving the slot empty marks the node as having no kernel form; the parent sees this when it
    // collects its arguments.
    if (head.empty()) continue;
    std::vector<RewriteTermV0> arguments;
    for (const egraph::Term::Index child : children) {
      // Stopping early leaves fewer arguments than children, which the size test below turns into
      // an unconverted node. Failure thus climbs to the root.
      if (!converted[child]) break;
      arguments.push_back(std::move(*converted[child]));
    }
    if (arguments.size() == children.size()) {
      converted[node] = RewriteTermV0::apply(std::string(head), std::move(arguments));
    }
  }
  return std::move(converted[read->root()]);
}

// Trusts `decision` as given and does not compare its pass id with `pass_id`. The caller must pass
// the same pass and terms the decision was made on.
EgraphRewriteExecutionV0
execute_egraph_rewrite_after_decision(std::string_view pass_id, std::string_view before_term,
                                      std::string_view expected_after_term,
                                      const EgraphRewriteDecisionV0& decision) {
  if (!decision.accepted) {
    // A refusal without a reason is recorded with an empty text, so the blocked reason is still
    // present.
    return unexecuted(pass_id, before_term, expected_after_term,
                      decision.blocked_reason.value_or(""));
  }
  const base::Result<egraph::Term> before = language::read_css_term(before_term);
  if (!before) return unexecuted(pass_id, before_term, expected_after_term, UNPARSABLE_BEFORE);
  const std::optional<std::vector<egraph::Rule>> rules = rules::rewrite_rules_for_pass(pass_id);
  if (!rules) return unexecuted(pass_id, before_term, expected_after_term, UNMANAGED_PASS);

  egraph::EGraph graph;
  // Rules may merge this class into another, so the id is looked up again with `find` before
  // extraction.
  const egraph::ClassId root = graph.add_term(*before);
  // Only the counts of the report are read. A run that ends at a limit is still extracted and
  // compared, and is accepted if the terms match.
  const egraph::RunReport report =
      egraph::run_rules(graph, *rules,
                        {.iteration_limit = EGRAPH_ITERATION_LIMIT,
                         .node_limit = EGRAPH_NODE_LIMIT,
                         .time_limit = std::chrono::milliseconds(EGRAPH_TIME_LIMIT_MILLISECONDS),
                         .match_limit = 1'000,
                         .ban_length = 5});
  // A class that started from a term always has a finite term.
  const std::optional<egraph::Extracted> extracted =
      egraph::extract_cheapest(graph, graph.find(root));
  assert(extracted && "the class of a term without a finite term");
  // Read, the expected text and the extracted term compare as terms, so that
  // how a leaf is quoted does not decide.
  const base::Result<egraph::Term> expected = language::read_css_term(expected_after_term);
  // An unreadable expected text counts as a mismatch, found only after the run. The record then
  // still shows the extracted term and the real counts, unlike the early exits above.
  const bool matches = expected && egraph::terms_equal(extracted->term, *expected);
  return {.pass_id = std::string(pass_id),
          .accepted = matches,
          .blocked_reason =
              matches ? std::nullopt : std::optional<std::string>(EXTRACTION_MISMATCH),
          .before = std::string(before_term),
          .after = egraph::print_term(language::css_rewrite_language(), extracted->term),
          .expected_after = std::string(expected_after_term),
          .after_matches_candidate = matches,
          .iteration_limit = EGRAPH_ITERATION_LIMIT,
          .iteration_count = report.iteration_count,
          .eclass_count = report.class_count,
          .enode_count = report.node_count};
}

// Uses one proof for both steps, which keeps the executed pass and terms identical to those
// decided on.
EgraphRewriteExecutionV0 execute_checked_egraph_rewrite(CheckedEgraphRewriteProofV0 proof) {
  const EgraphRewriteDecisionV0 decision = decide_checked_egraph_rewrite(proof);
  return execute_egraph_rewrite_after_decision(proof.pass_id, proof.before_term, proof.after_term,
                                               decision);
}

}  // namespace zavel_transform_egraph::checked_rewrite
