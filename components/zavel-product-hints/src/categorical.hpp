// The categorical view of the cascade: the engine's cascade primitives (the
// ranking, the layer, scope and box-shorthand proofs, static @supports
// evaluation) as objects of one small category, the roles they play as
// objects of a second, and the functor that a list of (primitive, role)
// pairs defines between them, checked for preserving identities and the
// composite of its first two arrows.
//
// Both categories are free on a path: one object per pair, in pair order
// (repeats kept), an identity per object, then one arrow from each object to
// the next. Identities come before the path arrows, so where an arrow's image
// joins an object to itself, the identity is the image found first.
//
// Every record carries the header schema "0", layer marker
// `CATEGORICAL_LAYER_MARKER` and feature gate `CATEGORICAL_FEATURE_GATE`;
// the fixed parts of it are constants here, not members.
//
// Invariants: nothing here fails; a step of the functor that does not check
// out only lowers the counts and flags of its application. Every function is
// pure and may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_product_hints {

inline constexpr std::string_view CATEGORICAL_SCHEMA_VERSION = "0";
inline constexpr std::string_view CATEGORICAL_LAYER_MARKER = "categorical-semantic";
inline constexpr std::string_view CATEGORICAL_FEATURE_GATE = "categorical-evidence";

/// Products of the categorical records.
inline constexpr std::string_view CASCADE_PRIMITIVE_ROLE_PRODUCT =
    "zavel-categorical.cascade-primitive-role";
inline constexpr std::string_view CATEGORY_OBJECT_PRODUCT = "zavel-categorical.category-object";
inline constexpr std::string_view CATEGORY_MORPHISM_PRODUCT = "zavel-categorical.category-morphism";
inline constexpr std::string_view CATEGORY_MORPHISM_COMPOSITION_PRODUCT =
    "zavel-categorical.category-morphism-composition";
inline constexpr std::string_view CASCADE_CATEGORY_PRODUCT = "zavel-categorical.cascade-category";
inline constexpr std::string_view FUNCTOR_OBJECT_MAPPING_PRODUCT =
    "zavel-categorical.functor-object-mapping";
inline constexpr std::string_view FUNCTOR_MORPHISM_MAPPING_PRODUCT =
    "zavel-categorical.functor-morphism-mapping";

/// Ids of the two categories of the role-mapping functor.
inline constexpr std::string_view PRIMITIVE_CATEGORY_ID = "cascade-primitives";
inline constexpr std::string_view ROLE_CATEGORY_ID = "categorical-roles";

/// One cascade primitive of the engine and the witness role it plays
/// (product `CASCADE_PRIMITIVE_ROLE_PRODUCT`).
struct CascadePrimitiveRoleV0 {
  std::string primitive_kind{};  // "ranking", "proof" or "evaluation"
  std::string primitive_name{};  // the engine operation that is the primitive
  std::string categorical_role{};
  bool operator==(const CascadePrimitiveRoleV0&) const = default;
};

/// The five primitives of the engine, in their fixed order: the cascade
/// ranking, the layer, scope and box-shorthand proofs, and static @supports
/// evaluation.
std::vector<CascadePrimitiveRoleV0> cascade_primitive_roles_v0();

/// One pair of a role mapping: a primitive's name and the role it is said to
/// play.
struct CascadePrimitiveRolePairV0 {
  std::string primitive{};
  std::string role{};
  bool operator==(const CascadePrimitiveRolePairV0&) const = default;
};

/// Written "primitive", "role".
enum class CascadeCategoryObjectKindV0 : uint8_t { Primitive = 0, Role = 1 };

constexpr std::array<std::string_view, 2> enum_texts(CascadeCategoryObjectKindV0) {
  return {"primitive", "role"};
}

/// An object of a category (product `CATEGORY_OBJECT_PRODUCT`): "primitive:"
/// or "role:" and the pair's text.
struct CascadeCategoryObjectV0 {
  std::string id{};
  CascadeCategoryObjectKindV0 kind = CascadeCategoryObjectKindV0::Primitive;
  bool operator==(const CascadeCategoryObjectV0&) const = default;
};

/// Written "identity", "primitive-precedes", "role-precedes",
/// "source-composite", "target-composite".
enum class CascadeMorphismKindV0 : uint8_t {
  Identity = 0,
  PrimitivePrecedes = 1,  // from a primitive to the next one
  RolePrecedes = 2,       // from a role to the next one
  SourceComposite = 3,    // of two arrows of the primitive category
  TargetComposite = 4,    // of their images among the roles
};

constexpr std::array<std::string_view, 5> enum_texts(CascadeMorphismKindV0) {
  return {"identity", "primitive-precedes", "role-precedes", "source-composite",
          "target-composite"};
}

