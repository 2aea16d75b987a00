/*
 * Turns an ordered list of primitive/role pairs into two small path categories and a functor
 * between them, then reports whether that functor keeps identities and composition. The builder
 * fills the object mappings and both categories first, because the arrow mappings are found by
 * looking up through them. The application step then composes the first two arrows on each side
 * and reduces the functor to counts, composite ids and flags. Lookups are linear and the first
 * match wins, which decides what happens when a primitive or role repeats. A fixed table of
 * primitive roles is served separately, and both record types are written as JSON through field
 * tables.
 */
#include "zavel-product-hints/src/categorical.hpp"

#include "zavel-product-hints/src/categorical_record.hpp"

#include <utility>

namespace zavel_product_hints {

using json_record::constant;
using json_record::field;

namespace {

// The views refer to string literals, which live for the whole program, so the table can be
// constexpr and needs no allocation.
struct PrimitiveRoleRow {
  std::string_view primitive_kind;
  std::string_view primitive_name;
  std::string_view categorical_role;
};

// The array size is written out, so it must change with the rows: an extra row fails to compile,
// while a missing one leaves a row of empty views that would still be returned as a role.
constexpr std::array<PrimitiveRoleRow, 5> PRIMITIVE_ROLES{{
    {"ranking", "cascade_property", "cosheaf colimit witness"},
    {"proof", "prove_layer_flatten_candidate", "Beck-Chevalley origin inversion witness"},
    {"proof", "prove_scope_flatten_candidate", "scope stratification morphism witness"},
    {"proof", "prove_box_shorthand_combination", "shorthand invariant functor witness"},
    {"evaluation", "evaluate_static_supports_condition", "site-axis decidability witness"},
}};

// The prefixes keep ids in the two categories apart even when a primitive and a role share the
// same text: "a" becomes "primitive:a" on one side and "role:a" on the other.
constexpr std::string_view PRIMITIVE_OBJECT_PREFIX = "primitive:";
constexpr std::string_view ROLE_OBJECT_PREFIX = "role:";

// Reserves the exact final length so the appends need not reallocate. The separator may be empty,
// in which case this simply prefixes the second part.
std::string concatenate(std::string_view first, std::string_view separator,
                        std::string_view second) {
  std::string text;
  text.reserve(first.size() + separator.size() + second.size());
  text.append(first).append(separator).append(second);
  return text;
}

// The category free on the path of `objects`: an identity per object, then
// an arrow of `path_kind` from each object to the next.
CascadeCategoryV0 path_category(std::string_view id, std::vector<CascadeCategoryObjectV0> objects,
                                CascadeMorphismKindV0 path_kind) {
  std::vector<CascadeCategoryMorphismV0> morphisms;
  // With n objects there are n identities and n - 1 arrows, so three objects give 5 morphisms. The
  // empty case is handled apart because 2 * 0 - 1 would wrap to a huge unsigned size.
  morphisms.reserve(objects.empty() ? 0 : 2 * objects.size() - 1);
  // Identities go in before the path arrows, so a first-match search from an object to itself
  // finds the identity even if the path also holds such an arrow.
  for (const CascadeCategoryObjectV0& object : objects) {
    morphisms.push_back({.id = concatenate("id:", "", object.id),
                         .source = object.id,
                         .target = object.id,
                         .kind = CascadeMorphismKindV0::Identity});
  }
  // Comparing k + 1 with the size, instead of k with size() - 1, avoids unsigned wrap for an empty
  // list. A single object gets no arrow.
  for (std::size_t k = 0; k + 1 < objects.size(); ++k) {
    morphisms.push_back({.id = concatenate(objects[k].id, "->", objects[k + 1].id),
                         .source = objects[k].id,
                         .target = objects[k + 1].id,
                         .kind = path_kind});
  }
  // The objects can be moved only now, since both loops above copy ids out of them.
  return {.id = std::string(id), .objects = std::move(objects), .morphisms = std::move(morphisms)};
}

// The arrow of the role category that `morphism`'s image is: the first one
// joining the images of its ends; none when an end does not map or no arrow
// joins the images.
std::optional<CascadeCategoryMorphismV0> image_of(const CascadeRoleFunctorV0& functor,
                                                  const CascadeCategoryMorphismV0& morphism) {
  const std::optional<std::string> source =
      map_object_id_v0(functor.object_mappings, morphism.source);
  const std::optional<std::string> target =
      map_object_id_v0(functor.object_mappings, morphism.target);
  if (!source || !target) return std::nullopt;
  // When two neighbouring pairs share a role, the image of their arrow runs from that role to
  // itself, and the search returns the role's identity. Such an arrow therefore still counts as
  // mapped.
  return find_morphism_v0(functor.role_category.morphisms, *source, *target);
}

// Selects by kind and not by comparing ends, so an arrow between two equal neighbouring objects is
// kept. The result stays in path order, which makes the first two entries composable.
std::vector<CascadeCategoryMorphismV0> path_arrows(const CascadeCategoryV0& category) {
  std::vector<CascadeCategoryMorphismV0> arrows;
  for (const CascadeCategoryMorphismV0& morphism : category.morphisms) {
    if (morphism.kind != CascadeMorphismKindV0::Identity) arrows.push_back(morphism);
  }
  return arrows;
}

// Checks that each primitive object has an image and that both the object and its image have an
// arrow to themselves. With no objects this is true, so it can't show on its own that a functor is
// acceptable.
bool preserves_identities(const CascadeRoleFunctorV0& functor) {
  for (const CascadeCategoryObjectV0& object : functor.primitive_category.objects) {
    const std::optional<std::string> image = map_object_id_v0(functor.object_mappings, object.id);
    if (!image) return false;
    if (!find_morphism_v0(functor.primitive_category.morphisms, object.id, object.id)) return false;
    if (!find_morphism_v0(functor.role_category.morphisms, *image, *image)) return false;
  }
  return true;
}

// Both ids are empty when there is no source composite. A source id alone means the source arrows
// composed but their images did not give a matching composite.
struct Composites {
  std::optional<std::string> source_id{};
  std::optional<std::string> target_id{};
};

// The composite of the first two path arrows and, when it checks out, the
// composite of their images: it must join the images of the source
// composite's ends.
Composites compose_first_arrows(const CascadeRoleFunctorV0& functor) {
  const std::vector<CascadeCategoryMorphismV0> arrows = path_arrows(functor.primitive_category);
  // Two path arrows need at least three pairs, so shorter inputs yield no composites and are later
  // not accepted.
  if (arrows.size() < 2) return {};
  const std::optional<CascadeCategoryMorphismV0> composed =
      compose_morphisms_v0(arrows[0], arrows[1], CascadeMorphismKindV0::SourceComposite);
  if (!composed) return {};
  // The source id is recorded before the images are examined, so it is still reported when the
  // target side fails.
  Composites composites{.source_id = composed->id};
  const std::optional<std::string> x = map_object_id_v0(functor.object_mappings, composed->source);
  const std::optional<std::string> y = map_object_id_v0(functor.object_mappings, composed->target);
  const std::optional<CascadeCategoryMorphismV0> first = image_of(functor, arrows[0]);
  const std::optional<CascadeCategoryMorphismV0> second = image_of(functor, arrows[1]);
  if (!x || !y || !first || !second) return composites;
  const std::optional<CascadeCategoryMorphismV0> composed_image =
      compose_morphisms_v0(*first, *second, CascadeMorphismKindV0::TargetComposite);
  // For pairs (a, x), (b, y), (c, z) the images are x to y and y to z. Their composite runs from x
  // to z, matching the images of a and c, and its id is "role:x->role:y;role:y->role:z".
  if (composed_image && composed_image->source == *x && composed_image->target == *y) {
    composites.target_id = composed_image->id;
  }
  return composites;
}

}  // namespace

std::vector<CascadePrimitiveRoleV0> cascade_primitive_roles_v0() {
  std::vector<CascadePrimitiveRoleV0> roles;
  roles.reserve(PRIMITIVE_ROLES.size());
  for (const PrimitiveRoleRow& row : PRIMITIVE_ROLES) {
    roles.push_back({.primitive_kind = std::string(row.primitive_kind),
                     .primitive_name = std::string(row.primitive_name),
                     .categorical_role = std::string(row.categorical_role)});
  }
  return roles;
}

// Pairs are taken in order, and that order alone defines the arrows of both categories. Repeated
// primitives are not merged: each pair adds an object and a mapping, but lookups use the first
// mapping for that primitive.
CascadeRoleFunctorV0
build_cascade_role_functor_v0(std::span<const CascadePrimitiveRolePairV0> pairs) {
  std::vector<CascadeCategoryObjectV0> primitives;
  std::vector<CascadeCategoryObjectV0> roles;
  CascadeRoleFunctorV0 functor;
  primitives.reserve(pairs.size());
  roles.reserve(pairs.size());
  functor.object_mappings.reserve(pairs.size());
  for (const CascadePrimitiveRolePairV0& pair : pairs) {
    primitives.push_back({.id = concatenate(PRIMITIVE_OBJECT_PREFIX, "", pair.primitive),
                          .kind = CascadeCategoryObjectKindV0::Primitive});
    roles.push_back({.id = concatenate(ROLE_OBJECT_PREFIX, "", pair.role),
                     .kind = CascadeCategoryObjectKindV0::Role});
    // The ids are copied from the entries just pushed, so mappings and objects agree exactly. This
    // must happen before the vectors are moved into the categories.
    functor.object_mappings.push_back(
        {.source_object_id = primitives.back().id, .target_object_id = roles.back().id});
  }
  functor.primitive_category = path_category(PRIMITIVE_CATEGORY_ID, std::move(primitives),
                                             CascadeMorphismKindV0::PrimitivePrecedes);
  functor.role_category =
      path_category(ROLE_CATEGORY_ID, std::move(roles), CascadeMorphismKindV0::RolePrecedes);
  // Needs the object mappings and both categories in place, because image_of reads them from the
  // functor.
  for (const CascadeCategoryMorphismV0& arrow : path_arrows(functor.primitive_category)) {
    const std::optional<CascadeCategoryMorphismV0> image = image_of(functor, arrow);
    // An arrow without an image is left out, so there may be fewer mappings than arrows. For (a,
    // x), (b, y), (a, z), the arrow b to a looks for y to x, since a maps to its first role x. The
    // role path holds only x to y and y to z, so one mapping remains.
    if (!image) continue;
    functor.morphism_mappings.push_back({.source_morphism_id = arrow.id,
                                         .target_morphism_id = image->id,
                                         .source = arrow.source,
                                         .target = arrow.target,
                                         .mapped_source = image->source,
                                         .mapped_target = image->target});
  }
  return functor;
}

CascadeFunctorApplicationV0
apply_cascade_role_mapping_functor_v0(std::string functor_id, std::string product,
                                      std::span<const CascadePrimitiveRolePairV0> pairs) {
  const CascadeRoleFunctorV0 functor = build_cascade_role_functor_v0(pairs);
  Composites composites = compose_first_arrows(functor);
  // The functor id and product are both strings, and the parameters come in the opposite order to
  // these fields, so a swap would compile unnoticed.
  CascadeFunctorApplicationV0 application{
      .product = std::move(product),
      .functor_id = std::move(functor_id),
      .object_mapping_count = functor.object_mappings.size(),
      .morphism_mapping_count = functor.morphism_mappings.size(),
      .composed_source_morphism_id = std::move(composites.source_id),
      .composed_target_morphism_id = std::move(composites.target_id),
      .identity_preserved = preserves_identities(functor),
  };
  // Reads the ids from the application, since those in composites have been moved from. Only the
  // composite of the first two arrows is tested; later arrows affect just the mapping count.
  application.composition_preserved = application.composed_source_morphism_id.has_value() &&
                                      application.composed_target_morphism_id.has_value();
  application.accepted = application.identity_preserved && application.composition_preserved &&
                         application.morphism_mapping_count > 0;
  return application;
}

// Returns a copy of the target id, so the result does not depend on the lifetime of the mappings.
// If a source id occurs more than once, its earliest mapping is used.
std::optional<std::string> map_object_id_v0(std::span<const CascadeFunctorObjectMappingV0> mappings,
                                            std::string_view source_object_id) {
  for (const CascadeFunctorObjectMappingV0& mapping : mappings) {
    if (mapping.source_object_id == source_object_id) return mapping.target_object_id;
  }
  return std::nullopt;
}

// Matches on the ends alone and ignores the kind, so callers that need a particular kind among
// parallel arrows must rely on the order of the list.
std::optional<CascadeCategoryMorphismV0>
find_morphism_v0(std::span<const CascadeCategoryMorphismV0> morphisms, std::string_view source,
                 std::string_view target) {
  for (const CascadeCategoryMorphismV0& morphism : morphisms) {
    if (morphism.source == source && morphism.target == target) return morphism;
  }
  return std::nullopt;
}

// Composes in path order, f first and then g, and gives nothing unless f ends where g starts.
// Identities are not simplified away: composing with one still yields a new morphism with both ids
// joined by ";".
std::optional<CascadeCategoryMorphismV0> compose_morphisms_v0(const CascadeCategoryMorphismV0& f,
                                                              const CascadeCategoryMorphismV0& g,
                                                              CascadeMorphismKindV0 kind) {
  if (f.target != g.source) return std::nullopt;
  return CascadeCategoryMorphismV0{.product = std::string(CATEGORY_MORPHISM_COMPOSITION_PRODUCT),
                                   .id = concatenate(f.id, ";", g.id),
                                   .source = f.source,
                                   .target = g.target,
                                   .kind = kind};
}

using Role = CascadePrimitiveRoleV0;
// The product here is a fixed constant for every role record, while the other three values are
// read from the record through member pointers.
static constexpr auto PRIMITIVE_ROLE = json_record::table<Role>(
    categorical_head(CASCADE_PRIMITIVE_ROLE_PRODUCT), field("primitiveKind", &Role::primitive_kind),
    field("primitiveName", &Role::primitive_name),
    field("categoricalRole", &Role::categorical_role));

using Application = CascadeFunctorApplicationV0;
// Here the product comes from the record, as the caller supplies it. The two category ids are
// constants not stored in the application, and they are the same ones the builder gives its
// categories.
static constexpr auto FUNCTOR_APPLICATION = json_record::table<Application>(
    categorical_head(field("product", &Application::product)),
    field("functorId", &Application::functor_id),
    constant("sourceCategoryId", PRIMITIVE_CATEGORY_ID),
    constant("targetCategoryId", ROLE_CATEGORY_ID),
    field("objectMappingCount", &Application::object_mapping_count),
    field("morphismMappingCount", &Application::morphism_mapping_count),
    field("composedSourceMorphismId", &Application::composed_source_morphism_id),
    field("composedTargetMorphismId", &Application::composed_target_morphism_id),
    field("identityPreserved", &Application::identity_preserved),
    field("compositionPreserved", &Application::composition_preserved),
    field("accepted", &Application::accepted));

void write_json(json_writer::JsonSink& sink, const CascadePrimitiveRoleV0& role) {
  json_record::write_object(sink, role, PRIMITIVE_ROLE);
}

void write_json(json_writer::JsonSink& sink, const CascadeFunctorApplicationV0& application) {
  json_record::write_object(sink, application, FUNCTOR_APPLICATION);
}

}  // namespace zavel_product_hints
