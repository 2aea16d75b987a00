/*
 * Guesses the naming style behind a selector and writes the categorical evidence records as JSON;
 * the two halves share no data. For the guess, the selector is cut down to a token, the token
 * gives style markers, and the markers and usage counts give each class a score by which the
 * candidates are sorted. The scores are additive weights, not probabilities: they are not
 * normalised and can be negative. The evidence half is a set of field tables, each passed to the
 * JSON writer by its own overload.
 */
#include "zavel-product-hints/src/designer_intent.hpp"

#include "zavel-product-hints/src/categorical_record.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include "json_record/src/record.hpp"

#include <algorithm>
#include <utility>

namespace zavel_product_hints {

using json_record::computed;
using json_record::constant;
using json_record::field;

namespace {

// The "-" pieces that name a spacing, colour or text utility.
constexpr std::array<std::string_view, 8> UTILITY_PIECES{"mt", "mb", "ml", "mr",
                                                         "bg", "m",  "p",  "text"};

// Anchored at the start of the token: "is-open" matches, "nav-is-open" does not.
bool has_utility_prefix(std::string_view token) {
  return token.starts_with("u-") || token.starts_with("is-") || token.starts_with("has-");
}

// Compares whole pieces, so "card-mt-4" matches through "mt" while "mtx-4" does not. Underscores
// do not split, so "card__text" is one piece and does not match.
bool has_utility_piece(std::string_view token) {
  for (std::size_t start = 0;;) {
    const std::size_t dash = token.find('-', start);
    // Without a further dash the length is huge and `substr` clamps it to the rest of the token.
    // After a trailing dash, `start` equals the size, which still gives a valid empty piece.
    const std::string_view piece = token.substr(start, dash - start);
    if (std::find(UTILITY_PIECES.begin(), UTILITY_PIECES.end(), piece) != UTILITY_PIECES.end()) {
      return true;
    }
    if (dash == std::string_view::npos) return false;
    start = dash + 1;
  }
}

// Whether `c` ends a selector's head: a space, or a combinator, list,
// pseudo-class or attribute character. A switch rather than a search of the
// set, which would call into the library once per character.
constexpr bool ends_head(char c) {
  // A '.' is not in the set, so ".btn.primary" keeps both classes and yields "btn.primary".
  switch (c) {
  case ' ':
  case '+':
  case ',':
  case ':':
  case '>':
  case '[':
  case '~':
    return true;
  default:
    return false;
  }
}

// Best first; equal scores by name, so that the order is total.
bool ranks_before(const DesignerIntentScoreV0& a, const DesignerIntentScoreV0& b) {
  // The weights are multiples of 0.5, which doubles hold exactly, so equal totals really compare
  // equal.
  if (a.score != b.score) return a.score > b.score;
  return base::enum_text(a.intent) < base::enum_text(b.intent);
}

}  // namespace

// The result views the caller's text and must not outlive it. " .card__title:hover > a" gives
// "card__title"; an empty selector, or one that opens with a combinator, gives an empty token.
std::string_view designer_intent_token_v0(std::string_view selector) {
  std::string_view head = zavel_syntax::utf8::trim_white_space(selector);
  // For an empty or all-dots head the search returns `npos`, which the minimum turns into removing
  // everything.
  head.remove_prefix(std::min(head.find_first_not_of('.'), head.size()));
  head = std::string_view(head.begin(), std::find_if(head.begin(), head.end(), ends_head));
  // The cut stops at ' ' alone among white space, so other white space left before a combinator is
  // trimmed here.
  return zavel_syntax::utf8::trim_white_space(head);
}

// The markers are independent and may all be set: "btn--text" is both BEM and utility, the latter
// through its last piece.
DesignerIntentMarkersV0 designer_intent_markers_v0(std::string_view token,
                                                   uint64_t var_reference_count) {
  const bool is_bem =
      token.find("__") != std::string_view::npos || token.find("--") != std::string_view::npos;
  // Counts single characters, so "--" adds two and "card--big-red" reaches the three that make a
  // hybrid without any variable reference.
  const auto dash_count = std::count(token.begin(), token.end(), '-');
  return {.is_bem = is_bem,
          .is_utility = has_utility_prefix(token) || has_utility_piece(token),
          .is_hybrid = dash_count > 2 || (is_bem && var_reference_count != 0)};
}

DesignerIntentPosteriorV0 infer_designer_intent_posterior_v0(DesignerIntentPosteriorInputV0 input) {
  // This views `input.selector`, so whatever needs its characters has to be done before the
  // selector is moved below.
  const std::string_view token = designer_intent_token_v0(input.selector);
  const DesignerIntentMarkersV0 markers =
      designer_intent_markers_v0(token, input.var_reference_count);
  const uint64_t d = input.declaration_count;
  const bool has_tie = input.source_order_tie_count != 0;
  const bool has_var = input.var_reference_count != 0;
  const auto score_if = [](bool condition, double score) { return condition ? score : 0.0; };
  // Initialisers run in order, so the selector has already been moved when the scores are
  // computed; only the token's stored length, in bytes, is read from here on. For ".card__title"
  // with 3 declarations, 1 variable reference and no ties, BEM gets 7 + 1 = 8, hybrid 1 + 4 + 1.5
  // = 6.5, ad hoc 0, and utility and atomic -2 each. An empty token counts as short, so with no
  // declarations atomic leads with 5.
  DesignerIntentPosteriorV0 posterior{
      .selector = std::move(input.selector),
      .candidates = {{
          {score_if(markers.is_bem, 7) + score_if(d >= 2, 1) - score_if(has_tie, 1),
           DesignerIntentClass::Bem},
          {score_if(markers.is_utility, 6.5) - score_if(markers.is_bem, 2) + score_if(d < 3, 1),
           DesignerIntentClass::Utility},
          {score_if(token.size() < 9 && d < 2, 5) - score_if(d >= 2, 2),
           DesignerIntentClass::Atomic},
          {score_if(markers.is_bem, 1) + score_if(markers.is_hybrid, 4) + score_if(has_var, 1.5),
           DesignerIntentClass::Hybrid},
          {score_if(!markers.is_bem && !markers.is_utility, 1) + score_if(has_tie, 1),
           DesignerIntentClass::AdHoc},
      }},
  };
  // `std::sort` is not stable, so the name tie-break is what keeps equal scores, such as the two
  // at -2 above, in a repeatable order.
  std::sort(posterior.candidates.begin(), posterior.candidates.end(), ranks_before);
  return posterior;
}

using Endpoint = CategoricalEvidenceEndpointV0;
// A new member of a record reaches the JSON only once its table has a row for it.
static constexpr auto EVIDENCE_ENDPOINT =
    json_record::table<Endpoint>(categorical_head(CATEGORICAL_EVIDENCE_ENDPOINT_PRODUCT),
                                 field("endpointId", &Endpoint::endpoint_id),
                                 field("evidenceProduct", &Endpoint::evidence_product),
                                 field("fixtureFocus", &Endpoint::fixture_focus));

using Assertion = CategoricalFixtureAssertionV0;
// The verdict is written as stored; nothing here compares `observed` with `expected`.
static constexpr auto FIXTURE_ASSERTION = json_record::table<Assertion>(
    categorical_head(CATEGORICAL_FIXTURE_ASSERTION_PRODUCT),
    field("assertionId", &Assertion::assertion_id),
    field("contractProduct", &Assertion::contract_product), field("observed", &Assertion::observed),
    field("expected", &Assertion::expected), field("accepted", &Assertion::accepted));

using Fixture = CategoricalEndpointFixtureEvidenceV0;
// The count is taken from the list at write time, so it cannot disagree with the assertions beside
// it; `accepted`, by contrast, is whatever the record holds.
static constexpr auto ENDPOINT_FIXTURE_EVIDENCE = json_record::table<Fixture>(
    categorical_head(CATEGORICAL_ENDPOINT_FIXTURE_EVIDENCE_PRODUCT),
    field("claimScope", &Fixture::claim_scope), field("endpointId", &Fixture::endpoint_id),
    field("fixtureId", &Fixture::fixture_id), field("fixtureFocus", &Fixture::fixture_focus),
    field("evidenceProduct", &Fixture::evidence_product),
    field("exercisedContractProducts", &Fixture::exercised_contract_products),
    computed("assertionCount",
             [](const Fixture& fixture) { return uint64_t{fixture.assertions.size()}; }),
    field("assertions", &Fixture::assertions), field("accepted", &Fixture::accepted));

using Evidence = CategoricalCascadeEvidenceV0;
// `endpointCount` covers `endpoints` alone, not the fixture evidence, and the closing flag is a
// constant that no record can change.
static constexpr auto CASCADE_EVIDENCE = json_record::table<Evidence>(
    categorical_head(CATEGORICAL_CASCADE_EVIDENCE_PRODUCT),
    field("sourceProduct", &Evidence::source_product),
    computed("endpointCount",
             [](const Evidence& evidence) { return uint64_t{evidence.endpoints.size()}; }),
    field("endpoints", &Evidence::endpoints), field("fixtureEvidence", &Evidence::fixture_evidence),
    field("functorApplications", &Evidence::functor_applications),
    field("cascadePrimitiveRoles", &Evidence::cascade_primitive_roles),
    constant("defaultFeatureEnabled", false));

void write_json(json_writer::JsonSink& sink, const CategoricalEvidenceEndpointV0& endpoint) {
  json_record::write_object(sink, endpoint, EVIDENCE_ENDPOINT);
}

void write_json(json_writer::JsonSink& sink, const CategoricalFixtureAssertionV0& assertion) {
  json_record::write_object(sink, assertion, FIXTURE_ASSERTION);
}

void write_json(json_writer::JsonSink& sink, const CategoricalEndpointFixtureEvidenceV0& evidence) {
  json_record::write_object(sink, evidence, ENDPOINT_FIXTURE_EVIDENCE);
}

void write_json(json_writer::JsonSink& sink, const CategoricalCascadeEvidenceV0& evidence) {
  json_record::write_object(sink, evidence, CASCADE_EVIDENCE);
}

}  // namespace zavel_product_hints
