// The JSON form of the abstract CSS value records: writers for the CSS value,
// the property value and the narrowing, and the reader of the CSS value. Both
// values are tagged by "kind" (see `json_record/src/tagged.hpp`).
#include "zavel-abstract-value/src/types.hpp"

#include "json_record/src/record.hpp"
#include "json_record/src/tagged.hpp"
#include "zavel-abstract-value/src/struct_variant.hpp"

#include <array>
#include <cassert>
#include <string>
#include <tuple>
#include <variant>

namespace zavel_abstract_value {

using json_reader::JsonReader;
using json_reader::JsonValueKind;
using json_record::field;
using json_record::omit_absent;
using json_record::omit_default;
using json_record::table;
using json_writer::JsonSink;
using CssValue = AbstractCssValueV0;
using PropertyValue = AbstractPropertyValueV0;
using Narrowing = AbstractPropertyValueNarrowingV0;

// Only used to word the error when a sequence lacks its variant's first field; together with the
// tag it names the variant being read.
static constexpr std::string_view CSS_VALUE_TYPE = "AbstractCssValueV0";
// Shared by both input forms, so an empty array and a failed tagged read name the same expected
// type.
static constexpr std::string_view CSS_VALUE_EXPECTATION =
    "internally tagged enum AbstractCssValueV0";

// Indexed by the alternative of `AbstractCssValueV0::shape`.
static constexpr std::array<std::string_view, 5> CSS_VALUE_KINDS = {"bottom", "exact", "finiteSet",
                                                                    "raw", "top"};

// The typed payload rides along for comparisons: read when given, never
// written.
template <class Shape>
static constexpr auto TYPED_PAYLOAD = json_record::read_only("typed", &Shape::typed);

// The tables must stand in the order of CSS_VALUE_KINDS and of the alternatives of `shape`: the
// position alone ties a tag to its fields. read_sequence picks the alternative by its index in the
// same tag array, so a reordering has to be made in all three places. An exact value "1px" with a
// typed payload is written with just its kind and value, so a round trip drops the payload.
static constexpr auto CSS_VALUE_FORM = json_record::tagged_form(
    "kind", CSS_VALUE_KINDS, table<CssValue::Bottom>(),
    table<CssValue::Exact>(field("value", &CssValue::Exact::value), TYPED_PAYLOAD<CssValue::Exact>),
    table<CssValue::FiniteSet>(field("values", &CssValue::FiniteSet::values),
                               TYPED_PAYLOAD<CssValue::FiniteSet>),
    table<CssValue::Raw>(field("value", &CssValue::Raw::value)), table<CssValue::Top>());

// Indexed by the alternative of `AbstractPropertyValueV0::shape`.
static constexpr std::array<std::string_view, 5> PROPERTY_VALUE_KINDS = {
    "bottom", "exact", "finiteSet", "customPropertyReference", "top"};

// A template because a member pointer belongs to one class, and each alternative needs its own
// pointer.
template <class Shape>
static constexpr auto PROPERTY_NAME = field("propertyName", &Shape::property_name);

// For the shapes that hold a single value: the key is left out when no pseudo state is set. The
// finite set has a plural list instead and writes it with a plain field.
template <class Shape>
static constexpr auto PSEUDO_STATE = omit_absent("pseudoState", &Shape::pseudo_state);

// Matched by position with PROPERTY_VALUE_KINDS, as in the CSS value form. The fourth place
// differs between the two: "customPropertyReference" here, "raw" there, so the tag arrays are not
// interchangeable.
static constexpr auto PROPERTY_VALUE_FORM = json_record::tagged_form(
    "kind", PROPERTY_VALUE_KINDS,
    table<PropertyValue::Bottom>(PROPERTY_NAME<PropertyValue::Bottom>),
    table<PropertyValue::Exact>(PROPERTY_NAME<PropertyValue::Exact>,
                                field("value", &PropertyValue::Exact::value),
                                PSEUDO_STATE<PropertyValue::Exact>),
    table<PropertyValue::FiniteSet>(
        PROPERTY_NAME<PropertyValue::FiniteSet>, field("values", &PropertyValue::FiniteSet::values),
        field("pseudoStates", &PropertyValue::FiniteSet::pseudo_states)),
    table<PropertyValue::CustomPropertyReference>(
        PROPERTY_NAME<PropertyValue::CustomPropertyReference>,
        field("customPropertyName", &PropertyValue::CustomPropertyReference::custom_property_name),
        PSEUDO_STATE<PropertyValue::CustomPropertyReference>),
    table<PropertyValue::Top>(PROPERTY_NAME<PropertyValue::Top>));

// Plain fields are written whatever they hold, so a count of zero still appears. The request's
// optional parts disappear when absent, and the condition context and display values when they
// equal their default.
static constexpr auto NARROWING = table<Narrowing>(
    field("schemaVersion", &Narrowing::schema_version), field("product", &Narrowing::product),
    field("stylesheetScope", &Narrowing::stylesheet_scope),
    field("propertyName", &Narrowing::property_name),
    omit_absent("requestedPseudoState", &Narrowing::requested_pseudo_state),
    omit_default("requestedConditionContext", &Narrowing::requested_condition_context),
    omit_absent("requestedLayerName", &Narrowing::requested_layer_name),
    omit_absent("requestedLayerOrder", &Narrowing::requested_layer_order),
    field("requestedLayerScope", &Narrowing::requested_layer_scope),
    field("candidateCount", &Narrowing::candidate_count),
    field("matchedCandidateCount", &Narrowing::matched_candidate_count),
    omit_absent("displayValue", &Narrowing::display_value),
    omit_default("displayValues", &Narrowing::display_values), field("value", &Narrowing::value));

void write_json(JsonSink& sink, const AbstractCssValueV0& value) {
  json_record::write_tagged(sink, value.shape, CSS_VALUE_FORM);
}

void write_json(JsonSink& sink, const AbstractPropertyValueV0& value) {
  json_record::write_tagged(sink, value.shape, PROPERTY_VALUE_FORM);
}

void write_json(JsonSink& sink, const AbstractPropertyValueNarrowingV0& narrowing) {
  json_record::write_object(sink, narrowing, NARROWING);
}

namespace {

// A CSS value may also come as a sequence: its tag, then the variant's
// fields, one element each in declaration order. This reads the fields.
class SequenceFields {
public:
  SequenceFields(JsonReader& reader, std::string_view tag) : reader_(reader), tag_(tag) {}

