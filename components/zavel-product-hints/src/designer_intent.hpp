// Two product hints of the checker. The designer-intent posterior reads the
// head of a selector and a few counts and scores the naming conventions its
// author may have followed (BEM, utility classes, atomic classes, a hybrid of
// those, or none); the scores are not normalised and the first candidate is
// the answer. The categorical evidence records are the JSON form in which
// the categorical view of a style sheet is published: its evidence
// endpoints, their fixture checks, the role-mapping functor applications and
// the primitive roles that were exercised.
//
// The designer-intent records carry the header schema "0", layer marker
// `DESIGNER_INTENT_LAYER_MARKER` and feature gate
// `DESIGNER_INTENT_FEATURE_GATE`, and have no JSON form; the evidence records
// carry the categorical header and write every key, also for empty lists.
//
// Invariants: every function is pure and may be called from any thread; the
// candidate order is total, so equal scores always come out in one order.
#pragma once

#include "zavel-product-hints/src/categorical.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_product_hints {

inline constexpr std::string_view DESIGNER_INTENT_LAYER_MARKER = "variational-cascade";
inline constexpr std::string_view DESIGNER_INTENT_FEATURE_GATE = "variational";

/// Products of the designer-intent records; each also carries schema "0".
inline constexpr std::string_view DESIGNER_INTENT_POSTERIOR_INPUT_PRODUCT =
    "zavel-variational.designer-intent-posterior-input";
inline constexpr std::string_view DESIGNER_INTENT_SCORE_PRODUCT =
    "zavel-variational.designer-intent-score";
inline constexpr std::string_view DESIGNER_INTENT_POSTERIOR_PRODUCT =
    "zavel-variational.designer-intent-posterior";

/// Products of the categorical evidence records.
inline constexpr std::string_view CATEGORICAL_CASCADE_EVIDENCE_PRODUCT =
    "zavel-categorical.cascade-evidence";
inline constexpr std::string_view CATEGORICAL_EVIDENCE_ENDPOINT_PRODUCT =
    "zavel-categorical.evidence-endpoint";
inline constexpr std::string_view CATEGORICAL_FIXTURE_ASSERTION_PRODUCT =
    "zavel-categorical.fixture-assertion";
inline constexpr std::string_view CATEGORICAL_ENDPOINT_FIXTURE_EVIDENCE_PRODUCT =
    "zavel-categorical.endpoint-fixture-evidence";

/// A naming convention, named "bem", "utility", "atomic", "hybrid", "adHoc".
enum class DesignerIntentClass : uint8_t {
  Bem = 0,
  Utility = 1,
  Atomic = 2,
  Hybrid = 3,
  AdHoc = 4
};

constexpr std::array<std::string_view, 5> enum_texts(DesignerIntentClass) {
  return {"bem", "utility", "atomic", "hybrid", "adHoc"};
}

/// What the posterior is asked about (product
/// `DESIGNER_INTENT_POSTERIOR_INPUT_PRODUCT`). The checker's cascade family
/// asks about the selector of two declarations that tie on everything but
/// source order: two declarations, one tie, and the var() references of both.
struct DesignerIntentPosteriorInputV0 {
  std::string selector{};  // as written
  uint64_t declaration_count = 0;
  uint64_t source_order_tie_count = 0;
  uint64_t var_reference_count = 0;  // of those declarations
  bool operator==(const DesignerIntentPosteriorInputV0&) const = default;
};

/// One convention's score (product `DESIGNER_INTENT_SCORE_PRODUCT`).
struct DesignerIntentScoreV0 {
  double score = 0;
  DesignerIntentClass intent = DesignerIntentClass::Bem;
  bool operator==(const DesignerIntentScoreV0&) const = default;
};

/// The scores of all five conventions, best first (product
/// `DESIGNER_INTENT_POSTERIOR_PRODUCT`).
struct DesignerIntentPosteriorV0 {
  std::string selector{};  // the input's
  std::array<DesignerIntentScoreV0, 5> candidates{};
  bool operator==(const DesignerIntentPosteriorV0&) const = default;
};

