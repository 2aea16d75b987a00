// The JSON form of the class value records, and the reader of the typed CSS
// values. Class values and typed values are tagged by "kind" (see
// `json_record/src/tagged.hpp`); a typed scalar is one record whose kind decides which of its
// fields it has.
#include "zavel-abstract-value/src/types.hpp"

#include "json_record/src/record.hpp"
#include "json_record/src/tagged.hpp"
#include "zavel-abstract-value/src/struct_variant.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>

namespace zavel_abstract_value {

using json_reader::JsonReader;
using json_reader::JsonValueKind;
using json_record::field;
using json_record::table;
using json_writer::JsonSink;
using Value = AbstractClassValueV0;
using Witness = ZavelAbstractValuePrecisionWitnessV0;
using Transition = AbstractStringAutomatonTransitionV0;
using StringAutomaton = AbstractStringAutomatonV0;
using Scalar = AbstractCssTypedScalarValueV0;
using Typed = AbstractCssTypedValueV0;

namespace {

// The optional members of class values are left out when absent and, when
// given, must hold a value: no writer gives null, so a reader that took it
// for absent would accept a document no writer wrote.
struct PresentValue {
  template <class T> static void write(JsonSink& sink, const std::optional<T>& value) {
    json_record::write_value(sink, *value);
  }
  template <class T> static void read(JsonReader& reader, std::optional<T>& value) {
    json_record::read_value(reader, value.emplace());
  }
};

}  // namespace

template <class Record, class Member>
static constexpr auto omit_absent_strict(std::string_view key,
                                         std::optional<Member> Record::*member) {
  return json_record::when([member](const Record& record) { return (record.*member).has_value(); },
                           field(key, member, PresentValue{}));
}

static constexpr auto WITNESS =
    table<Witness>(field("direction", &Witness::direction), field("basis", &Witness::basis),
                   omit_absent_strict("authorityDigest", &Witness::authority_digest));

static constexpr auto TRANSITION =
    table<Transition>(field("from", &Transition::from), field("symbol", &Transition::symbol),
                      field("to", &Transition::to));

static constexpr auto AUTOMATON =
    table<StringAutomaton>(field("stateCount", &StringAutomaton::state_count),
                           field("startState", &StringAutomaton::start_state),
                           field("acceptStates", &StringAutomaton::accept_states),
                           field("transitions", &StringAutomaton::transitions));

template <class Shape>
static constexpr auto PROVENANCE = omit_absent_strict("provenance", &Shape::provenance);

// The character constraints of charInclusion and composite, which share their
// keys and the rule that a false flag is left out.
template <class Shape>
static constexpr auto CHAR_CONSTRAINTS = json_record::group(
    field("mustChars", &Shape::must_chars), field("mayChars", &Shape::may_chars),
    json_record::omit_default("mayIncludeOtherChars", &Shape::may_include_other_chars));

// Indexed by the alternative of `AbstractClassValueV0::shape`, as the kind
// labels are.
static constexpr auto CLASS_VALUE_FORM = json_record::tagged_form(
    "kind", CLASS_VALUE_KIND_LABELS, table<Value::Bottom>(),
    table<Value::Exact>(field("value", &Value::Exact::value)),
    table<Value::FiniteSet>(field("values", &Value::FiniteSet::values)),
    table<Value::Automaton>(
        field("automaton", &Value::Automaton::automaton), PROVENANCE<Value::Automaton>,
        omit_absent_strict("precisionWitness", &Value::Automaton::precision_witness)),
    table<Value::Prefix>(field("prefix", &Value::Prefix::prefix), PROVENANCE<Value::Prefix>),
    table<Value::Suffix>(field("suffix", &Value::Suffix::suffix), PROVENANCE<Value::Suffix>),
    table<Value::PrefixSuffix>(field("prefix", &Value::PrefixSuffix::prefix),
                               field("suffix", &Value::PrefixSuffix::suffix),
                               field("minLength", &Value::PrefixSuffix::min_length),
                               PROVENANCE<Value::PrefixSuffix>),
    table<Value::CharInclusion>(CHAR_CONSTRAINTS<Value::CharInclusion>,
                                PROVENANCE<Value::CharInclusion>),
    table<Value::Composite>(omit_absent_strict("prefix", &Value::Composite::prefix),
                            omit_absent_strict("suffix", &Value::Composite::suffix),
                            omit_absent_strict("minLength", &Value::Composite::min_length),
                            CHAR_CONSTRAINTS<Value::Composite>, PROVENANCE<Value::Composite>),
    table<Value::Top>(PROVENANCE<Value::Top>));

void write_json(JsonSink& sink, const ZavelAbstractValuePrecisionWitnessV0& witness) {
  json_record::write_object(sink, witness, WITNESS);
}

static void read_json(JsonReader& reader, ZavelAbstractValuePrecisionWitnessV0& witness) {
  json_record::read_object(reader, witness, WITNESS);
}

void write_json(JsonSink& sink, const AbstractStringAutomatonTransitionV0& transition) {
  json_record::write_object(sink, transition, TRANSITION);
}

static void read_json(JsonReader& reader, AbstractStringAutomatonTransitionV0& transition) {
  json_record::read_object(reader, transition, TRANSITION);
}

void write_json(JsonSink& sink, const AbstractStringAutomatonV0& automaton) {
  json_record::write_object(sink, automaton, AUTOMATON);
}

static void read_json(JsonReader& reader, AbstractStringAutomatonV0& automaton) {
  json_record::read_object(reader, automaton, AUTOMATON);
}

void write_json(JsonSink& sink, const AbstractClassValueV0& value) {
  json_record::write_tagged(sink, value.shape, CLASS_VALUE_FORM);
}

static void read_json(JsonReader& reader, AbstractClassValueV0& value) {
  json_record::read_tagged(reader, value.shape, CLASS_VALUE_FORM, "an object");
}

base::Result<AbstractClassValueV0> read_abstract_class_value(std::string_view json_text) {
  return json_record::read_record<AbstractClassValueV0>(json_text).map_error(json_reader::describe);
}

// Typed values come only as objects. A sequence that starts with a known tag
// is the sequence form of a struct variant, which is refused by naming it.
template <class Labels>
static std::size_t peek_object_tag(JsonReader& reader, std::string_view type_name,
                                   const Labels& labels) {
  if (reader.peek_kind() != JsonValueKind::Array) {
    return json_record::peek_tag(reader, "kind", labels, "an object");
  }
  std::string expected = "an object";
  reader.begin_array();
  for (bool is_first = true; reader.next_element(); is_first = false) {
    if (!is_first || reader.peek_kind() != JsonValueKind::String) {
      reader.skip_value();
      continue;
    }
    const std::string tag = reader.read_string();
    if (std::ranges::find(labels, tag) != std::ranges::end(labels)) {
      expected = struct_variant::name(type_name, tag);
    }
  }
  reader.fail("invalid type: array, expected " + expected);
}

// A scalar's kind decides which fields it has: every kind its text, the
// numeric kinds their number, a dimension its unit and numeric type.
static constexpr auto SCALAR_HEAD =
    json_record::group(field("kind", &Scalar::kind), field("serialized", &Scalar::serialized));
static constexpr auto PLAIN_SCALAR = table<Scalar>(SCALAR_HEAD);
static constexpr auto NUMBER_SCALAR = table<Scalar>(SCALAR_HEAD, field("number", &Scalar::number));
static constexpr auto DIMENSION_SCALAR =
    table<Scalar>(SCALAR_HEAD, field("number", &Scalar::number), field("unit", &Scalar::unit),
                  field("numericType", &Scalar::numeric_type));

static void read_json(JsonReader& reader, AbstractCssTypedScalarValueV0& scalar) {
  using Kind = Scalar::Kind;
  const auto kind = static_cast<Kind>(
      peek_object_tag(reader, "AbstractCssTypedScalarValueV0", enum_texts(Kind{})));
  if (kind == Kind::Dimension) {
    json_record::read_object(reader, scalar, DIMENSION_SCALAR);
  } else if (kind == Kind::Number || kind == Kind::Integer) {
    json_record::read_object(reader, scalar, NUMBER_SCALAR);
  } else {
    json_record::read_object(reader, scalar, PLAIN_SCALAR);
  }
}

// Indexed by the alternative of `AbstractCssTypedValueV0::shape`.
static constexpr auto TYPED_VALUE_FORM = json_record::tagged_form(
    "kind", std::array<std::string_view, 4>{"exact", "compound", "finiteSet", "top"},
    table<Typed::Exact>(field("value", &Typed::Exact::value)),
    table<Typed::Compound>(field("leaves", &Typed::Compound::leaves)),
    table<Typed::FiniteSet>(field("values", &Typed::FiniteSet::values)), table<Typed::Top>());

void read_json(JsonReader& reader, AbstractCssTypedValueV0& value) {
  const std::size_t index =
      peek_object_tag(reader, "AbstractCssTypedValueV0", TYPED_VALUE_FORM.tags);
  json_record::read_alternative(reader, value.shape, index, TYPED_VALUE_FORM);
}

base::Result<AbstractCssTypedValueV0> read_abstract_css_typed_value(std::string_view json_text) {
  return json_record::read_record<AbstractCssTypedValueV0>(json_text).map_error(
      json_reader::describe);
}

}  // namespace zavel_abstract_value
