#include "zavel-parser/src/closed_world/contract.hpp"

#include "json_record/src/record.hpp"

namespace zavel_parser::closed_world::contract {

using json_writer::JsonSink;

// A module id and a configuration hash are single texts in types of their own,
// so that the two are never swapped; the JSON form shows the bare text.
struct WrappedText {
  template <class Wrapper> static void write(JsonSink& sink, const Wrapper& wrapper) {
    sink.string(wrapper.value);
  }
};

constexpr auto MODULE_INSTANCE_KEY = json_record::table<ModuleInstanceKeyV0>(
    json_record::field("module", &ModuleInstanceKeyV0::module, WrappedText{}),
    json_record::field("configuration", &ModuleInstanceKeyV0::configuration, WrappedText{}));

constexpr auto OPEN_WORLD_SNAPSHOT = json_record::table<OpenWorldSnapshotV0>(
    json_record::field("reason", &OpenWorldSnapshotV0::reason));

void write_json(JsonSink& sink, const ModuleInstanceKeyV0& key) {
  json_record::write_object(sink, key, MODULE_INSTANCE_KEY);
}

void write_json(JsonSink& sink, const OpenWorldSnapshotV0& snapshot) {
  json_record::write_object(sink, snapshot, OPEN_WORLD_SNAPSHOT);
}

}  // namespace zavel_parser::closed_world::contract
