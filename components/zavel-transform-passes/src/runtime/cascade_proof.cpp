/*
 * Turns the rewrites that pass collectors propose into obligation records, by two routes.
 * Shorthand merges and stale prefixes go through a builder that proves repeated declarations once
 * and copies the result for the repeats. The flatten and @supports kinds go through one switch
 * templated on its candidate source, so text and IR share the same rules on order and on a missing
 * bundle. Under both routes, one function per proof kind assembles the canonical terms, the ledger
 * lookup and a JSON payload. Where the verdict comes from differs: the canonical terms, an
 * inversion search, a supports witness, or a fixed value. No state is kept between calls.
 */
#include "zavel-transform-passes/src/runtime/cascade_proof.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-cascade-proof/src/discharge_ledger_evidence.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <tuple>
#include <utility>

namespace zavel_transform_passes::runtime::cascade_proof {
namespace {

using zavel_cascade_proof::discharge_ledger::DischargeLedgerLookupV0;
using zavel_cascade_proof::discharge_ledger::lookup_discharge_ledger_entry_v0;
using Kind = TransformPassKind;

// These names go into proof_product, and two of them also into payloads written by hand below.
// LAYER_FLATTEN_PROOF serves both the per-candidate obligation and the missing-bundle one, so
// those two differ by their checks and blocked reason, not by product.
constexpr std::string_view LAYER_FLATTEN_PROOF = "zavel-cascade.layer-flatten-proof";
constexpr std::string_view LAYER_INVERSION_PROOF = "zavel-cascade.layer-flatten-inversion-proof";
constexpr std::string_view SCOPE_FLATTEN_PROOF = "zavel-cascade.scope-flatten-proof";
constexpr std::string_view SUPPORTS_PROOF = "zavel-cascade.supports-static-eval";
constexpr std::string_view SHORTHAND_PROOF = "zavel-cascade.shorthand-combination-proof";
constexpr std::string_view STALE_PREFIX_PROOF = "zavel-cascade.stale-prefix-removal-proof";

// The check lists are labels copied into checked_obligations; they drive no test, so adding a name
// here proves nothing more. The array size must follow the list: a size larger than the number of
// names leaves empty views at the end, which would be reported as empty check names.
constexpr std::array<std::string_view, 4> LAYER_CHECKS{
    "closedBundleWitness", "singleLayerLocalProof", "noUnlayeredCompetition",
    "noImportantLayerInversion"};
constexpr std::array<std::string_view, 4> LAYER_INVERSION_CHECKS{
    "closedBundleWitness", "crossLayerOrderingNonInversion", "perDeclarationLayerRank",
    "perDeclarationSourceOrder"};
// Without a bundle no candidate is looked at, so the witness is the one check named.
constexpr std::array<std::string_view, 1> MISSING_BUNDLE_CHECKS{"closedBundleWitness"};
constexpr std::array<std::string_view, 5> SCOPE_CHECKS{"rootScopeOnly", "noLimitSelector",
                                                       "noPeerScopes", "noUnscopedCompetition",
                                                       "noLayerComposition"};
constexpr std::array<std::string_view, 3> SUPPORTS_CHECKS{
    "staticSupportsCondition", "modernBrowserAssumption", "knownFeatureQueryShape"};
constexpr std::array<std::string_view, 4> SHORTHAND_CHECKS{
    "canonicalLonghandMergeSet", "adjacentSourceOrder", "nonImportantDeclarations",
    "provenancePreservation"};
// Used twice for each obligation: in checked_obligations and in the payload's own array, so both
// show the same names in the same order.
constexpr std::array<std::string_view, 3> STALE_PREFIX_CHECKS{
    "knownVendorPrefixMapping", "exactUnprefixedPeer", "sameImportantFlag"};

// The fallback reason, used when the canonical terms fail and the candidate's proof gives no
// reason of its own. Here unsat means refusal, while in the inversion search further down Unsat is
// the accepting answer.
constexpr std::string_view SOLVER_REJECTED =
    "smt solver rejected the cascade-safety obligation (unsat)";
constexpr std::string_view INVERSION_FOUND =
    "smt solver found a cross-layer cascade-ordering inversion: flattening would change the "
    "winning declaration";
constexpr std::string_view INVERSION_UNDECIDED =
    "cross-layer flatten inversion search was not decided (no z3 backend); blocking the flatten "
    "conservatively";
constexpr std::string_view NO_INVERSION =
    "smt search proved no cross-layer ordering inverts after flattening";
constexpr std::string_view INVERSION_REMAINS =
    "layered cascade order cannot be erased while an ordering inversion remains";
constexpr std::string_view BUNDLE_REQUIRED =
    "requires an explicit closed-style-world bundle witness before mutation";
constexpr std::string_view BUNDLE_WITNESS_MISSING =
    "layer rank cannot be erased without a closed bundle witness";

// `parts` written one after the other, in one allocation.
std::string joined(std::initializer_list<std::string_view> parts) {
  // The lengths are summed first so that the appends never regrow the buffer: for "value:" and
  // "none" that is 6 + 4, and 10 bytes are reserved. The parts are views and need to live only
  // until the call returns.
  std::size_t length = 0;
  for (const std::string_view part : parts) length += part.size();
  std::string text;
  text.reserve(length);
  for (const std::string_view part : parts) text.append(part);
  return text;
}

template <std::size_t N>
std::vector<std::string> names(const std::array<std::string_view, N>& checks) {
  // The iterator-pair constructor builds each std::string in place from its view. That matters
  // because a string_view does not convert to std::string implicitly.
  return {checks.begin(), checks.end()};
}

// The unqualified write_json call is resolved by the record's type when the template is
// instantiated, so a new record type needs its own overload in its namespace or visible here.
template <class Record> std::string json_text(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// The evidence node of a proof record that the ledger settles: the node of
// `key` in `graph`, a ledger-backed discharge, with the lookup's cell.
template <class Record>
std::optional<TransformDischargeEvidenceV0> ledger_evidence(const Record& record,
                                                            const CanonicalSmtInputV0& input) {
  const DischargeLedgerLookupV0 lookup = lookup_discharge_ledger_entry_v0(input);
  // The ledger is asked first, so a record it does not discharge costs no key and no evidence
  // graph.
  if (!lookup.discharges()) return std::nullopt;
  const zavel_evidence_graph::EvidenceNodeKeyV0 key =
      zavel_cascade_proof::discharge_ledger::evidence_node_key(record);
  const auto graph = zavel_cascade_proof::discharge_ledger::evidence_graph(record);
  if (!graph) return std::nullopt;
  // The iterator points into graph->nodes, which is why the graph is held in a named local until
  // the function returns.
  const auto node =
      std::ranges::find(graph->nodes, key, &zavel_evidence_graph::EvidenceNodeV0::key);
  // The end test has to come first, since the next operand dereferences the node. The last operand
  // guards the dereference of boundedness_kind below: a match without a boundedness yields no
  // evidence at all, not evidence with a default.
  if (node == graph->nodes.end() ||
      node->guarantee_family != model::GuaranteeFamilyV0::LedgerBackedObligationDischarge ||
      !lookup.boundedness_kind) {
    return std::nullopt;
  }
  return TransformDischargeEvidenceV0{.evidence_node_key = key,
                                      .guarantee_family =
                                          model::GuaranteeFamilyV0::LedgerBackedObligationDischarge,
                                      .ledger_cell_key = lookup.cell_key,
                                      .boundedness_kind = *lookup.boundedness_kind};
}

// An obligation decided by the stub backend from its requirements: a
// layer, scope or shorthand proof and the candidate's own proof record.
template <class CandidateProof>
TransformCascadeProofObligationV0
classified_obligation(std::string_view pass_id, std::string_view product, uint64_t start,
                      uint64_t end, std::vector<std::string> checks, const CascadeSMTProofV0& smt,
                      const CandidateProof& proof) {
  // The canonical input is copied out of the const solver result, because classification takes it
  // by value and hands it back with the verdict.
  ClassifiedCanonicalInputV0 classified = classify_canonical_requirements_v0(smt.canonical_input);
  // accepted follows the canonical terms alone. The candidate's own proof can lower
  // provenance_preserved but not accepted: with discharged true and proof.accepted false, the
  // record is accepted, has provenance_preserved false and carries no blocked reason.
  TransformCascadeProofObligationV0 obligation{
      .pass_id = std::string(pass_id),
      .proof_product = std::string(product),
      .accepted = classified.discharged,
      .provenance_preserved = classified.discharged && proof.accepted,
      .cascade_safe_witness = proof.cascade_safe_witness,
      .source_span_start = start,
      .source_span_end = end,
      .checked_obligations = std::move(checks),
      .discharge_ledger_lookup = lookup_discharge_ledger_entry_v0(classified.input),
      .proof_payload_json = json_text(proof)};
  if (!obligation.accepted) {
    // The proof's reason wins when it has one, since it is specific to the candidate; the solver
    // text is the fallback, so an unaccepted obligation from here has a reason set.
    obligation.blocked_reason =
        proof.blocked_reason ? *proof.blocked_reason : std::string(SOLVER_REJECTED);
  }
  // Moved only now because the ledger lookup above still reads the input. Designated initializers
  // run in member order and canonical_smt_input is declared before discharge_ledger_lookup, so
  // moving it inside the initializer would have the lookup read a moved-from value.
  obligation.canonical_smt_input = std::move(classified.input);
  return obligation;
}

}  // namespace

ClassifiedCanonicalInputV0 classify_canonical_requirements_v0(CanonicalSmtInputV0 input) {
  // One false term is enough to refute the input, however many others hold. With no terms any_of
  // gives false, so an empty list is not refuted.
  const bool refuted = std::ranges::any_of(input.canonical_terms, [](const std::string& term) {
    return zavel_cascade_proof::canonical_requirement_value_v0(term) == false;
  });
  // An unknown term blocks the discharge just as a false one does: undecided is never counted as
  // proved.
  const bool discharged = !zavel_cascade_proof::canonical_input_has_unknown_v0(input) && !refuted;
  return {.discharged = discharged, .input = std::move(input)};
}

std::optional<TransformDischargeEvidenceV0>
ledger_backed_discharge_evidence(const CascadeSMTProofV0& proof) {
  return ledger_evidence(proof, proof.canonical_input);
}

std::optional<TransformDischargeEvidenceV0> ledger_backed_discharge_evidence(
    const zavel_cascade_proof::LayerFlattenInversionVerdictV0& verdict) {
  return ledger_evidence(verdict, verdict.canonical_input);
}

TransformCascadeProofObligationV0
layer_obligation(std::string_view pass_id, uint64_t start, uint64_t end,
                 zavel_cascade::proofs::LayerFlattenInputV0 input,
                 const zavel_cascade::proofs::LayerFlattenProofV0& proof) {
  // Peer layers are ordered by the closed bundle, which the flatten keeps.
  input.peer_layer_count = 0;
  // The input was taken by value, so the caller's candidate keeps its own count. A candidate with
  // 2 peer layers reaches the solver with 0, while `proof` goes into the payload as the collector
  // made it.
  const CascadeSMTProofV0 smt =
      zavel_cascade_proof::smt_prove_layer_flatten_candidate_v0(std::move(input));
  TransformCascadeProofObligationV0 obligation = classified_obligation(
      pass_id, LAYER_FLATTEN_PROOF, start, end, names(LAYER_CHECKS), smt, proof);
  // Added after the shared builder returns, because evidence is looked up from the solver's proof
  // record and the builder also serves shorthand proofs, which carry none.
  obligation.discharge_evidence = ledger_backed_discharge_evidence(smt);
  return obligation;
}

TransformCascadeProofObligationV0 layer_inversion_obligation(
    std::string_view pass_id, uint64_t start, uint64_t end,
    std::span<const zavel_cascade_proof::LayerInversionDeclarationV0> declarations) {
  const zavel_cascade_proof::LayerFlattenInversionVerdictV0 verdict =
      zavel_cascade_proof::smt_check_layer_flatten_inversion_v0(declarations);
  // The search looks for a declaration pair whose order would flip, so Unsat, no such pair, is the
  // good answer. Any other result, an undecided one included, leaves the obligation unaccepted.
  const bool accepted = verdict.sat_result == zavel_cascade_proof::SatResultV0::Unsat;
  // The verdict stays const and its canonical input is copied, since the ledger lookup, the
  // evidence and the payload all read it after that member is filled. Both witness texts are
  // chosen on accepted alone; only the blocked reason tells found from undecided.
  TransformCascadeProofObligationV0 obligation{
      .pass_id = std::string(pass_id),
      .proof_product = std::string(LAYER_INVERSION_PROOF),
      .accepted = accepted,
      .provenance_preserved = accepted,
      .cascade_safe_witness = std::string(accepted ? NO_INVERSION : INVERSION_REMAINS),
      .source_span_start = start,
      .source_span_end = end,
      .checked_obligations = names(LAYER_INVERSION_CHECKS),
      .canonical_smt_input = verdict.canonical_input,
      .discharge_ledger_lookup = lookup_discharge_ledger_entry_v0(verdict.canonical_input),
      .discharge_evidence = ledger_backed_discharge_evidence(verdict),
      .proof_payload_json = json_text(verdict)};
  if (!accepted) {
    // Sat means a real inversion was found. Everything else that is not Unsat is reported as
    // undecided and blocks the flatten too.
    obligation.blocked_reason = std::string(
        verdict.sat_result == zavel_cascade_proof::SatResultV0::Sat ? INVERSION_FOUND
                                                                    : INVERSION_UNDECIDED);
  }
  return obligation;
}

std::vector<TransformCascadeProofObligationV0>
layer_flatten_missing_bundle_obligation(std::string_view pass_id) {
  // Fixed terms that name no layer and no declaration, so the canonical input is the same on each
  // call and the ledger lookup does not depend on the sheet.
  CanonicalSmtInputV0 input = zavel_cascade_proof::canonical_smt_input_v0(
      "layer-flatten-candidate", "prove_layer_flatten_candidate",
      {"require:closed-bundle=false", "require:no-peer-layer=false",
       "require:no-unlayered-rule=false"});
  // Written by hand because there is no proof record to serialize. The product and the reason
  // repeat the constants used in the obligation, which keeps payload and record in step.
  json_writer::TextWriter payload(json_writer::Layout::Compact);
  payload.begin_object();
  payload.string_member("product", LAYER_FLATTEN_PROOF);
  payload.key("accepted");
  payload.boolean(false);
  payload.string_member("blockedReason", BUNDLE_REQUIRED);
  payload.end_object();
  // The span is left at its defaults: the refusal concerns the whole pass, not a place in the
  // source. accepted is a plain false here, and the terms above are recorded without being
  // classified.
  TransformCascadeProofObligationV0 obligation{
      .pass_id = std::string(pass_id),
      .proof_product = std::string(LAYER_FLATTEN_PROOF),
      .accepted = false,
      .blocked_reason = std::string(BUNDLE_REQUIRED),
      .provenance_preserved = false,
      .cascade_safe_witness = std::string(BUNDLE_WITNESS_MISSING),
      .checked_obligations = names(MISSING_BUNDLE_CHECKS),
      .discharge_ledger_lookup = lookup_discharge_ledger_entry_v0(input),
      .proof_payload_json = payload.take_text()};
  obligation.canonical_smt_input = std::move(input);
  std::vector<TransformCascadeProofObligationV0> obligations;
  // Pushed by move; a braced list would copy the obligation with all its strings, since
  // initializer_list elements are const.
  obligations.push_back(std::move(obligation));
  return obligations;
}

TransformCascadeProofObligationV0
scope_obligation(std::string_view pass_id, uint64_t start, uint64_t end,
                 zavel_cascade::proofs::ScopeFlattenInputV0 input,
                 const zavel_cascade::proofs::ScopeFlattenProofV0& proof) {
  const CascadeSMTProofV0 smt =
      zavel_cascade_proof::smt_prove_scope_flatten_candidate_v0(std::move(input));
  TransformCascadeProofObligationV0 obligation = classified_obligation(
      pass_id, SCOPE_FLATTEN_PROOF, start, end, names(SCOPE_CHECKS), smt, proof);
  // The evidence is independent of accepted: it is present when the ledger settles the solver's
  // record, and its absence blocks nothing here.
  obligation.discharge_evidence = ledger_backed_discharge_evidence(smt);
  return obligation;
}

TransformCascadeProofObligationV0
supports_obligation(std::string_view pass_id, uint64_t start, uint64_t end,
                    const zavel_cascade::supports::StaticSupportsEvalWitnessV0& witness) {
  // Run for its canonical input alone. The decision below is the witness's, made when the
  // candidate was collected.
  const CascadeSMTProofV0 smt = zavel_cascade_proof::smt_evaluate_static_supports_condition_v0(
      witness.condition, witness.assumption);
  // A condition decided as false is accepted as well, since a known false answer is what lets a
  // dead branch go. Only Unknown is refused.
  const bool accepted =
      witness.verdict != zavel_cascade::supports::StaticSupportsEvalVerdictV0::Unknown;
  TransformCascadeProofObligationV0 obligation{
      .pass_id = std::string(pass_id),
      .proof_product = std::string(SUPPORTS_PROOF),
      .accepted = accepted,
      .provenance_preserved = witness.provenance_preserved,
      .cascade_safe_witness = witness.reason,
      .source_span_start = start,
      .source_span_end = end,
      .checked_obligations = names(SUPPORTS_CHECKS),
      .canonical_smt_input = smt.canonical_input,
      .discharge_ledger_lookup = lookup_discharge_ledger_entry_v0(smt.canonical_input),
      .proof_payload_json = json_text(witness)};
  // The witness's reason serves as both texts: it explains the decision in cascade_safe_witness,
  // and here also why none was reached.
  if (!accepted) obligation.blocked_reason = witness.reason;
  return obligation;
}

TransformCascadeProofObligationV0
shorthand_obligation(std::string_view pass_id, uint64_t start, uint64_t end,
                     std::string_view shorthand_property,
                     std::span<const std::string> longhand_properties,
                     std::span<const zavel_cascade::proofs::BoxLonghandInputV0> longhands,
                     const zavel_cascade::proofs::ShorthandCombinationProofV0& proof) {
  // The solver gets the properties and values of the merge, while `proof` supplies the witness
  // text, the payload and the preferred blocked reason. The two must describe the same candidate,
  // which nothing here checks.
  const CascadeSMTProofV0 smt = zavel_cascade_proof::smt_prove_longhand_merge_v0(
      shorthand_property, longhand_properties, longhands);
  return classified_obligation(pass_id, SHORTHAND_PROOF, start, end, names(SHORTHAND_CHECKS), smt,
                               proof);
}

TransformCascadeProofObligationV0 stale_prefix_removal_obligation(
    std::string_view pass_id, uint64_t start, uint64_t end, std::string_view prefixed_property,
    std::string_view unprefixed_property, std::string_view value, bool important) {
  // The terms spell out the whole declaration. For -webkit-user-select: none with a user-select
  // peer they are "prefixed-property:-webkit-user-select", "unprefixed-property:user-select",
  // "value:none" and "important:false", so two declarations that differ in one of these get
  // different inputs.
  CanonicalSmtInputV0 input = zavel_cascade_proof::canonical_smt_input_v0(
      "stale-prefix-removal-candidate", "prove_stale_prefix_exact_peer",
      {joined({"prefixed-property:", prefixed_property}),
       joined({"unprefixed-property:", unprefixed_property}), joined({"value:", value}),
       joined({"important:", important ? "true" : "false"})});
  json_writer::TextWriter payload(json_writer::Layout::Compact);
  payload.begin_object();
  payload.string_member("product", STALE_PREFIX_PROOF);
  payload.key("accepted");
  payload.boolean(true);
  payload.string_member("prefixedProperty", prefixed_property);
  payload.string_member("unprefixedProperty", unprefixed_property);
  payload.string_member("value", value);
  payload.key("important");
  payload.boolean(important);
  payload.key("checkedObligations");
  payload.begin_array();
  for (const std::string_view check : STALE_PREFIX_CHECKS) payload.string(check);
  payload.end_array();
  payload.end_object();
  // Nothing is decided here: the caller must pass only pairs whose value and importance already
  // match, as the witness text claims. The terms are recorded but not classified.
  TransformCascadeProofObligationV0 obligation{
      .pass_id = std::string(pass_id),
      .proof_product = std::string(STALE_PREFIX_PROOF),
      .accepted = true,
      .provenance_preserved = true,
      .cascade_safe_witness =
          joined({prefixed_property, " is removed only because ", unprefixed_property,
                  " has an exact value peer with the same importance flag"}),
      .source_span_start = start,
      .source_span_end = end,
      .checked_obligations = names(STALE_PREFIX_CHECKS),
      .discharge_ledger_lookup = lookup_discharge_ledger_entry_v0(input),
      .proof_payload_json = payload.take_text()};
  // Moved last, after the lookup in the initializer has read it.
  obligation.canonical_smt_input = std::move(input);
  return obligation;
}

namespace {

// The obligations of the candidates of the flatten and @supports passes;
// `from_ir` chooses which collector reads them.
template <class Source>
std::vector<TransformCascadeProofObligationV0>
flatten_and_supports_obligations(std::string_view pass_id, Kind kind, const Source& source,
                                 const TransformExecutionContextV0& context, bool bundle_given,
                                 const TransformPassCollectorsV0& collectors) {
  std::vector<TransformCascadeProofObligationV0> obligations;
  // The order of the loops below is the order of the report, since each result is appended and
  // nothing is sorted afterwards.
  switch (kind) {
  case Kind::ScopeFlatten:
    for (const auto& candidate : source.scope_flatten(collectors)) {
      obligations.push_back(scope_obligation(pass_id, candidate.start, candidate.end,
                                             candidate.input, candidate.proof));
    }
    break;
  case Kind::LayerFlatten:
    // Returns before any collector runs, so a sheet without layers also gets this one refusal, and
    // an IR source is not asked for its IR.
    if (!bundle_given) return layer_flatten_missing_bundle_obligation(pass_id);
    for (const auto& candidate : source.layer_flatten(collectors)) {
      obligations.push_back(layer_obligation(pass_id, candidate.start, candidate.end,
                                             candidate.input, candidate.proof));
    }
    // Inversions are a second, separate question about the same pass: a layer may pass its local
    // proof above and still be blocked here by an ordering conflict with another layer. Both sets
    // go into one list.
    for (const auto& candidate : source.layer_inversions(collectors)) {
      obligations.push_back(layer_inversion_obligation(pass_id, candidate.start, candidate.end,
                                                       candidate.declarations));
    }
    break;
  // Both passes rest on the same question, whether the condition can be decided statically, so
  // they share candidates and obligations and differ only in pass_id.
  case Kind::SupportsStaticEval:
  case Kind::DeadSupportsBranchRemoval:
    for (const auto& candidate :
         source.static_supports(collectors, context.supports_target_capability)) {
      obligations.push_back(
          supports_obligation(pass_id, candidate.start, candidate.end, candidate.witness));
    }
    break;
  // Also reached by the shorthand and stale-prefix kinds when the IR entry point is used, which
  // then returns an empty list.
  default:
    break;
  }
  return obligations;
}

// Candidates read from a text by lexing it.
struct TextSource {
  // A view, so the text must outlive the source; the caller builds this object for the length of
  // one call.
  std::string_view text;
  StyleDialect dialect;

