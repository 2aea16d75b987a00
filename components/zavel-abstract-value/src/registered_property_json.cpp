// The JSON form of a registered property's syntax. Its records are variants
// written externally tagged, which no field table states on its own: a
// variant without fields is its name ("universal"), any other an object that
// holds its payload under its name ({"unsupported": {"source": …}}); the
// payloads are field tables.
#include "zavel-abstract-value/src/registered_property.hpp"

#include "json_record/src/record.hpp"

#include <cassert>

namespace zavel_abstract_value::registered_property {

using json_writer::JsonSink;
using Alternative = RegisteredPropertySyntaxAlternativeV0;
using Component = RegisteredPropertySyntaxComponentV0;
using Syntax = RegisteredPropertySyntaxV0;

static constexpr auto COMPONENT =
    json_record::table<Component>(json_record::field("base", &Component::base),
                                  json_record::field("multiplier", &Component::multiplier));

static constexpr auto SEQUENCE =
    json_record::table<Alternative>(json_record::field("components", &Alternative::components));

static constexpr auto UNSUPPORTED_ALTERNATIVE =
    json_record::table<Alternative>(json_record::field("source", &Alternative::unsupported));

static constexpr auto SUPPORTED_SYNTAX =
    json_record::table<Syntax>(json_record::field("alternatives", &Syntax::alternatives));

static constexpr auto UNSUPPORTED_SYNTAX =
    json_record::table<Syntax>(json_record::field("source", &Syntax::source));

// {"<tag>": <record through its table>}
template <class Record, class Table>
static void write_tagged(JsonSink& sink, std::string_view tag, const Record& record,
                         const Table& table) {
  sink.begin_object();
  sink.key(tag);
  json_record::write_object(sink, record, table);
  sink.end_object();
}

// A data type is its name; a literal identifier carries its text.
static void write_json(JsonSink& sink, const RegisteredPropertySyntaxBaseV0& syntax_base) {
  const std::string_view name = base::enum_text(syntax_base.kind);
  if (syntax_base.kind != RegisteredPropertySyntaxBaseKindV0::Ident) return sink.string(name);
  sink.begin_object();
  sink.key(name);
  sink.string(syntax_base.ident);
  sink.end_object();
}

static void write_json(JsonSink& sink, const Component& component) {
  json_record::write_object(sink, component, COMPONENT);
}

static void write_json(JsonSink& sink, const Alternative& alternative) {
  if (alternative.unsupported) {
    write_tagged(sink, "unsupported", alternative, UNSUPPORTED_ALTERNATIVE);
  } else {
    write_tagged(sink, "sequence", alternative, SEQUENCE);
  }
}

void write_registered_property_syntax(const Syntax& syntax, JsonSink& sink) {
  const std::string_view name = base::enum_text(syntax.kind);
  switch (syntax.kind) {
  case Syntax::Kind::Universal:
    sink.string(name);
    return;
  case Syntax::Kind::Supported:
    write_tagged(sink, name, syntax, SUPPORTED_SYNTAX);
    return;
  case Syntax::Kind::Unsupported:
    write_tagged(sink, name, syntax, UNSUPPORTED_SYNTAX);
    return;
  }
  assert(false && "unhandled syntax kind");
}

}  // namespace zavel_abstract_value::registered_property
