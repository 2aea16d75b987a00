// Abstract class values: the set of class-name strings that a script
// expression may produce, as one of ten shapes ordered from no string
// (bottom) to any string (top), with the tag that says why a value is as wide
// as it is and the witness that vouches for an automaton's precision. Also the
// acyclic automaton record that the automaton shape carries, the JSON form of
// all of them, and the string-type facts record in which script sources state
// what they know of such strings; and the typed CSS value records, which
// are only read from JSON.
//
// Invariants: records are plain values; equality is structural over every
// field, tags and witnesses included. Nothing here normalises: a value read
// from JSON keeps its texts and lists as written, however malformed, and every
// operation over values must stay total on such input. Texts are UTF-8 and
// compared byte by byte. The order of the shapes in `AbstractClassValueV0`
// is the order of `AbstractClassValueKind` and of the kind labels, and never
// changes.
#pragma once

#include "base/src/result.hpp"
#include "zavel-abstract-value/src/registered_property.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace json_reader {
class JsonReader;
}

namespace json_writer {
class JsonSink;
}

namespace zavel_abstract_value {

/// Why a value is as wide as it is. Written as its JSON name, the enumerator
/// with a lower-case first letter ("finiteSetWideningChars", …).
enum class AbstractClassValueProvenanceV0 : uint8_t {
  FiniteSetWideningChars,
  FiniteSetWideningComposite,
  FiniteSetWideningAutomaton,
  AutomatonJoin,
  AutomatonConcat,
  PrefixJoinLcp,
  SuffixJoinLcs,
  PrefixSuffixJoin,
  CompositeJoin,
  CompositeConcat,
  UnconstrainedInput,
  AutomatonStateLimit,
  FlowIterationLimit,
  MissingFlowPredecessor,
  JoinUnrepresentable,
  ConcatenationUnrepresentable,
  ReducedProductUnconstrained,
  AutomatonLanguageCardinalityLimit,
  AutomatonMaterializedByteLimit,
};
constexpr std::array<std::string_view, 19> enum_texts(AbstractClassValueProvenanceV0) {
  return {"finiteSetWideningChars",
          "finiteSetWideningComposite",
          "finiteSetWideningAutomaton",
          "automatonJoin",
          "automatonConcat",
          "prefixJoinLcp",
          "suffixJoinLcs",
          "prefixSuffixJoin",
          "compositeJoin",
          "compositeConcat",
          "unconstrainedInput",
          "automatonStateLimit",
          "flowIterationLimit",
          "missingFlowPredecessor",
          "joinUnrepresentable",
          "concatenationUnrepresentable",
          "reducedProductUnconstrained",
          "automatonLanguageCardinalityLimit",
          "automatonMaterializedByteLimit"};
}

/// Which way a value covers what an expression produces: a superset of the
/// producible admits every string the expression can produce.
enum class ZavelAbstractValueCoverageDirectionV0 : uint8_t {
  SupersetOfProducible,
};
constexpr std::array<std::string_view, 1> enum_texts(ZavelAbstractValueCoverageDirectionV0) {
  return {"supersetOfProducible"};
}

/// What a precision claim rests on.
enum class ZavelAbstractValuePrecisionBasisV0 : uint8_t {
  AcyclicExact,
  ClosedSetEnumeration,
  SupersetProof,
};
constexpr std::array<std::string_view, 3> enum_texts(ZavelAbstractValuePrecisionBasisV0) {
  return {"acyclicExact", "closedSetEnumeration", "supersetProof"};
}

/// Vouches for the precision of an automaton value. Automata built by this
/// domain carry {SupersetOfProducible, AcyclicExact, no digest}.
struct ZavelAbstractValuePrecisionWitnessV0 {
  ZavelAbstractValueCoverageDirectionV0 direction =
      ZavelAbstractValueCoverageDirectionV0::SupersetOfProducible;
  ZavelAbstractValuePrecisionBasisV0 basis = ZavelAbstractValuePrecisionBasisV0::AcyclicExact;
  std::optional<std::string> authority_digest{};
  bool operator==(const ZavelAbstractValuePrecisionWitnessV0&) const = default;
};

/// One edge of an automaton. Automata built by this domain give every symbol
/// exactly one character; one read from JSON may hold any text.
struct AbstractStringAutomatonTransitionV0 {
  uint64_t from = 0;
  std::string symbol{};
  uint64_t to = 0;
  bool operator==(const AbstractStringAutomatonTransitionV0&) const = default;
};

/// A deterministic automaton over characters. Automata built by this domain
/// are acyclic and minimal, start at 0, list their accepting states ascending
/// and distinct and their transitions sorted by (from, symbol bytes, to); one
/// read from JSON may break any of that, and the automaton operations check
/// before they rely on it.
struct AbstractStringAutomatonV0 {
  uint64_t state_count = 0;  // states are 0 to state_count - 1
  uint64_t start_state = 0;
  std::vector<uint64_t> accept_states{};
  std::vector<AbstractStringAutomatonTransitionV0> transitions{};
  bool operator==(const AbstractStringAutomatonV0&) const = default;
};

/// A set of class-name strings, as one of ten shapes. Build the constraint
/// shapes (prefix to composite) through the normalising constructors of
/// `domain`, and exact, finiteSet and automaton values through the automaton
/// constructors, so that equal sets get equal records as far as the shapes
/// allow. Cheap to copy except for automata.
struct AbstractClassValueV0 {
  /// No string.
  struct Bottom {
    bool operator==(const Bottom&) const = default;
  };
  /// Exactly `value`.
  struct Exact {
    std::string value{};
    bool operator==(const Exact&) const = default;
  };
  /// One of `values`; built sorted by bytes, distinct, 2 to 8 entries.
  struct FiniteSet {
    std::vector<std::string> values{};
    bool operator==(const FiniteSet&) const = default;
  };
  /// The language of `automaton`.
  struct Automaton {
    AbstractStringAutomatonV0 automaton{};
    std::optional<AbstractClassValueProvenanceV0> provenance{};
    std::optional<ZavelAbstractValuePrecisionWitnessV0> precision_witness{};
    bool operator==(const Automaton&) const = default;
  };
  /// Any string that starts with `prefix`.
  struct Prefix {
    std::string prefix{};
    std::optional<AbstractClassValueProvenanceV0> provenance{};
    bool operator==(const Prefix&) const = default;
  };
  /// Any string that ends with `suffix`.
  struct Suffix {
    std::string suffix{};
    std::optional<AbstractClassValueProvenanceV0> provenance{};
    bool operator==(const Suffix&) const = default;
  };
  /// Starts with `prefix`, ends with `suffix`, has at least `min_length`
  /// bytes.
  struct PrefixSuffix {
    std::string prefix{};
    std::string suffix{};
    uint64_t min_length = 0;
    std::optional<AbstractClassValueProvenanceV0> provenance{};
    bool operator==(const PrefixSuffix&) const = default;
  };
  /// Contains every character of `must_chars`; unless
  /// `may_include_other_chars`, contains no character outside `may_chars`
  /// (built to include the must-characters). Both are character-set texts
  /// when built here.
  struct CharInclusion {
    std::string must_chars{};
    std::string may_chars{};
    bool may_include_other_chars = false;
    std::optional<AbstractClassValueProvenanceV0> provenance{};
    bool operator==(const CharInclusion&) const = default;
  };
  /// The conjunction of every constraint present.
  struct Composite {
    std::optional<std::string> prefix{};
    std::optional<std::string> suffix{};
    std::optional<uint64_t> min_length{};
    std::string must_chars{};
    std::string may_chars{};
    bool may_include_other_chars = false;
    std::optional<AbstractClassValueProvenanceV0> provenance{};
    bool operator==(const Composite&) const = default;
  };
  /// Any string.
  struct Top {
    std::optional<AbstractClassValueProvenanceV0> provenance{};
    bool operator==(const Top&) const = default;
  };

