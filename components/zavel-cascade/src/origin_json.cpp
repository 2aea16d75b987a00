// Writing and reading origins, and reading the driver census.
#include "zavel-cascade/src/origin.hpp"

#include "base/src/enum_text.hpp"
#include "json_record/src/record.hpp"
#include "json_record/src/tagged.hpp"
#include "zavel-cascade/src/externally_tagged.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace zavel_cascade::origin {

using json_reader::JsonReader;
using json_reader::JsonValueKind;
using json_record::field;

namespace {

// An origin is a unit variant: written as its name, and read either as its
// name or as the one-key object whose value is null, the form other writers
// give unit variants.
struct OriginCodec {
  static void write(json_writer::JsonSink& sink, CascadeOriginV0 origin) {
    json_record::write_value(sink, origin);
  }

  static void read(JsonReader& reader, CascadeOriginV0& origin) {
    if (reader.peek_kind() == JsonValueKind::String) {
      json_record::read_value(reader, origin);
      return;
    }
    std::string name;
    externally_tagged::read_one_key_object(reader, EXPECTED, [&](std::string key) {
      if (!reader.read_null()) reader.fail_invalid_type("null");
      name = std::move(key);
    });
    const std::optional<CascadeOriginV0> named = base::enum_from_text<CascadeOriginV0>(name);
    if (!named) reader.fail(json_record::unknown_variant(name, enum_texts(CascadeOriginV0{})));
    origin = *named;
  }

  static constexpr std::string_view EXPECTED = "a variant name or a one-key object";
};

}  // namespace

void write_json(json_writer::JsonSink& sink, CascadeOriginV0 origin) {
  OriginCodec::write(sink, origin);
}

base::Result<CascadeOriginV0> read_cascade_origin_v0(std::string_view json) {
  CascadeOriginV0 origin{};
  return json_reader::read_json_text(
             json, [&origin](JsonReader& reader) { OriginCodec::read(reader, origin); })
      .map([&origin] { return origin; })
      .map_error(json_reader::describe);
}

// How far an axis is modelled is tagged by "status", wherever it stands; the
// alternative's own keys are required beside it.
using ReachStatus = CascadeAxisReachStatusV0;
static constexpr auto REACH_STATUS_FORM = json_record::tagged_form(
    "status", std::array<std::string_view, 3>{"modeled", "notReachedByProduct", "outOfFragment"},
    json_record::table<ReachStatus::Modeled>(),
    json_record::table<ReachStatus::NotReachedByProduct>(
        field("namedDriver", &ReachStatus::NotReachedByProduct::named_driver)),
    json_record::table<ReachStatus::OutOfFragment>(
        field("reason", &ReachStatus::OutOfFragment::reason)));

static void read_json(JsonReader& reader, ReachStatus& status) {
  json_record::read_tagged(reader, status.variant, REACH_STATUS_FORM, "an object");
}

static constexpr auto DRIVER_LEVEL = json_record::table<CascadeDriverLevelV0>(
    field("level", &CascadeDriverLevelV0::level), field("status", &CascadeDriverLevelV0::status),
    field("driverInputs", &CascadeDriverLevelV0::driver_inputs),
    field("followUp", &CascadeDriverLevelV0::follow_up));

static constexpr auto DRIVER_AXIS = json_record::table<CascadeDriverAxisV0>(
    field("axis", &CascadeDriverAxisV0::axis), field("status", &CascadeDriverAxisV0::status),
    field("namedDriver", &CascadeDriverAxisV0::named_driver));

static constexpr auto KEY_PRODUCER = json_record::table<CascadeKeyProducerV0>(
    field("path", &CascadeKeyProducerV0::path), field("symbol", &CascadeKeyProducerV0::symbol),
    field("occurrence", &CascadeKeyProducerV0::occurrence),
    field("disposition", &CascadeKeyProducerV0::disposition),
    field("scopeProximitySource", &CascadeKeyProducerV0::scope_proximity_source));

static constexpr auto AXIS_REACH = json_record::table<CascadeAxisReachDisclosureV0>(
    field("originAndImportance", &CascadeAxisReachDisclosureV0::origin_and_importance),
    field("encapsulationContext", &CascadeAxisReachDisclosureV0::encapsulation_context),
    field("styleAttribute", &CascadeAxisReachDisclosureV0::style_attribute),
    field("layers", &CascadeAxisReachDisclosureV0::layers),
    field("specificity", &CascadeAxisReachDisclosureV0::specificity),
    field("scopeProximity", &CascadeAxisReachDisclosureV0::scope_proximity),
    field("orderOfAppearance", &CascadeAxisReachDisclosureV0::order_of_appearance));

static constexpr auto DRIVER_CENSUS = json_record::table<CascadeDriverCensusV0>(
    field("schemaVersion", &CascadeDriverCensusV0::schema_version),
    field("product", &CascadeDriverCensusV0::product),
    field("levels", &CascadeDriverCensusV0::levels),
    field("winnerAxes", &CascadeDriverCensusV0::winner_axes),
    field("cascadeKeyProducers", &CascadeDriverCensusV0::cascade_key_producers),
    field("specAxisReach", &CascadeDriverCensusV0::spec_axis_reach));

static void read_json(JsonReader& reader, CascadeDriverLevelV0& level) {
  json_record::read_object(reader, level, DRIVER_LEVEL);
}

static void read_json(JsonReader& reader, CascadeDriverAxisV0& axis) {
  json_record::read_object(reader, axis, DRIVER_AXIS);
}

static void read_json(JsonReader& reader, CascadeKeyProducerV0& producer) {
  json_record::read_object(reader, producer, KEY_PRODUCER);
}

static void read_json(JsonReader& reader, CascadeAxisReachDisclosureV0& reach) {
  json_record::read_object(reader, reach, AXIS_REACH);
}

static void read_json(JsonReader& reader, CascadeDriverCensusV0& census) {
  json_record::read_object(reader, census, DRIVER_CENSUS);
}

base::Result<CascadeDriverCensusV0> read_cascade_driver_census_v0(std::string_view json) {
  return json_record::read_record<CascadeDriverCensusV0>(json).map_error(json_reader::describe);
}

}  // namespace zavel_cascade::origin
