/*
 * Serialises provenance nodes and trees to JSON through two constant tables that pair each key
 * with a record member. Each write_json only hands its record and the matching table to
 * json_record::write_object, so key names, key order and the choice of omissible keys are settled
 * in the tables.
 */
#include "zavel-abstract-value/src/provenance.hpp"

#include "json_record/src/record.hpp"

namespace zavel_abstract_value::provenance {

using json_record::field;
using json_record::omit_absent;
using json_record::table;
using json_writer::JsonSink;

// Recursive over children, which is safe: a tree built here is two levels
// deep whatever the value.
using Node = AbstractClassValueProvenanceNodeV0;
// A member added to the node struct stays out of the JSON until it is listed here as well.
static constexpr auto NODE = table<Node>(
    field("operation", &Node::operation), field("resultKind", &Node::result_kind),
    omit_absent("resultProvenance", &Node::result_provenance), omit_absent("detail", &Node::detail),
    field("reason", &Node::reason), field("children", &Node::children));

using Tree = AbstractClassValueProvenanceTreeV0;
static constexpr auto TREE = table<Tree>(
    field("schemaVersion", &Tree::schema_version), field("product", &Tree::product),
    field("valueKind", &Tree::value_kind), field("value", &Tree::value),
    omit_absent("valueProvenance", &Tree::value_provenance), field("root", &Tree::root));

void write_json(JsonSink& sink, const AbstractClassValueProvenanceNodeV0& node) {
  json_record::write_object(sink, node, NODE);
}

void write_json(JsonSink& sink, const AbstractClassValueProvenanceTreeV0& tree) {
  json_record::write_object(sink, tree, TREE);
}

}  // namespace zavel_abstract_value::provenance
