// Writing the block record through its field table.
#include "zavel-scss-eval/src/control_flow/model.hpp"

#include "json_record/src/record.hpp"

namespace zavel_scss_eval::control_flow::model {

using json_record::field;

// Entries stand in the order the keys are written, so moving one changes the output; a member
// added to the record stays out of the JSON until it gets an entry here.
static constexpr auto BLOCK = json_record::table<ZavelScssEvalControlFlowBlockV0>(
    field("nodeKey", &ZavelScssEvalControlFlowBlockV0::node_key),
    field("kind", &ZavelScssEvalControlFlowBlockV0::kind),
    field("atRuleName", &ZavelScssEvalControlFlowBlockV0::at_rule_name),
    field("headerText", &ZavelScssEvalControlFlowBlockV0::header_text),
    field("sourceSpanStart", &ZavelScssEvalControlFlowBlockV0::source_span_start),
    field("sourceSpanEnd", &ZavelScssEvalControlFlowBlockV0::source_span_end),
    field("successorCount", &ZavelScssEvalControlFlowBlockV0::successor_count),
    field("hasBackEdge", &ZavelScssEvalControlFlowBlockV0::has_back_edge));

// Writes the record as stored and derives nothing: the declared successor count goes out without
// being compared with the edges.
void write_json(json_writer::JsonSink& sink, const ZavelScssEvalControlFlowBlockV0& block) {
  json_record::write_object(sink, block, BLOCK);
}

}  // namespace zavel_scss_eval::control_flow::model