/// The head of `selector` the conventions are read from (a view into it):
/// trimmed of White_Space, without its leading "." characters, up to the
/// first space, "+", ",", ":", ">", "[" or "~", and trimmed again. Other
/// white space and non-ASCII characters do not end it; empty for an empty
/// selector.
std::string_view designer_intent_token_v0(std::string_view selector);

/// What a token shows of its author's convention.
struct DesignerIntentMarkersV0 {
  bool is_bem = false;      // holds "__" or "--"
  bool is_utility = false;  // "u-", "is-" or "has-" first, or a "-" piece of a spacing kind
  bool is_hybrid = false;   // more than two "-", or BEM with var() references
  bool operator==(const DesignerIntentMarkersV0&) const = default;
};

/// The markers of `token` (see `designer_intent_token_v0`), whose
/// declarations hold `var_reference_count` var() references. A utility
/// piece is one of "mt", "mb", "ml", "mr", "bg", "m", "p" and "text",
/// the token split at every "-".
DesignerIntentMarkersV0 designer_intent_markers_v0(std::string_view token,
                                                   uint64_t var_reference_count);

/// Scores the five conventions for `input`'s selector and counts and orders
/// them by score, highest first, equal scores by name in byte order.
DesignerIntentPosteriorV0 infer_designer_intent_posterior_v0(DesignerIntentPosteriorInputV0 input);

/// One verification endpoint of the categorical view (product
/// `CATEGORICAL_EVIDENCE_ENDPOINT_PRODUCT`).
struct CategoricalEvidenceEndpointV0 {
  std::string endpoint_id{};
  std::string evidence_product{};  // of the evidence it checks
  std::string fixture_focus{};     // what the fixture looks at, in words
  bool operator==(const CategoricalEvidenceEndpointV0&) const = default;
};

/// One fact a fixture checks (product `CATEGORICAL_FIXTURE_ASSERTION_PRODUCT`).
struct CategoricalFixtureAssertionV0 {
  std::string assertion_id{};
  std::string contract_product{};  // whose contract is asserted
  std::string observed{};
  std::string expected{};
  bool accepted = false;  // observed agrees with expected
  bool operator==(const CategoricalFixtureAssertionV0&) const = default;
};

/// One fixture run against an endpoint (product
/// `CATEGORICAL_ENDPOINT_FIXTURE_EVIDENCE_PRODUCT`); its assertion count is
/// written from `assertions`.
struct CategoricalEndpointFixtureEvidenceV0 {
  std::string claim_scope{};  // how far the evidence claims
  std::string endpoint_id{};
  std::string fixture_id{};
  std::string fixture_focus{};
  std::string evidence_product{};
  std::vector<std::string> exercised_contract_products{};
  std::vector<CategoricalFixtureAssertionV0> assertions{};
  bool accepted = false;  // the fixture's verdict
  bool operator==(const CategoricalEndpointFixtureEvidenceV0&) const = default;
};

/// The categorical view of one product (product
/// `CATEGORICAL_CASCADE_EVIDENCE_PRODUCT`); its endpoint count is written
/// from `endpoints`, and "defaultFeatureEnabled" is written false, since the
/// view is off unless asked for.
struct CategoricalCascadeEvidenceV0 {
  std::string source_product{};  // the evidence was drawn from
  std::vector<CategoricalEvidenceEndpointV0> endpoints{};
  std::vector<CategoricalEndpointFixtureEvidenceV0> fixture_evidence{};  // one per endpoint
  std::vector<CascadeFunctorApplicationV0> functor_applications{};
  std::vector<CascadePrimitiveRoleV0> cascade_primitive_roles{};  // those exercised
  bool operator==(const CategoricalCascadeEvidenceV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const CategoricalEvidenceEndpointV0& endpoint);
void write_json(json_writer::JsonSink& sink, const CategoricalFixtureAssertionV0& assertion);
void write_json(json_writer::JsonSink& sink, const CategoricalEndpointFixtureEvidenceV0& evidence);
void write_json(json_writer::JsonSink& sink, const CategoricalCascadeEvidenceV0& evidence);

}  // namespace zavel_product_hints
