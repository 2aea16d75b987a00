// The selector identity engine: every canonical class name of one style file
// gets a stable canonical id, and each id says whether a rewrite may rename
// it on its own. A name glued to `&` in a nested rule is blocked, because
// renaming it changes the parent's selector too.
//
// Invariant: a pure function of the file's selector identity facts; identities
// keep the order of the canonical names; name membership is byte equality.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_semantic {
struct StyleSelectorIdentityFactsV0;
}  // namespace zavel_semantic

namespace zavel_semantic::selector_identity {

inline constexpr std::string_view SELECTOR_IDENTITY_PRODUCT = "zavel-semantic.selector-identity";

/// The blocker of a class glued to `&` in a nested rule.
inline constexpr std::string_view NESTED_EXPANSION_BLOCKER = "nested-expansion";

enum class SelectorIdentityKindV0 : uint8_t { LocalClass, BemSuffix };

constexpr std::array<std::string_view, 2> enum_texts(SelectorIdentityKindV0) {
  return {"localClass", "bemSuffix"};
}

/// The text of `kind`, as `enum_texts` lists it.
std::string_view selector_identity_kind_name(SelectorIdentityKindV0 kind);

enum class RewriteSafetyV0 : uint8_t { Safe, Blocked };

constexpr std::array<std::string_view, 2> enum_texts(RewriteSafetyV0) {
  return {"safe", "blocked"};
}

/// The text of `safety`, as `enum_texts` lists it.
std::string_view rewrite_safety_name(RewriteSafetyV0 safety);

struct SelectorCanonicalIdentityV0 {
  std::string canonical_id{};  // "selector:" and the name
  std::string local_name{};
  SelectorIdentityKindV0 identity_kind = SelectorIdentityKindV0::LocalClass;
  RewriteSafetyV0 rewrite_safety = RewriteSafetyV0::Safe;  // blocked exactly with blockers
  std::vector<std::string> blockers{};
  bool operator==(const SelectorCanonicalIdentityV0&) const = default;
};

struct SelectorIdentityRewriteSafetyV0 {
  bool all_canonical_ids_rewrite_safe = true;
  std::vector<std::string> safe_canonical_ids{};     // identity order
  std::vector<std::string> blocked_canonical_ids{};  // identity order
  /// The file's blockers, whether or not a blocked name is a canonical name.
  std::vector<std::string> blockers{};
  bool operator==(const SelectorIdentityRewriteSafetyV0&) const = default;
};

struct SelectorIdentityEngineSummaryV0 {
  uint64_t canonical_id_count = 0;
  std::vector<SelectorCanonicalIdentityV0> canonical_ids{};
  SelectorIdentityRewriteSafetyV0 rewrite_safety{};
  bool operator==(const SelectorIdentityEngineSummaryV0&) const = default;
};

/// One identity per canonical name, in order: a BEM suffix when the name is
/// BEM-suffix-safe, blocked by "nested-expansion" when it is nested-unsafe
/// (both may hold). Pure; never fails.
SelectorIdentityEngineSummaryV0
summarize_selector_identity_engine(const StyleSelectorIdentityFactsV0& facts);

/// Writers of the JSON forms, keys in field order; the summary starts with
/// "schemaVersion" "0" and its product.
void write_json(json_writer::JsonSink& sink, const SelectorCanonicalIdentityV0& identity);
void write_json(json_writer::JsonSink& sink, const SelectorIdentityRewriteSafetyV0& safety);
void write_json(json_writer::JsonSink& sink, const SelectorIdentityEngineSummaryV0& summary);

}  // namespace zavel_semantic::selector_identity
