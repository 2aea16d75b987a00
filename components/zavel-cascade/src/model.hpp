// The plain records in which the whole system talks about the CSS cascade:
// the level of a declaration (origin and importance), its sort key and
// specificity, its declared value, the abstract element selectors are matched
// against, the declaration itself, the outcome of ranking the declarations of
// one property and the proof record of a decided winner.
//
// Invariants: records are values (they own their texts and lists and point
// into nothing); a key's comparison is the cascade's total order
// (`compare_cascade_key_axes_v0`), so sorting keys, `max` and key equality
// follow it. A proof exists only for a declaration of exact specificity.
// None of these records carries a product header: they travel inside the
// versioned records of their callers.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_cascade::model {

/// Origin and importance; a higher number wins. Written by its name.
enum class CascadeLevel : uint8_t {
  UserAgentNormal = 0,
  UserNormal = 1,
  AuthorNormal = 2,
  InlineNormal = 3,
  Animation = 4,
  AuthorImportant = 5,
  InlineImportant = 6,
  UserImportant = 7,
  UserAgentImportant = 8,
  Transition = 9,
};

constexpr std::array<std::string_view, 10> enum_texts(CascadeLevel) {
  return {"userAgentNormal",    "userNormal",      "authorNormal",    "inlineNormal",
          "animation",          "authorImportant", "inlineImportant", "userImportant",
          "userAgentImportant", "transition"};
}

inline constexpr std::size_t CASCADE_LEVEL_COUNT = enum_texts(CascadeLevel{}).size();

/// The level's JSON name: "userAgentNormal" … "transition".
std::string_view cascade_level_name(CascadeLevel level);

/// Cascade layer rank; larger wins. Written as a signed number.
using LayerRank = int32_t;

/// Selector specificity; compares lexicographically in field order.
struct Specificity {
  uint32_t ids = 0;
  uint32_t classes = 0;
  uint32_t elements = 0;
  auto operator<=>(const Specificity&) const = default;
};

/// The sort key of one declaration.
struct CascadeKey {
  CascadeLevel level = CascadeLevel::AuthorNormal;
  LayerRank layer_rank = 0;
  uint32_t scope_proximity = 0;  // steps from the @scope root; smaller is closer
  Specificity specificity{};
  uint32_t source_order = 0;  // later is larger
  bool operator==(const CascadeKey&) const = default;
};

/// The cascade's total order: level, layer rank, specificity (ids, classes,
/// elements), scope proximity reversed (closer is greater), source order.
/// Greater wins.
std::strong_ordering compare_cascade_key_axes_v0(const CascadeKey& a, const CascadeKey& b);

inline std::strong_ordering operator<=>(const CascadeKey& a, const CascadeKey& b) {
  return compare_cascade_key_axes_v0(a, b);
}

/// Ranks that break ties between keys equal across modules; larger wins.
struct ModuleRank {
  uint32_t distance_priority = 0;
  uint32_t import_order_priority = 0;
  uint32_t file_order_priority = 0;
  bool operator==(const ModuleRank&) const = default;
};

struct OpenWorldTieEvidence {
  ModuleRank module_rank{};
  bool operator==(const OpenWorldTieEvidence&) const = default;
};

/// Whether the producer could state a declaration's specificity exactly.
/// Written "exact" / "inexact".
enum class SpecificityExactness : uint8_t { Exact = 0, Inexact = 1 };

constexpr std::array<std::string_view, 2> enum_texts(SpecificityExactness) {
  return {"exact", "inexact"};
}

/// A declared value, written in the externally tagged form: unit variants as
/// bare strings, the others as one-key objects. Equality is structural.
///
/// A value nests without limit (a sheet may wrap a reference in thousands of
/// fallbacks), so copying, destroying and comparing it walk with stacks of
/// their own: the call stack stays flat however deep the value is. A copy owns
/// its composite pieces and shares its fallbacks.
struct CascadeValue {
  struct Literal {
    std::string text{};  // holds no var() reference
    bool operator==(const Literal&) const = default;
  };
  struct Composite {
    std::vector<CascadeValue> pieces{};  // literals and references, in source order
    bool operator==(const Composite&) const = default;
  };
  struct Var {
    std::string name{};
    // Absent when null. Made by `var` as a non-const value and never watched
    // through a weak_ptr: the destructor of its last owner moves out of it.
    std::shared_ptr<const CascadeValue> fallback{};
    bool operator==(const Var& other) const;
  };
  struct Initial {
    bool operator==(const Initial&) const = default;
  };
  struct Inherit {
    bool operator==(const Inherit&) const = default;
  };
  struct Indeterminate {  // cannot be known statically
    bool operator==(const Indeterminate&) const = default;
  };
  struct GuaranteedInvalid {  // a custom property that failed to resolve
    bool operator==(const GuaranteedInvalid&) const = default;
  };
  struct Unset {
    bool operator==(const Unset&) const = default;
  };
  using Variant = std::variant<Literal, Composite, Var, Initial, Inherit, Indeterminate,
                               GuaranteedInvalid, Unset>;

