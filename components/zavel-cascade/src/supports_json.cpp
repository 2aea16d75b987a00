// Writing the static @supports records and reading target assumptions.
#include "zavel-cascade/src/supports.hpp"

#include "json_record/src/record.hpp"
#include "zavel-cascade/src/externally_tagged.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

namespace zavel_cascade::supports {

using json_reader::JsonReader;

namespace {

constexpr std::string_view MODERN_BROWSER = "modernBrowser";
constexpr std::string_view TARGET_CAPABILITY_KEY = "targetCapability";

// The capability's keys are the one list that evaluation indexes too.
template <std::size_t... I> constexpr auto target_capability_table(std::index_sequence<I...>) {
  // Each entry gives its first as the JSON key and its second as what that key is bound to, so an
  // entry added to the list reaches both write_json and read_json with no change here. The
  // expansion keeps the list's order.
  return json_record::table<SupportsTargetCapabilityV0>(json_record::field(
      SUPPORTS_TARGET_CAPABILITY_FIELDS[I].first, SUPPORTS_TARGET_CAPABILITY_FIELDS[I].second)...);
}

}  // namespace

static constexpr auto TARGET_CAPABILITY =
    target_capability_table(std::make_index_sequence<SUPPORTS_TARGET_CAPABILITY_FIELDS.size()>());

using Witness = StaticSupportsEvalWitnessV0;
// These keys stand apart from the C++ member names: provenance_preserved, for one, is written as
// provenancePreserved. Renaming a member leaves the JSON as it was, while editing a string here
// changes it.
static constexpr auto EVAL_WITNESS = json_record::table<Witness>(
    json_record::product_header("0", "zavel-cascade.supports-static-eval"),
    json_record::field("condition", &Witness::condition),
    json_record::field("assumption", &Witness::assumption),
    json_record::field("verdict", &Witness::verdict),
    json_record::field("reason", &Witness::reason),
    json_record::field("provenancePreserved", &Witness::provenance_preserved));

void write_json(json_writer::JsonSink& sink, const SupportsTargetCapabilityV0& capability) {
  json_record::write_object(sink, capability, TARGET_CAPABILITY);
}

void read_json(JsonReader& reader, SupportsTargetCapabilityV0& capability) {
  json_record::read_object(reader, capability, TARGET_CAPABILITY);
}

// The assumption is externally tagged: the unit alternative as its bare name,
// the capability as the one key of an object.
void write_json(json_writer::JsonSink& sink, const StaticSupportsAssumptionV0& assumption) {
  // A capability comes out as {"targetCapability":{...}}, the unit alternative as the plain string
  // "modernBrowser". Whatever is not a capability falls through to that string, so a further
  // alternative in the variant would need a branch of its own.
  if (const auto* capability = std::get_if<SupportsTargetCapabilityV0>(&assumption)) {
    sink.begin_object();
    sink.key(TARGET_CAPABILITY_KEY);
    write_json(sink, *capability);
    sink.end_object();
    return;
  }
  sink.string(MODERN_BROWSER);
}

static void read_json(JsonReader& reader, StaticSupportsAssumptionV0& assumption) {
  // The kind of the next value picks the form before anything is read: a string can only be the
  // unit alternative, and other kinds go to the one-key object reader.
  if (reader.peek_kind() == json_reader::JsonValueKind::String) {
    const std::string name = reader.read_string();
    if (name != MODERN_BROWSER) {
      reader.fail(json_record::unknown_variant(name, std::array{MODERN_BROWSER}));
    }
    assumption = ModernBrowser{};
    return;
  }
  externally_tagged::read_one_key_object(
      reader, "a variant name or a one-key object", [&](const std::string& name) {
        if (name != TARGET_CAPABILITY_KEY) {
          reader.fail(json_record::unknown_variant(name, std::array{TARGET_CAPABILITY_KEY}));
        }
        // emplace makes the capability the active alternative first and returns a reference to it.
        // The type of that reference selects the capability overload of read_json, so the fields
        // are filled in place.
        read_json(reader, assumption.emplace<SupportsTargetCapabilityV0>());
      });
}

void write_json(json_writer::JsonSink& sink, const StaticSupportsEvalWitnessV0& witness) {
  json_record::write_object(sink, witness, EVAL_WITNESS);
}

base::Result<SupportsTargetCapabilityV0>
read_supports_target_capability_v0(std::string_view json_text) {
  return json_record::read_record<SupportsTargetCapabilityV0>(json_text).map_error(
      json_reader::describe);
}

base::Result<StaticSupportsAssumptionV0>
read_static_supports_assumption_v0(std::string_view json_text) {
  return json_record::read_record<StaticSupportsAssumptionV0>(json_text).map_error(
      json_reader::describe);
}

}  // namespace zavel_cascade::supports
