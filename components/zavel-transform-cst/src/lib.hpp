// The catalogue of transform passes: the 44 kinds the whole system names,
// each with its pass id, label, lane, phase and catalogue ordinal, its
// rewrite contract, and the default ordering edges between passes. The
// descriptors built from them and the build profiles live in
// `pass_descriptor`; the runtime that plans and executes passes is reached
// through `pass_runtime`.
//
// Invariant: everything here is a pure function of the pass kind, except the
// sort ordinal, which a test may override per thread; nothing fails, and the
// tables are the `.def` files beside this header, each written once.
// Invariant: knows nothing of JSON beyond the texts of its enumerations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_cst {

/// The transform passes. The value of an enumerator is the pass's kind
/// number, which records store.
enum class TransformPassKind : uint8_t {
#define ZAVEL_TRANSFORM_PASS(Name, json, id, label, lane, phase, ordinal, ...) Name,
#include "zavel-transform-cst/src/pass_kinds.def"
};

inline constexpr std::size_t TRANSFORM_PASS_KIND_COUNT = 0
#define ZAVEL_TRANSFORM_PASS(Name, json, id, label, lane, phase, ordinal, ...) +1
#include "zavel-transform-cst/src/pass_kinds.def"
    ;

/// Every kind, in kind order.
inline constexpr std::array<TransformPassKind, TRANSFORM_PASS_KIND_COUNT> TRANSFORM_PASS_KINDS = {
#define ZAVEL_TRANSFORM_PASS(Name, json, id, label, lane, phase, ordinal, ...)                     \
  TransformPassKind::Name,
#include "zavel-transform-cst/src/pass_kinds.def"
};

/// The JSON texts of the kinds: the camelCase enumerator names.
constexpr std::array<std::string_view, TRANSFORM_PASS_KIND_COUNT> enum_texts(TransformPassKind) {
  return {
#define ZAVEL_TRANSFORM_PASS(Name, json, id, label, lane, phase, ordinal, ...) json,
#include "zavel-transform-cst/src/pass_kinds.def"
  };
}

/// How the pass runtime executes a pass. The numbers are the records'.
enum class TransformPassLane : uint8_t {
  Structural = 0,        // edits the transform IR through transactions
  Token = 1,             // rewrites lexer-token windows of the text
  ModuleEvaluation = 2,  // evaluates a SCSS or Less module statically
  Print = 3,
};

/// The kebab-case pass id that plans, requests and records carry, for
/// example "css-modules-class-hashing" for `HashCssModuleClassNames`. Static
/// storage.
std::string_view transform_pass_id(TransformPassKind kind);

/// The human label, for example "@scope flatten". Static storage.
std::string_view transform_pass_label(TransformPassKind kind);

TransformPassLane transform_pass_lane(TransformPassKind kind);

/// The stage the pass belongs to: 10, 20, 30, 40, 50 or 60, earlier stages
/// running first.
uint8_t transform_pass_phase(TransformPassKind kind);

/// The pass's place in the pass catalogue, 1 to 44, each taken once.
uint8_t transform_pass_catalog_ordinal(TransformPassKind kind);

// -- Sort ordinals ------------------------------------------------------------------

/// Sort ordinals of all passes, in catalogue order: entry `i` belongs to the
/// pass whose catalogue ordinal is `i + 1`.
using TransformPassSortOrdinalsV0 = std::array<uint8_t, TRANSFORM_PASS_KIND_COUNT>;

/// The ordinal by which pass lists are sorted: the catalogue ordinal, unless
/// an override is installed on the calling thread (see
/// `ScopedTransformPassSortOrdinalOverride`), which then gives it.
uint8_t transform_pass_sort_ordinal(TransformPassKind kind);

/// The sort ordinals in force when no override is installed: entry `i` is
/// `i + 1`. A base for an override that changes a few of them.
TransformPassSortOrdinalsV0 default_transform_pass_sort_ordinals();

/// Installs `ordinals` as the calling thread's sort ordinals for the life of
/// the object and puts back what was in force before when destroyed. Other
/// threads never see it. The engine itself never installs one: it is for
/// tests that show how an order depends on the ordinals.
///
/// Threading: construct and destroy on one thread; installers on one thread
/// nest and must be destroyed in reverse order of construction, as scopes
/// are.
class ScopedTransformPassSortOrdinalOverride {
public:
  explicit ScopedTransformPassSortOrdinalOverride(const TransformPassSortOrdinalsV0& ordinals);
  ~ScopedTransformPassSortOrdinalOverride();
  ScopedTransformPassSortOrdinalOverride(const ScopedTransformPassSortOrdinalOverride&) = delete;
  ScopedTransformPassSortOrdinalOverride&
  operator=(const ScopedTransformPassSortOrdinalOverride&) = delete;

private:
  std::optional<TransformPassSortOrdinalsV0> previous_;
};

