// Cascade proof obligations in canonical form: each obligation a rewrite asks
// for (merging longhands, unwrapping an @layer or @scope block, deciding an
// @supports condition statically, a transform rewrite, a layer-flatten
// inversion) becomes a list of canonical terms, an SMT-LIB2 script generated
// from them, and a proof record naming the primitive that decided it.
//
// Terms are texts of a few shapes: "require:" name "=" "true"/"false" (a
// requirement and its computed truth), "unknown:" name (a requirement whose
// truth could not be computed), "merge-family:" and "pass:" (informational),
// and "decl:" id ":rank=" n ":source=" n (a declaration of a layer-flatten
// inversion).
//
// Invariants: no solver runs here. The built-in stub backend decides an
// obligation from its requirement terms alone. The script text is a stored
// format: the BLAKE3 digest of a script keys the pre-solved discharge ledger,
// so a script is reproduced byte for byte from its terms and never depends
// on anything else. A term that begins "require:" but does not read as a
// requirement is a defect of its builder: `canonical_smt_input_v0` asserts
// against it, and the stub backend never accepts an input holding one.
// Every function is pure and may be called from any thread.
#pragma once

#include "blake3/src/blake3.hpp"
#include "zavel-cascade/src/proofs.hpp"
#include "zavel-cascade/src/supports.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_cascade_proof {

/// The layer marker and feature gate every SMT record carries.
inline constexpr std::string_view SMT_LAYER_MARKER = "smt-cascade-verification";
inline constexpr std::string_view SMT_FEATURE_GATE = "smt-stub";

/// Products of the SMT records; each also carries schema "0".
inline constexpr std::string_view CANONICAL_SMT_INPUT_PRODUCT = "zavel-smt.canonical-input";
inline constexpr std::string_view LAYER_INVERSION_DECLARATION_PRODUCT =
    "zavel-smt.layer-inversion-declaration";
inline constexpr std::string_view SMT_BACKEND_CHECK_PRODUCT = "zavel-smt.backend-check";
inline constexpr std::string_view CASCADE_SMT_PROOF_PRODUCT = "zavel-smt.cascade-proof";
inline constexpr std::string_view LAYER_FLATTEN_INVERSION_PRODUCT =
    "zavel-smt.layer-flatten-inversion";
inline constexpr std::string_view TRANSFORM_REWRITE_INPUT_PRODUCT =
    "zavel-cascade-proof.transform-rewrite-input";

/// The fixed description of the SMT encoding (262 bytes, six lines each
/// ended by a line feed); `cascade_spec_digest_v0` is its BLAKE3 digest.
extern const std::string_view CASCADE_SMT_SPECIFICATION_TEXT;

/// Written "stub", "z3". Only `Stub` is produced.
enum class SmtBackendKindV0 : uint8_t { Stub = 0, Z3 = 1 };

constexpr std::array<std::string_view, 2> enum_texts(SmtBackendKindV0) { return {"stub", "z3"}; }

/// Written "accepted", "rejected", "unknown".
enum class SmtVerdictV0 : uint8_t { Accepted = 0, Rejected = 1, Unknown = 2 };

constexpr std::array<std::string_view, 3> enum_texts(SmtVerdictV0) {
  return {"accepted", "rejected", "unknown"};
}

/// Written "sat", "unsat", "unknown".
enum class SatResultV0 : uint8_t { Sat = 0, Unsat = 1, Unknown = 2 };

constexpr std::array<std::string_view, 3> enum_texts(SatResultV0) {
  return {"sat", "unsat", "unknown"};
}

/// The verdict of the primitive that decided an obligation.
enum class PrimitiveVerdictV0 : uint8_t { False = 0, True = 1, Unknown = 2 };

std::string_view to_text(SmtBackendKindV0 kind);
std::string_view to_text(SmtVerdictV0 verdict);
std::string_view to_text(SatResultV0 result);

/// One obligation in canonical form. The header texts (schema "0", product
/// `CANONICAL_SMT_INPUT_PRODUCT`, the layer marker and feature gate) are
/// fixed and written by `write_json`.
struct CanonicalSmtInputV0 {
  std::string obligation_id{};  // the obligation kind, e.g. "layer-flatten-candidate"
  std::string l1_primitive{};   // the primitive that decides it
  std::vector<std::string> canonical_terms{};  // in builder order
  std::string smtlib2_script{};
  bool operator==(const CanonicalSmtInputV0&) const = default;
};

