// The JSON form of the abstract CSS value records: writers for the CSS value,
// the property value and the narrowing, and the reader of the CSS value.
#include "zavel-abstract-value/src/types.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <string>
#include <utility>

namespace zavel_abstract_value {
namespace {

using json_writer::JsonSink;
using json_writer::write_member;
using Json = nlohmann::json;
using CssValue = AbstractCssValueV0;
using PropertyValue = AbstractPropertyValueV0;

// Indexed by the alternative of `AbstractCssValueV0::shape`.
constexpr std::array<std::string_view, 5> CSS_VALUE_KINDS = {"bottom", "exact", "finiteSet", "raw",
                                                             "top"};
static_assert(std::variant_size_v<decltype(CssValue::shape)> == CSS_VALUE_KINDS.size(),
              "one kind per CSS value shape");

// Indexed by the alternative of `AbstractPropertyValueV0::shape`.
constexpr std::array<std::string_view, 5> PROPERTY_VALUE_KINDS = {"bottom", "exact", "finiteSet",
                                                                  "customPropertyReference", "top"};
static_assert(std::variant_size_v<decltype(PropertyValue::shape)> == PROPERTY_VALUE_KINDS.size(),
              "one kind per property value shape");

void write_optional_text(JsonSink& sink, std::string_view key,
                         const std::optional<std::string>& text) {
  if (text) write_member(sink, key, *text);
}

void write_css_shape(JsonSink&, const CssValue::Bottom&) {}
void write_css_shape(JsonSink& sink, const CssValue::Exact& exact) {
  write_member(sink, "value", exact.value);
}
void write_css_shape(JsonSink& sink, const CssValue::FiniteSet& set) {
  write_member(sink, "values", set.values);
}
void write_css_shape(JsonSink& sink, const CssValue::Raw& raw) {
  write_member(sink, "value", raw.value);
}
void write_css_shape(JsonSink&, const CssValue::Top&) {}

void write_property_shape(JsonSink& sink, const PropertyValue::Bottom& bottom) {
  write_member(sink, "propertyName", bottom.property_name);
}
void write_property_shape(JsonSink& sink, const PropertyValue::Exact& exact) {
  write_member(sink, "propertyName", exact.property_name);
  write_member(sink, "value", exact.value);
  write_optional_text(sink, "pseudoState", exact.pseudo_state);
}
void write_property_shape(JsonSink& sink, const PropertyValue::FiniteSet& set) {
  write_member(sink, "propertyName", set.property_name);
  write_member(sink, "values", set.values);
  write_member(sink, "pseudoStates", set.pseudo_states);
}
void write_property_shape(JsonSink& sink, const PropertyValue::CustomPropertyReference& reference) {
  write_member(sink, "propertyName", reference.property_name);
  write_member(sink, "customPropertyName", reference.custom_property_name);
  write_optional_text(sink, "pseudoState", reference.pseudo_state);
}
void write_property_shape(JsonSink& sink, const PropertyValue::Top& top) {
  write_member(sink, "propertyName", top.property_name);
}

// Reading unwinds with this one type to the public entry points, which turn
// it into a failed result; the JSON library itself is used without
// exceptions.
struct ReadFailure {
  std::string message;
};

[[noreturn]] void fail(std::string message) { throw ReadFailure{std::move(message)}; }

[[noreturn]] void fail_type(const Json& found, std::string_view expected) {
  fail("invalid type: " + std::string(found.type_name()) + ", expected " + std::string(expected));
}

std::string read_text(std::string_view key, const Json& value) {
  if (!value.is_string())
    fail(std::string(key) + ": invalid type: " + value.type_name() + ", expected a string");
  return value.get<std::string>();
}

std::vector<std::string> read_texts(std::string_view key, const Json& value) {
  if (!value.is_array())
    fail(std::string(key) + ": invalid type: " + value.type_name() + ", expected an array");
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    texts.push_back(read_text(std::string(key) + "[" + std::to_string(i) + "]", value[i]));
  }
  return texts;
}

// An absent or null payload is none; anything else must read as a typed
// value.
std::optional<AbstractCssTypedValueV0> read_typed(const Json* value) {
  if (!value || value->is_null()) return std::nullopt;
  auto typed = read_abstract_css_typed_value(*value);
  if (!typed) fail("typed: " + typed.error());
  return std::move(*typed);
}

// The fields of a variant, by name from an object or by position from the
// sequence form (whose first element is the tag).
class Fields {
public:
  Fields(const Json& value, std::string_view variant) : value_(value), variant_(variant) {}

