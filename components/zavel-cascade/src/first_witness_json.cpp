#include "zavel-cascade/src/first_witness.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_cascade::first_witness {

using json_writer::write_member;
using json_writer::write_record_member;

void write_json(json_writer::JsonSink& sink, const GuardedCascadeFragmentPredicateV0& predicate) {
  sink.begin_object();
  write_member(sink, "elementSignature", predicate.element_signature);
  write_member(sink, "property", predicate.property);
  write_member(sink, "conditionAlphabet", predicate.condition_alphabet);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const GuardedCascadeWinnerAuthorityRuleV0& rule) {
  using Rule = GuardedCascadeWinnerAuthorityRuleV0;
  sink.begin_object();
  if (const auto* inside = std::get_if<Rule::CanonicalMtbddInsideFragment>(&rule.variant)) {
    write_member(sink, "kind", "canonicalMtbddInsideFragment");
    write_record_member(sink, "fragment", inside->fragment);
  } else {
    write_member(sink, "kind", "scenarioSweepOutsideFragment");
  }
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const GuardedCascadeWinnerAuthorityV0& authority) {
  sink.begin_object();
  write_record_member(sink, "rule", authority.rule);
  write_member(sink, "root", uint64_t{authority.root});
  write_member(sink, "winnerDefinedForAllAssignments",
               authority.winner_defined_for_all_assignments);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const GuardedCascadeWinnerPlaneAnswerV0& answer) {
  using Answer = GuardedCascadeWinnerPlaneAnswerV0;
  sink.begin_object();
  if (const auto* declaration = std::get_if<Answer::Declaration>(&answer.variant)) {
    write_member(sink, "kind", "declaration");
    write_member(sink, "declarationId", uint64_t{declaration->declaration_id});
  } else {
    write_member(sink, "kind", "noWinner");
  }
  sink.end_object();
}

}  // namespace zavel_cascade::first_witness
