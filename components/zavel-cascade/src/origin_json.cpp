// Reading origins and the driver census from their JSON documents.
#include "zavel-cascade/src/origin.hpp"

#include "json_reader/src/document_reading.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace zavel_cascade::origin {
namespace {

using json_reader::document::child_path;
using json_reader::document::expect_object;
using json_reader::document::fail;
using json_reader::document::Json;
using json_reader::document::member;
using json_reader::document::optional_member;
using json_reader::document::read_document;
using json_reader::document::read_list;
using json_reader::document::read_text;

// The names of an enumeration, indexed by its numbers.
template <class Enum, std::size_t N> struct EnumNames {
  std::array<std::string_view, N> names;

  std::optional<Enum> find(std::string_view name) const {
    const auto found = std::ranges::find(names, name);
    if (found == names.end()) return std::nullopt;
    return static_cast<Enum>(found - names.begin());
  }

  std::string unknown(std::string_view name) const {
    std::string message = "unknown variant `" + std::string(name) + "`, expected ";
    message += N == 1 ? "`" : "one of `";
    for (std::size_t i = 0; i < N; ++i) {
      if (i > 0) message += "`, `";
      message += names[i];
    }
    return message + "`";
  }

  Enum read(const Json& value, const std::string& path) const {
    const std::string name = read_text(value, path);
    const auto found = find(name);
    if (!found) fail(path, unknown(name));
    return *found;
  }
};

// The origin's names are written in one place, beside its writer.
const EnumNames<CascadeOriginV0, 4> ORIGINS{
    {cascade_origin_name(CascadeOriginV0::UserAgent), cascade_origin_name(CascadeOriginV0::User),
     cascade_origin_name(CascadeOriginV0::Author), cascade_origin_name(CascadeOriginV0::Inline)}};
constexpr EnumNames<CascadeWinnerAxisV0, 5> WINNER_AXES{
    {"cascadeLevel", "layerRank", "scopeProximity", "specificity", "sourceOrder"}};
constexpr EnumNames<CascadeDriverAxisStatusV0, 2> AXIS_STATUSES{
    {"driven", "automaticProductDriver"}};
constexpr EnumNames<CascadeAxisNamedDriverV0, 1> NAMED_DRIVERS{{"legacySelectorContextFallback"}};
constexpr EnumNames<CascadeScopeProximitySourceV0, 4> SCOPE_PROXIMITY_SOURCES{
    {"constantZero", "legacySelectorContextFallback", "callerSupplied", "generatedValue"}};
constexpr EnumNames<CascadeKeyProducerDispositionV0, 5> DISPOSITIONS{
    {"automaticProductDerived", "callerSuppliedBoundary", "conformance", "generated", "fixture"}};
constexpr EnumNames<CascadeAxisOutOfFragmentReasonV0, 1> OUT_OF_FRAGMENT_REASONS{
    {"shadowTreeEncapsulationContextUnmodeled"}};

// A unit variant as its name, or as the one-key object whose value is null.
CascadeOriginV0 read_origin(const Json& value) {
  const std::string path;
  if (value.is_string()) return ORIGINS.read(value, path);
  if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    const std::string& name = value.begin().key();
    const auto origin = ORIGINS.find(name);
    if (!origin) fail(path, ORIGINS.unknown(name));
    return *origin;
  }
  fail(path,
       std::string("expected a variant name or a one-key object, found ") + value.type_name());
}

CascadeDriverLevelV0 read_level(const Json& value, const std::string& path) {
  const Json& object = expect_object(value, path);
  CascadeDriverLevelV0 level{
      .level = read_text(member(object, path, "level"), child_path(path, "level")),
      .status = read_text(member(object, path, "status"), child_path(path, "status")),
      .driver_inputs = read_list(member(object, path, "driverInputs"),
                                 child_path(path, "driverInputs"), read_text)};
  if (const Json* follow_up = optional_member(object, "followUp")) {
    level.follow_up = read_text(*follow_up, child_path(path, "followUp"));
  }
  return level;
}

