/*
 * Serialises one witness as a JSON object through a constant table that pairs each key with the
 * member it reads.
 */
#include "zavel-transform-egraph/src/witnesses.hpp"

#include "json_record/src/record.hpp"

namespace zavel_transform_egraph::witnesses {

using json_record::field;

using Witness = EgraphRewriteSourceWitnessV0;
// These strings are the output keys, so renaming one changes the JSON its readers parse.
static constexpr auto WITNESS = json_record::table<Witness>(
    field("passId", &Witness::pass_id), field("sourceKind", &Witness::source_kind),
    field("byteOffset", &Witness::byte_offset), field("cssBefore", &Witness::css_before),
    field("cssAfter", &Witness::css_after), field("execution", &Witness::execution));

void write_json(json_writer::JsonSink& sink, const EgraphRewriteSourceWitnessV0& witness) {
  json_record::write_object(sink, witness, WITNESS);
}

}  // namespace zavel_transform_egraph::witnesses
