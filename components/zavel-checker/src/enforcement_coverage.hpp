// Where each rule of the catalogue is enforced: by a direct evaluator, by a
// mechanism evaluator that rests on a product-hint mechanism, or by the
// product-diagnostic gate. A fixed evidence table names, per rule, the
// product that enforces it and the fixtures that make it fire and keep it
// silent; the coverage summary compares the table with the catalogue.
//
// The comparison goes by code names, never by the JSON forms of the rule
// codes: the three cascade codes whose JSON form differs from their code
// name must appear by code name on both sides.
//
// Invariants: the table is built in code on every call and holds no state;
// every function is pure and may be called from any thread; the writers put
// every key in the order of the record's fields.
#pragma once

#include "zavel-checker/src/rule_metadata.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_checker::enforcement_coverage {

/// One rule and where it is enforced.
struct ZavelCheckerRuleEnforcementEvidenceV0 {
  rule_metadata::ZavelCheckerRuleCodeV0 rule_code =
      rule_metadata::ZavelCheckerRuleCodeV0::NoUnknownDynamicClass;
  std::string rule_code_name{};
  // "directEvaluator", "mechanismEvaluator" or "productDiagnosticGate"; kept
  // as a text so that a table of any kind can be summarised.
  std::string evidence_kind{};
  std::string product_path{};   // of the evaluator or gate that enforces the rule
  std::string emit_fixture{};   // makes the rule fire
  std::string clear_fixture{};  // keeps it silent
  // What a mechanism evaluator rests on; empty for the other kinds.
  std::vector<std::string> mechanism_products{};
  bool operator==(const ZavelCheckerRuleEnforcementEvidenceV0&) const = default;
};

/// The evidence table checked against the catalogue (written with schema
/// "0" and product "zavel-checker.rule-enforcement-coverage").
struct ZavelCheckerRuleEnforcementCoverageV0 {
  uint64_t registered_rule_count = 0;  // distinct code names of the catalogue
  uint64_t mapped_rule_count = 0;      // distinct code names of the evidence
  // Entries per kind, the kind compared as a whole text; an entry of any
  // other kind counts in none.
  uint64_t direct_evaluator_rule_count = 0;
  uint64_t mechanism_evaluator_rule_count = 0;
  uint64_t product_diagnostic_gate_rule_count = 0;
  std::vector<std::string> missing_rule_names{};  // registered, without evidence; ascending
  std::vector<std::string> extra_rule_names{};    // with evidence, not registered; ascending
  bool coverage_passed = false;                   // both name sets are equal
  std::vector<ZavelCheckerRuleEnforcementEvidenceV0> evidence{};  // in table order
  bool operator==(const ZavelCheckerRuleEnforcementCoverageV0&) const = default;
};

/// The 32 entries of the fixed evidence table, one per rule, in table order
/// (which is neither code nor catalogue order).
std::vector<ZavelCheckerRuleEnforcementEvidenceV0>
list_zavel_checker_rule_enforcement_evidence_v0();

/// The coverage of `evidence`, which is moved into the record unchanged.
/// Names are ordered byte by byte.
ZavelCheckerRuleEnforcementCoverageV0 summarize_zavel_checker_rule_enforcement_coverage_v0(
    std::vector<ZavelCheckerRuleEnforcementEvidenceV0> evidence);

/// The coverage of the fixed table: every rule covered, nothing extra.
ZavelCheckerRuleEnforcementCoverageV0 summarize_zavel_checker_rule_enforcement_coverage_v0();

/// The rule code goes out as its JSON form, beside its code name.
void write_json(json_writer::JsonSink& sink, const ZavelCheckerRuleEnforcementEvidenceV0& evidence);
void write_json(json_writer::JsonSink& sink, const ZavelCheckerRuleEnforcementCoverageV0& coverage);

}  // namespace zavel_checker::enforcement_coverage
