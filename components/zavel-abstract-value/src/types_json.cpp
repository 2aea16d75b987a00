#include "zavel-abstract-value/src/types.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

#include <nlohmann/json.hpp>

#include <cassert>
#include <cstddef>
#include <utility>

namespace zavel_abstract_value {
namespace {

using json_writer::JsonSink;
using json_writer::write_member;
using Json = nlohmann::json;
using Value = AbstractClassValueV0;

constexpr std::string_view SUPERSET_OF_PRODUCIBLE = "supersetOfProducible";
constexpr std::array<std::string_view, 3> PRECISION_BASIS_NAMES = {
    "acyclicExact", "closedSetEnumeration", "supersetProof"};

void write_provenance(JsonSink& sink,
                      const std::optional<AbstractClassValueProvenanceV0>& provenance) {
  if (provenance) write_member(sink, "provenance", provenance_name(*provenance));
}

void write_optional_text(JsonSink& sink, std::string_view key,
                         const std::optional<std::string>& text) {
  if (text) write_member(sink, key, *text);
}

// The character constraints of charInclusion and composite, which share their
// keys and the rule that a false flag is left out.
void write_char_constraints(JsonSink& sink, const std::string& must_chars,
                            const std::string& may_chars, bool may_include_other_chars) {
  write_member(sink, "mustChars", must_chars);
  write_member(sink, "mayChars", may_chars);
  if (may_include_other_chars) write_member(sink, "mayIncludeOtherChars", true);
}

void write_shape(JsonSink&, const Value::Bottom&) {}

void write_shape(JsonSink& sink, const Value::Exact& exact) {
  write_member(sink, "value", exact.value);
}

void write_shape(JsonSink& sink, const Value::FiniteSet& set) {
  write_member(sink, "values", set.values);
}

void write_shape(JsonSink& sink, const Value::Automaton& automaton) {
  sink.key("automaton");
  write_json(sink, automaton.automaton);
  write_provenance(sink, automaton.provenance);
  if (automaton.precision_witness) {
    sink.key("precisionWitness");
    write_json(sink, *automaton.precision_witness);
  }
}

void write_shape(JsonSink& sink, const Value::Prefix& prefix) {
  write_member(sink, "prefix", prefix.prefix);
  write_provenance(sink, prefix.provenance);
}

void write_shape(JsonSink& sink, const Value::Suffix& suffix) {
  write_member(sink, "suffix", suffix.suffix);
  write_provenance(sink, suffix.provenance);
}

void write_shape(JsonSink& sink, const Value::PrefixSuffix& affixes) {
  write_member(sink, "prefix", affixes.prefix);
  write_member(sink, "suffix", affixes.suffix);
  write_member(sink, "minLength", affixes.min_length);
  write_provenance(sink, affixes.provenance);
}

void write_shape(JsonSink& sink, const Value::CharInclusion& inclusion) {
  write_char_constraints(sink, inclusion.must_chars, inclusion.may_chars,
                         inclusion.may_include_other_chars);
  write_provenance(sink, inclusion.provenance);
}

void write_shape(JsonSink& sink, const Value::Composite& composite) {
  write_optional_text(sink, "prefix", composite.prefix);
  write_optional_text(sink, "suffix", composite.suffix);
  if (composite.min_length) write_member(sink, "minLength", *composite.min_length);
  write_char_constraints(sink, composite.must_chars, composite.may_chars,
                         composite.may_include_other_chars);
  write_provenance(sink, composite.provenance);
}

void write_shape(JsonSink& sink, const Value::Top& top) { write_provenance(sink, top.provenance); }

// Reading unwinds with this one type to the public entry points, which turn it
// into a failed result; the JSON library itself is used without exceptions.
struct ReadFailure {
  std::string message;
};

// Where in the document a value sits, for messages: "automaton.transitions[2].to".
struct Path {
  const Path* parent = nullptr;
  std::string_view key{};
  std::optional<std::size_t> index{};