// -- Contracts ----------------------------------------------------------------------

/// What kind of rewrite a pass performs, which decides how it is verified.
enum class TransformPassRewriteClass : uint8_t {
  CommodityToken,
  EgraphBacked,
  CascadeProvenStructural,
  TargetLowering,
  ModuleBundle,
  CssModulesResolution,
  SemanticReachability,
  Emission,
};

constexpr std::array<std::string_view, 8> enum_texts(TransformPassRewriteClass) {
  return {"commodity-token",       "egraph-backed", "cascade-proven-structural",
          "target-lowering",       "module-bundle", "css-modules-resolution",
          "semantic-reachability", "emission"};
}

/// Which queries a pass needs answered. The numbers are the records'.
enum class TransformPassQueryClass : uint8_t {
  SemanticAware = 1,  // cross-file or semantic facts
  Commodity = 2,      // the text of one sheet
  Emission = 3,       // printing
};

/// The request policy of native CSS evaluation, the one pass that runs only
/// when asked for by id: it folds CSS functions whose standard is still a
/// draft, so default builds leave it out. Texts with static storage.
struct NativeCssPassPolicyV0 {
  std::string_view scope{};                    // "css-only"
  std::string_view specification_reference{};  // the dated draft the folding follows
  std::string_view request_policy{};           // "explicit-pass-id-required-…"
  bool operator==(const NativeCssPassPolicyV0&) const = default;
};

/// A pass as the verification catalogue names it. Texts with static storage.
struct TransformPassSpecV0 {
  std::string_view pass_id{};
  std::string_view obligation{};
  std::string_view catalog{};  // "compile-time-exhaustive-pass-catalog"
  bool operator==(const TransformPassSpecV0&) const = default;
};

/// The rewrite contract of a pass: what it must prove and how it is
/// verified. Texts with static storage.
struct TransformPassContractV0 {
  std::optional<NativeCssPassPolicyV0> native_css_policy{};  // native-css-static-eval only
  TransformPassSpecV0 spec{};
  std::string_view label{};
  TransformPassRewriteClass rewrite_class = TransformPassRewriteClass::CommodityToken;
  uint8_t catalog_ordinal = 0;
  uint8_t phase = 0;
  TransformPassKind kind = TransformPassKind::WhitespaceStrip;
  uint8_t verification_tier = 0;  // 0 to 5
  TransformPassQueryClass query_class = TransformPassQueryClass::Commodity;
  bool semantic_aware = false;
  bool requires_cascade_proof = false;
  /// Whether the runtime carries the pass's rewrite. Every catalogue contract
  /// sets it; the pass registry clears it for a pass its runtime does not
  /// bind.
  bool mutation_implemented = true;
  bool operator==(const TransformPassContractV0&) const = default;
};

TransformPassContractV0 transform_pass_contract(TransformPassKind kind);

/// The contracts of all passes, in kind order.
std::vector<TransformPassContractV0> default_transform_pass_contracts();

/// The obligation a rewrite of the pass must meet: the statement of the
/// pass's obligation family in the evidence graph. Static storage.
std::string_view cascade_safe_obligation(TransformPassKind kind);

// -- Ordering edges -----------------------------------------------------------------

/// An ordering edge: the pass `from` must run before the pass `to`.
struct TransformPassDagEdgeV0 {
  std::string from{};  // pass ids
  std::string to{};
  std::string reason{};
  bool operator==(const TransformPassDagEdgeV0&) const = default;
};

/// The default ordering edges, in their fixed order. They form an acyclic
/// graph; print-css has predecessors and no successor.
std::vector<TransformPassDagEdgeV0> default_transform_dag_edges();

/// Whether `to` can be reached from `from` along zero or more of `edges`, so
/// a pass always reaches itself, even over no edges. Ids that no edge names
/// reach only themselves.
bool dag_path_exists(std::string_view from, std::string_view to,
                     std::span<const TransformPassDagEdgeV0> edges);

}  // namespace zavel_transform_cst