/// An arrow between two objects of a category: an identity ("id:" + object
/// id), a path arrow (source id + "->" + target id) or a composite (f's id +
/// ";" + g's id, product `CATEGORY_MORPHISM_COMPOSITION_PRODUCT`).
struct CascadeCategoryMorphismV0 {
  std::string product{CATEGORY_MORPHISM_PRODUCT};
  std::string id{};
  std::string source{};  // object ids
  std::string target{};
  CascadeMorphismKindV0 kind = CascadeMorphismKindV0::Identity;
  bool operator==(const CascadeCategoryMorphismV0&) const = default;
};

/// A category (product `CASCADE_CATEGORY_PRODUCT`): its objects in pair
/// order, its identities in object order and then its path arrows.
struct CascadeCategoryV0 {
  std::string id{};
  std::vector<CascadeCategoryObjectV0> objects{};
  std::vector<CascadeCategoryMorphismV0> morphisms{};
  bool operator==(const CascadeCategoryV0&) const = default;
};

/// Where the functor sends one object (product `FUNCTOR_OBJECT_MAPPING_PRODUCT`).
struct CascadeFunctorObjectMappingV0 {
  std::string source_object_id{};
  std::string target_object_id{};
  bool operator==(const CascadeFunctorObjectMappingV0&) const = default;
};

/// Where the functor sends one arrow (product
/// `FUNCTOR_MORPHISM_MAPPING_PRODUCT`): the arrow's ends and their images.
struct CascadeFunctorMorphismMappingV0 {
  std::string source_morphism_id{};
  std::string target_morphism_id{};
  std::string source{};
  std::string target{};
  std::string mapped_source{};
  std::string mapped_target{};
  bool operator==(const CascadeFunctorMorphismMappingV0&) const = default;
};

/// The two categories a list of pairs defines and the functor between them.
/// `morphism_mappings` holds the path arrows of the primitive category whose
/// image was found, in arrow order; identities are not among them.
struct CascadeRoleFunctorV0 {
  CascadeCategoryV0 primitive_category{};
  CascadeCategoryV0 role_category{};
  std::vector<CascadeFunctorObjectMappingV0> object_mappings{};  // one per pair, in order
  std::vector<CascadeFunctorMorphismMappingV0> morphism_mappings{};
  bool operator==(const CascadeRoleFunctorV0&) const = default;
};

/// Builds both categories from `pairs` and maps the primitive category's path
/// arrows: an arrow whose ends both map and whose image ends are joined by an
/// arrow of the role category (the first such) is mapped to that arrow.
CascadeRoleFunctorV0
build_cascade_role_functor_v0(std::span<const CascadePrimitiveRolePairV0> pairs);

/// The verdict on one role mapping; `product` and `functor_id` are the
/// caller's. The categories are `PRIMITIVE_CATEGORY_ID` and
/// `ROLE_CATEGORY_ID`.
struct CascadeFunctorApplicationV0 {
  std::string product{};
  std::string functor_id{};
  uint64_t object_mapping_count = 0;
  uint64_t morphism_mapping_count = 0;  // path arrows that could be mapped
  /// The composite of the first two path arrows; none with fewer than two.
  std::optional<std::string> composed_source_morphism_id{};
  /// The composite of their images, when it joins the images of the source
  /// composite's ends.
  std::optional<std::string> composed_target_morphism_id{};
  /// Every object maps and has an arrow to itself, as does its image (true
  /// for no pairs).
  bool identity_preserved = false;
  bool composition_preserved = false;  // both composites exist
  /// Identities and composition preserved, and at least one arrow mapped.
  bool accepted = false;
  bool operator==(const CascadeFunctorApplicationV0&) const = default;
};

/// Builds the functor of `pairs` (see `build_cascade_role_functor_v0`) and
/// checks it. No pairs give identities preserved but nothing else; two give
/// one mapped arrow and no composite, so neither is accepted.
CascadeFunctorApplicationV0
apply_cascade_role_mapping_functor_v0(std::string functor_id, std::string product,
                                      std::span<const CascadePrimitiveRolePairV0> pairs);

/// The target of the first mapping whose source is `source_object_id`; none
/// when no mapping has it.
std::optional<std::string> map_object_id_v0(std::span<const CascadeFunctorObjectMappingV0> mappings,
                                            std::string_view source_object_id);

/// The first morphism of `morphisms`, of any kind, from `source` to
/// `target`; none when there is none.
std::optional<CascadeCategoryMorphismV0>
find_morphism_v0(std::span<const CascadeCategoryMorphismV0> morphisms, std::string_view source,
                 std::string_view target);

/// `f` and then `g` as one morphism of kind `kind` (product
/// `CATEGORY_MORPHISM_COMPOSITION_PRODUCT`); none unless `f` ends where `g`
/// starts.
std::optional<CascadeCategoryMorphismV0> compose_morphisms_v0(const CascadeCategoryMorphismV0& f,
                                                              const CascadeCategoryMorphismV0& g,
                                                              CascadeMorphismKindV0 kind);

void write_json(json_writer::JsonSink& sink, const CascadePrimitiveRoleV0& role);
void write_json(json_writer::JsonSink& sink, const CascadeFunctorApplicationV0& application);

}  // namespace zavel_product_hints
