#include "zavel-cascade/src/model.hpp"

#include "json_writer/src/json_writer.hpp"

#include <array>
#include <cassert>
#include <tuple>
#include <utility>

namespace zavel_cascade::model {
namespace {

constexpr std::array<std::string_view, CASCADE_LEVEL_COUNT> LEVEL_NAMES{
    "userAgentNormal", "userNormal",      "authorNormal",  "inlineNormal",       "animation",
    "authorImportant", "inlineImportant", "userImportant", "userAgentImportant", "transition"};

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
// clang before 17 deduces no template arguments for aggregates without a guide.
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

std::string_view cascade_level_name(CascadeLevel level) {
  return LEVEL_NAMES.at(static_cast<std::size_t>(level));
}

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

void write_json(json_writer::JsonSink& sink, CascadeLevel level) {
  sink.string(cascade_level_name(level));
}

void write_json(json_writer::JsonSink& sink, const Specificity& specificity) {
  sink.begin_object();
  sink.key("ids");
  sink.unsigned_integer(specificity.ids);
  sink.key("classes");
  sink.unsigned_integer(specificity.classes);
  sink.key("elements");
  sink.unsigned_integer(specificity.elements);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const CascadeKey& key) {
  sink.begin_object();
  sink.key("level");
  write_json(sink, key.level);
  sink.key("layerRank");
  sink.signed_integer(key.layer_rank);
  sink.key("scopeProximity");
  sink.unsigned_integer(key.scope_proximity);
  sink.key("specificity");
  write_json(sink, key.specificity);
  sink.key("sourceOrder");
  sink.unsigned_integer(key.source_order);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const ModuleRank& rank) {
  sink.begin_object();
  sink.key("distancePriority");
  sink.unsigned_integer(rank.distance_priority);
  sink.key("importOrderPriority");
  sink.unsigned_integer(rank.import_order_priority);
  sink.key("fileOrderPriority");
  sink.unsigned_integer(rank.file_order_priority);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const OpenWorldTieEvidence& evidence) {
  sink.begin_object();
  sink.key("moduleRank");
  write_json(sink, evidence.module_rank);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, SpecificityExactness exactness) {
  sink.string(exactness == SpecificityExactness::Exact ? "exact" : "inexact");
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
  const auto optional_text = [&](std::string_view key, const std::optional<std::string>& text) {
    sink.key(key);
    if (text) {
      sink.string(*text);
    } else {
      sink.null();
    }
  };
  const auto names = [&](std::string_view key, const std::set<std::string>& set) {
    sink.key(key);
    sink.begin_array();
    for (const std::string& name : set) sink.string(name);
    sink.end_array();
  };
  const auto flag = [&](std::string_view key, bool value) {
    sink.key(key);
    sink.boolean(value);
  };
  sink.begin_object();
  optional_text("tag", element.tag);
  optional_text("id", element.id);
  names("classes", element.classes);
  names("attributes", element.attributes);
  names("pseudoStates", element.pseudo_states);
  flag("classesAreExact", element.classes_are_exact);
  flag("attributesAreExact", element.attributes_are_exact);
  flag("pseudoStatesAreExact", element.pseudo_states_are_exact);
  flag("tagIsExact", element.tag_is_exact);
  flag("idIsExact", element.id_is_exact);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const CascadeDeclaration& declaration) {
  sink.begin_object();
  sink.key("id");
  sink.string(declaration.id);
  sink.key("property");
  sink.string(declaration.property);
  sink.key("value");
  write_json(sink, declaration.value);
  sink.key("key");
  write_json(sink, declaration.key);
  sink.key("openWorldTieEvidence");
  write_json(sink, declaration.open_world_tie_evidence);
  sink.key("specificityExactness");
  write_json(sink, declaration.specificity_exactness);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const CascadeProof& proof) {
  sink.begin_object();
  sink.key("declarationId");
  sink.string(proof.declaration_id);
  sink.key("property");
  sink.string(proof.property);
  sink.key("level");
  write_json(sink, proof.level);
  sink.key("layerRank");
  sink.signed_integer(proof.layer_rank);
  sink.key("scopeProximity");
  sink.unsigned_integer(proof.scope_proximity);
  sink.key("specificity");
  write_json(sink, proof.specificity);
  sink.key("moduleRank");
  write_json(sink, proof.module_rank);
  sink.key("sourceOrder");
  sink.unsigned_integer(proof.source_order);
  sink.end_object();
}

}  // namespace zavel_cascade::model
