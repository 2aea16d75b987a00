/*
 * Pins how summarize_selector_identity_engine turns lists of names into one identity per canonical
 * name plus a rewrite-safety summary, and how write_json prints the result. The first test runs a
 * table of facts and compares whole records, so an extra id, a changed order or a stray blocker
 * fails it. The second fixes one small summary as exact JSON text.
 */
#include "zavel-semantic/src/selector_identity.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-semantic/src/semantic_boundary_facts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zavel_semantic::selector_identity;
using zavel_semantic::StyleSelectorIdentityFactsV0;
using Names = std::vector<std::string>;

TEST(SelectorIdentity, KindAndSafetyFollowNameMembership) {
  struct Case {
    const char* label;
    StyleSelectorIdentityFactsV0 facts;
    std::vector<SelectorCanonicalIdentityV0> identities;
    SelectorIdentityRewriteSafetyV0 safety;
  };
  using K = SelectorIdentityKindV0;
  using S = RewriteSafetyV0;
  // Kind comes from bem_suffix_safe_names and safety from nested_unsafe_names, each looked up on
  // its own: card__title is in both, so it is BemSuffix and Blocked. The summary's blockers need
  // just one entry in nested_unsafe_names, even "x" or "B", which match no canonical name; the
  // flag for all ids then stays true because no id is blocked.
  const Case cases[] = {
      {"no classes, but a nested-unsafe name still blocks the file",
       {.nested_unsafe_names = {"x"}},
       {},
       {.all_canonical_ids_rewrite_safe = true, .blockers = {"nested-expansion"}}},
      {"bem suffix and nested unsafe at once",
       {.canonical_names = {"card", "card__title"},
        .bem_suffix_safe_names = {"card__title"},
        .nested_unsafe_names = {"card__title"}},
       {{"selector:card", "card", K::LocalClass, S::Safe, {}},
        {"selector:card__title", "card__title", K::BemSuffix, S::Blocked, {"nested-expansion"}}},
       {.all_canonical_ids_rewrite_safe = false,
        .safe_canonical_ids = {"selector:card"},
        .blocked_canonical_ids = {"selector:card__title"},
        .blockers = {"nested-expansion"}}},
      {"membership is byte equality, order is the canonical names'",
       {.canonical_names = {"b", "A"},
        .bem_suffix_safe_names = {"a"},
        .nested_unsafe_names = {"B"}},
       {{"selector:b", "b", K::LocalClass, S::Safe, {}},
        {"selector:A", "A", K::LocalClass, S::Safe, {}}},
       {.all_canonical_ids_rewrite_safe = true,
        .safe_canonical_ids = {"selector:b", "selector:A"},
        .blockers = {"nested-expansion"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const auto summary = summarize_selector_identity_engine(c.facts);
    // The count is a field of its own, so it is checked apart from the list it must agree with.
    EXPECT_EQ(summary.canonical_id_count, c.identities.size());
    EXPECT_EQ(summary.canonical_ids, c.identities);
    EXPECT_EQ(summary.rewrite_safety, c.safety);
  }
}

TEST(SelectorIdentity, WritesKeysInRecordOrder) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, summarize_selector_identity_engine(
                         {.canonical_names = {"a"}, .nested_unsafe_names = {"a"}}));
  // An empty list is written as [], not left out, as safeCanonicalIds shows.
  EXPECT_EQ(
      writer.text(),
      R"({"schemaVersion":"0","product":"zavel-semantic.selector-identity",)"
      R"("canonicalIdCount":1,"canonicalIds":[{"canonicalId":"selector:a","localName":"a",)"
      R"("identityKind":"localClass","rewriteSafety":"blocked","blockers":["nested-expansion"]}],)"
      R"("rewriteSafety":{"allCanonicalIdsRewriteSafe":false,"safeCanonicalIds":[],)"
      R"("blockedCanonicalIds":["selector:a"],"blockers":["nested-expansion"]}})");
}

}  // namespace