/// One declaration of a layer-flatten inversion check. Callers fill all
/// three fields; canonicalisation rewrites all three.
struct LayerInversionDeclarationV0 {
  std::string id{};
  int64_t layer_rank = 0;
  int64_t source_order = 0;
  bool operator==(const LayerInversionDeclarationV0&) const = default;
};

/// What the backend did with one canonical input (product
/// `SMT_BACKEND_CHECK_PRODUCT`).
struct SmtBackendCheckV0 {
  std::string obligation_id{};
  uint64_t checked_term_count = 0;
  SmtBackendKindV0 backend = SmtBackendKindV0::Stub;
  bool accepted = false;  // exactly when `verdict` is `Accepted`
  SmtVerdictV0 verdict = SmtVerdictV0::Unknown;
  bool operator==(const SmtBackendCheckV0&) const = default;
};

/// The proof record of one obligation (product `CASCADE_SMT_PROOF_PRODUCT`),
/// held in process only.
struct CascadeSMTProofV0 {
  std::string obligation_id{};  // copy of the canonical input's
  CanonicalSmtInputV0 canonical_input{};
  SmtBackendCheckV0 backend_check{};
  std::string primitive{};
  blake3::Digest spec_digest{};  // `cascade_spec_digest_v0()`
  SmtBackendKindV0 backend = SmtBackendKindV0::Stub;
  SmtVerdictV0 verdict = SmtVerdictV0::Unknown;                        // the stub backend's
  PrimitiveVerdictV0 primitive_verdict = PrimitiveVerdictV0::Unknown;  // the caller's
  bool operator==(const CascadeSMTProofV0&) const = default;
};

/// The answer of the layer-flatten inversion check (product
/// `LAYER_FLATTEN_INVERSION_PRODUCT`).
struct LayerFlattenInversionVerdictV0 {
  SmtBackendKindV0 backend = SmtBackendKindV0::Stub;
  bool inversion_exists = false;
  SmtVerdictV0 verdict = SmtVerdictV0::Unknown;
  CanonicalSmtInputV0 canonical_input{};
  SatResultV0 sat_result = SatResultV0::Unknown;
  bool operator==(const LayerFlattenInversionVerdictV0&) const = default;
};

/// The summary of a rewrite candidate that the rewrite verification hands in
/// (product `TRANSFORM_REWRITE_INPUT_PRODUCT`), set from its comparison of
/// the input and output IR.
struct TransformRewriteInputV0 {
  std::string pass_id{};
  bool cascade_obligation_declared = false;
  bool provenance_recomputed = false;
  bool provenance_preserved = false;
  bool bogus_or_trivia = false;
  bool stable_post_semantic_ir = false;
  bool operator==(const TransformRewriteInputV0&) const = default;
};

/// The requirement term "require:" name "=" "true"/"false".
std::string smt_ir_computed_requirement_v0(std::string_view name, bool value);

/// The truth of a requirement term: the text after the first "=" of a term
/// beginning "require:" must be exactly "true" or "false"; anything else
/// (no "=", "TRUE", "false ") is no requirement and gives none. The name may
/// be empty.
std::optional<bool> canonical_requirement_value_v0(std::string_view term);

/// Whether some term begins with "unknown:".
bool canonical_input_has_unknown_v0(const CanonicalSmtInputV0& input);

/// The QF_UF script of `terms`: the logic line, then per term a named
/// assertion for a requirement ("req_" and its name with every code point
/// other than an ASCII letter or digit turned into one "_") or a comment line
/// ("; " and the term, line feeds and carriage returns turned into spaces).
/// No declarations, no check-sat.
std::string canonical_smtlib2_script_v0(std::span<const std::string> terms);

/// An SMT-LIB2 integer literal: decimal digits, or "(- " digits ")" for a
/// negative value (the most negative one included).
std::string smtlib2_int_v0(int64_t value);

/// An obligation with its QF_UF script. Requires every term beginning
/// "require:" to read as a requirement (asserted: a builder defect).
CanonicalSmtInputV0 canonical_smt_input_v0(std::string_view obligation_id,
                                           std::string_view primitive,
                                           std::vector<std::string> terms);

/// The stub backend: `Unknown` for an input with an "unknown:" term or a
/// "require:" term that is no requirement, else `Rejected` when some
/// requirement is false, else `Accepted` (also with no requirement at all).
SmtVerdictV0 stub_backend_verdict_v0(const CanonicalSmtInputV0& input);

