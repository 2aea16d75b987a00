/*
 * Finds rewrites that a CSS source allows, keeps those that the transformed text shows, and runs
 * each kept one through the checked e-graph rewrite. The scans append Pending records to one
 * vector, group by group; a single find_occurrences call then tests all their before and after
 * texts, and the survivors get a proof and are executed. The selector and calc scans work on raw
 * text and pass over whatever shape they do not recognise. Selector proofs rest on a certificate
 * checked by the kernel, while calc and stale-prefix proofs carry declared claims.
 */
#include "zavel-transform-egraph/src/witnesses.hpp"

#include "zavel-syntax/src/split.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-egraph/src/occurrences.hpp"

#include <algorithm>
#include <cassert>

namespace zavel_transform_egraph::witnesses {

namespace {

namespace certificate = zavel_cascade_proof::certificate;
namespace proof_kernel = zavel_cascade_proof::proof_kernel;
namespace split = zavel_syntax::split;
namespace utf8 = zavel_syntax::utf8;
using checked_rewrite::CheckedEgraphRewriteProofV0;
using checked_rewrite::RewriteTermV0;
using language::CalcNumericValue;

// The three ids are compared with the caller's `pass_ids` and also name rule groups in
// rewrite_rules_for_pass, so a spelling changed only here would stop matching both.
constexpr std::string_view SELECTOR_PASS = "selector-is-where-compression";
constexpr std::string_view CALC_PASS = "calc-reduction";
constexpr std::string_view STALE_PREFIX_PASS = "stale-prefix-removal";

constexpr std::string_view PROVENANCE_REENTRY =
    "supply SourceMapTraceCertV0 from emitted segments before treating provenance as "
    "independently checked";
constexpr std::string_view SPECIFICITY_REENTRY =
    "supply an endpoint-bound specificity certificate before requiring this claim for "
    "non-selector rewrites";

// Small bounds: a selector certificate here is at most three steps deep.
constexpr uint64_t CERTIFICATE_DEPTH_LIMIT = 8;
// The largest certificate, for ":is(.a, .a)", has four nodes: a transitive step, a congruence and
// two rule applications.
constexpr uint64_t CERTIFICATE_NODE_LIMIT = 16;

enum class Group : uint8_t { Selector, Calc, StalePrefix };

// A rewrite the source shows, waiting for the output test. Its texts view
// the source or are owned here.
struct Pending {
  Group group = Group::Selector;
  std::string source_kind{};
  uint64_t byte_offset = 0;
  // A view into the source, so the source must outlive the record; `css_after` is owned because it
  // is often text that stands nowhere in the source.
  std::string_view css_before{};
  std::string css_after{};
  std::string before_term{};
  std::string after_term{};
  std::string cascade_claim{};  // the producer's claim, calc and stale-prefix only
};

// With no default case, a compiler can warn when a new Group value has no pass here.
std::string_view pass_of(Group group) {
  switch (group) {
  case Group::Selector:
    return SELECTOR_PASS;
  case Group::Calc:
    return CALC_PASS;
  case Group::StalePrefix:
    return STALE_PREFIX_PASS;
  }
  assert(false && "a group without a pass");
  return {};
}

// ASCII only, so a class name with an escape or a non-ASCII letter yields no candidate.
bool is_selector_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// The pieces of `text` between runs of white space, up to `most` + 1 of
// them, which is enough to tell that there are too many.
std::vector<std::string_view> split_white_space(std::string_view text, std::size_t most) {
  std::vector<std::string_view> pieces;
  split::for_each_top_level_piece<split::TopLevelSplit{.separator = split::WHITE_SPACE,
                                                       .empty = split::EmptyPiece::Skipped}>(
      text, [&](std::string_view piece, std::size_t) {
        // With `most` at 3, "1px + 2px" gives three pieces, and "1px + 2px + 3px" gives four
        // stored pieces out of five, enough for a caller that wants exactly three to turn it down.
        if (pieces.size() <= most) pieces.push_back(piece);
      });
  return pieces;
}

// Calls `visit(start, text, inside)` for each occurrence of `needle` in
// `source` and the first ")" after it, in source order: where it starts, the
// text through the ")", and what stands between the two, trimmed. The next
// search starts after the ")"; with no ")" left, the scan ends.
template <class Visit>
void for_each_call(std::string_view source, std::string_view needle, Visit visit) {
  std::size_t from = 0;
  while (true) {
    const std::size_t start = source.find(needle, from);
    if (start == std::string_view::npos) return;
    const std::size_t inside = start + needle.size();
    // Nesting is not counted. For "calc(calc(1px + 2px))" the inside is "calc(1px + 2px", whose
    // first piece is no number, and since the search goes on after that ")", the inner call is not
    // visited on its own.
    const std::size_t close = source.find(')', inside);
    if (close == std::string_view::npos) return;
    // Set before the visit because the length of the visited text is worked out from it.
    from = close + 1;
    visit(start, source.substr(start, from - start),
          utf8::trim_white_space(source.substr(inside, close - inside)));
  }
}

// The selector candidates of one needle, appended in source order.
void scan_selectors(std::string_view source, std::string_view needle, bool is_pseudo_is,
                    std::vector<Pending>& pending) {
  for_each_call(
      source, needle, [&](std::size_t match, std::string_view text, std::string_view argument) {
        Pending candidate{.group = Group::Selector, .byte_offset = match, .css_before = text};
        // ":is(.btn)" becomes ".btn", with the terms "(is btn)" and "btn". A ":where(.btn)" skips
        // this branch, since dropping :where() would raise the specificity from zero to that of a
        // class; having no comma, it then yields nothing.
        if (const auto parts =
                is_pseudo_is ? selector_single_argument_parts(argument) : std::nullopt) {
          candidate.source_kind = "selectorIs";
          candidate.css_after = "." + parts->second;
          candidate.before_term = "(is " + parts->first + ")";
          candidate.after_term = parts->first;
          pending.push_back(std::move(candidate));
          return;
        }
        // Exactly one comma is accepted, so ".a, .a, .a" yields no candidate.
        const std::size_t comma = argument.find(',');
        if (comma == std::string_view::npos ||
            argument.find(',', comma + 1) != std::string_view::npos) {
          return;
        }
        const std::string_view left = utf8::trim_white_space(argument.substr(0, comma));
        const std::string_view right = utf8::trim_white_space(argument.substr(comma + 1));
        // The entries are compared as trimmed text, so ".a , .a" counts as a duplicate; as both
        // are equal from here on, only the left one is parsed.
        if (left.empty() || left != right) return;
        const auto parts = selector_single_argument_parts(left);
        if (!parts) return;
        const std::string& symbol = parts->first;
        if (is_pseudo_is) {
          // ":is(.a, .a)" becomes ".a" in one candidate, with "(is (list a a))" as the before term
          // and "a" as the after term.
          candidate.source_kind = "selectorIsDedup";
          candidate.css_after = "." + parts->second;
          candidate.before_term = "(is (list " + symbol + " " + symbol + "))";
          candidate.after_term = symbol;
        } else {
          // The wrapper stays on both sides: ":where(.a, .a)" becomes ":where(.a)", and the after
          // term is "(where a)".
          candidate.source_kind = "selectorWhereDedup";
          candidate.css_after = ":where(." + parts->second + ")";
          candidate.before_term = "(where (list " + symbol + " " + symbol + "))";
          candidate.after_term = "(where " + symbol + ")";
        }
        pending.push_back(std::move(candidate));
      });
}

void scan_calcs(std::string_view source, std::vector<Pending>& pending) {
  for_each_call(source, "calc(",
                [&](std::size_t match, std::string_view text, std::string_view inside) {
                  std::optional<CalcRewriteCandidate> candidate = calc_rewrite_candidate(inside);
                  if (!candidate) return;
                  // calc_rewrite_candidate describes only the operation, and the calc node is
                  // added here: "calc(1px + 2px)" gives "(calc (+ (unit 1 px) (unit 2 px)))"
                  // before and "(unit 3 px)" after.
                  pending.push_back({.group = Group::Calc,
                                     .source_kind = std::move(candidate->source_kind),
                                     .byte_offset = match,
                                     .css_before = text,
                                     .css_after = std::move(candidate->after_css),
                                     .before_term = "(calc " + candidate->before_term + ")",
                                     .after_term = std::move(candidate->after_term),
                                     .cascade_claim = std::move(candidate->claim)});
                });
}

void collect_stale_prefixes(const StaleVendorPrefixCandidateCollector& collector,
                            std::string_view source, zavel_syntax::StyleDialect dialect,
                            std::vector<Pending>& pending) {
  // The order test matters as much as the bound: the lengths below are unsigned differences, which
  // would wrap if start lay past end.
  const auto in_source = [&](uint64_t start, uint64_t end) {
    return start <= end && end <= source.size();
  };
  for (const StaleVendorPrefixRemovalProofCandidateV0& candidate :
       collector.collect_stale_vendor_prefix_removal_proof_candidates_from_source(source,
                                                                                  dialect)) {
    // The collector's ranges are meant to lie inside the source; one that
    // does not names no text and is passed over.
    if (!in_source(candidate.prefixed_start, candidate.prefixed_end) ||
        !in_source(candidate.peer_start, candidate.peer_end)) {
      continue;
    }
    // White space or a parenthesis in a raw value would split the term into other nodes, so each
    // text is first made one symbol: "0 1px" becomes "v_0_201px".
    const std::string prefixed = language::egraph_safe_symbol(candidate.prefixed_property);
    const std::string unprefixed = language::egraph_safe_symbol(candidate.unprefixed_property);
    const std::string value = language::egraph_safe_symbol(candidate.value);
    const std::string importance = candidate.important ? "important" : "normal";
    // The rewrite is the removal of the prefixed declaration, so `css_after` is the peer's text as
    // it already stands in the source, and `byte_offset` points at the declaration that goes.
    pending.push_back(
        {.group = Group::StalePrefix,
         .source_kind = "stalePrefixExactPeer",
         .byte_offset = candidate.prefixed_start,
         .css_before = source.substr(candidate.prefixed_start,
                                     candidate.prefixed_end - candidate.prefixed_start),
         .css_after = std::string(
             source.substr(candidate.peer_start, candidate.peer_end - candidate.peer_start)),
         .before_term = "(stale-prefix-decl " + prefixed + " " + unprefixed + " " + value + " " +
                        importance + ")",
         .after_term = "(decl " + unprefixed + " " + value + " " + importance + ")",
         .cascade_claim = candidate.prefixed_property + " has exact unprefixed declaration peer " +
                          candidate.unprefixed_property + " with the same value and importance"});
  }
}

// The certificate for a selector rewrite of `before` into `after`, for the
// three shapes the scan produces; none for any other.
std::optional<certificate::RewriteCertificateV0> selector_certificate(const RewriteTermV0& before,
                                                                      const RewriteTermV0& after) {
  // Each shape has one outer operator with one argument, so any other term is turned down before
  // the names are compared.
  const auto* outer = std::get_if<RewriteTermV0::Apply>(&before.node);
  if (!outer || outer->arguments.size() != 1) return std::nullopt;
  const RewriteTermV0& argument = outer->arguments.front();
  // "(is x)" to "x" needs a single rule application with x bound to the after term.
  if (outer->operator_name == "selectorIs" && argument == after) {
    return selector_rule_application_v0("selector-is-single-v0", after);
  }
  const auto* list = std::get_if<RewriteTermV0::Apply>(&argument.node);
  // The rule application below binds one term for both list entries, so a list of two different
  // entries has no certificate.
  if (!list || list->operator_name != "selectorList2" || list->arguments.size() != 2 ||
      list->arguments[0] != list->arguments[1]) {
    return std::nullopt;
  }
  const RewriteTermV0& x = list->arguments[0];
  // The rule rewrites the argument, not the whole term; congruence lifts that step under the outer
  // operator, so is(list(x, x)) becomes is(x).
  const auto deduplicate = [&] {
    return certificate::RewriteCertificateV0::congruence(
        outer->operator_name, {selector_rule_application_v0("selector-list-deduplicate-v0", x)});
  };
  // Two steps joined in order: is(list(x, x)) to is(x) by the lifted deduplication, then is(x) to
  // x. The end of the first must be the start of the second, so they cannot be swapped.
  if (outer->operator_name == "selectorIs" && x == after) {
    return certificate::RewriteCertificateV0::transitive(
        deduplicate(), selector_rule_application_v0("selector-is-single-v0", x));
  }
  // For :where() the deduplication is the whole proof, provided that the after term is the same
  // wrapper around the same x.
  const auto* wrapped = std::get_if<RewriteTermV0::Apply>(&after.node);
  if (outer->operator_name == "selectorWhere" && wrapped &&
      wrapped->operator_name == "selectorWhere" && wrapped->arguments.size() == 1 &&
      wrapped->arguments.front() == x) {
    return deduplicate();
  }
  return std::nullopt;
}

// The checked proof of a selector candidate, or none when its terms have no
// kernel form or the kernel rejects the certificate.
std::optional<CheckedEgraphRewriteProofV0> selector_proof(const Pending& candidate) {
  const std::optional<RewriteTermV0> before =
      checked_rewrite::selector_kernel_term_v0(candidate.before_term);
  // The after term is read only if the before term has a kernel form, so the one test of `after`
  // covers both.
  const std::optional<RewriteTermV0> after =
      before ? checked_rewrite::selector_kernel_term_v0(candidate.after_term) : std::nullopt;
  if (!after) return std::nullopt;
  std::optional<certificate::RewriteCertificateV0> root = selector_certificate(*before, *after);
  if (!root) return std::nullopt;
  const certificate::RewriteCertificateEnvelopeV0 envelope{.schema_version = "0",
                                                           .root = std::move(*root),
                                                           .max_depth = CERTIFICATE_DEPTH_LIMIT,
                                                           .max_nodes = CERTIFICATE_NODE_LIMIT};
  // The kernel gets both terms and the rule catalog along with the certificate, so a certificate
  // that does not lead from `before` to `after` yields no token and the candidate is dropped.
  auto token = certificate::check_rewrite_certificate_v0(
      *before, *after, proof_kernel::selector_rewrite_rule_catalog_v0(), envelope,
      proof_kernel::CanonicalRewriteAssumptionsV0{});
  if (!token) return std::nullopt;
  // Braced initialisers run in order: `specificity` reads the token first and `cascade_safety`
  // then moves from it. Moving in the first place would leave the second with a moved-from token.
  return CheckedEgraphRewriteProofV0{
      .specificity = *token,
      .provenance = checked_rewrite::not_independently_checked(std::string(PROVENANCE_REENTRY)),
      .cascade_safety = std::move(*token),
      .computed_value_preserved = false,
      .before_term = candidate.before_term,
      .after_term = candidate.after_term,
      .pass_id = std::string(SELECTOR_PASS)};
}

// Only selector candidates can fail here. The other groups always get a proof, whose specificity
// and provenance are marked as not independently checked and whose cascade safety records the
// candidate's claim as a declared gap.
std::optional<CheckedEgraphRewriteProofV0> proof_of(const Pending& candidate) {
  if (candidate.group == Group::Selector) return selector_proof(candidate);
  return CheckedEgraphRewriteProofV0{
      .specificity = checked_rewrite::not_independently_checked(std::string(SPECIFICITY_REENTRY)),
      .provenance = checked_rewrite::not_independently_checked(std::string(PROVENANCE_REENTRY)),
      .cascade_safety = checked_rewrite::declared_cascade_safety_gap_v0(candidate.cascade_claim),
      .computed_value_preserved = true,
      .before_term = candidate.before_term,
      .after_term = candidate.after_term,
      .pass_id = std::string(pass_of(candidate.group))};
}

}  // namespace

// ".btn-primary" gives the symbol "btn_primary" for terms and the name "btn-primary" for CSS text.
// Names such as "a-b" and "a_b" share a symbol, so CSS must be built from the second part. A lone
// ".", a compound such as ".a.b" and a text without the leading dot give none.
std::optional<std::pair<std::string, std::string>>
selector_single_argument_parts(std::string_view text) {
  const std::string_view trimmed = utf8::trim_white_space(text);
  if (trimmed.size() < 2 || trimmed.front() != '.') return std::nullopt;
  const std::string_view name = trimmed.substr(1);
  if (!std::all_of(name.begin(), name.end(), is_selector_name_byte)) return std::nullopt;
  std::string symbol(name);
  std::replace(symbol.begin(), symbol.end(), '-', '_');
  return std::pair{std::move(symbol), std::string(name)};
}

// `term` is bound to "x" and nothing else is bound, so this suits only rules whose single variable
// has that name.
certificate::RewriteCertificateV0 selector_rule_application_v0(std::string_view rule,
                                                               const RewriteTermV0& term) {
  return certificate::RewriteCertificateV0::rule_application(std::string(rule),
                                                             {{.variable = "x", .term = term}});
}

// An identity is treated as a fold whose value is the surviving operand, so its spelling is
// normalised too: "+7 * 1" gives the after text "7".
CalcRewriteCandidate calc_passthrough_candidate(std::string before_term,
                                                const CalcNumericValue& operand,
                                                std::string claim) {
  return calc_fold_candidate(std::move(before_term), operand.value, operand.unit, "calcIdentity",
                             std::move(claim));
}

// The after term and the after text come from the same value and unit and so cannot drift apart: 3
// and "px" give "(unit 3 px)" and "3px".
CalcRewriteCandidate calc_fold_candidate(std::string before_term, int64_t value,
                                         std::string_view unit, std::string source_kind,
                                         std::string claim) {
  const CalcNumericValue result{.value = value, .unit = std::string(unit)};
  return {.before_term = std::move(before_term),
          .after_term = language::calc_numeric_term(result),
          .after_css = std::to_string(value) + result.unit,
          .source_kind = std::move(source_kind),
          .claim = std::move(claim)};
}

std::optional<CalcRewriteCandidate> calc_rewrite_candidate(std::string_view inside) {
  const std::vector<std::string_view> pieces = split_white_space(inside, 3);
  // The operator must be a piece of its own, one byte long. "1px+2px" is a single piece and is
  // turned down, in line with CSS, which requires white space around "+" and "-" in calc().
  if (pieces.size() != 3 || pieces[1].size() != 1) return std::nullopt;
  const std::optional<CalcNumericValue> left = language::parse_calc_numeric_value(pieces[0]);
  const std::optional<CalcNumericValue> right = language::parse_calc_numeric_value(pieces[2]);
  // Units must match as written, so "1px + 1em" is left alone, and so is "0 + 1px", where one side
  // has no unit.
  if (!left || !right || left->unit != right->unit) return std::nullopt;
  const std::string a = language::calc_numeric_term(*left);
  const std::string b = language::calc_numeric_term(*right);
  const bool unitless = left->unit.empty();
  constexpr std::string_view MULTIPLY_IDENTITY = "actual CSS calc multiplicative identity rewrite";
  constexpr std::string_view MULTIPLY_ZERO = "actual CSS calc safe zero multiplication rewrite";
  switch (pieces[1].front()) {
  case '*':
    // Both units are equal by now, so a product with a unit would be a length times a length; "2px
    // * 1" has already been turned down by the unit comparison.
    if (!unitless) return std::nullopt;
    // Ones are tested before zeros, which settles the cases that fit both: "0 * 1" and "1 * 0" are
    // reported as "calcIdentity" with the result 0, not as "calcZero".
    if (right->value == 1) {
      return calc_passthrough_candidate("(* " + a + " 1)", *left, std::string(MULTIPLY_IDENTITY));
    }
    if (left->value == 1) {
      return calc_passthrough_candidate("(* 1 " + b + ")", *right, std::string(MULTIPLY_IDENTITY));
    }
    if (right->value == 0) {
      return calc_fold_candidate("(* " + a + " 0)", 0, "", "calcZero", std::string(MULTIPLY_ZERO));
    }
    if (left->value == 0) {
      return calc_fold_candidate("(* 0 " + b + ")", 0, "", "calcZero", std::string(MULTIPLY_ZERO));
    }
    return std::nullopt;
  case '-': {
    int64_t difference = 0;
    // A difference outside 64 bits gives no candidate, just as the folding rules leave such an
    // expression unfolded. "5px - 5px" gives "0px" with the term "(unit 0 px)", the same form that
    // the self-sub rule produces.
    if (__builtin_sub_overflow(left->value, right->value, &difference)) return std::nullopt;
    return calc_fold_candidate("(- " + a + " " + b + ")", difference, left->unit, "calcSameUnitSub",
                               "actual CSS calc same-unit subtraction rewrite");
  }
  case '+': {
    int64_t sum = 0;
    if (__builtin_add_overflow(left->value, right->value, &sum)) return std::nullopt;
    return calc_fold_candidate("(+ " + a + " " + b + ")", sum, left->unit, "calcSameUnitAdd",
                               "actual CSS calc same-unit addition rewrite");
  }
  case '/':
    // Only division by one is taken, because the values are integers and a quotient such as 7 / 2
    // has no exact form here.
    if (!unitless || right->value != 1) return std::nullopt;
    return calc_passthrough_candidate("(/ " + a + " 1)", *left,
                                      "actual CSS calc division identity rewrite");
  default:
    return std::nullopt;
  }
}

std::vector<EgraphRewriteSourceWitnessV0> execute_egraph_rewrite_witnesses_for_css_source(
    const StaleVendorPrefixCandidateCollector& collector, std::string_view source,
    zavel_syntax::StyleDialect dialect, std::string_view transformed,
    const std::vector<std::string>& pass_ids) {
  const auto wanted = [&](std::string_view pass) {
    return std::find(pass_ids.begin(), pass_ids.end(), pass) != pass_ids.end();
  };
  std::vector<Pending> pending;
  if (wanted(SELECTOR_PASS)) {
    // The sort below covers the whole vector, so this block must run while it holds selector
    // candidates only; placed after the other scans it would mix the groups.
    scan_selectors(source, ":is(", true, pending);
    scan_selectors(source, ":where(", false, pending);
    // Each needle was scanned in source order; the group is in source order.
    std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
      return a.byte_offset < b.byte_offset;
    });
  }
  if (wanted(CALC_PASS)) scan_calcs(source, pending);
  if (wanted(STALE_PREFIX_PASS)) collect_stale_prefixes(collector, source, dialect, pending);

  // The output test of every candidate in one pass over the output: even
  // needles are after texts, odd ones before texts.
  std::vector<std::string_view> needles;
  // The needles view strings inside `pending`, so that vector must not grow, and no `css_after`
  // may be moved out, until find_occurrences has returned.
  needles.reserve(pending.size() * 2);
  for (const Pending& candidate : pending) {
    needles.push_back(candidate.css_after);
    needles.push_back(candidate.css_before);
  }
  const std::vector<bool> found = occurrences::find_occurrences(transformed, needles);

  std::vector<EgraphRewriteSourceWitnessV0> witnesses;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    // A candidate counts only if its after text occurs in the output and its before text occurs
    // nowhere in it. For "calc(1px + 2px)" the output must contain "3px", and one remaining copy
    // of the original call drops all candidates with that before text.
    if (!found[2 * i] || found[2 * i + 1]) continue;
    Pending& candidate = pending[i];
    std::optional<CheckedEgraphRewriteProofV0> proof = proof_of(candidate);
    // A selector candidate without a proof is left out on its own; the loop goes on with the rest.
    if (!proof) continue;
    witnesses.push_back(
        {.pass_id = std::string(pass_of(candidate.group)),
         .source_kind = std::move(candidate.source_kind),
         .byte_offset = candidate.byte_offset,
         .css_before = std::string(candidate.css_before),
         .css_after = std::move(candidate.css_after),
         .execution = checked_rewrite::execute_checked_egraph_rewrite(std::move(*proof))});
  }
  return witnesses;
}

}  // namespace zavel_transform_egraph::witnesses
