/*
 * Writes the witness records as JSON objects from constant tables, each pairing member names with
 * a field pointer or a lambda that computes the value. Every write_json overload hands its record
 * and the matching table to json_record::write_object, so the output's shape is set in the tables.
 * For the two variant records, the held alternative's index picks the kind text, and a guard
 * decides whether the payload member applies.
 */
#include "zavel-cascade/src/first_witness.hpp"

#include "json_record/src/record.hpp"

#include <array>
#include <string_view>
#include <variant>

namespace zavel_cascade::first_witness {

using json_record::computed;
using json_record::field;
using json_record::when;

using Predicate = GuardedCascadeFragmentPredicateV0;
static constexpr auto FRAGMENT_PREDICATE =
    json_record::table<Predicate>(field("elementSignature", &Predicate::element_signature),
                                  field("property", &Predicate::property),
                                  field("conditionAlphabet", &Predicate::condition_alphabet));

// The variants below are internally tagged by "kind", the name of the
// alternative they hold, listed in the variant's order; only one alternative
// of each carries a member.

using Rule = GuardedCascadeWinnerAuthorityRuleV0;
// Indexed by the held alternative, so index 1 gives "canonicalMtbddInsideFragment". Reordering or
// adding alternatives without changing this list would mislabel the object or read past the
// array's end.
static constexpr std::array<std::string_view, 2> RULE_KINDS{"scenarioSweepOutsideFragment",
                                                            "canonicalMtbddInsideFragment"};
static constexpr auto AUTHORITY_RULE = json_record::table<Rule>(
    computed("kind", [](const Rule& rule) { return RULE_KINDS[rule.variant.index()]; }),
    when(
        [](const Rule& rule) {
          return std::holds_alternative<Rule::CanonicalMtbddInsideFragment>(rule.variant);
        },
        computed("fragment", [](const Rule& rule) -> const Predicate& {
          // std::get throws std::bad_variant_access for the other alternative, so this depends on
          // the guard above. The spelled-out return type keeps a reference into the rule; a
          // deduced one would copy the predicate.
          return std::get<Rule::CanonicalMtbddInsideFragment>(rule.variant).fragment;
        })));

using Authority = GuardedCascadeWinnerAuthorityV0;
static constexpr auto AUTHORITY = json_record::table<Authority>(
    field("rule", &Authority::rule), field("root", &Authority::root),
    field("winnerDefinedForAllAssignments", &Authority::winner_defined_for_all_assignments));

using Answer = GuardedCascadeWinnerPlaneAnswerV0;
static constexpr std::array<std::string_view, 2> ANSWER_KINDS{"noWinner", "declaration"};
static constexpr auto PLANE_ANSWER = json_record::table<Answer>(
    computed("kind", [](const Answer& answer) { return ANSWER_KINDS[answer.variant.index()]; }),
    when(
        [](const Answer& answer) {
          return std::holds_alternative<Answer::Declaration>(answer.variant);
        },
        computed("declarationId", [](const Answer& answer) {
          // Needs the same guard as the fragment, but the deduced return type yields the id by
          // value.
          return std::get<Answer::Declaration>(answer.variant).declaration_id;
        })));

void write_json(json_writer::JsonSink& sink, const Predicate& predicate) {
  json_record::write_object(sink, predicate, FRAGMENT_PREDICATE);
}

void write_json(json_writer::JsonSink& sink, const Rule& rule) {
  json_record::write_object(sink, rule, AUTHORITY_RULE);
}

void write_json(json_writer::JsonSink& sink, const Authority& authority) {
  json_record::write_object(sink, authority, AUTHORITY);
}

void write_json(json_writer::JsonSink& sink, const Answer& answer) {
  json_record::write_object(sink, answer, PLANE_ANSWER);
}

}  // namespace zavel_cascade::first_witness
