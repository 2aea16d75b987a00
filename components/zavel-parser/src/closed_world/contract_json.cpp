#include "zavel-parser/src/closed_world/contract.hpp"

#include "json_writer/src/json_writer.hpp"

namespace zavel_parser::closed_world::contract {

void write_json(json_writer::JsonSink& sink, const ModuleInstanceKeyV0& key) {
  sink.begin_object();
  sink.key("module");
  sink.string(key.module.value);
  sink.key("configuration");
  sink.string(key.configuration.value);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const OpenWorldSnapshotV0& snapshot) {
  sink.begin_object();
  sink.key("reason");
  sink.string(snapshot.reason);
  sink.end_object();
}

}  // namespace zavel_parser::closed_world::contract