  std::variant<Bottom, Exact, FiniteSet, Automaton, Prefix, Suffix, PrefixSuffix, CharInclusion,
               Composite, Top>
      shape{};
  bool operator==(const AbstractClassValueV0&) const = default;
};

/// The shape of a value, in the order of its alternatives; for tables indexed
/// by kind.
enum class AbstractClassValueKind : uint8_t {
  Bottom,
  Exact,
  FiniteSet,
  Automaton,
  Prefix,
  Suffix,
  PrefixSuffix,
  CharInclusion,
  Composite,
  Top,
};

/// The kind labels, indexed by `AbstractClassValueKind`; reports name kinds
/// by them and the JSON form tags values with them.
inline constexpr std::array<std::string_view, 10> CLASS_VALUE_KIND_LABELS = {
    "bottom", "exact",        "finiteSet",     "automaton", "prefix",
    "suffix", "prefixSuffix", "charInclusion", "composite", "top"};
static_assert(std::variant_size_v<decltype(AbstractClassValueV0::shape)> ==
                  CLASS_VALUE_KIND_LABELS.size(),
              "one kind label per shape");
constexpr std::array<std::string_view, 10> enum_texts(AbstractClassValueKind) {
  return CLASS_VALUE_KIND_LABELS;
}

/// The kind of `value`.
inline AbstractClassValueKind class_value_kind(const AbstractClassValueV0& value) {
  return static_cast<AbstractClassValueKind>(value.shape.index());
}

/// The widening tag of `value`; none for the shapes that carry none (bottom,
/// exact, finite sets) and for a shape whose tag is unset.
inline std::optional<AbstractClassValueProvenanceV0>
class_value_provenance(const AbstractClassValueV0& value) {
  return std::visit(
      [](const auto& shape) -> std::optional<AbstractClassValueProvenanceV0> {
        if constexpr (requires { shape.provenance; }) {
          return shape.provenance;
        } else {
          return std::nullopt;
        }
      },
      value.shape);
}

/// The kind label of `kind` ("bottom", "exact", …); a view of a constant.
inline std::string_view class_value_kind_label(AbstractClassValueKind kind) {
  return CLASS_VALUE_KIND_LABELS[static_cast<std::size_t>(kind)];
}

/// The kind label of `value`; a view of a constant.
inline std::string_view class_value_kind_label(const AbstractClassValueV0& value) {
  return class_value_kind_label(class_value_kind(value));
}

/// What a script source says of the class-name strings an expression can
/// produce, in the words of the engine input rather than as a lattice value.
/// `kind` is "exact", "finiteSet", "constrained" or "unknown" (any other text
/// counts as "unknown"); the other fields are the known literals and the
/// constraint details, each absent when the source says nothing of it. Texts
/// are kept as given: nothing here normalises or checks them.
struct ExternalStringTypeFactsV0 {
  std::string kind{};
  std::optional<std::string> constraint_kind{};  // for "constrained": a constraint kind label
  std::optional<std::vector<std::string>> values{};
  std::optional<std::string> prefix{};
  std::optional<std::string> suffix{};
  std::optional<uint64_t> min_len{};
  std::optional<uint64_t> max_len{};
  std::optional<std::string> char_must{};
  std::optional<std::string> char_may{};
  std::optional<bool> may_include_other_chars{};  // absent counts as false
  bool operator==(const ExternalStringTypeFactsV0&) const = default;
};

/// One typed CSS value: what kind of thing a declared value is and, for the
/// numeric kinds, its number and unit. Fields a kind does not have stay empty
/// (and `numeric_type` at its default), so equality is field by field over
/// the kind's own fields: "10px" and "10.0px" differ by `serialized`.
struct AbstractCssTypedScalarValueV0 {
  /// In this order; `enum_texts` below gives their JSON names.
  enum class Kind : uint8_t {
    Dimension,
    Number,
    Integer,
    Color,
    Keyword,
    QuotedString,
    Url,
    Image,
    Transform,
    CssWide,
  };
  friend constexpr std::array<std::string_view, 10> enum_texts(Kind) {
    return {"dimension",    "number", "integer", "color",     "keyword",
            "quotedString", "url",    "image",   "transform", "cssWide"};
  }
  Kind kind = Kind::Keyword;
  std::string serialized;  // the trimmed source text as written
  std::string number;      // `Dimension`, `Number`, `Integer`: as `format_css_number` prints it
  std::string unit;        // `Dimension`: ASCII lower case
  registered_property::DeclaredNumericTypeV0 numeric_type =
      registered_property::DeclaredNumericTypeV0::Length;  // `Dimension`
  bool operator==(const AbstractCssTypedScalarValueV0&) const = default;
};

/// The element of the typed lattice: one scalar, the leaves of a compound
/// value, a set of scalars of one family, or anything.
struct AbstractCssTypedValueV0 {
  using Scalar = AbstractCssTypedScalarValueV0;
  struct Exact {
    Scalar value;
    bool operator==(const Exact&) const = default;
  };
  struct Compound {
    std::vector<Scalar> leaves;
    bool operator==(const Compound&) const = default;
  };
  struct FiniteSet {
    std::vector<Scalar> values;
    bool operator==(const FiniteSet&) const = default;
  };
  struct Top {
    bool operator==(const Top&) const = default;
  };
  std::variant<Exact, Compound, FiniteSet, Top> shape{Top{}};
  bool operator==(const AbstractCssTypedValueV0&) const = default;
};

/// The JSON name of `tag`; a view of a constant.
std::string_view provenance_name(AbstractClassValueProvenanceV0 tag);

/// The tag whose JSON name is `name` exactly, or none.
std::optional<AbstractClassValueProvenanceV0> provenance_from_name(std::string_view name);

/// Writers: one JSON object per record, keys in declaration order, an absent
/// optional field left out (never null). A class value is tagged by "kind";
/// the "mayIncludeOtherChars" flag of charInclusion and composite is written
/// only when true; a witness leaves out an absent "authorityDigest".
/// `json_writer::to_tree` gives the same keys, in the same order, as a value
/// tree.
void write_json(json_writer::JsonSink& sink, const ZavelAbstractValuePrecisionWitnessV0& witness);
void write_json(json_writer::JsonSink& sink, const AbstractStringAutomatonTransitionV0& transition);
void write_json(json_writer::JsonSink& sink, const AbstractStringAutomatonV0& automaton);
void write_json(json_writer::JsonSink& sink, const AbstractClassValueV0& value);

/// Reads a class value from its JSON form as the writer gives it: "kind"
/// names the shape wherever it stands, the fields of that shape are required
/// except the optional ones (absent, never null) and "mayIncludeOtherChars"
/// (false when absent); other keys are skipped. Texts and lists are taken as
/// they are, without normalising or checking them against the shape's build
/// rules. Fails with the JSON reader's description of the first fault: the
/// path to the bad value, the reason and the place ("automaton.transitions[0]:
/// missing field `to` at line 1 column 97"). Never throws.
base::Result<AbstractClassValueV0> read_abstract_class_value(std::string_view json_text);

/// Reads a typed value from its JSON form: an object tagged by "kind"
/// ("exact" with "value", "compound" with "leaves", "finiteSet" with "values",
/// "top"), whose scalars are objects tagged by "kind" with the texts
/// "serialized", "number", "unit" and "numericType" their kind has. Fails, as
/// the class value reader does, on an unknown kind (the unknown-variant
/// error), a missing field, or a variant written in any shape but an object
/// ("expected struct variant AbstractCssTypedValueV0::Compound"). Never throws.
base::Result<AbstractCssTypedValueV0> read_abstract_css_typed_value(std::string_view json_text);

/// The same, for a typed value nested in a record read through `json_record`.
void read_json(json_reader::JsonReader& reader, AbstractCssTypedValueV0& value);

/// A declared CSS value known partly: nothing, one text, one of several
/// texts, a text without a canonical form kept as written, or anything. The
/// `typed` payloads describe what the text is (its type and number); they
/// ride along for comparisons and are never written as JSON.
struct AbstractCssValueV0 {
  /// No value is possible: nothing flowed here.
  struct Bottom {
    bool operator==(const Bottom&) const = default;
  };
  /// Exactly `value`.
  struct Exact {
    std::string value{};
    std::optional<AbstractCssTypedValueV0> typed{};
    bool operator==(const Exact&) const = default;
  };
  /// One of `values`; built sorted by bytes and distinct, of any size.
  struct FiniteSet {
    std::vector<std::string> values{};
    std::optional<AbstractCssTypedValueV0> typed{};
    bool operator==(const FiniteSet&) const = default;
  };
  /// A trimmed text without a canonical form, kept as written.
  struct Raw {
    std::string value{};
    bool operator==(const Raw&) const = default;
  };
  /// Any value.
  struct Top {
    bool operator==(const Top&) const = default;
  };
  std::variant<Bottom, Exact, FiniteSet, Raw, Top> shape{};
  bool operator==(const AbstractCssValueV0&) const = default;
};

/// The abstract value of one property in one cascade branch; written as JSON,
/// never read.
struct AbstractPropertyValueV0 {
  // No member initialiser here: the shape's default needs this alternative
  // before the enclosing record is complete.
  struct Bottom {
    std::string property_name;
    bool operator==(const Bottom&) const = default;
  };
  struct Exact {
    std::string property_name{};
    std::string value{};
    std::optional<std::string> pseudo_state{};
    bool operator==(const Exact&) const = default;
  };
  /// `values` and `pseudo_states` sorted by bytes and distinct.
  struct FiniteSet {
    std::string property_name{};
    std::vector<std::string> values{};
    std::vector<std::string> pseudo_states{};
    bool operator==(const FiniteSet&) const = default;
  };
  /// The value reads the custom property `custom_property_name` ("--gap").
  struct CustomPropertyReference {
    std::string property_name{};
    std::string custom_property_name{};
    std::optional<std::string> pseudo_state{};
    bool operator==(const CustomPropertyReference&) const = default;
  };
  struct Top {
    std::string property_name{};
    bool operator==(const Top&) const = default;
  };
  std::variant<Bottom, Exact, FiniteSet, CustomPropertyReference, Top> shape{};
  bool operator==(const AbstractPropertyValueV0&) const = default;
};

/// One declaration offered to a cascade narrowing; built by the query layer,
/// never serialised.
struct AbstractPropertyValueCandidateV0 {
  std::string property_name{};
  std::string value{};                           // as written
  std::vector<std::string> condition_context{};  // enclosing conditions, outermost first
  std::optional<std::string> pseudo_state{};     // the state the selector requires
  std::optional<std::string> layer_name{};
  std::optional<int32_t> layer_order{};
  std::optional<int32_t> source_order{};  // position among the sheet's declarations
  uint8_t cascade_rank = 0;               // compared before `source_order`
  /// The producer vouches that the `source_order`s of these candidates
  /// compare (one sheet); clear when they come from several modules.
  bool source_order_comparable = false;
  bool operator==(const AbstractPropertyValueCandidateV0&) const = default;
};

/// The outcome of one narrowing, with the request it answers; JSON product
/// "zavel-abstract-value.property-value-narrowing".
struct AbstractPropertyValueNarrowingV0 {
  std::string schema_version = "0";
  std::string product = "zavel-abstract-value.property-value-narrowing";
  std::string stylesheet_scope = "singleStylesheet";
  std::string property_name{};
  std::optional<std::string> requested_pseudo_state{};
  std::vector<std::string> requested_condition_context{};  // left out of JSON when empty
  std::optional<std::string> requested_layer_name{};
  std::optional<int32_t> requested_layer_order{};
  std::string requested_layer_scope{};  // "exactLayer" or "anyLayer"
  uint64_t candidate_count = 0;
  uint64_t matched_candidate_count = 0;
  std::optional<std::string> display_value{};  // for an exact or reference value
  std::vector<std::string> display_values{};   // for a finite set; left out of JSON when empty
  AbstractPropertyValueV0 value{};
  bool operator==(const AbstractPropertyValueNarrowingV0&) const = default;
};

/// The comparison asked of two values. A byte from outside may hold a larger
/// ordinal, which compares as `GreaterOrEqual`.
enum class CssValueComparison : uint8_t {
  Equal = 0,
  NotEqual = 1,
  Less = 2,
  LessOrEqual = 3,
  Greater = 4,
  GreaterOrEqual = 5,
};

/// Writers of the CSS value records: tagged by "kind", an exact or raw value
/// with "value", a finite set with "values"; typed payloads are not written.
/// A property value starts with "propertyName" and leaves out an absent
/// "pseudoState"; a narrowing leaves out its absent optional keys and its
/// empty "requestedConditionContext" and "displayValues".
void write_json(json_writer::JsonSink& sink, const AbstractCssValueV0& value);
void write_json(json_writer::JsonSink& sink, const AbstractPropertyValueV0& value);
void write_json(json_writer::JsonSink& sink, const AbstractPropertyValueNarrowingV0& narrowing);

/// Reads an abstract CSS value: an object tagged by "kind" ("bottom",
/// "exact", "finiteSet", "raw", "top") in any key order, or the sequence form
/// with the tag first and the fields in order (exact: value, then typed;
/// finite set: values, then typed; raw: value). Exact and finite-set values
/// take an optional "typed" payload (an object or null); without it they
/// carry none. Fails with the JSON reader's description of the first fault:
/// the unknown-variant error for an unknown kind, "missing field `value`",
/// a mistyped field, or the expected shape ("invalid length 0, expected
/// struct variant AbstractCssValueV0::Exact"). Never throws.
base::Result<AbstractCssValueV0> read_abstract_css_value(std::string_view json_text);

/// The same, for a value nested in a record read through `json_record`.
void read_json(json_reader::JsonReader& reader, AbstractCssValueV0& value);

}  // namespace zavel_abstract_value