  std::vector<pass_collectors::ScopeFlattenProofCandidateV0>
  scope_flatten(const TransformPassCollectorsV0& collectors) const {
    // An unbound collector means no candidates, not an error; this test keeps the call below from
    // going through an empty binding.
    if (!collectors.scope_flatten_candidates) return {};
    return collectors.scope_flatten_candidates(text, dialect);
  }
  std::vector<pass_collectors::LayerFlattenProofCandidateV0>
  layer_flatten(const TransformPassCollectorsV0& collectors) const {
    if (!collectors.layer_flatten_candidates) return {};
    // Reached only after the switch has seen a bundle, so the closing `true` never stands for a
    // run without one.
    return collectors.layer_flatten_candidates(text, dialect, true);
  }
  std::vector<pass_collectors::LayerInversionBundleCandidateV0>
  layer_inversions(const TransformPassCollectorsV0& collectors) const {
    if (!collectors.layer_inversion_candidates) return {};
    return collectors.layer_inversion_candidates(text, dialect);
  }
  std::vector<pass_collectors::StaticSupportsProofCandidateV0>
  static_supports(const TransformPassCollectorsV0& collectors,
                  const std::optional<model::SupportsTargetCapabilityV0>& capability) const {
    if (!collectors.static_supports_candidates) return {};
    return collectors.static_supports_candidates(text, dialect, capability);
  }
};

// Candidates read from the transform IR, which only a collector bound for
// the pass reads: a kind none is bound for has no candidates whatever the
// IR holds, so it asks for no IR.
struct IrSource {
  // A reference to the caller's reader, not a copy, so this object must not outlive the call that
  // made it.
  const IrReader& read_ir;

