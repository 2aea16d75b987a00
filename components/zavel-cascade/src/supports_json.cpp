#include "zavel-cascade/src/supports.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

#include <nlohmann/json.hpp>

namespace zavel_cascade::supports {
namespace {

using json_writer::write_member;
using Json = nlohmann::json;

constexpr std::string_view MODERN_BROWSER = "modernBrowser";
constexpr std::string_view TARGET_CAPABILITY = "targetCapability";

base::Result<SupportsTargetCapabilityV0> read_capability(const Json& tree) {
  if (!tree.is_object()) {
    return tl::make_unexpected(std::string("a target capability must be an object"));
  }
  SupportsTargetCapabilityV0 capability;
  for (const auto& [key, flag] : SUPPORTS_TARGET_CAPABILITY_FIELDS) {
    const auto found = tree.find(key);
    if (found == tree.end() || !found->is_boolean()) {
      return tl::make_unexpected("target capability key \"" + std::string(key) +
                                 "\" must be a boolean");
    }
    capability.*flag = found->get<bool>();
  }
  return capability;
}

// Parsed in the library's non-throwing mode, so no exception can leave.
Json parse(std::string_view json_text) { return Json::parse(json_text, nullptr, false); }

}  // namespace

void write_json(json_writer::JsonSink& sink, const SupportsTargetCapabilityV0& capability) {
  sink.begin_object();
  for (const auto& [key, flag] : SUPPORTS_TARGET_CAPABILITY_FIELDS) {
    write_member(sink, key, capability.*flag);
  }
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const StaticSupportsAssumptionV0& assumption) {
  if (const auto* capability = std::get_if<SupportsTargetCapabilityV0>(&assumption)) {
    sink.begin_object();
    json_writer::write_record_member(sink, TARGET_CAPABILITY, *capability);
    sink.end_object();
    return;
  }
  sink.string(MODERN_BROWSER);
}

void write_json(json_writer::JsonSink& sink, StaticSupportsEvalVerdictV0 verdict) {
  sink.string(static_supports_verdict_name(verdict));
}

void write_json(json_writer::JsonSink& sink, const StaticSupportsEvalWitnessV0& witness) {
  sink.begin_object();
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", "zavel-cascade.supports-static-eval");
  write_member(sink, "condition", witness.condition);
  json_writer::write_record_member(sink, "assumption", witness.assumption);
  json_writer::write_record_member(sink, "verdict", witness.verdict);
  write_member(sink, "reason", witness.reason);
  write_member(sink, "provenancePreserved", witness.provenance_preserved);
  sink.end_object();
}

base::Result<SupportsTargetCapabilityV0>
read_supports_target_capability_v0(std::string_view json_text) {
  const Json tree = parse(json_text);
  if (tree.is_discarded()) return tl::make_unexpected(std::string("malformed JSON"));
  return read_capability(tree);
}

base::Result<StaticSupportsAssumptionV0>
read_static_supports_assumption_v0(std::string_view json_text) {
  const Json tree = parse(json_text);
  if (tree.is_discarded()) return tl::make_unexpected(std::string("malformed JSON"));
  if (tree.is_string() && tree.get_ref<const std::string&>() == MODERN_BROWSER) {
    return StaticSupportsAssumptionV0{ModernBrowser{}};
  }
  if (tree.is_object() && tree.size() == 1 && tree.contains(TARGET_CAPABILITY)) {
    return read_capability(tree.at(std::string(TARGET_CAPABILITY)))
        .map([](SupportsTargetCapabilityV0 capability) {
          return StaticSupportsAssumptionV0{capability};
        });
  }
  return tl::make_unexpected(
      std::string(R"(an assumption must be "modernBrowser" or {"targetCapability": {...}})"));
}

}  // namespace zavel_cascade::supports
