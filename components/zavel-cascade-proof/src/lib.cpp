/*
 * Turns facts about a rewrite into ordered text terms, renders those terms as an SMT-LIB2 script,
 * and lets a stub decide from the terms alone. The canonical_* builders compute the facts,
 * canonical_smt_input_v0 adds the script, and cascade_smt_proof_v0 stores the stub's verdict next
 * to that of the primitive the smt_* entry point consulted. The two verdicts are recorded side by
 * side and nothing here reconciles them. The layer-flatten inversion takes a path of its own: it
 * renumbers its declarations, writes an integer-arithmetic script directly and reads the stub's
 * answer the other way round. Term texts, their order and the script layout are all part of the
 * output, so changing any of them changes the script's digest.
 */
#include "zavel-cascade-proof/src/lib.hpp"

#include "base/src/enum_text.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

namespace zavel_cascade_proof {
namespace {

namespace proofs = zavel_cascade::proofs;
namespace supports = zavel_cascade::supports;

constexpr std::string_view REQUIRE_PREFIX = "require:";
// The supports-condition builder spells this prefix out in its own literal, so the two must change
// together or the stub would stop seeing that term as unknown.
constexpr std::string_view UNKNOWN_PREFIX = "unknown:";

// Takes a decoded code point, not a byte, and spells the ranges out so that the answer does not
// depend on the locale.
bool is_ascii_alphanumeric(uint32_t code_point) {
  return (code_point >= '0' && code_point <= '9') || (code_point >= 'a' && code_point <= 'z') ||
         (code_point >= 'A' && code_point <= 'Z');
}

// A requirement is a term beginning "require:"; whether it reads as one is
// `canonical_requirement_value_v0`.
bool is_malformed_requirement(std::string_view term) {
  // "require:x=TRUE" and "require:x" are malformed, while "pass:x" is not, since it never claims
  // to be a requirement.
  return term.starts_with(REQUIRE_PREFIX) && !canonical_requirement_value_v0(term);
}

// Expects a term that canonical_requirement_value_v0 has already read, with `value` as its result.
// "require:root-scope=true" becomes "(assert (! true :named req_root_scope))".
void append_requirement_assertion(std::string& script, std::string_view term, bool value) {
  const std::string_view body = term.substr(REQUIRE_PREFIX.size());
  const std::string_view name = body.substr(0, body.find('='));
  script += "(assert (! ";
  script += value ? "true" : "false";
  script += " :named req_";
  // One "_" per code point, so that a name outside ASCII keeps its length in
  // characters, not in bytes.
  for (std::size_t at = 0; at < name.size();) {
    const zavel_syntax::utf8::CodePoint code_point = zavel_syntax::utf8::decode(name, at);
    // An ASCII letter or digit is one byte long in UTF-8, so name[at] is then the whole character.
    script += is_ascii_alphanumeric(code_point.value) ? name[at] : '_';
    at += code_point.length;
  }
  script += "))\n";
}

void append_comment(std::string& script, std::string_view term) {
  script += "; ";
  // A line break inside the term would end the SMT-LIB2 comment and leave the rest of the term to
  // be read as script. "pass:a", a line feed and "b" give "; pass:a b".
  for (const char byte : term) script += byte == '\n' || byte == '\r' ? ' ' : byte;
  script += '\n';
}

PrimitiveVerdictV0 primitive_verdict_of(bool accepted) {
  return accepted ? PrimitiveVerdictV0::True : PrimitiveVerdictV0::False;
}

// The distinct values of a field, sorted; a declaration's canonical value is
// its position among them, centred on zero.
template <class Field>
std::vector<int64_t> distinct_values(std::span<const LayerInversionDeclarationV0> declarations,
                                     Field field) {
  // `field` is a pointer to member, which lets the same code collect either layer ranks or source
  // orders.
  std::vector<int64_t> values;
  values.reserve(declarations.size());
  for (const LayerInversionDeclarationV0& declaration : declarations) {
    values.push_back(declaration.*field);
  }
  // std::unique drops only neighbouring duplicates, so the sort must come first: 30, 10, 30
  // becomes 10, 30, 30 and then 10, 30. The binary search in centred_position relies on the same
  // ordering.
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// Requires `distinct` to be sorted and to contain `value`, which also makes it non-empty; with an
// empty vector the size minus one would wrap around.
int64_t centred_position(const std::vector<int64_t>& distinct, int64_t value) {
  const auto position =
      std::lower_bound(distinct.begin(), distinct.end(), value) - distinct.begin();
  // Both sides are converted to signed before subtracting, so the lower half comes out negative.
  // The halving rounds down: three values map to -1, 0, 1, four to -1, 0, 1, 2, and a single value
  // to 0.
  return static_cast<int64_t>(position) - static_cast<int64_t>((distinct.size() - 1) / 2);
}

}  // namespace

// Every byte counts, because cascade_spec_digest_v0 hashes this text and each proof record stores
// the digest. The extern declaration in the header gives the constant external linkage, which a
// const object would otherwise lack.
const std::string_view CASCADE_SMT_SPECIFICATION_TEXT =
    "schema=0\n"
    "theory=cascade-smt-theory-v0\n"
    "encoding=canonical-smt-input-v0\n"
    "default-backend=stub-propositional\n"
    "opt-in-backend=smt-z3-qf-lia-layer-inversion\n"
    "obligations=box-shorthand-combination,scope-flatten-candidate,layer-flatten-candidate,"
    "static-supports-condition\n";

std::string_view to_text(SmtBackendKindV0 kind) { return base::enum_text(kind); }

std::string_view to_text(SmtVerdictV0 verdict) { return base::enum_text(verdict); }

std::string_view to_text(SatResultV0 result) { return base::enum_text(result); }

// The name must not contain "=", because the reader splits at the first one: name "a=b" with true
// gives "require:a=b=true", whose value part is "b=true", and the term counts as malformed.
std::string smt_ir_computed_requirement_v0(std::string_view name, bool value) {
  std::string term(REQUIRE_PREFIX);
  term += name;
  term += value ? "=true" : "=false";
  return term;
}

// For "require:root-scope=false" the body is "root-scope=false" and the value "false". An empty
// result covers both a term of another kind and a malformed requirement; is_malformed_requirement
// tells them apart by the prefix.
std::optional<bool> canonical_requirement_value_v0(std::string_view term) {
  if (!term.starts_with(REQUIRE_PREFIX)) return std::nullopt;
  const std::string_view body = term.substr(REQUIRE_PREFIX.size());
  const std::size_t equals = body.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::string_view value = body.substr(equals + 1);
  if (value == "true") return true;
  if (value == "false") return false;
  return std::nullopt;
}

bool canonical_input_has_unknown_v0(const CanonicalSmtInputV0& input) {
  return std::ranges::any_of(input.canonical_terms, [](const std::string& term) {
    return term.starts_with(UNKNOWN_PREFIX);
  });
}

// Keeps the order of the terms, so reordering them yields a different script. An empty list gives
// the logic line alone. A malformed requirement has no value to assert and lands in the comment
// branch.
std::string canonical_smtlib2_script_v0(std::span<const std::string> terms) {
  std::string script = "(set-logic QF_UF)\n";
  for (const std::string& term : terms) {
    if (const std::optional<bool> value = canonical_requirement_value_v0(term)) {
      append_requirement_assertion(script, term, *value);
    } else {
      append_comment(script, term);
    }
  }
  return script;
}

std::string smtlib2_int_v0(int64_t value) {
  if (value >= 0) return std::to_string(value);
  // Negated as unsigned, so that the most negative value has a magnitude.
  const uint64_t magnitude = uint64_t{0} - static_cast<uint64_t>(value);
  return "(- " + std::to_string(magnitude) + ")";
}

// With assertions compiled out a malformed term gets through, but stub_backend_verdict_v0 tests
// for it again and answers Unknown.
CanonicalSmtInputV0 canonical_smt_input_v0(std::string_view obligation_id,
                                           std::string_view primitive,
                                           std::vector<std::string> terms) {
  assert(std::ranges::none_of(
             terms, [](const std::string& term) { return is_malformed_requirement(term); }) &&
         "a term beginning \"require:\" must end in \"=true\" or \"=false\"");
  // The script has to be built before `terms` is moved into the result.
  std::string script = canonical_smtlib2_script_v0(terms);
  return {.obligation_id = std::string(obligation_id),
          .l1_primitive = std::string(primitive),
          .canonical_terms = std::move(terms),
          .smtlib2_script = std::move(script)};
}

// The test for Unknown comes first, so an input holding both an unknown term and a false
// requirement is Unknown, not Rejected.
SmtVerdictV0 stub_backend_verdict_v0(const CanonicalSmtInputV0& input) {
  // A malformed requirement could hide a false one: never accept past it.
  if (canonical_input_has_unknown_v0(input) ||
      std::ranges::any_of(input.canonical_terms,
                          [](const std::string& term) { return is_malformed_requirement(term); })) {
    return SmtVerdictV0::Unknown;
  }
  const bool has_false_requirement =
      std::ranges::any_of(input.canonical_terms, [](const std::string& term) {
        // Comparing the optional with false matches only a requirement that reads as false.
        // Negating it instead would also match terms with no value, such as "pass:x".
        return canonical_requirement_value_v0(term) == false;
      });
  return has_false_requirement ? SmtVerdictV0::Rejected : SmtVerdictV0::Accepted;
}

blake3::Digest cascade_spec_digest_v0() { return blake3::hash(CASCADE_SMT_SPECIFICATION_TEXT); }

// The primitive verdict is stored as given and has no influence on the stub's verdict.
CascadeSMTProofV0 cascade_smt_proof_v0(CanonicalSmtInputV0 input, std::string_view primitive,
                                       PrimitiveVerdictV0 primitive_verdict) {
  const SmtVerdictV0 verdict = stub_backend_verdict_v0(input);
  CascadeSMTProofV0 proof{
      .obligation_id = input.obligation_id,
      .backend_check = {.obligation_id = input.obligation_id,
                        .checked_term_count = input.canonical_terms.size(),
                        .backend = SmtBackendKindV0::Stub,
                        .accepted = verdict == SmtVerdictV0::Accepted,
                        .verdict = verdict},
      .primitive = std::string(primitive),
      .spec_digest = cascade_spec_digest_v0(),
      .backend = SmtBackendKindV0::Stub,
      .verdict = verdict,
      .primitive_verdict = primitive_verdict,
  };
  // Moved in last, because the initialiser above still reads the obligation id and the term count
  // from `input`.
  proof.canonical_input = std::move(input);
  return proof;
}

CanonicalSmtInputV0
canonical_longhand_merge_input_v0(std::string_view shorthand,
                                  std::span<const std::string> expected_longhands,
                                  std::span<const proofs::BoxLonghandInputV0> longhands) {
  // Starting from the length comparison also guards the indexing in the loop: when the lengths
  // differ this is false from the outset, and the short-circuit keeps expected_longhands[i] from
  // being read. An empty expected list is never in canonical order.
  bool canonical_order =
      !expected_longhands.empty() && expected_longhands.size() == longhands.size();
  // These three start out true and stay so when there are no longhands. Such an input is still
  // rejected, because canonical_order is then false.
  bool no_important = true;
  bool no_empty_value = true;
  // Each longhand must directly follow the one before it: source orders 4, 5, 6 are adjacent, 4,
  // 6, 7 are not.
  bool adjacent = true;
  for (std::size_t i = 0; i < longhands.size(); ++i) {
    const proofs::BoxLonghandInputV0& longhand = longhands[i];
    canonical_order = canonical_order && longhand.property == expected_longhands[i];
    no_important = no_important && !longhand.important;
    no_empty_value = no_empty_value && !longhand.value.empty();
    // Widened, so that the largest source order has no successor.
    adjacent = adjacent &&
               (i == 0 || uint64_t{longhands[i - 1].source_order} + 1 == longhand.source_order);
  }
  // The stub ignores this term, since it begins with neither "require:" nor "unknown:". It still
  // appears in the script as a comment, so the shorthand is part of the script text.
  std::string family = "merge-family:";
  family += shorthand;
  return canonical_smt_input_v0(
      "longhand-merge", "prove_longhand_merge",
      {smt_ir_computed_requirement_v0("supported-merge-family", !expected_longhands.empty()),
       smt_ir_computed_requirement_v0("canonical-longhand-order", canonical_order),
       smt_ir_computed_requirement_v0("no-important-longhand", no_important),
       smt_ir_computed_requirement_v0("no-empty-longhand-value", no_empty_value),
       smt_ir_computed_requirement_v0("adjacent-source-order", adjacent), std::move(family)});
}

CanonicalSmtInputV0
canonical_layer_flatten_candidate_input_v0(const proofs::LayerFlattenInputV0& input) {
  // Requirements are phrased so that true favours the flatten, which is why the counts are
  // compared with zero: two peer layers give "require:no-peer-layer=false", and one such term is
  // enough for the stub to reject.
  return canonical_smt_input_v0(
      "layer-flatten-candidate", "prove_layer_flatten_candidate",
      {smt_ir_computed_requirement_v0("closed-bundle", input.has_closed_bundle_witness),
       smt_ir_computed_requirement_v0("no-peer-layer", input.peer_layer_count == 0),
       smt_ir_computed_requirement_v0("no-unlayered-rule",
                                      input.unlayered_competing_rule_count == 0),
       smt_ir_computed_requirement_v0("no-important-declaration",
                                      input.important_declaration_count == 0)});
}

CanonicalSmtInputV0
canonical_scope_flatten_candidate_input_v0(const proofs::ScopeFlattenInputV0& input) {
  // Any scope limit that is present makes the first requirement false, whatever its text.
  return canonical_smt_input_v0(
      "scope-flatten-candidate", "prove_scope_flatten_candidate",
      {smt_ir_computed_requirement_v0("no-limit-selector", !input.scope_limit.has_value()),
       smt_ir_computed_requirement_v0(
           "root-scope", zavel_syntax::utf8::trim_white_space(input.root_selector) == ":root"),
       smt_ir_computed_requirement_v0("no-peer-scope", input.peer_scope_count == 0),
       smt_ir_computed_requirement_v0("no-competing-unscoped-rule",
                                      input.unscoped_competing_rule_count == 0),
       smt_ir_computed_requirement_v0("not-inside-layer", !input.has_layer_context)});
}

CanonicalSmtInputV0
canonical_static_supports_condition_input_v0(supports::StaticSupportsEvalVerdictV0 verdict) {
  // Both definite answers share one requirement name and differ only in its value, so AlwaysFalse
  // leads the stub to Rejected.
  std::string term;
  switch (verdict) {
  case supports::StaticSupportsEvalVerdictV0::AlwaysTrue:
    term = smt_ir_computed_requirement_v0("supports-condition-known-true", true);
    break;
  case supports::StaticSupportsEvalVerdictV0::AlwaysFalse:
    term = smt_ir_computed_requirement_v0("supports-condition-known-true", false);
    break;
  case supports::StaticSupportsEvalVerdictV0::Unknown:
    // An undecided condition must not be written as a false requirement, which would turn Unknown
    // into Rejected.
    term = "unknown:supports-condition";
    break;
  }
  return canonical_smt_input_v0("static-supports-condition", "evaluate_static_supports_condition",
                                {std::move(term)});
}

CanonicalSmtInputV0
canonical_transform_rewrite_candidate_input_v0(const TransformRewriteInputV0& input) {
  // bogus_or_trivia is the one flag where true is bad, so it is negated to fit the requirement's
  // name.
  return canonical_smt_input_v0(
      "transform-rewrite-candidate", "verify_transform_rewrite_candidate",
      {"pass:" + input.pass_id,
       smt_ir_computed_requirement_v0("cascade-obligation-declared",
                                      input.cascade_obligation_declared),
       smt_ir_computed_requirement_v0("provenance-recomputed", input.provenance_recomputed),
       smt_ir_computed_requirement_v0("provenance-preserved", input.provenance_preserved),
       smt_ir_computed_requirement_v0("no-bogus-or-trivia", !input.bogus_or_trivia),
       smt_ir_computed_requirement_v0("stable-post-semantic-ir", input.stable_post_semantic_ir)});
}

std::vector<LayerInversionDeclarationV0> canonicalize_layer_inversion_declarations_v0(
    std::span<const LayerInversionDeclarationV0> declarations) {
  // Ranks and source orders are numbered independently. Ranks 10, 30, 30 become 0, 1, 1, and
  // source orders 7, 3, 9 become 0, -1, 1. Gaps between values vanish, so lists with the same
  // relative order give the same script.
  const std::vector<int64_t> ranks =
      distinct_values(declarations, &LayerInversionDeclarationV0::layer_rank);
  const std::vector<int64_t> sources =
      distinct_values(declarations, &LayerInversionDeclarationV0::source_order);
  std::vector<LayerInversionDeclarationV0> canonical;
  canonical.reserve(declarations.size());
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    // The caller's id is dropped and replaced by the position in the input, so the order of the
    // declarations still shows in the result.
    canonical.push_back({.id = "decl-" + std::to_string(i),
                         .layer_rank = centred_position(ranks, declarations[i].layer_rank),
                         .source_order = centred_position(sources, declarations[i].source_order)});
  }
  return canonical;
}

// Does not go through canonical_smt_input_v0, because its script is not rendered from the terms:
// it declares integer constants and uses QF_LIA. Each constant is pinned to one value, so the
// script is satisfiable exactly when the final condition holds for these declarations.
CanonicalSmtInputV0 canonical_layer_flatten_inversion_input_v0(
    std::span<const LayerInversionDeclarationV0> declarations) {
  const std::vector<LayerInversionDeclarationV0> canonical =
      canonicalize_layer_inversion_declarations_v0(declarations);
  std::string script = "(set-logic QF_LIA)\n";
  std::vector<std::string> terms;
  terms.reserve(canonical.size());
  for (std::size_t i = 0; i < canonical.size(); ++i) {
    const std::string index = std::to_string(i);
    script += "(declare-const rank_" + index + " Int)\n";
    script += "(declare-const source_" + index + " Int)\n";
    script += "(assert (= rank_" + index + " " + smtlib2_int_v0(canonical[i].layer_rank) + "))\n";
    script +=
        "(assert (= source_" + index + " " + smtlib2_int_v0(canonical[i].source_order) + "))\n";
    // Negative numbers are written plainly here, as in "decl:decl-1:rank=1:source=-1", whereas the
    // script needs the form "(- 1)".
    terms.push_back("decl:" + canonical[i].id + ":rank=" + std::to_string(canonical[i].layer_rank) +
                    ":source=" + std::to_string(canonical[i].source_order));
  }
  // Declaration j outranks k by layer while k comes later in source order.
  std::vector<std::string> disjuncts;
  // Visits ordered pairs, because the condition is not symmetric: two declarations give 2
  // disjuncts and three give 6. With ranks 0, 1 and source orders 0, -1, the pair j=1, k=0 holds,
  // since 1 > 0 and 0 > -1.
  for (std::size_t j = 0; j < canonical.size(); ++j) {
    for (std::size_t k = 0; k < canonical.size(); ++k) {
      if (k == j) continue;
      const std::string outer = std::to_string(j);
      const std::string inner = std::to_string(k);
      disjuncts.push_back("(and (> rank_" + outer + " rank_" + inner + ") (> source_" + inner +
                          " source_" + outer + "))");
    }
  }
  std::string condition;
  // With no declaration or just one there is no pair to invert, and asserting false makes the
  // script unsatisfiable.
  if (disjuncts.empty()) {
    condition = "false";
  } else if (disjuncts.size() == 1) {
    condition = std::move(disjuncts.front());
  } else {
    condition = "(or";
    for (const std::string& disjunct : disjuncts) condition += " " + disjunct;
    condition += ")";
  }
  script += "(assert (! " + condition + " :named cascade_layer_flatten_inversion))\n";
  return {.obligation_id = "layer-flatten-cascade-inversion",
          .l1_primitive = "prove_layer_flatten_candidate",
          .canonical_terms = std::move(terms),
          .smtlib2_script = std::move(script)};
}

CascadeSMTProofV0
smt_prove_longhand_merge_v0(std::string_view shorthand,
                            std::span<const std::string> expected_longhands,
                            std::span<const proofs::BoxLonghandInputV0> longhands) {
  const bool accepted =
      proofs::prove_longhand_merge(shorthand, expected_longhands, longhands).accepted;
  return cascade_smt_proof_v0(
      canonical_longhand_merge_input_v0(shorthand, expected_longhands, longhands),
      "prove_longhand_merge", primitive_verdict_of(accepted));
}

// The facts in the canonical input and the primitive's answer are computed separately from the
// same input, so the record can show a disagreement between them.
CascadeSMTProofV0 smt_prove_layer_flatten_candidate_v0(proofs::LayerFlattenInputV0 input) {
  CanonicalSmtInputV0 canonical = canonical_layer_flatten_candidate_input_v0(input);
  const bool accepted = proofs::prove_layer_flatten_candidate(input).accepted;
  return cascade_smt_proof_v0(std::move(canonical), "prove_layer_flatten_candidate",
                              primitive_verdict_of(accepted));
}

CascadeSMTProofV0 smt_prove_scope_flatten_candidate_v0(proofs::ScopeFlattenInputV0 input) {
  // Must run before the next statement, which moves `input` away.
  CanonicalSmtInputV0 canonical = canonical_scope_flatten_candidate_input_v0(input);
  const bool accepted = zavel_cascade::prove_scope_flatten_candidate(std::move(input)).accepted;
  return cascade_smt_proof_v0(std::move(canonical), "prove_scope_flatten_candidate",
                              primitive_verdict_of(accepted));
}

CascadeSMTProofV0
smt_evaluate_static_supports_condition_v0(std::string_view condition,
                                          const supports::StaticSupportsAssumptionV0& target) {
  // The evaluator runs once and its verdict feeds both the canonical term and the primitive
  // verdict, so the two cannot drift apart.
  const supports::StaticSupportsEvalVerdictV0 verdict =
      supports::evaluate_static_supports_condition(condition, target).verdict;
  PrimitiveVerdictV0 primitive_verdict = PrimitiveVerdictV0::Unknown;
  switch (verdict) {
  case supports::StaticSupportsEvalVerdictV0::AlwaysTrue:
    primitive_verdict = PrimitiveVerdictV0::True;
    break;
  case supports::StaticSupportsEvalVerdictV0::AlwaysFalse:
    primitive_verdict = PrimitiveVerdictV0::False;
    break;
  case supports::StaticSupportsEvalVerdictV0::Unknown:
    break;
  }
  return cascade_smt_proof_v0(canonical_static_supports_condition_input_v0(verdict),
                              "evaluate_static_supports_condition", primitive_verdict);
}

CascadeSMTProofV0 smt_verify_transform_rewrite_candidate_v0(const TransformRewriteInputV0& input) {
  // The same five conditions as the requirements in
  // canonical_transform_rewrite_candidate_input_v0, so the stub accepts exactly when this is true.
  // A flag added to one place has to be added to the other.
  const bool sound = input.cascade_obligation_declared && input.provenance_recomputed &&
                     input.provenance_preserved && !input.bogus_or_trivia &&
                     input.stable_post_semantic_ir;
  return cascade_smt_proof_v0(canonical_transform_rewrite_candidate_input_v0(input),
                              "verify_transform_rewrite_candidate", primitive_verdict_of(sound));
}

LayerFlattenInversionVerdictV0
smt_check_layer_flatten_inversion_v0(std::span<const LayerInversionDeclarationV0> declarations) {
  CanonicalSmtInputV0 input = canonical_layer_flatten_inversion_input_v0(declarations);
  // The stub backend asks whether the requirements hold together; here that
  // is whether the inversion assertion is satisfiable, so its "accepted"
  // means an inversion exists and the flatten is rejected.
  const SmtVerdictV0 stub = stub_backend_verdict_v0(input);
  // inversion_exists is false for a Rejected and for an Unknown stub answer alike; sat_result is
  // what separates a proven absence from an undecided one.
  LayerFlattenInversionVerdictV0 answer{.backend = SmtBackendKindV0::Stub,
                                        .inversion_exists = stub == SmtVerdictV0::Accepted};
  switch (stub) {
  case SmtVerdictV0::Accepted:
    answer.verdict = SmtVerdictV0::Rejected;
    answer.sat_result = SatResultV0::Sat;
    break;
  case SmtVerdictV0::Rejected:
    answer.verdict = SmtVerdictV0::Accepted;
    answer.sat_result = SatResultV0::Unsat;
    break;
  case SmtVerdictV0::Unknown:
    answer.verdict = SmtVerdictV0::Unknown;
    answer.sat_result = SatResultV0::Unknown;
    break;
  }
  // Moved only now, because the stub had to read the terms first.
  answer.canonical_input = std::move(input);
  return answer;
}

}  // namespace zavel_cascade_proof