  std::vector<pass_collectors::ScopeFlattenProofCandidateV0>
  scope_flatten(const TransformPassCollectorsV0& collectors) const {
    // The binding is tested before read_ir runs; the other way round, an IR might be lowered that
    // nobody reads.
    if (!collectors.scope_flatten_candidates_from_ir) return {};
    return collectors.scope_flatten_candidates_from_ir(read_ir());
  }
  std::vector<pass_collectors::LayerFlattenProofCandidateV0>
  layer_flatten(const TransformPassCollectorsV0& collectors) const {
    if (!collectors.layer_flatten_candidates_from_ir) return {};
    return collectors.layer_flatten_candidates_from_ir(read_ir(), true);
  }
  std::vector<pass_collectors::LayerInversionBundleCandidateV0>
  layer_inversions(const TransformPassCollectorsV0& collectors) const {
    if (!collectors.layer_inversion_candidates_from_ir) return {};
    // For layer-flatten this can be the second call of read_ir in one collection, after
    // layer_flatten. A reader that lowers on the call should expect that, or it does the work
    // twice.
    return collectors.layer_inversion_candidates_from_ir(read_ir());
  }
  std::vector<pass_collectors::StaticSupportsProofCandidateV0>
  static_supports(const TransformPassCollectorsV0& collectors,
                  const std::optional<model::SupportsTargetCapabilityV0>& capability) const {
    if (!collectors.static_supports_candidates_from_ir) return {};
    return collectors.static_supports_candidates_from_ir(read_ir(), capability);
  }
};

}  // namespace

namespace {

// A sheet repeats its declarations rule after rule, and the obligations of
// their repeats differ only by span: each distinct one is proved, looked up
// in the ledger and written once, at the index `proved` keeps for its key,
// and copied for its repeats with their own spans.
template <class Key, class Compare, class Prove>
void push_obligation_once(std::map<Key, std::size_t, Compare>& proved, Key key, uint64_t start,
                          uint64_t end, std::vector<TransformCascadeProofObligationV0>& obligations,
                          const Prove& prove) {
  // obligations.size() is the index the new record is about to take, so the entry must be made
  // before the push. For candidates A, B, A the map gets A at 0 and B at 1; the third finds 0 and
  // its copy lands at 2. Output therefore keeps one record per candidate, in candidate order.
  const auto [first, is_new] = proved.try_emplace(std::move(key), obligations.size());
  if (is_new) {
    // prove() already sets the span of this first candidate, so start and end are needed only for
    // repeats.
    obligations.push_back(prove());
    return;
  }
  // Copied to a local before the push, since growing the vector could invalidate a reference into
  // it. The map stores indices, not pointers, for the same reason.
  TransformCascadeProofObligationV0 repeat = obligations[first->second];
  repeat.source_span_start = start;
  repeat.source_span_end = end;
  obligations.push_back(std::move(repeat));
}

// Orders merge candidates by everything their obligation reads, which is
// all of a candidate but its span.
struct MergeProofOrder {
  using Candidate = domains::shorthand::LonghandMergeProofCandidateV0;

