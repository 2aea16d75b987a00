// Fuzz target for the checker's rule families. The input, any bytes, is read
// by the readers of the cascade, SMT and GRN inputs and of a coupling space,
// as the checker reads them; each input that reads goes through its family.
// The families with no reader of their own take the bytes as their callers
// would hand them over: the M-tier family a class value (the text before the
// first line feed) and a selector universe (the lines after it, within the
// first 64 KiB), the MDL family candidates of two doubles each (every sixteen
// bytes, NaN and the infinities included), the spectrum two coupling spaces
// of four counts each (the first 64 bytes), the multiscale and RG-flow
// families coupling items of eight counts each (every 64 bytes of the first
// 32 KiB), the categorical family role mappings of up to eight pairs (every
// eight bytes of the first 64, a byte's low half naming the primitive and
// its high half the role), the replica-ensemble family digests of two
// doubles, a pair count, a recommendation and a flag (every 24 bytes of the
// first 12 KiB), and the demand-sliced family a digest of three flags per
// byte (of the first 64). Besides crashes, hangs and sanitizer
// reports, a finding is:
//   - a finding whose rule code is not one of its family's;
//   - an RG-flow list that does not report the multiscale list's items, or a
//     coupling finding with a radius of at most 1 or that calls itself a
//     default product decision mechanism;
//   - a categorical finding of an accepted functor, a demand-sliced finding
//     of a digest with parity;
//   - the same input giving another list the second time, written as JSON;
//   - a dependency cycle named by the cascade family that the reachability
//     walk does not confirm, or a name outside every cycle that the walk
//     finds on one;
//   - a findings list from the SMT layer-inversion entry;
//   - a spectrum with an eigenvalue that is not finite, or a spectral radius
//     other than the largest absolute eigenvalue;
//   - a gate (cascade, SMT, SMT layer-inversion, categorical and
//     replica-ensemble over their families' inputs, RG-flow over the two
//     spaces of the first 64 bytes) whose pass flag is not
//     exactly "every emitted code name is in the catalogue", or whose
//     emitted names are not the findings' distinct names in byte order, or a
//     multiscale entry that gives another record than the RG-flow gate;
//   - a product diagnostic code (each line of the first 64 KiB) whose gate
//     record disagrees with its map lookup or with the catalogue.
//
// Build and run:
//   make fuzz-configure && ninja -C build-fuzz checker-families-fuzz
//   build-fuzz/fuzz/checker-families-fuzz build-fuzz/fuzz/checker-families-corpus \
//     fuzz/seeds/checker_records fuzz/seeds/class_value -max_len=8388608 -timeout=30 \
//     -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "zavel-checker/src/cascade_rules.hpp"
#include "zavel-checker/src/grn_rules.hpp"
#include "zavel-checker/src/hint_rules.hpp"
#include "zavel-checker/src/inputs.hpp"
#include "zavel-checker/src/m_tier_rules.hpp"
#include "zavel-checker/src/mdl_rules.hpp"
#include "zavel-checker/src/smt_rules.hpp"
#include "zavel-query-checker-orchestrator/src/gates.hpp"
#include "zavel-query-checker-orchestrator/src/product_codes.hpp"

#include "zavel-abstract-value/src/types.hpp"
#include "zavel-product-hints/src/coupling_spectrum.hpp"

#include "json_writer/src/json_writer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace checker = zavel_checker;
namespace inputs = zavel_checker::inputs;
namespace hints = zavel_product_hints;
using checker::rule_metadata::ZavelCheckerRuleCodeV0;
using Code = ZavelCheckerRuleCodeV0;
using CanonicalCode = checker::rule_metadata::ZavelCheckerCanonicalRuleCodeV0;

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "checker-families-fuzz: %s: %.*s\n", what,
               static_cast<int>(std::min<std::size_t>(detail.size(), 4096)), detail.data());
  std::abort();
}

template <class Evaluation> std::string findings_json(const std::vector<Evaluation>& findings) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  writer.begin_array();
  for (const Evaluation& finding : findings) write_json(writer, finding);
  writer.end_array();
  return writer.take_text();
}

