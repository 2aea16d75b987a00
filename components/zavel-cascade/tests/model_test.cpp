/*
 * Pins down how cascade keys are ordered, how cascade records turn into JSON, and how nested
 * cascade values behave when copied, assigned and destroyed. The JSON tests pass a record through
 * json_of and compare the exact text, so key order and explicit nulls are part of the contract.
 * The value tests build chains 100000 levels deep and run them on a deliberately small stack,
 * which only code that does not recurse per level survives. A last test checks which parts of a
 * declaration reach its proof.
 */
#include "zavel-cascade/src/model.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zavel_cascade::model {
namespace {

// The compact layout adds no whitespace, so the expected strings in the tests can be compared byte
// for byte.
template <class Record> std::string json_of(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

TEST(CascadeKeyOrder, AxesInCascadeOrder) {
  const CascadeKey base{.level = CascadeLevel::AuthorNormal, .specificity = {0, 1, 0}};
  struct Case {
    const char* name;
    CascadeKey greater;
    CascadeKey lesser;
  };
  // Works on a copy of the base key, so each side of a row differs from the base only in the axes
  // its own lambda sets.
  const auto with = [&](auto change) {
    CascadeKey key = base;
    change(key);
    return key;
  };
  // Rows that set two axes against each other show which one is compared first. With specificity
  // {0, 2, 0} at proximity 5 against {0, 1, 0} at proximity 0, the first key wins although its
  // scope is farther away, so proximity counts only once specificity ties.
  const std::vector<Case> cases{
      {"important beats inline", with([](auto& k) { k.level = CascadeLevel::AuthorImportant; }),
       with([](auto& k) { k.level = CascadeLevel::InlineNormal; })},
      {"transition beats all", with([](auto& k) { k.level = CascadeLevel::Transition; }),
       with([](auto& k) {
         // The lesser key gets a very high specificity to show that the level is decided first and
         // nothing below it can make up for a lower level.
         k.level = CascadeLevel::UserAgentImportant;
         k.specificity = {9, 9, 9};
       })},
      {"layer -1 loses to 0", base, with([](auto& k) { k.layer_rank = -1; })},
      {"specificity before proximity", with([](auto& k) {
         k.specificity = {0, 2, 0};
         k.scope_proximity = 5;
       }),
       with([](auto& k) { k.scope_proximity = 0; })},
      {"closer scope wins", with([](auto& k) { k.scope_proximity = 1; }),
       with([](auto& k) { k.scope_proximity = 3; })},
      {"elements before proximity", with([](auto& k) {
         k.specificity.elements = 1;
         k.scope_proximity = 4;
       }),
       base},
      {"later source wins", with([](auto& k) { k.source_order = 2; }), base},
  };
  for (const Case& c : cases) {
    // The named comparison and the operator are called with their arguments in opposite order, so
    // the two must agree on the direction as well as on the result.
    EXPECT_EQ(compare_cascade_key_axes_v0(c.greater, c.lesser), std::strong_ordering::greater)
        << c.name;
    EXPECT_TRUE(c.lesser < c.greater) << c.name;
  }
  EXPECT_EQ(compare_cascade_key_axes_v0(base, base), std::strong_ordering::equal);
}

TEST(CascadeJson, RecordsInTheirKeyOrder) {
  CascadeDeclaration declaration{
      .id = "d1",
      .property = "color",
      .value = CascadeValue::var("x"),
      .key = {.level = CascadeLevel::AuthorImportant, .layer_rank = -1, .source_order = 3},
      .specificity_exactness = SpecificityExactness::Inexact};
  // Members left at their defaults are still written: a missing fallback appears as null, and the
  // scope proximity, specificity and module rank appear as zeros.
  EXPECT_EQ(json_of(declaration),
            R"({"id":"d1","property":"color","value":{"var":{"name":"x","fallback":null}},)"
            R"("key":{"level":"authorImportant","layerRank":-1,"scopeProximity":0,)"
            R"("specificity":{"ids":0,"classes":0,"elements":0},"sourceOrder":3},)"
            R"("openWorldTieEvidence":{"moduleRank":{"distancePriority":0,)"
            R"("importOrderPriority":0,"fileOrderPriority":0}},"specificityExactness":"inexact"})");
}

TEST(CascadeJson, ValueVariants) {
  struct Case {
    CascadeValue value;
    const char* json;
  };
  // Keyword values are written as bare strings, while literals, variables and composites become
  // objects with one key. In the keyword rows the inner braces fill the variant and the outer ones
  // the value around it.
  const std::vector<Case> cases{
      {CascadeValue::literal("red"), R"({"literal":"red"})"},
      {{CascadeValue::Initial{}}, R"("initial")"},
      {{CascadeValue::Unset{}}, R"("unset")"},
      {{CascadeValue::GuaranteedInvalid{}}, R"("guaranteedInvalid")"},
      {CascadeValue::var("a", CascadeValue::var("b", CascadeValue::literal("1px"))),
       R"({"var":{"name":"a","fallback":{"var":{"name":"b","fallback":{"literal":"1px"}}}}})"},
      {CascadeValue::composite(
           {CascadeValue::literal("1px "), CascadeValue::var("gap"), {CascadeValue::Inherit{}}}),
       R"({"composite":[{"literal":"1px "},{"var":{"name":"gap","fallback":null}},"inherit"]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_of(c.value), c.json);
}

TEST(CascadeJson, DeeplyNestedFallbacksNeedNoDeepStack) {
  CascadeValue value = CascadeValue::literal("x");
  for (int i = 0; i < 100000; ++i) value = CascadeValue::var("v", std::move(value));
  const std::string json = json_of(value);
  // Each variable opens two braces, one for the value and one for the object under "var", and the
  // innermost literal opens one. Two levels would give 5, and 100000 levels give 200001.
  EXPECT_EQ(std::count(json.begin(), json.end(), '{'), 2 * 100000 + 1);
}

// A composite of one part, without the copy an initializer list would make.
CascadeValue wrap(CascadeValue part) {
  std::vector<CascadeValue> pieces;
  pieces.push_back(std::move(part));
  return CascadeValue::composite(std::move(pieces));
}

TEST(CascadeValue, CopiesOwnPiecesAndShareFallbacks) {
  const CascadeValue reference = CascadeValue::var("a", CascadeValue::literal("1"));
  const CascadeValue value = CascadeValue::composite({CascadeValue::literal("x"), reference});
  CascadeValue copy = value;
  std::vector<CascadeValue>& pieces = std::get<CascadeValue::Composite>(copy.variant).pieces;
  // `pieces` refers into `copy`, so this write must change the copy alone. The original still
  // starts with "x" because each composite owns its own list.
  pieces.front() = CascadeValue::literal("y");
  EXPECT_EQ(std::get<CascadeValue::Composite>(value.variant).pieces.front(),
            CascadeValue::literal("x"));
  EXPECT_EQ(std::get<CascadeValue::Var>(pieces.back().variant).fallback,
            std::get<CascadeValue::Var>(reference.variant).fallback);
  // A part assigned over the value holding it.
  copy = pieces.back();
  // The assigned part lived inside the list that the assignment replaces, so it has to be secured
  // before the old list goes away. `pieces` no longer refers to a live list from here on.
  EXPECT_EQ(copy, reference);
}

// Runs `work` on a thread with a stack far too small for a walk that
// recurses once per level of the deep values below, so that such a walk
// crashes under every compiler, not only where its frames are large.
template <class Work> void run_on_small_stack(Work work) {
  // This leaves 262144 bytes for 100000 levels, under 3 bytes a level, so even the smallest stack
  // frame per level would overflow.
  constexpr std::size_t STACK_BYTES = 256 * 1024;
  pthread_attr_t attributes;
  // A failed ASSERT returns from this helper only, not from the test that called it, and the work
  // is then not run.
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, STACK_BYTES), 0);
  pthread_t thread;
  // The lambda captures nothing, so it converts to the plain function pointer that pthread_create
  // takes. The work itself travels through the void pointer.
  const auto run = [](void* work) -> void* {
    (*static_cast<Work*>(work))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, &work), 0);
  // The thread uses `work` through its address in this frame, so the function must not return
  // before the thread has ended.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(CascadeValue, DeepValuesCopyAndDropWithoutDeepStack) {
  constexpr int DEPTH = 100000;
  struct Case {
    const char* name;
    CascadeValue (*enclose)(CascadeValue inner);
  };
  const Case cases[] = {
      {"composites", [](CascadeValue inner) { return wrap(std::move(inner)); }},
      {"fallbacks", [](CascadeValue inner) { return CascadeValue::var("v", std::move(inner)); }},
      {"fallbacks in composites",
       [](CascadeValue inner) { return wrap(CascadeValue::var("v", std::move(inner))); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Building, copying, comparing, overwriting and destroying all happen inside this callback,
    // because a value destroyed by the caller would be dropped on the normal, larger stack and
    // prove nothing.
    run_on_small_stack([&] {
      CascadeValue value = CascadeValue::literal("end");
      for (int i = 0; i < DEPTH; ++i) value = c.enclose(std::move(value));
      const CascadeValue copy = value;
      EXPECT_EQ(copy, value);
      CascadeValue assigned = CascadeValue::literal("x");
      assigned = value;
      EXPECT_EQ(assigned, value);
      // Over a deep value, which is dropped.
      assigned = CascadeValue::literal("x");
    });  // `value` goes last, as the only owner of its nested fallbacks
  }
}

TEST(CascadeJson, ElementSignatureSetsSorted) {
  // The class "b" is given twice and out of order, but the output holds each class once, in sorted
  // order.
  ElementSignature element{.tag = "div", .classes = {"b", "a", "b"}, .tag_is_exact = true};
  EXPECT_EQ(json_of(element),
            R"({"tag":"div","id":null,"classes":["a","b"],"attributes":[],"pseudoStates":[],)"
            R"("classesAreExact":false,"attributesAreExact":false,"pseudoStatesAreExact":false,)"
            R"("tagIsExact":true,"idIsExact":false})");
}

TEST(CascadeProof, CopiesIdentityKeyAndModuleRank) {
  const CascadeDeclaration declaration{.id = "w",
                                       .property = "margin",
                                       .key = {.level = CascadeLevel::UserNormal,
                                               .layer_rank = 2,
                                               .scope_proximity = 1,
                                               .specificity = {1, 2, 3},
                                               .source_order = 9},
                                       .open_world_tie_evidence = {{4, 5, 6}}};
  // The module rank is taken from the open world tie evidence, not from the key. The numbers
  // differ between neighbouring fields, so swapping layer rank 2 and scope proximity 1, for
  // example, would fail the comparison.
  EXPECT_EQ(CascadeProof::from_declaration(declaration),
            (CascadeProof{.declaration_id = "w",
                          .property = "margin",
                          .level = CascadeLevel::UserNormal,
                          .layer_rank = 2,
                          .scope_proximity = 1,
                          .specificity = {1, 2, 3},
                          .module_rank = {4, 5, 6},
                          .source_order = 9}));
}

}  // namespace
}  // namespace zavel_cascade::model