  // If the obligation comes to read another field of the candidate, it must be added here or to
  // input_fields. Otherwise candidates that differ only in that field compare equal and the later
  // one gets the earlier one's proof.
  static auto proof_fields(const Candidate& c) {
    return std::tie(c.shorthand_property, c.longhand_properties, c.proof.shorthand_property,
                    c.proof.accepted, c.proof.blocked_reason, c.proof.ordered_longhand_properties,
                    c.proof.cascade_safe_witness);
  }
  // source_order is part of the key because the solver input is built from these records: the same
  // values in another order are a different proof.
  static auto input_fields(const zavel_cascade::proofs::BoxLonghandInputV0& input) {
    return std::tie(input.property, input.value, input.source_order, input.important);
  }
  bool operator()(const Candidate* l, const Candidate* r) const {
    // The input lists are compared only when all other fields tie. Lists compare element by
    // element, and one that is a prefix of another sorts first, so three longhands never match the
    // same three plus a fourth.
    if (proof_fields(*l) != proof_fields(*r)) return proof_fields(*l) < proof_fields(*r);
    return std::ranges::lexicographical_compare(l->longhand_inputs, r->longhand_inputs,
                                                std::less<>{}, input_fields, input_fields);
  }
};

}  // namespace

std::vector<TransformCascadeProofObligationV0>
cascade_proof_obligations_of_candidates(std::string_view pass_id,
                                        const text_local::TextLocalProofCandidatesV0& candidates) {
  std::vector<TransformCascadeProofObligationV0> obligations;
  // Repeats are stored too, so the sum is the exact final size.
  obligations.reserve(candidates.longhand_merges.size() + candidates.stale_prefixes.size());
  // The keys are pointers ordered by what they point at, so equal candidates at different
  // addresses share an entry. They point into `candidates`, which must stay unchanged while the
  // map lives.
  std::map<const MergeProofOrder::Candidate*, std::size_t, MergeProofOrder> merges;
  // Bound by reference on purpose: the address taken below would dangle if the loop variable were
  // a copy.
  for (const auto& candidate : candidates.longhand_merges) {
    push_obligation_once(merges, &candidate, candidate.start, candidate.end, obligations, [&] {
      return shorthand_obligation(pass_id, candidate.start, candidate.end,
                                  candidate.shorthand_property, candidate.longhand_properties,
                                  candidate.longhand_inputs, candidate.proof);
    });
  }
  using Declaration = std::tuple<std::string_view, std::string_view, std::string_view, bool>;
  // A separate map because the key type differs, though its indices refer to the same obligations
  // vector. The views in the key compare by content and borrow from `candidates`.
  std::map<Declaration, std::size_t> prefixes;
  for (const auto& candidate : candidates.stale_prefixes) {
    push_obligation_once(prefixes,
                         Declaration{candidate.prefixed_property, candidate.unprefixed_property,
                                     candidate.value, candidate.important},
                         candidate.prefixed_start, candidate.prefixed_end, obligations, [&] {
                           return stale_prefix_removal_obligation(
                               pass_id, candidate.prefixed_start, candidate.prefixed_end,
                               candidate.prefixed_property, candidate.unprefixed_property,
                               candidate.value, candidate.important);
                         });
  }
  return obligations;
}

bool pass_step_reads_collected_candidates(TransformPassKind kind,
                                          const TransformPassCollectorsV0& collectors) {
  // Collectors are compared with the default bindings, not by what they return: a custom reader
  // that finds the same candidates still gives false.
  const TransformPassCollectorsV0& defaults = pass_collectors::default_transform_pass_collectors();
  switch (kind) {
  case Kind::ShorthandCombining:
    return collectors.longhand_merge_candidates == defaults.longhand_merge_candidates;
  case Kind::StalePrefixRemoval:
    return collectors.stale_vendor_prefixes == defaults.stale_vendor_prefixes;
  default:
    return false;
  }
}

std::vector<TransformCascadeProofObligationV0> collect_cascade_proof_obligations_for_pass_input(
    std::string_view pass_id, TransformPassKind kind, std::string_view source, StyleDialect dialect,
    const TransformExecutionContextV0& context, const ClosedWorldBundleV0* bundle,
    const TransformPassCollectorsV0& collectors) {
  // Just one of the two lists is filled for a given kind. With no collector bound both stay empty,
  // and the result is an empty list.
  text_local::TextLocalProofCandidatesV0 candidates;
  if (kind == Kind::ShorthandCombining) {
    if (collectors.longhand_merge_candidates) {
      candidates.longhand_merges = collectors.longhand_merge_candidates(source, dialect);
    }
    return cascade_proof_obligations_of_candidates(pass_id, candidates);
  }
  if (kind == Kind::StalePrefixRemoval) {
    if (collectors.stale_vendor_prefixes) {
      candidates.stale_prefixes =
          collectors.stale_vendor_prefixes
              ->collect_stale_vendor_prefix_removal_proof_candidates_from_source(source, dialect);
    }
    return cascade_proof_obligations_of_candidates(pass_id, candidates);
  }
  // The bundle is reduced to a flag; its contents play no part in the obligations.
  return flatten_and_supports_obligations(pass_id, kind, TextSource{source, dialect}, context,
                                          bundle != nullptr, collectors);
}

std::vector<TransformCascadeProofObligationV0> collect_cascade_proof_obligations_for_ir_pass_input(
    std::string_view pass_id, TransformPassKind kind, const TransformIrV0& ir,
    const TransformExecutionContextV0& context, const ClosedWorldBundleV0* bundle,
    const TransformPassCollectorsV0& collectors) {
  // The lambda's return type is written out because a plain lambda would return a copy of the IR,
  // and the reference handed on by the reader would then dangle. The temporary reader lives until
  // this call returns, which is as long as the IR source needs it.
  return collect_cascade_proof_obligations_for_ir_pass_input(
      pass_id, kind, [&ir]() -> const TransformIrV0& { return ir; }, context, bundle, collectors);
}

std::vector<TransformCascadeProofObligationV0> collect_cascade_proof_obligations_for_ir_pass_input(
    std::string_view pass_id, TransformPassKind kind, const IrReader& read_ir,
    const TransformExecutionContextV0& context, const ClosedWorldBundleV0* bundle,
    const TransformPassCollectorsV0& collectors) {
  return flatten_and_supports_obligations(pass_id, kind, IrSource{read_ir}, context,
                                          bundle != nullptr, collectors);
}

TransformCascadeProofObligationReportV0
summarize_cascade_proof_obligations(std::vector<TransformCascadeProofObligationV0> obligations) {
  return {.obligations = std::move(obligations)};
}

}  // namespace zavel_transform_passes::runtime::cascade_proof
