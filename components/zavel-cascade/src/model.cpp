#include "zavel-cascade/src/model.hpp"

#include "base/src/enum_text.hpp"
#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"

#include <cassert>
#include <tuple>
#include <utility>

namespace zavel_cascade::model {
namespace {

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// clang before 17 deduces no template arguments for aggregates without a guide.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

std::string_view cascade_level_name(CascadeLevel level) { return base::enum_text(level); }

std::strong_ordering compare_cascade_key_axes_v0(const CascadeKey& a, const CascadeKey& b) {
  // Scope proximity is compared reversed: the closer root is the greater key.
  return std::tuple(static_cast<uint8_t>(a.level), a.layer_rank, a.specificity.ids,
                    a.specificity.classes, a.specificity.elements, b.scope_proximity,
                    a.source_order) <=> std::tuple(static_cast<uint8_t>(b.level), b.layer_rank,
                                                   b.specificity.ids, b.specificity.classes,
                                                   b.specificity.elements, a.scope_proximity,
                                                   b.source_order);
}

bool CascadeValue::Var::operator==(const Var& other) const {
  if (name != other.name || static_cast<bool>(fallback) != static_cast<bool>(other.fallback)) {
    return false;
  }
  return !fallback || *fallback == *other.fallback;
}

bool CascadeValue::operator==(const CascadeValue& other) const {
  std::vector<std::pair<const CascadeValue*, const CascadeValue*>> pending{{this, &other}};
  while (!pending.empty()) {
    const auto [left, right] = pending.back();
    pending.pop_back();
    if (left->variant.index() != right->variant.index()) return false;
    if (const auto* composite = std::get_if<Composite>(&left->variant)) {
      const auto& other_pieces = std::get<Composite>(right->variant).pieces;
      if (composite->pieces.size() != other_pieces.size()) return false;
      for (std::size_t i = 0; i < other_pieces.size(); ++i) {
        pending.emplace_back(&composite->pieces[i], &other_pieces[i]);
      }
    } else if (const auto* reference = std::get_if<Var>(&left->variant)) {
      const Var& other_reference = std::get<Var>(right->variant);
      if (reference->name != other_reference.name ||
          static_cast<bool>(reference->fallback) != static_cast<bool>(other_reference.fallback)) {
        return false;
      }
      if (reference->fallback) {
        pending.emplace_back(reference->fallback.get(), other_reference.fallback.get());
      }
    } else if (const auto* literal = std::get_if<Literal>(&left->variant)) {
      if (literal->text != std::get<Literal>(right->variant).text) return false;
    }
    // The remaining variants carry nothing: equal once their kinds are.
  }
  return true;
}

CascadeValue CascadeValue::var(std::string name, std::optional<CascadeValue> fallback) {
  Var reference{.name = std::move(name)};
  if (fallback) reference.fallback = std::make_shared<const CascadeValue>(std::move(*fallback));
  return {std::move(reference)};
}

bool CascadeOutcome::Winner::operator==(const Winner& other) const {
  if (winner != other.winner || shadowed != other.shadowed ||
      static_cast<bool>(proof) != static_cast<bool>(other.proof)) {
    return false;
  }
  return !proof || *proof == *other.proof;
}

CascadeProof CascadeProof::from_declaration(const CascadeDeclaration& declaration) {
  assert(declaration.specificity_exactness == SpecificityExactness::Exact &&
         "cascade proofs require exact specificity");
  const CascadeKey& key = declaration.key;
  return {.declaration_id = declaration.id,
          .property = declaration.property,
          .level = key.level,
          .layer_rank = key.layer_rank,
          .scope_proximity = key.scope_proximity,
          .specificity = key.specificity,
          .module_rank = declaration.open_world_tie_evidence.module_rank,
          .source_order = key.source_order};
}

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
