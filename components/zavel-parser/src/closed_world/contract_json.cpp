#include "zavel-parser/src/closed_world/contract.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_parser::closed_world::contract {

using json_writer::write_member;

void write_json(json_writer::JsonSink& sink, const ModuleInstanceKeyV0& key) {
  sink.begin_object();
  write_member(sink, "module", key.module.value);
  write_member(sink, "configuration", key.configuration.value);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const OpenWorldSnapshotV0& snapshot) {
  sink.begin_object();
  write_member(sink, "reason", snapshot.reason);
  sink.end_object();
}

}  // namespace zavel_parser::closed_world::contract