  // The next element into `member`, or false when the sequence has ended.
  template <class Member> bool next(Member& member) {
    // The flag is tested first so that the reader is not asked for another element once the array
    // has ended. For ["exact", "1px"] the value is read, the request for the payload meets the end
    // and clears the flag, and finish() then leaves the reader alone.
    has_more_ = has_more_ && reader_.next_element();
    if (has_more_) json_record::read_value(reader_, member);
    return has_more_;
  }

  // The variant's first field, which it requires.
  template <class Member> void required_first(Member& member) {
    // The length in the message counts the fields after the tag, which is why ["exact"] is
    // reported as length 0. The count is right only if this is the first read on the object.
    if (!next(member)) {
      reader_.fail("invalid length 0, expected " + struct_variant::name(CSS_VALUE_TYPE, tag_));
    }
  }

  // Reads and ignores the elements past the variant's fields.
  void finish() {
    while (has_more_ && reader_.next_element()) reader_.skip_value();
  }

private:
  JsonReader& reader_;
  // A view of the caller's string, which must outlive this object.
  std::string_view tag_;
  // Goes from true to false once, at the end of the array, and is never set back.
  bool has_more_ = true;
};

}  // namespace

// Empty, but needed: std::visit must find an overload for every alternative. Elements after the
// tag, as in ["bottom", 1], are left to finish().
static void read_fields(SequenceFields&, CssValue::Bottom&) {}

static void read_fields(SequenceFields& fields, CssValue::Exact& exact) {
  fields.required_first(exact.value);
  // The result is ignored because the payload may be missing; the member then keeps the state it
  // had when the alternative was created.
  fields.next(exact.typed);
}

static void read_fields(SequenceFields& fields, CssValue::FiniteSet& set) {
  fields.required_first(set.values);
  fields.next(set.typed);
}

// Raw text has no typed payload, so a second element here is skipped by finish() rather than read.
static void read_fields(SequenceFields& fields, CssValue::Raw& raw) {
  fields.required_first(raw.value);
}

static void read_fields(SequenceFields&, CssValue::Top&) {}

// Reads the tag, makes the matching alternative current, fills its fields in order and drains the
// rest. For ["finiteSet", ["a", "b"]] the inner array becomes the values and the payload stays
// unset.
static void read_sequence(JsonReader& reader, AbstractCssValueV0& value) {
  reader.begin_array();
  if (!reader.next_element()) {
    reader.fail("invalid type: array, expected " + std::string(CSS_VALUE_EXPECTATION));
  }
  // Kept as an owned string declared before `fields`, which holds a view of it until the end of
  // the function.
  const std::string tag = reader.read_string();
  // Must come before the visit below, which chooses the read_fields overload by the current
  // alternative.
  json_record::emplace_alternative(value.shape,
                                   json_record::index_of_tag(reader, tag, CSS_VALUE_KINDS));
  SequenceFields fields(reader, tag);
  std::visit([&fields](auto& shape) { read_fields(fields, shape); }, value.shape);
  // Without this, extra elements would stay unread and whatever encloses the value would go on
  // reading from the middle of this array.
  fields.finish();
}

void read_json(JsonReader& reader, AbstractCssValueV0& value) {
  // Looks at the kind without consuming it, so the chosen branch still reads the value from its
  // start.
  if (reader.peek_kind() == JsonValueKind::Array) return read_sequence(reader, value);
  json_record::read_tagged(reader, value.shape, CSS_VALUE_FORM, CSS_VALUE_EXPECTATION);
}

base::Result<AbstractCssValueV0> read_abstract_css_value(std::string_view json_text) {
  return json_record::read_record<AbstractCssValueV0>(json_text).map_error(json_reader::describe);
}

}  // namespace zavel_abstract_value
