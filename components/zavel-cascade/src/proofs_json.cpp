/*
 * Writes the three proof records as JSON through constant tables that pair each key with a member
 * of the record. The two flatten proofs get their tables from one template, while the merge proof
 * has its own because it also lists longhands. Each `write_json` overload hands its record and
 * matching table to `json_record::write_object`.
 */
#include "zavel-cascade/src/proofs.hpp"

#include "json_record/src/record.hpp"

namespace zavel_cascade::proofs {

using json_record::computed;
using json_record::field;

namespace {

// A proof keeps provenance exactly when it is accepted.
template <class Proof> constexpr auto provenance_preserved() {
  // Computed from `accepted` instead of stored in the record, so the two values cannot disagree.
  return computed("provenancePreserved", [](const Proof& proof) { return proof.accepted; });
}

// The flatten proofs differ only in their product and in the name they
// record.
template <class Proof>
constexpr auto flatten_proof_table(std::string_view product, std::string_view name_key,
                                   std::string Proof::*name) {
  // `Proof` is deduced from the member pointer, and the other members are reached by name. A
  // further proof type can use this only if it also has `accepted`, `blocked_reason` and
  // `cascade_safe_witness`.
  return json_record::table<Proof>(
      json_record::product_header("0", product), field("accepted", &Proof::accepted),
      field("blockedReason", &Proof::blocked_reason), field(name_key, name),
      provenance_preserved<Proof>(), field("cascadeSafeWitness", &Proof::cascade_safe_witness));
}

}  // namespace

using Shorthand = ShorthandCombinationProofV0;
static constexpr auto SHORTHAND_COMBINATION_PROOF = json_record::table<Shorthand>(
    json_record::product_header("0", "zavel-cascade.shorthand-combination-proof"),
    field("shorthandProperty", &Shorthand::shorthand_property),
    field("accepted", &Shorthand::accepted), field("blockedReason", &Shorthand::blocked_reason),
    field("orderedLonghandProperties", &Shorthand::ordered_longhand_properties),
    provenance_preserved<Shorthand>(),
    field("cascadeSafeWitness", &Shorthand::cascade_safe_witness));

// The key and the member pointer must be changed together: both are plain arguments, and the
// compiler does not notice a key that names a different string member.
static constexpr auto LAYER_FLATTEN_PROOF = flatten_proof_table(
    "zavel-cascade.layer-flatten-proof", "layerName", &LayerFlattenProofV0::layer_name);

static constexpr auto SCOPE_FLATTEN_PROOF = flatten_proof_table(
    "zavel-cascade.scope-flatten-proof", "rootSelector", &ScopeFlattenProofV0::root_selector);

void write_json(json_writer::JsonSink& sink, const ShorthandCombinationProofV0& proof) {
  json_record::write_object(sink, proof, SHORTHAND_COMBINATION_PROOF);
}

void write_json(json_writer::JsonSink& sink, const LayerFlattenProofV0& proof) {
  json_record::write_object(sink, proof, LAYER_FLATTEN_PROOF);
}

void write_json(json_writer::JsonSink& sink, const ScopeFlattenProofV0& proof) {
  json_record::write_object(sink, proof, SCOPE_FLATTEN_PROOF);
}

}  // namespace zavel_cascade::proofs