  std::string text() const {
    std::string out = parent ? parent->text() : std::string();
    if (index) return out + "[" + std::to_string(*index) + "]";
    if (!out.empty()) out += '.';
    return out.append(key);
  }
};

[[noreturn]] void fail(const Path& path, std::string reason) {
  const std::string where = path.text();
  throw ReadFailure{where.empty() ? std::move(reason) : where + ": " + std::move(reason)};
}

[[noreturn]] void fail_type(const Path& path, const Json& found, std::string_view expected) {
  fail(path,
       "invalid type: " + std::string(found.type_name()) + ", expected " + std::string(expected));
}

void expect_object(const Path& path, const Json& value) {
  if (!value.is_object()) fail_type(path, value, "an object");
}

const Json* find_member(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const Json& require_member(const Path& path, const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  if (!member) fail(path, "missing field `" + std::string(key) + "`");
  return *member;
}

std::string read_text(const Path& path, const Json& value) {
  if (!value.is_string()) fail_type(path, value, "a string");
  return value.get<std::string>();
}

uint64_t read_unsigned(const Path& path, const Json& value) {
  if (!value.is_number_unsigned()) fail_type(path, value, "an unsigned integer");
  return value.get<uint64_t>();
}

bool read_flag(const Path& path, const Json& value) {
  if (!value.is_boolean()) fail_type(path, value, "a boolean");
  return value.get<bool>();
}

template <class Read> auto read_list(const Path& path, const Json& value, Read read_element) {
  if (!value.is_array()) fail_type(path, value, "an array");
  std::vector<decltype(read_element(path, value))> out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    out.push_back(read_element(Path{.parent = &path, .index = i}, value[i]));
  }
  return out;
}

// The member `key` of `object` read by `read`, which is required.
template <class Read>
auto read_required(const Path& path, const Json& object, std::string_view key, Read read) {
  return read(Path{.parent = &path, .key = key}, require_member(path, object, key));
}

// The member `key` of `object` read by `read`, or none when it is absent.
template <class Read>
auto read_optional(const Path& path, const Json& object, std::string_view key, Read read)
    -> std::optional<decltype(read(path, object))> {
  const Json* member = find_member(object, key);
  if (!member) return std::nullopt;
  return read(Path{.parent = &path, .key = key}, *member);
}

std::optional<AbstractClassValueProvenanceV0> read_provenance(const Path& path,
                                                              const Json& object) {
  return read_optional(path, object, "provenance", [](const Path& at, const Json& value) {
    const std::string name = read_text(at, value);
    const auto tag = provenance_from_name(name);
    if (!tag) fail(at, "unknown provenance `" + name + "`");
    return *tag;
  });
}

bool read_may_include_other_chars(const Path& path, const Json& object) {
  return read_optional(path, object, "mayIncludeOtherChars", read_flag).value_or(false);
}

ZavelAbstractValuePrecisionWitnessV0 read_witness(const Path& path, const Json& object) {
  expect_object(path, object);
  ZavelAbstractValuePrecisionWitnessV0 witness;
  const std::string direction = read_required(path, object, "direction", read_text);
  if (direction != SUPERSET_OF_PRODUCIBLE) {
    fail(Path{.parent = &path, .key = "direction"},
         "unknown coverage direction `" + direction + "`");
  }
  const std::string basis = read_required(path, object, "basis", read_text);
  const auto found = std::ranges::find(PRECISION_BASIS_NAMES, basis);
  if (found == PRECISION_BASIS_NAMES.end()) {
    fail(Path{.parent = &path, .key = "basis"}, "unknown precision basis `" + basis + "`");
  }
  witness.basis =
      static_cast<ZavelAbstractValuePrecisionBasisV0>(found - PRECISION_BASIS_NAMES.begin());
  witness.authority_digest = read_optional(path, object, "authorityDigest", read_text);
  return witness;
}

AbstractStringAutomatonTransitionV0 read_transition(const Path& path, const Json& object) {
  expect_object(path, object);
  return {.from = read_required(path, object, "from", read_unsigned),
          .symbol = read_required(path, object, "symbol", read_text),
          .to = read_required(path, object, "to", read_unsigned)};
}

std::vector<std::string> read_texts(const Path& path, const Json& value) {
  return read_list(path, value, read_text);
}

AbstractStringAutomatonV0 read_automaton(const Path& path, const Json& object) {
  expect_object(path, object);
  return {.state_count = read_required(path, object, "stateCount", read_unsigned),
          .start_state = read_required(path, object, "startState", read_unsigned),
          .accept_states = read_required(path, object, "acceptStates",
                                         [](const Path& at, const Json& value) {
                                           return read_list(at, value, read_unsigned);
                                         }),
          .transitions =
              read_required(path, object, "transitions", [](const Path& at, const Json& value) {
                return read_list(at, value, read_transition);
              })};
}

Value read_value(const Path& path, const Json& object) {
  expect_object(path, object);
  const std::string kind = read_required(path, object, "kind", read_text);
  const auto label = std::ranges::find(CLASS_VALUE_KIND_LABELS, kind);
  if (label == CLASS_VALUE_KIND_LABELS.end()) {
    fail(Path{.parent = &path, .key = "kind"}, "unknown kind `" + kind + "`");
  }
  switch (static_cast<AbstractClassValueKind>(label - CLASS_VALUE_KIND_LABELS.begin())) {
  case AbstractClassValueKind::Bottom:
    return {Value::Bottom{}};
  case AbstractClassValueKind::Exact:
    return {Value::Exact{.value = read_required(path, object, "value", read_text)}};
  case AbstractClassValueKind::FiniteSet:
    return {Value::FiniteSet{.values = read_required(path, object, "values", read_texts)}};
  case AbstractClassValueKind::Automaton:
    return {Value::Automaton{.automaton = read_required(path, object, "automaton", read_automaton),
                             .provenance = read_provenance(path, object),
                             .precision_witness =
                                 read_optional(path, object, "precisionWitness", read_witness)}};
  case AbstractClassValueKind::Prefix:
    return {Value::Prefix{.prefix = read_required(path, object, "prefix", read_text),
                          .provenance = read_provenance(path, object)}};
  case AbstractClassValueKind::Suffix:
    return {Value::Suffix{.suffix = read_required(path, object, "suffix", read_text),
                          .provenance = read_provenance(path, object)}};
  case AbstractClassValueKind::PrefixSuffix:
    return {
        Value::PrefixSuffix{.prefix = read_required(path, object, "prefix", read_text),
                            .suffix = read_required(path, object, "suffix", read_text),
                            .min_length = read_required(path, object, "minLength", read_unsigned),
                            .provenance = read_provenance(path, object)}};
  case AbstractClassValueKind::CharInclusion:
    return {
        Value::CharInclusion{.must_chars = read_required(path, object, "mustChars", read_text),
                             .may_chars = read_required(path, object, "mayChars", read_text),
                             .may_include_other_chars = read_may_include_other_chars(path, object),
                             .provenance = read_provenance(path, object)}};
  case AbstractClassValueKind::Composite:
    return {Value::Composite{.prefix = read_optional(path, object, "prefix", read_text),
                             .suffix = read_optional(path, object, "suffix", read_text),
                             .min_length = read_optional(path, object, "minLength", read_unsigned),
                             .must_chars = read_required(path, object, "mustChars", read_text),
                             .may_chars = read_required(path, object, "mayChars", read_text),
                             .may_include_other_chars = read_may_include_other_chars(path, object),
                             .provenance = read_provenance(path, object)}};
  case AbstractClassValueKind::Top:
    return {Value::Top{.provenance = read_provenance(path, object)}};
  }
  assert(false && "unhandled AbstractClassValueKind");
  return {};
}

// A JSON tag and the variant name that messages use, per variant in order.
struct VariantName {
  std::string_view tag;
  std::string_view name;
};

constexpr std::array<VariantName, 10> TYPED_SCALAR_VARIANTS = {{
    {"dimension", "Dimension"},
    {"number", "Number"},
    {"integer", "Integer"},
    {"color", "Color"},
    {"keyword", "Keyword"},
    {"quotedString", "QuotedString"},
    {"url", "Url"},
    {"image", "Image"},
    {"transform", "Transform"},
    {"cssWide", "CssWide"},
}};

constexpr std::array<VariantName, 4> TYPED_VALUE_VARIANTS = {{
    {"exact", "Exact"},
    {"compound", "Compound"},
    {"finiteSet", "FiniteSet"},
    {"top", "Top"},
}};

// The index of the variant that `value` is tagged with. A variant's fields
// come as an object beside its "kind"; a variant written in any other shape
// (the tag first in an array) is refused by naming the expected shape.
template <std::size_t N>
std::size_t read_variant_index(const Path& path, const Json& value, std::string_view type_name,
                               const std::array<VariantName, N>& variants) {
  const auto find_tag = [&](std::string_view tag) {
    return std::ranges::find(variants, tag, &VariantName::tag);
  };
  if (!value.is_object()) {
    if (value.is_array() && !value.empty() && value.front().is_string()) {
      const auto variant = find_tag(value.front().get_ref<const std::string&>());
      if (variant != variants.end()) {
        fail_type(path, value,
                  "struct variant " + std::string(type_name) + "::" + std::string(variant->name));
      }
    }
    fail_type(path, value, "an object");
  }
  const std::string kind = read_required(path, value, "kind", read_text);
  const auto variant = find_tag(kind);
  if (variant == variants.end()) {
    fail(Path{.parent = &path, .key = "kind"}, "unknown kind `" + kind + "`");
  }
  return static_cast<std::size_t>(variant - variants.begin());
}

registered_property::DeclaredNumericTypeV0 read_numeric_type(const Path& path, const Json& value) {
  const std::string name = read_text(path, value);
  const auto type = registered_property::declared_numeric_type_from_name(name);
  if (!type) {
    fail(path, "unknown variant `" + name +
                   "`, expected one of `length`, `percentage`, `angle`, `time`, `resolution`");
  }
  return *type;
}

AbstractCssTypedScalarValueV0 read_typed_scalar(const Path& path, const Json& value) {
  using Kind = AbstractCssTypedScalarValueV0::Kind;
  const auto kind = static_cast<Kind>(
      read_variant_index(path, value, "AbstractCssTypedScalarValueV0", TYPED_SCALAR_VARIANTS));
  AbstractCssTypedScalarValueV0 scalar;
  scalar.kind = kind;
  scalar.serialized = read_required(path, value, "serialized", read_text);
  if (kind == Kind::Dimension || kind == Kind::Number || kind == Kind::Integer) {
    scalar.number = read_required(path, value, "number", read_text);
  }
  if (kind == Kind::Dimension) {
    scalar.unit = read_required(path, value, "unit", read_text);
    scalar.numeric_type = read_required(path, value, "numericType", read_numeric_type);
  }
  return scalar;
}

std::vector<AbstractCssTypedScalarValueV0> read_typed_scalars(const Path& path, const Json& value) {
  return read_list(path, value, read_typed_scalar);
}

AbstractCssTypedValueV0 read_typed_value(const Path& path, const Json& value) {
  using Typed = AbstractCssTypedValueV0;
  switch (read_variant_index(path, value, "AbstractCssTypedValueV0", TYPED_VALUE_VARIANTS)) {
  case 0:
    return {Typed::Exact{.value = read_required(path, value, "value", read_typed_scalar)}};
  case 1:
    return {Typed::Compound{.leaves = read_required(path, value, "leaves", read_typed_scalars)}};
  case 2:
    return {Typed::FiniteSet{.values = read_required(path, value, "values", read_typed_scalars)}};
  case 3:
    return {Typed::Top{}};
  }
  assert(false && "a typed value variant without a reader");
  return {};
}

// The one place where a read failure stops unwinding.
template <class Record, class Read>
base::Result<Record> read_document(const Json& tree, Read read) {
  try {
    return read(Path{}, tree);
  } catch (ReadFailure& failure) {
    return tl::make_unexpected(std::move(failure.message));
  }
}

// `json_text` parsed and read by `read`; parsed in the library's
// non-throwing mode, so no exception can leave.
template <class Record>
base::Result<Record> read_text_document(std::string_view json_text,
                                        base::Result<Record> (*read)(const Json&)) {
  const Json document = Json::parse(json_text, nullptr, false);
  if (document.is_discarded()) return tl::make_unexpected(std::string("malformed JSON"));
  return read(document);
}

}  // namespace

void write_json(JsonSink& sink, const ZavelAbstractValuePrecisionWitnessV0& witness) {
  sink.begin_object();
  switch (witness.direction) {
  case ZavelAbstractValueCoverageDirectionV0::SupersetOfProducible:
    write_member(sink, "direction", SUPERSET_OF_PRODUCIBLE);
    break;
  }
  write_member(sink, "basis", PRECISION_BASIS_NAMES[static_cast<std::size_t>(witness.basis)]);
  write_optional_text(sink, "authorityDigest", witness.authority_digest);
  sink.end_object();
}

void write_json(JsonSink& sink, const AbstractStringAutomatonTransitionV0& transition) {
  sink.begin_object();
  write_member(sink, "from", transition.from);
  write_member(sink, "symbol", transition.symbol);
  write_member(sink, "to", transition.to);
  sink.end_object();
}

void write_json(JsonSink& sink, const AbstractStringAutomatonV0& automaton) {
  sink.begin_object();
  write_member(sink, "stateCount", automaton.state_count);
  write_member(sink, "startState", automaton.start_state);
  sink.key("acceptStates");
  sink.begin_array();
  for (const uint64_t state : automaton.accept_states) sink.unsigned_integer(state);
  sink.end_array();
  sink.key("transitions");
  sink.begin_array();
  for (const AbstractStringAutomatonTransitionV0& transition : automaton.transitions) {
    write_json(sink, transition);
  }
  sink.end_array();
  sink.end_object();
}

void write_json(JsonSink& sink, const AbstractClassValueV0& value) {
  sink.begin_object();
  write_member(sink, "kind", class_value_kind_label(value));
  std::visit([&sink](const auto& shape) { write_shape(sink, shape); }, value.shape);
  sink.end_object();
}

base::Result<AbstractClassValueV0> read_abstract_class_value(std::string_view json_text) {
  return read_text_document<AbstractClassValueV0>(json_text, read_abstract_class_value);
}

base::Result<AbstractClassValueV0> read_abstract_class_value(const Json& tree) {
  return read_document<AbstractClassValueV0>(tree, read_value);
}

base::Result<AbstractCssTypedValueV0> read_abstract_css_typed_value(std::string_view json_text) {
  return read_text_document<AbstractCssTypedValueV0>(json_text, read_abstract_css_typed_value);
}

base::Result<AbstractCssTypedValueV0> read_abstract_css_typed_value(const Json& tree) {
  return read_document<AbstractCssTypedValueV0>(tree, read_typed_value);
}

base::Result<ZavelAbstractValuePrecisionWitnessV0> read_precision_witness(const Json& tree) {
  return read_document<ZavelAbstractValuePrecisionWitnessV0>(tree, read_witness);
}

}  // namespace zavel_abstract_value