  Variant variant{Literal{}};

  CascadeValue() = default;
  // Implicit: an alternative (`{CascadeValue::Inherit{}}`) stands for the value holding it.
  CascadeValue(Variant alternative) : variant(std::move(alternative)) {}
  CascadeValue(const CascadeValue& other);
  CascadeValue(CascadeValue&&) noexcept = default;
  CascadeValue& operator=(const CascadeValue& other);
  CascadeValue& operator=(CascadeValue&&) noexcept = default;
  ~CascadeValue();

  /// Structural; walks nested parts and fallbacks with a stack of its own,
  /// so values nested without limit compare without a deep call stack.
  bool operator==(const CascadeValue& other) const;

  static CascadeValue literal(std::string text) { return {Literal{std::move(text)}}; }
  static CascadeValue composite(std::vector<CascadeValue> pieces) {
    return {Composite{std::move(pieces)}};
  }
  static CascadeValue var(std::string name, std::optional<CascadeValue> fallback = std::nullopt);
};

/// The abstract element selectors are matched against. The sets are ordered
/// and free of repeats by construction.
struct ElementSignature {
  std::optional<std::string> tag{};
  std::optional<std::string> id{};
  std::set<std::string> classes{};
  std::set<std::string> attributes{};
  std::set<std::string> pseudo_states{};
  bool classes_are_exact = false;
  bool attributes_are_exact = false;
  bool pseudo_states_are_exact = false;
  bool tag_is_exact = false;
  bool id_is_exact = false;
  bool operator==(const ElementSignature&) const = default;
};

/// One declaration entering the cascade. `property` compares byte for byte.
struct CascadeDeclaration {
  std::string id{};  // unique within one ranking call
  std::string property{};
  CascadeValue value{};
  CascadeKey key{};
  OpenWorldTieEvidence open_world_tie_evidence{};
  SpecificityExactness specificity_exactness = SpecificityExactness::Exact;
  bool operator==(const CascadeDeclaration&) const = default;
};

/// The proof of a decided winner: a flat copy of its identity and key.
struct CascadeProof {
  std::string declaration_id{};
  std::string property{};
  CascadeLevel level = CascadeLevel::AuthorNormal;
  LayerRank layer_rank = 0;
  uint32_t scope_proximity = 0;
  Specificity specificity{};
  ModuleRank module_rank{};
  uint32_t source_order = 0;
  bool operator==(const CascadeProof&) const = default;

  /// Copies the declaration's identity and key. The declaration must be of
  /// exact specificity ("cascade proofs require exact specificity" otherwise:
  /// a program defect).
  static CascadeProof from_declaration(const CascadeDeclaration& declaration);
};

/// The result of ranking the declarations of one property.
struct CascadeOutcome {
  struct Winner {
    CascadeDeclaration winner{};
    std::vector<CascadeDeclaration> shadowed{};  // rank order, best first
    std::shared_ptr<const CascadeProof> proof{};
    bool operator==(const Winner& other) const;
  };
  struct RankedSet {                               // some candidate has inexact specificity
    std::vector<CascadeDeclaration> candidates{};  // rank order
    bool operator==(const RankedSet&) const = default;
  };
  struct NoDeclarations {
    bool operator==(const NoDeclarations&) const = default;
  };
  std::variant<Winner, RankedSet, NoDeclarations> variant{NoDeclarations{}};
  bool operator==(const CascadeOutcome&) const = default;
};

/// Identifies an element for the query layer: a text and two numbers,
/// ordered in that order.
struct ElementIdentityV0 {
  std::string text{};
  uint64_t first = 0;
  uint64_t second = 0;
  auto operator<=>(const ElementIdentityV0&) const = default;
};

/// An element, its ancestors' identities in order, and one number.
struct ElementParentChainV0 {
  ElementIdentityV0 element{};
  std::vector<ElementIdentityV0> ancestors{};
  uint64_t tag = 0;  // the query layer's own number
  bool operator==(const ElementParentChainV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const Specificity& specificity);
void write_json(json_writer::JsonSink& sink, const CascadeKey& key);
void write_json(json_writer::JsonSink& sink, const ModuleRank& rank);
void write_json(json_writer::JsonSink& sink, const OpenWorldTieEvidence& evidence);
void write_json(json_writer::JsonSink& sink, const CascadeValue& value);
void write_json(json_writer::JsonSink& sink, const ElementSignature& element);
void write_json(json_writer::JsonSink& sink, const CascadeDeclaration& declaration);
void write_json(json_writer::JsonSink& sink, const CascadeProof& proof);

}  // namespace zavel_cascade::model
