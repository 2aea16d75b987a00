#include "zavel-cascade/src/proofs.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_cascade::proofs {
namespace {

using json_writer::write_member;
using json_writer::write_member_or_null;

// The flatten proofs differ only in their product and in the name they
// record.
template <class Proof>
void write_flatten_proof(json_writer::JsonSink& sink, std::string_view product,
                         std::string_view name_key, const std::string& name, const Proof& proof) {
  sink.begin_object();
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", product);
  write_member(sink, "accepted", proof.accepted);
  write_member_or_null(sink, "blockedReason", proof.blocked_reason);
  write_member(sink, name_key, name);
  write_member(sink, "provenancePreserved", proof.accepted);
  write_member(sink, "cascadeSafeWitness", proof.cascade_safe_witness);
  sink.end_object();
}

}  // namespace

void write_json(json_writer::JsonSink& sink, const ShorthandCombinationProofV0& proof) {
  sink.begin_object();
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", "zavel-cascade.shorthand-combination-proof");
  write_member(sink, "shorthandProperty", proof.shorthand_property);
  write_member(sink, "accepted", proof.accepted);
  write_member_or_null(sink, "blockedReason", proof.blocked_reason);
  write_member(sink, "orderedLonghandProperties", proof.ordered_longhand_properties);
  write_member(sink, "provenancePreserved", proof.accepted);
  write_member(sink, "cascadeSafeWitness", proof.cascade_safe_witness);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const LayerFlattenProofV0& proof) {
  write_flatten_proof(sink, "zavel-cascade.layer-flatten-proof", "layerName", proof.layer_name,
                      proof);
}

void write_json(json_writer::JsonSink& sink, const ScopeFlattenProofV0& proof) {
  write_flatten_proof(sink, "zavel-cascade.scope-flatten-proof", "rootSelector",
                      proof.root_selector, proof);
}

}  // namespace zavel_cascade::proofs
