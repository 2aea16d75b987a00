// Writing the cascade's records. Values keep a hand-written writer: they are
// externally tagged and nest without limit, so they are written with a stack
// of their own.
#include "zavel-cascade/src/model.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"

#include <cstdint>
#include <variant>
#include <vector>

namespace zavel_cascade::model {
namespace {

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// clang before 17 deduces no template arguments for aggregates without a guide.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

using json_record::field;

static constexpr auto SPECIFICITY = json_record::table<Specificity>(
    field("ids", &Specificity::ids), field("classes", &Specificity::classes),
    field("elements", &Specificity::elements));

static constexpr auto CASCADE_KEY = json_record::table<CascadeKey>(
    field("level", &CascadeKey::level), field("layerRank", &CascadeKey::layer_rank),
    field("scopeProximity", &CascadeKey::scope_proximity),
    field("specificity", &CascadeKey::specificity),
    field("sourceOrder", &CascadeKey::source_order));

static constexpr auto MODULE_RANK =
    json_record::table<ModuleRank>(field("distancePriority", &ModuleRank::distance_priority),
                                   field("importOrderPriority", &ModuleRank::import_order_priority),
                                   field("fileOrderPriority", &ModuleRank::file_order_priority));

static constexpr auto OPEN_WORLD_TIE_EVIDENCE = json_record::table<OpenWorldTieEvidence>(
    field("moduleRank", &OpenWorldTieEvidence::module_rank));

static constexpr auto ELEMENT_SIGNATURE = json_record::table<ElementSignature>(
    field("tag", &ElementSignature::tag), field("id", &ElementSignature::id),
    field("classes", &ElementSignature::classes),
    field("attributes", &ElementSignature::attributes),
    field("pseudoStates", &ElementSignature::pseudo_states),
    field("classesAreExact", &ElementSignature::classes_are_exact),
    field("attributesAreExact", &ElementSignature::attributes_are_exact),
    field("pseudoStatesAreExact", &ElementSignature::pseudo_states_are_exact),
    field("tagIsExact", &ElementSignature::tag_is_exact),
    field("idIsExact", &ElementSignature::id_is_exact));

static constexpr auto CASCADE_DECLARATION = json_record::table<CascadeDeclaration>(
    field("id", &CascadeDeclaration::id), field("property", &CascadeDeclaration::property),
    field("value", &CascadeDeclaration::value), field("key", &CascadeDeclaration::key),
    field("openWorldTieEvidence", &CascadeDeclaration::open_world_tie_evidence),
    field("specificityExactness", &CascadeDeclaration::specificity_exactness));

static constexpr auto CASCADE_PROOF = json_record::table<CascadeProof>(
    field("declarationId", &CascadeProof::declaration_id),
    field("property", &CascadeProof::property), field("level", &CascadeProof::level),
    field("layerRank", &CascadeProof::layer_rank),
    field("scopeProximity", &CascadeProof::scope_proximity),
    field("specificity", &CascadeProof::specificity),
    field("moduleRank", &CascadeProof::module_rank),
    field("sourceOrder", &CascadeProof::source_order));

void write_json(json_writer::JsonSink& sink, const Specificity& specificity) {
  json_record::write_object(sink, specificity, SPECIFICITY);
}

void write_json(json_writer::JsonSink& sink, const CascadeKey& key) {
  json_record::write_object(sink, key, CASCADE_KEY);
}

void write_json(json_writer::JsonSink& sink, const ModuleRank& rank) {
  json_record::write_object(sink, rank, MODULE_RANK);
}

void write_json(json_writer::JsonSink& sink, const OpenWorldTieEvidence& evidence) {
  json_record::write_object(sink, evidence, OPEN_WORLD_TIE_EVIDENCE);
}

void write_json(json_writer::JsonSink& sink, const CascadeValue& value) {
  // Values nest through composites and fallbacks; an explicit stack keeps a
  // deeply nested value from exhausting the call stack. Each frame is a value
  // still to write or a closing step.
  struct Frame {
    const CascadeValue* value = nullptr;  // null: close what `close` says
    enum class Close : uint8_t { None, CompositeArray, VarObject } close = Close::None;
  };
  std::vector<Frame> frames{{&value}};
  while (!frames.empty()) {
    const Frame frame = frames.back();
    frames.pop_back();
    if (frame.value == nullptr) {
      // A composite closes its array and object, a reference its two objects.
      if (frame.close == Frame::Close::CompositeArray) {
        sink.end_array();
      } else {
        sink.end_object();
      }
      sink.end_object();
      continue;
    }
    std::visit(
        Overloaded{
            [&](const CascadeValue::Literal& literal) {
              sink.begin_object();
              sink.key("literal");
              sink.string(literal.text);
              sink.end_object();
            },
            [&](const CascadeValue::Composite& composite) {
              sink.begin_object();
              sink.key("composite");
              sink.begin_array();
              frames.push_back({nullptr, Frame::Close::CompositeArray});
              for (auto piece = composite.pieces.rbegin(); piece != composite.pieces.rend();
                   ++piece) {
                frames.push_back({&*piece});
              }
            },
            [&](const CascadeValue::Var& reference) {
              sink.begin_object();
              sink.key("var");
              sink.begin_object();
              sink.key("name");
              sink.string(reference.name);
              sink.key("fallback");
              frames.push_back({nullptr, Frame::Close::VarObject});
              if (reference.fallback) {
                frames.push_back({reference.fallback.get()});
              } else {
                sink.null();
              }
            },
            [&](const CascadeValue::Initial&) { sink.string("initial"); },
            [&](const CascadeValue::Inherit&) { sink.string("inherit"); },
            [&](const CascadeValue::Indeterminate&) { sink.string("indeterminate"); },
            [&](const CascadeValue::GuaranteedInvalid&) { sink.string("guaranteedInvalid"); },
            [&](const CascadeValue::Unset&) { sink.string("unset"); },
        },
        frame.value->variant);
  }
}

void write_json(json_writer::JsonSink& sink, const ElementSignature& element) {
  json_record::write_object(sink, element, ELEMENT_SIGNATURE);
}

void write_json(json_writer::JsonSink& sink, const CascadeDeclaration& declaration) {
  json_record::write_object(sink, declaration, CASCADE_DECLARATION);
}

void write_json(json_writer::JsonSink& sink, const CascadeProof& proof) {
  json_record::write_object(sink, proof, CASCADE_PROOF);
}

}  // namespace zavel_cascade::model