// Runs `evaluate` twice on copies of `input`, checks that both lists write
// the same text and that every code is one of `family`'s (rule codes or, for
// the two families that report under them, canonical codes), and returns the
// first list.
template <class Input, class Evaluate, class FamilyCode>
auto check_family(const char* name, const Input& input, Evaluate evaluate,
                  std::initializer_list<FamilyCode> family) {
  auto findings = evaluate(Input(input));
  const std::string written = findings_json(findings);
  if (findings_json(evaluate(Input(input))) != written) {
    fail("a family answers otherwise the second time", name);
  }
  for (const auto& finding : findings) {
    if (std::find(family.begin(), family.end(), finding.rule_code) == family.end()) {
      fail("a finding outside its family", written);
    }
  }
  return findings;
}

// The cycle names of rule 19 against the reachability walk: each is a name of
// the graph, and a name of the graph reaches itself exactly when it is one.
// (A walk per name over a long chain would cost the square of it, so names
// are asked in order until the walks have met a hundred thousand names.)
void check_cycles(const inputs::ZavelCheckerCascadeInputV0& input,
                  const std::vector<checker::evaluations::ZavelCheckerCascadeEvaluationV0>& found) {
  namespace cascade_rules = checker::cascade_rules;
  cascade_rules::CustomPropertyDependencyGraph graph;
  for (const auto& property : input.custom_properties) {
    graph.insert_or_assign(property.name, property.dependencies);
  }
  std::set<std::string, std::less<>> cycles;
  for (const auto& finding : found) {
    if (finding.rule_code != Code::CircularVar) continue;
    cycles.insert(finding.custom_property_names.begin(), finding.custom_property_names.end());
  }
  for (const std::string& name : cycles) {
    if (!graph.contains(name)) fail("a cycle name outside the graph", name);
  }
  std::size_t walked = 0;
  for (const auto& [name, dependencies] : graph) {
    if (walked > 100'000) break;
    std::set<std::string, std::less<>> visited;
    if (cascade_rules::custom_property_reaches_name(name, name, graph, visited) !=
        cycles.contains(name)) {
      fail("a cycle the walk does not agree with", name);
    }
    walked += visited.size() + 1;
  }
}

void check_spectrum(const hints::CouplingSpaceV0& before, const hints::CouplingSpaceV0& after) {
  const hints::CouplingJacobianSpectrumV0 spectrum =
      hints::estimate_multiscale_complexity_heuristic_coupling_jacobian_spectrum_v0(before, after);
  double largest = 0;
  for (const double eigenvalue : spectrum.eigenvalues) {
    if (!std::isfinite(eigenvalue)) fail("an eigenvalue that is not finite", "");
    largest = std::max(largest, std::abs(eigenvalue));
  }
  if (spectrum.spectral_radius != largest) fail("a radius other than the largest eigenvalue", "");
}

hints::CouplingSpaceV0
space_of(const inputs::ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0& counts) {
  return {.k_env = counts.k_env,
          .k_decl = counts.k_decl,
          .k_cycle = counts.k_cycle,
          .k_dirty = counts.k_dirty};
}

// The eight counts of the 64 bytes at `at`, zero past the end of `input`.
std::array<uint64_t, 8> counts_at(std::string_view input, std::size_t at) {
  std::array<uint64_t, 8> counts{};
  std::memcpy(counts.data(), input.data() + at, std::min(input.size() - at, sizeof counts));
  return counts;
}

// The counts of the first 64 bytes: two spaces.
void check_spectrum_of_bytes(std::string_view input) {
  const std::array<uint64_t, 8> counts = counts_at(input, 0);
  const hints::CouplingSpaceV0 before{
      .k_env = counts[0], .k_decl = counts[1], .k_cycle = counts[2], .k_dirty = counts[3]};
  const hints::CouplingSpaceV0 after{
      .k_env = counts[4], .k_decl = counts[5], .k_cycle = counts[6], .k_dirty = counts[7]};
  check_spectrum(before, after);
  check_spectrum(after, before);
  check_spectrum(before, before);
}

std::vector<inputs::ZavelCheckerMdlCandidateInputV0> mdl_candidates(std::string_view input) {
  constexpr std::size_t MOST = 4096;
  std::vector<inputs::ZavelCheckerMdlCandidateInputV0> candidates;
  for (std::size_t at = 0; at + 16 <= input.size() && candidates.size() < MOST; at += 16) {
    inputs::ZavelCheckerMdlCandidateInputV0 candidate{.source_uri =
                                                          "file:///" + std::to_string(at)};
    std::memcpy(&candidate.total_bits, input.data() + at, 8);
    std::memcpy(&candidate.budget_bits, input.data() + at + 8, 8);
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

void check_m_tier(std::string_view whole) {
  // Class values and selector names are short texts: past 64 KiB a run would
  // only measure how long the sanitizers take to sort one huge name's
  // characters.
  const std::string_view input = whole.substr(0, 64 * 1024);
  const std::size_t feed = input.find('\n');
  const auto value = zavel_abstract_value::read_abstract_class_value(input.substr(0, feed));
  if (!value) return;
  inputs::ZavelCheckerMTierInputV0 m_tier{.value = *value};
  for (std::size_t at = feed; at != std::string_view::npos && at < input.size();) {
    const std::size_t end = input.find('\n', at + 1);
    m_tier.selector_universe.emplace_back(input.substr(at + 1, end - at - 1));
    at = end;
  }
  check_family("m-tier", m_tier, checker::m_tier_rules::evaluate_zavel_checker_m_tier_rules,
               {Code::NoUnknownDynamicClass, Code::NoImpreciseValue, Code::NoImpossibleSelector});
}

std::vector<inputs::ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0>
coupling_items(std::string_view input) {
  constexpr std::size_t MOST = 512;
  std::vector<inputs::ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0> items;
  for (std::size_t at = 0; at < input.size() && items.size() < MOST; at += 64) {
    const std::array<uint64_t, 8> counts = counts_at(input, at);
    items.push_back({.workspace_path = "/ws/" + std::to_string(at),
                     .before = {counts[0], counts[1], counts[2], counts[3]},
                     .after = {counts[4], counts[5], counts[6], counts[7]}});
  }
  return items;
}

void check_coupling_families(std::string_view input) {
  const inputs::ZavelCheckerRgFlowInputV0 rg_input{.items = coupling_items(input)};
  const auto multiscale = check_family(
      "multiscale", rg_input.items,
      checker::hint_rules::evaluate_zavel_checker_multiscale_complexity_heuristic_rules,
      {CanonicalCode::MultiscaleComplexityHeuristicRelevantOperator});
  const auto rg_flow =
      check_family("rg-flow", rg_input, checker::hint_rules::evaluate_zavel_checker_rg_flow_rules,
                   {Code::RgFlowRelevantOperator});
  if (rg_flow.size() != multiscale.size()) {
    fail("RG flow reports other items", findings_json(rg_flow));
  }
  for (std::size_t k = 0; k < rg_flow.size(); ++k) {
    if (rg_flow[k].workspace_path != multiscale[k].workspace_path) {
      fail("RG flow reports other items", rg_flow[k].workspace_path);
    }
    if (!(multiscale[k].spectral_radius > 1.0)) {
      fail("a coupling finding that settles", multiscale[k].workspace_path);
    }
    if (multiscale[k].default_product_decision_mechanism ||
        rg_flow[k].default_product_decision_mechanism) {
      fail("a coupling finding that decides for the product", multiscale[k].workspace_path);
    }
  }
}

bool is_catalogue_name(std::string_view name) {
  const auto names = checker::rule_metadata::list_zavel_checker_rule_code_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A gate record against its own findings and the catalogue.
template <class Gate> void check_gate(const char* name, const Gate& gate) {
  std::set<std::string_view> distinct;
  for (const auto& finding : gate.evaluations) distinct.insert(finding.rule_code_name);
  if (!std::equal(distinct.begin(), distinct.end(), gate.emitted_rule_codes.begin(),
                  gate.emitted_rule_codes.end())) {
    fail("a gate's emitted names are not its findings' names", name);
  }
  uint64_t unregistered = 0;
  for (std::string_view code : gate.emitted_rule_codes) unregistered += !is_catalogue_name(code);
  if (gate.unregistered_rule_code_count != unregistered || gate.gate_passed != (unregistered == 0))
    fail("a gate passes otherwise than its emitted names say", name);
  if (gate.evaluation_count != gate.evaluations.size()) fail("a gate miscounts its findings", name);
}

char hex_digit(unsigned value) { return "0123456789abcdef"[value & 15]; }

void check_categorical(std::string_view whole) {
  const std::string_view input = whole.substr(0, 64);
  inputs::ZavelCheckerCategoricalInputV0 categorical;
  for (std::size_t at = 0; at < input.size(); at += 8) {
    auto& mapping = categorical.mappings.emplace_back();
    mapping.mapping_id = std::to_string(at);
    for (const char byte : input.substr(at, 8)) {
      const auto value = static_cast<unsigned char>(byte);
      mapping.pairs.push_back({.primitive_name = std::string("p") + hex_digit(value),
                               .categorical_role = std::string("r") + hex_digit(value >> 4)});
    }
  }
  const auto findings = check_family("categorical", categorical,
                                     checker::hint_rules::evaluate_zavel_checker_categorical_rules,
                                     {Code::CategoricalCascadeEvidenceInconsistency});
  for (const auto& finding : findings) {
    if (finding.functor_accepted) fail("a finding of an accepted functor", finding.mapping_id);
  }
  check_gate("categorical",
             zavel_query_checker_orchestrator::gates::run_zavel_query_checker_categorical_gate_v0(
                 categorical));
}

inputs::ZavelCheckerReplicaEnsembleInputV0 replica_digests(std::string_view input) {
  constexpr std::size_t MOST = 512;
  constexpr std::array<const char*, 4> RECOMMENDATIONS = {"noActionNeeded", "investigateRsbBroken",
                                                          "undetectablePhase", "NoActionNeeded"};
  inputs::ZavelCheckerReplicaEnsembleInputV0 replica;
  for (std::size_t at = 0; at + 24 <= input.size() && replica.reports.size() < MOST; at += 24) {
    auto& digest = replica.reports.emplace_back();
    digest.workspace_root = "/ws/" + std::to_string(at);
    std::memcpy(&digest.mean_q, input.data() + at, 8);
    std::memcpy(&digest.variance_q, input.data() + at + 8, 8);
    const auto choice = static_cast<unsigned char>(input[at + 17]);
    digest.top_disagreement_pair_count = static_cast<unsigned char>(input[at + 16]) % 3;
    digest.recommendation = RECOMMENDATIONS[choice % RECOMMENDATIONS.size()];
    digest.default_product_decision_mechanism = (choice & 4) != 0;
  }
  return replica;
}

void check_demand_sliced(std::string_view whole) {
  const std::string_view input = whole.substr(0, 64);
  std::vector<inputs::ZavelCheckerDemandSlicedReportDigestV0> digests;
  for (std::size_t at = 0; at < input.size(); ++at) {
    const auto flags = static_cast<unsigned char>(input[at]);
    digests.push_back({.report_id = std::to_string(at),
                       .incremental_precision_parity_with_batch = (flags & 1) != 0,
                       .reachability_fallback_applied = (flags & 2) != 0,
                       .fact_fallback_applied = (flags & 4) != 0});
  }
  const auto findings = check_family(
      "demand-sliced", digests,
      checker::hint_rules::evaluate_zavel_checker_demand_sliced_monotone_fact_propagation_rules,
      {CanonicalCode::DemandSlicedMonotoneFactPropagationPrecisionParity});
  for (const auto& finding : findings) {
    if (digests[std::stoul(finding.report_id)].incremental_precision_parity_with_batch) {
      fail("a finding of a digest with parity", finding.report_id);
    }
  }
}

// The RG-flow gate and its multiscale entry over the two coupling spaces of
// the first 64 bytes: one record for both.
void check_coupling_gates(std::string_view input) {
  namespace gates = zavel_query_checker_orchestrator::gates;
  std::array<uint64_t, 8> counts{};
  std::memcpy(counts.data(), input.data(), std::min(input.size(), sizeof counts));
  const std::vector<inputs::ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0> items = {
      {.workspace_path = "/w",
       .before = {counts[0], counts[1], counts[2], counts[3]},
       .after = {counts[4], counts[5], counts[6], counts[7]}}};
  const auto gate = gates::run_zavel_query_checker_rg_flow_gate_v0({.items = items});
  check_gate("rg-flow", gate);
  if (gates::run_zavel_query_checker_multiscale_complexity_heuristic_compatibility_gate_v0(items) !=
      gate) {
    fail("the multiscale entry is not the RG-flow gate", "");
  }
}

void check_product_codes(std::string_view whole) {
  namespace product_codes = zavel_query_checker_orchestrator::product_codes;
  const std::string_view input = whole.substr(0, 64 * 1024);
  for (std::size_t at = 0; at <= input.size();) {
    const std::size_t end = std::min(input.find('\n', at), input.size());
    const std::string_view code = input.substr(at, end - at);
    at = end + 1;
    const auto gate = product_codes::gate_zavel_query_checker_product_diagnostic_code_v0(code);
    const auto name = product_codes::query_product_diagnostic_checker_rule_code_name_v0(code);
    const auto canonical = checker::rule_metadata::list_zavel_checker_canonical_rule_code_names();
    const bool owned =
        name && (is_catalogue_name(*name) ||
                 std::find(canonical.begin(), canonical.end(), *name) != canonical.end());
    if (gate.product_diagnostic_code != code || gate.checker_rule_code_name != name ||
        gate.checker_rule_code != name.has_value() || gate.checker_owned != owned ||
        gate.accepted != (owned || !name) || gate.provenance_products.empty() == owned) {
      fail("a product code gate disagrees with the map", code);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  namespace gates = zavel_query_checker_orchestrator::gates;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (const auto cascade = inputs::read_zavel_checker_cascade_input_v0(input)) {
    const auto found = check_family(
        "cascade", *cascade,
        [](const inputs::ZavelCheckerCascadeInputV0& asked) {
          return checker::cascade_rules::evaluate_zavel_checker_cascade_rules(asked);
        },
        {Code::UnreachableDeclaration, Code::DeadCascadeLayer, Code::IacvtProne, Code::CircularVar,
         Code::UnspecifiedCascadeTie, Code::DesignerIntentInconsistency,
         Code::RegisteredPropertyTypeMismatch, Code::InvalidPropertyValue});
    check_cycles(*cascade, found);
    check_gate("cascade",
               gates::run_zavel_query_checker_cascade_gate_with_standard_property_value_verdicts_v0(
                   *cascade, checker::cascade_rules::standard_property_value_verdicts_v0(
                                 cascade->declarations)));
  }
  if (const auto smt = inputs::read_zavel_checker_smt_input_v0(input)) {
    check_family("smt", *smt, checker::smt_rules::evaluate_zavel_checker_smt_rules,
                 {Code::CascadeSmtViolation});
    inputs::ZavelCheckerSmtLayerInversionInputV0 inversions;
    for (const auto& obligation : smt->obligations) {
      inversions.items.push_back(
          {.label = obligation.obligation_id, .terms = obligation.canonical_terms});
    }
    if (!checker::smt_rules::evaluate_zavel_checker_smt_layer_inversion_rules(inversions).empty()) {
      fail("the layer-inversion entry reports", input);
    }
    check_gate("smt", gates::run_zavel_query_checker_smt_gate_v0(*smt));
    check_gate("layer inversion",
               gates::run_zavel_query_checker_smt_layer_inversion_gate_v0(inversions));
  }
  if (const auto grn = inputs::read_zavel_checker_grn_input_v0(input)) {
    check_family("grn", *grn, checker::grn_rules::evaluate_zavel_checker_grn_rules,
                 {Code::CascadeDeepConflict, Code::CascadeUnreachableRule});
  }
  if (const auto space =
          inputs::read_zavel_checker_multiscale_complexity_heuristic_coupling_space_input_v0(
              input)) {
    check_spectrum(space_of(*space), hints::CouplingSpaceV0{});
    check_spectrum(hints::CouplingSpaceV0{}, space_of(*space));
  }
  check_family("mdl", mdl_candidates(input), checker::mdl_rules::evaluate_zavel_checker_mdl_rules,
               {Code::DesignSystemMdlBudget});
  check_m_tier(input);
  check_spectrum_of_bytes(input);
  check_coupling_families(input);
  check_categorical(input);
  const auto replica = replica_digests(input);
  check_family("replica-ensemble", replica,
               checker::hint_rules::evaluate_zavel_checker_replica_ensemble_rules,
               {Code::ReplicaEnsembleInconsistency});
  check_gate("replica-ensemble", gates::run_zavel_query_checker_replica_ensemble_gate_v0(replica));
  check_demand_sliced(input);
  check_coupling_gates(input);
  check_product_codes(input);
  return 0;
}
