/*
 * Pairs each of the two counter records with a constant field table, which its `write_json`
 * overload hands to the shared object writer. The tables hold the JSON keys and member pointers,
 * so the writers themselves name no key.
 */
#include "zavel-engine-input-producers/src/type_facts.hpp"

#include "zavel-engine-input-producers/src/record_head_fields.hpp"

#include "json_record/src/record.hpp"

namespace engine_input_producers {

using json_record::field;
using Summary = TypeFactInputSummaryV0;
using Counts = ConstraintDetailCounts;

// The shared head group comes first and is instantiated for this record type; the summary's own
// counts follow.
static constexpr auto SUMMARY = json_record::table<Summary>(
    fields::RECORD_HEAD_FIELDS<Summary>, field("typeFactCount", &Summary::type_fact_count),
    field("distinctFactFiles", &Summary::distinct_fact_files), field("byKind", &Summary::by_kind),
    field("constrainedKinds", &Summary::constrained_kinds),
    field("finiteValueCount", &Summary::finite_value_count));

// Each counter is a plain `field`, not `omit_absent`, so zero counts are listed too. A counter
// added to the struct needs an entry here to be written.
static constexpr auto COUNTS = json_record::table<Counts>(
    field("prefixCount", &Counts::prefix_count), field("suffixCount", &Counts::suffix_count),
    field("minLenCount", &Counts::min_len_count), field("minLenSum", &Counts::min_len_sum),
    field("maxLenCount", &Counts::max_len_count), field("maxLenSum", &Counts::max_len_sum),
    field("charMustCount", &Counts::char_must_count),
    field("charMustLenSum", &Counts::char_must_len_sum),
    field("charMayCount", &Counts::char_may_count),
    field("charMayLenSum", &Counts::char_may_len_sum),
    field("mayIncludeOtherCharsCount", &Counts::may_include_other_chars_count));

void write_json(json_writer::JsonSink& sink, const TypeFactInputSummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}
void write_json(json_writer::JsonSink& sink, const ConstraintDetailCounts& counts) {
  json_record::write_object(sink, counts, COUNTS);
}

}  // namespace engine_input_producers