/// BLAKE3 of `CASCADE_SMT_SPECIFICATION_TEXT`.
blake3::Digest cascade_spec_digest_v0();

/// Runs the stub backend on `input` and records it with the caller's
/// primitive and its verdict.
CascadeSMTProofV0 cascade_smt_proof_v0(CanonicalSmtInputV0 input, std::string_view primitive,
                                       PrimitiveVerdictV0 primitive_verdict);

/// Obligation "longhand-merge": the requirements the longhand-merge proof
/// checks, then "merge-family:" `shorthand`.
CanonicalSmtInputV0 canonical_longhand_merge_input_v0(
    std::string_view shorthand, std::span<const std::string> expected_longhands,
    std::span<const zavel_cascade::proofs::BoxLonghandInputV0> longhands);

/// Obligation "layer-flatten-candidate".
CanonicalSmtInputV0
canonical_layer_flatten_candidate_input_v0(const zavel_cascade::proofs::LayerFlattenInputV0& input);

/// Obligation "scope-flatten-candidate". "root-scope" compares the root,
/// trimmed of Unicode white space, with ":root" byte for byte: ":ROOT" is
/// false here even though the candidate proof folds its case.
CanonicalSmtInputV0
canonical_scope_flatten_candidate_input_v0(const zavel_cascade::proofs::ScopeFlattenInputV0& input);

/// Obligation "static-supports-condition" for a verdict of the static
/// @supports evaluator.
CanonicalSmtInputV0 canonical_static_supports_condition_input_v0(
    zavel_cascade::supports::StaticSupportsEvalVerdictV0 verdict);

/// Obligation "transform-rewrite-candidate".
CanonicalSmtInputV0
canonical_transform_rewrite_candidate_input_v0(const TransformRewriteInputV0& input);

/// Renames declarations "decl-" i and replaces rank and source order by their
/// position among the distinct values, centred: position − (distinct − 1) / 2.
std::vector<LayerInversionDeclarationV0> canonicalize_layer_inversion_declarations_v0(
    std::span<const LayerInversionDeclarationV0> declarations);

/// Obligation "layer-flatten-cascade-inversion": a "decl:" term per
/// canonical declaration and a QF_LIA script asserting that some declaration
/// outranks a later one by layer. The script grows with the square of the
/// declaration count.
CanonicalSmtInputV0 canonical_layer_flatten_inversion_input_v0(
    std::span<const LayerInversionDeclarationV0> declarations);

/// Proves a longhand merge with the cascade proof and restates it.
CascadeSMTProofV0
smt_prove_longhand_merge_v0(std::string_view shorthand,
                            std::span<const std::string> expected_longhands,
                            std::span<const zavel_cascade::proofs::BoxLonghandInputV0> longhands);

/// Proves unwrapping an @layer block and restates it.
CascadeSMTProofV0
smt_prove_layer_flatten_candidate_v0(zavel_cascade::proofs::LayerFlattenInputV0 input);

/// Proves unwrapping an @scope block (through the entry that normalises a
/// case-variant ":root") and restates it.
CascadeSMTProofV0
smt_prove_scope_flatten_candidate_v0(zavel_cascade::proofs::ScopeFlattenInputV0 input);

/// Evaluates an @supports condition statically and restates the verdict.
CascadeSMTProofV0 smt_evaluate_static_supports_condition_v0(
    std::string_view condition, const zavel_cascade::supports::StaticSupportsAssumptionV0& target);

/// Restates a rewrite candidate; its primitive verdict is true exactly when
/// every flag is as a sound rewrite needs it.
CascadeSMTProofV0 smt_verify_transform_rewrite_candidate_v0(const TransformRewriteInputV0& input);

/// The stub backend's answer for a layer-flatten inversion: declaration terms
/// are no requirements, so it answers "sat", an inversion exists and
/// "rejected" for every list; solved answers live in the discharge ledger.
LayerFlattenInversionVerdictV0
smt_check_layer_flatten_inversion_v0(std::span<const LayerInversionDeclarationV0> declarations);

void write_json(json_writer::JsonSink& sink, const CanonicalSmtInputV0& input);
void write_json(json_writer::JsonSink& sink, const LayerFlattenInversionVerdictV0& verdict);

}  // namespace zavel_cascade_proof
