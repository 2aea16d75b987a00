/*
 * Checks how a list of primitive-and-role pairs becomes two path categories and a functor between
 * them, both as records and as exact JSON. Pairs turn into objects, neighbouring pairs into
 * arrows, and the first two arrows into a composite, on the primitive side and on the role side.
 * Lookups settle on the first match, so repeated primitives or roles decide which arrow an image
 * becomes, and several rows here turn on that. The tests share no state: records are built afresh
 * and compared whole, by field or as text.
 */
#include "zavel-product-hints/src/categorical.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zavel_product_hints::categorical_test {

using Pairs = std::vector<CascadePrimitiveRolePairV0>;

// Renders one record through its own `write_json` overload into a fresh writer. The compact layout
// puts no white space between tokens, so the expected texts below have none either, and they fix
// the key order as well.
template <class Record> std::string json_text(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

CascadeFunctorApplicationV0 apply(const Pairs& pairs) {
  return apply_cascade_role_mapping_functor_v0("functor", "product", pairs);
}

// Vector equality compares order too. Code that takes the first role, as the next test does with
// `front()`, relies on `cascade_property` staying first.
TEST(CascadePrimitiveRoles, ListsTheFivePrimitivesInOrder) {
  const std::vector<CascadePrimitiveRoleV0> expected = {
      {"ranking", "cascade_property", "cosheaf colimit witness"},
      {"proof", "prove_layer_flatten_candidate", "Beck-Chevalley origin inversion witness"},
      {"proof", "prove_scope_flatten_candidate", "scope stratification morphism witness"},
      {"proof", "prove_box_shorthand_combination", "shorthand invariant functor witness"},
      {"evaluation", "evaluate_static_supports_condition", "site-axis decidability witness"},
  };
  EXPECT_EQ(cascade_primitive_roles_v0(), expected);
}

TEST(CascadePrimitiveRoles, WritesTheCategoricalHeadThenTheRole) {
  EXPECT_EQ(json_text(cascade_primitive_roles_v0().front()),
            R"({"schemaVersion":"0","product":"zavel-categorical.cascade-primitive-role",)"
            R"("layerMarker":"categorical-semantic","featureGate":"categorical-evidence",)"
            R"("primitiveKind":"ranking","primitiveName":"cascade_property",)"
            R"("categoricalRole":"cosheaf colimit witness"})");
}

// For n pairs the table expects n objects, repeats included, and n - 1 arrows, or 0 arrows for no
// pairs. A composite takes two arrows and so three pairs: a, b, c give a->b and b->c, joined by
// ";" into one id.
TEST(CascadeRoleMappingFunctor, ChecksIdentitiesAndTheFirstComposite) {
  struct Case {
    std::string name;
    Pairs pairs;
    uint64_t morphism_mapping_count;
    std::optional<std::string> composed_source;
    std::optional<std::string> composed_target;
    bool accepted;
  };
  // In the last row the three pairs share the key primitive:a, whose first mapping is role:x. Both
  // arrows therefore map to id:role:x, and role:y and role:z stay unreached.
  const std::vector<Case> cases = {
      {"no pairs", {}, 0, std::nullopt, std::nullopt, false},
      {"one pair: no arrow to map", {{"a", "x"}}, 0, std::nullopt, std::nullopt, false},
      {"two pairs: one arrow, no composite",
       {{"a", "x"}, {"b", "y"}},
       1,
       std::nullopt,
       std::nullopt,
       false},
      {"three pairs",
       {{"a", "x"}, {"b", "y"}, {"c", "z"}},
       2,
       "primitive:a->primitive:b;primitive:b->primitive:c",
       "role:x->role:y;role:y->role:z",
       true},
      // The first arrow's image joins role:x to itself, and the identity
      // comes before the path arrow role:x->role:x.
      {"two primitives share a role",
       {{"a", "x"}, {"b", "x"}, {"c", "y"}},
       2,
       "primitive:a->primitive:b;primitive:b->primitive:c",
       "id:role:x;role:x->role:y",
       true},
      {"one primitive twice", {{"a", "x"}, {"a", "y"}}, 1, std::nullopt, std::nullopt, false},
      {"one primitive three times",
       {{"a", "x"}, {"a", "y"}, {"a", "z"}},
       2,
       "primitive:a->primitive:a;primitive:a->primitive:a",
       "id:role:x;id:role:x",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CascadeFunctorApplicationV0 application = apply(c.pairs);
    EXPECT_EQ(application.object_mapping_count, c.pairs.size());
    EXPECT_EQ(application.morphism_mapping_count, c.morphism_mapping_count);
    EXPECT_EQ(application.composed_source_morphism_id, c.composed_source);
    EXPECT_EQ(application.composed_target_morphism_id, c.composed_target);
    // Holds even for the empty list, so the rejected rows are rejected for want of a composite,
    // not for an identity.
    EXPECT_TRUE(application.identity_preserved);
    EXPECT_EQ(application.composition_preserved, c.composed_target.has_value());
    EXPECT_EQ(application.accepted, c.accepted);
  }
}

// Nothing is merged: giving primitive:a twice yields two equal objects and two equal identities,
// followed by one path arrow from the first to the second, here a loop.
TEST(CascadeRoleMappingFunctor, BuildsPathCategoriesWithIdentitiesFirst) {
  const CascadeRoleFunctorV0 functor = build_cascade_role_functor_v0(Pairs{{"a", "x"}, {"a", "y"}});
  using Kind = CascadeMorphismKindV0;
  const CascadeCategoryV0 primitives{
      .id = "cascade-primitives",
      .objects = {{"primitive:a", CascadeCategoryObjectKindV0::Primitive},
                  {"primitive:a", CascadeCategoryObjectKindV0::Primitive}},
      .morphisms = {
          {.id = "id:primitive:a", .source = "primitive:a", .target = "primitive:a"},
          {.id = "id:primitive:a", .source = "primitive:a", .target = "primitive:a"},
          {.id = "primitive:a->primitive:a",
           .source = "primitive:a",
           .target = "primitive:a",
           .kind = Kind::PrimitivePrecedes},
      }};
  // The two roles differ, so the path arrow role:x->role:y exists, yet the functor does not use
  // it: both ends of the primitive loop land on role:x.
  const CascadeCategoryV0 roles{.id = "categorical-roles",
                                .objects = {{"role:x", CascadeCategoryObjectKindV0::Role},
                                            {"role:y", CascadeCategoryObjectKindV0::Role}},
                                .morphisms = {
                                    {.id = "id:role:x", .source = "role:x", .target = "role:x"},
                                    {.id = "id:role:y", .source = "role:y", .target = "role:y"},
                                    {.id = "role:x->role:y",
                                     .source = "role:x",
                                     .target = "role:y",
                                     .kind = Kind::RolePrecedes},
                                }};
  EXPECT_EQ(functor.primitive_category, primitives);
  EXPECT_EQ(functor.role_category, roles);
  const std::vector<CascadeFunctorObjectMappingV0> objects = {{"primitive:a", "role:x"},
                                                              {"primitive:a", "role:y"}};
  EXPECT_EQ(functor.object_mappings, objects);
  // Both ends map through the first mapping of primitive:a.
  const std::vector<CascadeFunctorMorphismMappingV0> arrows = {
      {"primitive:a->primitive:a", "id:role:x", "primitive:a", "primitive:a", "role:x", "role:x"}};
  EXPECT_EQ(functor.morphism_mappings, arrows);
}

TEST(CascadeRoleMappingFunctor, MapsEachPathArrowToTheFirstArrowBetweenItsImages) {
  const CascadeRoleFunctorV0 functor =
      build_cascade_role_functor_v0(Pairs{{"a", "x"}, {"b", "x"}, {"c", "y"}});
  // Read a row as source arrow, target arrow, the source arrow's two ends, then the images of
  // those ends. For b->c the ends map to role:x and role:y, which role:x->role:y joins.
  const std::vector<CascadeFunctorMorphismMappingV0> arrows = {
      {"primitive:a->primitive:b", "id:role:x", "primitive:a", "primitive:b", "role:x", "role:x"},
      {"primitive:b->primitive:c", "role:x->role:y", "primitive:b", "primitive:c", "role:x",
       "role:y"},
  };
  EXPECT_EQ(functor.morphism_mappings, arrows);
}

TEST(CascadeCategoryMorphisms, FindMapAndComposeTakeTheFirstMatch) {
  using Kind = CascadeMorphismKindV0;
  const std::vector<CascadeCategoryMorphismV0> morphisms = {
      {.id = "id:o", .source = "o", .target = "o"},
      {.id = "o->o", .source = "o", .target = "o", .kind = Kind::RolePrecedes},
      {.id = "o->p", .source = "o", .target = "p", .kind = Kind::RolePrecedes},
  };
  // Two arrows join o to itself and the one listed earlier wins, so the order of a category's
  // arrows, identities first, decides the answer.
  EXPECT_EQ(find_morphism_v0(morphisms, "o", "o"), morphisms[0]);
  EXPECT_EQ(find_morphism_v0(morphisms, "o", "p"), morphisms[2]);
  EXPECT_EQ(find_morphism_v0(morphisms, "p", "o"), std::nullopt);

  const std::vector<CascadeFunctorObjectMappingV0> mappings = {{"a", "x"}, {"a", "y"}};
  EXPECT_EQ(map_object_id_v0(mappings, "a"), "x");
  EXPECT_EQ(map_object_id_v0(mappings, "x"), std::nullopt);

  // The first arrow ends at o, where the second starts, so they compose: source from the first,
  // target from the second, ids joined in that order. An identity is not dropped, giving id:o;o->p
  // rather than o->p, and the kind is the one passed in.
  EXPECT_EQ(compose_morphisms_v0(morphisms[0], morphisms[2], Kind::TargetComposite),
            (CascadeCategoryMorphismV0{.product = "zavel-categorical.category-morphism-composition",
                                       .id = "id:o;o->p",
                                       .source = "o",
                                       .target = "p",
                                       .kind = Kind::TargetComposite}));
  // Swapped, the first arrow ends at p but the second starts at o, so there is no composite.
  EXPECT_EQ(compose_morphisms_v0(morphisms[2], morphisms[0], Kind::SourceComposite), std::nullopt);
}

TEST(CascadeRoleMappingFunctor, WritesEveryKeyWithNullForAMissingComposite) {
  struct Case {
    Pairs pairs;
    std::string expected;
  };
  // Shared by both cases: the id and product passed to the call come out unchanged, and the
  // category ids do not depend on the pairs.
  const std::string head =
      R"({"schemaVersion":"0","product":"zavel-checker.categorical-cascade-role-functor",)"
      R"("layerMarker":"categorical-semantic","featureGate":"categorical-evidence",)"
      R"("functorId":"checker-cascade-role-functor:m","sourceCategoryId":"cascade-primitives",)"
      R"("targetCategoryId":"categorical-roles",)";
  const std::vector<Case> cases = {
      {{},
       head + R"("objectMappingCount":0,"morphismMappingCount":0,)"
              R"("composedSourceMorphismId":null,"composedTargetMorphismId":null,)"
              R"("identityPreserved":true,"compositionPreserved":false,"accepted":false})"},
      {{{"a", "x"}, {"b", "y"}, {"c", "z"}},
       head + R"("objectMappingCount":3,"morphismMappingCount":2,)"
              R"("composedSourceMorphismId":"primitive:a->primitive:b;primitive:b->primitive:c",)"
              R"("composedTargetMorphismId":"role:x->role:y;role:y->role:z",)"
              R"("identityPreserved":true,"compositionPreserved":true,"accepted":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pairs.size());
    EXPECT_EQ(json_text(apply_cascade_role_mapping_functor_v0(
                  "checker-cascade-role-functor:m",
                  "zavel-checker.categorical-cascade-role-functor", c.pairs)),
              c.expected);
  }
}

}  // namespace zavel_product_hints::categorical_test