  // The field `key` at `position`, which the variant requires.
  const Json& required(std::string_view key, std::size_t position) const {
    const Json* field = optional(key, position);
    if (field) return *field;
    if (value_.is_object()) fail("missing field `" + std::string(key) + "`");
    fail("invalid length " + std::to_string(value_.size() - 1) +
         ", expected struct variant AbstractCssValueV0::" + std::string(variant_));
  }

  const Json* optional(std::string_view key, std::size_t position) const {
    if (value_.is_object()) {
      const auto found = value_.find(key);
      return found == value_.end() ? nullptr : &*found;
    }
    return position + 1 < value_.size() ? &value_[position + 1] : nullptr;
  }

private:
  const Json& value_;
  std::string_view variant_;
};

CssValue read_css_value(const Json& value) {
  const Json* tag = nullptr;
  if (value.is_object()) {
    const auto found = value.find("kind");
    if (found == value.end()) fail("missing field `kind`");
    tag = &*found;
  } else if (value.is_array() && !value.empty()) {
    tag = &value.front();
  } else {
    fail_type(value, "internally tagged enum AbstractCssValueV0");
  }
  const std::string kind = read_text("kind", *tag);
  const auto found = std::ranges::find(CSS_VALUE_KINDS, kind);
  if (found == CSS_VALUE_KINDS.end()) {
    fail("unknown variant `" + kind +
         "`, expected one of `bottom`, `exact`, `finiteSet`, `raw`, `top`");
  }
  switch (found - CSS_VALUE_KINDS.begin()) {
  case 0:
    return {CssValue::Bottom{}};
  case 1: {
    const Fields fields(value, "Exact");
    return {CssValue::Exact{.value = read_text("value", fields.required("value", 0)),
                            .typed = read_typed(fields.optional("typed", 1))}};
  }
  case 2: {
    const Fields fields(value, "FiniteSet");
    return {CssValue::FiniteSet{.values = read_texts("values", fields.required("values", 0)),
                                .typed = read_typed(fields.optional("typed", 1))}};
  }
  case 3: {
    const Fields fields(value, "Raw");
    return {CssValue::Raw{.value = read_text("value", fields.required("value", 0))}};
  }
  case 4:
    return {CssValue::Top{}};
  }
  assert(false && "a CSS value kind without a reader");
  return {};
}

}  // namespace

void write_json(JsonSink& sink, const AbstractCssValueV0& value) {
  sink.begin_object();
  write_member(sink, "kind", CSS_VALUE_KINDS[value.shape.index()]);
  std::visit([&sink](const auto& shape) { write_css_shape(sink, shape); }, value.shape);
  sink.end_object();
}

void write_json(JsonSink& sink, const AbstractPropertyValueV0& value) {
  sink.begin_object();
  write_member(sink, "kind", PROPERTY_VALUE_KINDS[value.shape.index()]);
  std::visit([&sink](const auto& shape) { write_property_shape(sink, shape); }, value.shape);
  sink.end_object();
}

void write_json(JsonSink& sink, const AbstractPropertyValueNarrowingV0& narrowing) {
  sink.begin_object();
  write_member(sink, "schemaVersion", narrowing.schema_version);
  write_member(sink, "product", narrowing.product);
  write_member(sink, "stylesheetScope", narrowing.stylesheet_scope);
  write_member(sink, "propertyName", narrowing.property_name);
  write_optional_text(sink, "requestedPseudoState", narrowing.requested_pseudo_state);
  if (!narrowing.requested_condition_context.empty()) {
    write_member(sink, "requestedConditionContext", narrowing.requested_condition_context);
  }
  write_optional_text(sink, "requestedLayerName", narrowing.requested_layer_name);
  if (narrowing.requested_layer_order) {
    sink.key("requestedLayerOrder");
    sink.signed_integer(*narrowing.requested_layer_order);
  }
  write_member(sink, "requestedLayerScope", narrowing.requested_layer_scope);
  write_member(sink, "candidateCount", narrowing.candidate_count);
  write_member(sink, "matchedCandidateCount", narrowing.matched_candidate_count);
  write_optional_text(sink, "displayValue", narrowing.display_value);
  if (!narrowing.display_values.empty()) {
    write_member(sink, "displayValues", narrowing.display_values);
  }
  json_writer::write_record_member(sink, "value", narrowing.value);
  sink.end_object();
}

base::Result<AbstractCssValueV0> read_abstract_css_value(std::string_view json_text) {
  const Json document = Json::parse(json_text, nullptr, false);
  if (document.is_discarded()) return tl::make_unexpected(std::string("malformed JSON"));
  return read_abstract_css_value(document);
}

base::Result<AbstractCssValueV0> read_abstract_css_value(const Json& tree) {
  try {
    return read_css_value(tree);
  } catch (ReadFailure& failure) {
    return tl::make_unexpected(std::move(failure.message));
  }
}

}  // namespace zavel_abstract_value