CascadeDriverAxisV0 read_axis(const Json& value, const std::string& path) {
  const Json& object = expect_object(value, path);
  CascadeDriverAxisV0 axis{
      .axis = WINNER_AXES.read(member(object, path, "axis"), child_path(path, "axis")),
      .status = AXIS_STATUSES.read(member(object, path, "status"), child_path(path, "status"))};
  if (const Json* named_driver = optional_member(object, "namedDriver")) {
    axis.named_driver = NAMED_DRIVERS.read(*named_driver, child_path(path, "namedDriver"));
  }
  return axis;
}

CascadeKeyProducerV0 read_producer(const Json& value, const std::string& path) {
  const Json& object = expect_object(value, path);
  const Json& occurrence = member(object, path, "occurrence");
  if (!occurrence.is_number_unsigned()) {
    fail(child_path(path, "occurrence"),
         std::string("expected an unsigned integer, found ") + occurrence.type_name());
  }
  return {.path = read_text(member(object, path, "path"), child_path(path, "path")),
          .symbol = read_text(member(object, path, "symbol"), child_path(path, "symbol")),
          .occurrence = occurrence.get<uint64_t>(),
          .disposition = DISPOSITIONS.read(member(object, path, "disposition"),
                                           child_path(path, "disposition")),
          .scope_proximity_source =
              SCOPE_PROXIMITY_SOURCES.read(member(object, path, "scopeProximitySource"),
                                           child_path(path, "scopeProximitySource"))};
}

// Internally tagged by "status"; a variant's own fields are required.
CascadeAxisReachStatusV0 read_reach_status(const Json& value, const std::string& path) {
  using Status = CascadeAxisReachStatusV0;
  const Json& object = expect_object(value, path);
  const std::string status = read_text(member(object, path, "status"), child_path(path, "status"));
  if (status == "modeled") return {Status::Modeled{}};
  if (status == "notReachedByProduct") {
    return {Status::NotReachedByProduct{.named_driver =
                                            NAMED_DRIVERS.read(member(object, path, "namedDriver"),
                                                               child_path(path, "namedDriver"))}};
  }
  if (status == "outOfFragment") {
    return {Status::OutOfFragment{.reason = OUT_OF_FRAGMENT_REASONS.read(
                                      member(object, path, "reason"), child_path(path, "reason"))}};
  }
  fail(child_path(path, "status"), "unknown variant `" + status +
                                       "`, expected one of `modeled`, `notReachedByProduct`, "
                                       "`outOfFragment`");
}

CascadeAxisReachDisclosureV0 read_reach(const Json& value, const std::string& path) {
  const Json& object = expect_object(value, path);
  const auto axis = [&](std::string_view key) {
    return read_reach_status(member(object, path, key), child_path(path, key));
  };
  return {.origin_and_importance = axis("originAndImportance"),
          .encapsulation_context = axis("encapsulationContext"),
          .style_attribute = axis("styleAttribute"),
          .layers = axis("layers"),
          .specificity = axis("specificity"),
          .scope_proximity = axis("scopeProximity"),
          .order_of_appearance = axis("orderOfAppearance")};
}

CascadeDriverCensusV0 read_census(const Json& document) {
  const std::string path;
  const Json& object = expect_object(document, path);
  const auto field = [&](std::string_view key) -> const Json& { return member(object, path, key); };
  return {.schema_version = read_text(field("schemaVersion"), "schemaVersion"),
          .product = read_text(field("product"), "product"),
          .levels = read_list(field("levels"), "levels", read_level),
          .winner_axes = read_list(field("winnerAxes"), "winnerAxes", read_axis),
          .cascade_key_producers =
              read_list(field("cascadeKeyProducers"), "cascadeKeyProducers", read_producer),
          .spec_axis_reach = read_reach(field("specAxisReach"), "specAxisReach")};
}

}  // namespace

base::Result<CascadeOriginV0> read_cascade_origin_v0(std::string_view json) {
  return read_document(json, read_origin);
}

base::Result<CascadeDriverCensusV0> read_cascade_driver_census_v0(std::string_view json) {
  return read_document(json, read_census);
}

}  // namespace zavel_cascade::origin
