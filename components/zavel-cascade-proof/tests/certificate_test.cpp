/*
 * Runs the certificate check on small selector rewrites and compares what comes back: the issuance
 * token on success, or the exact site and kind of the first rejection. Helpers build terms and
 * proof trees, and Inputs bundles the arguments of one check so that a rejection case can alter a
 * fresh, well-formed bundle. The later tests go through side_condition_outcome, which wraps
 * evidence in a one-rule catalogue where the rewrite itself is trivial, so the evidence decides
 * the result. Several cases carry two faults at once; their expected result pins the order in
 * which the checks run, so reordering checks in the kernel changes what these tests see.
 */
#include "zavel-cascade-proof/src/certificate.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zavel_cascade_proof::certificate;
namespace pk = zavel_cascade_proof::proof_kernel;
using Cert = RewriteCertificateV0;
using Kind = pk::CertificateRejectionKindV0;
using Location = pk::RewriteFailureLocationV0;
using SideKind = pk::RewriteSideConditionKindV0;
using Term = RewriteTermV0;

Term atom(std::string text) { return Term::atom(std::move(text)); }
Term is(Term inner) { return Term::apply("selectorIs", {std::move(inner)}); }
Term list2(Term a, Term b) { return Term::apply("selectorList2", {std::move(a), std::move(b)}); }

// Proves the step from is(bound) to bound, in that direction. A proof of the opposite step needs
// Cert::symmetric around it.
Cert is_single(Term bound) {
  return Cert::rule_application("selector-is-single-v0",
                                {{.variable = "x", .term = std::move(bound)}});
}

// Everything a check is given, defaulting to a well-formed reflexive proof.
struct Inputs {
  Term input = atom(".a");
  Term output = atom(".a");
  RewriteRuleCatalogV0 catalog = pk::selector_rewrite_rule_catalog_v0();
  // Proves .a equal to itself, which agrees with the default input and output. A case that changes
  // a term without changing this root also creates an endpoint mismatch, so the fault it expects
  // must be found earlier.
  RewriteCertificateEnvelopeV0 envelope{.root = Cert::reflexive(atom(".a"))};
  CanonicalRewriteAssumptionsV0 assumptions{};
};

KernelResult<RewriteIssuanceTokenV0> check(const Inputs& in) {
  return check_rewrite_certificate_v0(in.input, in.output, in.catalog, in.envelope, in.assumptions);
}

// Takes the location first because the paths and the rule are often empty. The initializers below
// follow the member order of RewriteFailureSiteV0 instead, as designated initializers must.
pk::RewriteFailureSiteV0 site(Location location, std::vector<uint32_t> certificate_path = {},
                              std::vector<uint32_t> term_path = {},
                              std::optional<std::string> rule = std::nullopt) {
  return {.certificate_path = std::move(certificate_path),
          .term_path = std::move(term_path),
          .rule = std::move(rule),
          .location = location};
}

// Checks accepted proofs: the token must list the applied rules and match the endpoints and
// catalogue it was issued for.
TEST(Certificate, IssuesTokensBindingTermsCatalogAndRules) {
  const Term t = atom(".a");
  // The transitive case runs in two steps. Congruence unwraps both arguments, taking list2(is(.a),
  // is(.a)) to list2(.a, .a), and the deduplicate rule then takes that to .a. The middle terms
  // agree, so the two proofs join.
  const struct {
    const char* name;
    Term input;
    Term output;
    Cert root;
    // Names in derivation order, with repeats kept: the congruence case unwraps two arguments and
    // so lists the same rule twice before the deduplicate rule. A reflexive proof applies no rule
    // and lists none.
    std::vector<std::string> rules;
  } cases[] = {
      {"reflexive", t, t, Cert::reflexive(t), {}},
      {"symmetric rule", t, is(t), Cert::symmetric(is_single(t)), {"selector-is-single-v0"}},
      {"transitive",
       list2(is(t), is(t)),
       t,
       Cert::transitive(
           Cert::congruence("selectorList2", {is_single(t), is_single(t)}),
           Cert::rule_application("selector-list-deduplicate-v0", {{.variable = "x", .term = t}})),
       {"selector-is-single-v0", "selector-is-single-v0", "selector-list-deduplicate-v0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto catalog = pk::selector_rewrite_rule_catalog_v0();
    const auto token =
        check_rewrite_certificate_v0(c.input, c.output, catalog, {.root = c.root}, {});
    // Must be an ASSERT, since the lines below dereference the token. It leaves the whole test, so
    // cases after a failing one do not run.
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->rule_names, c.rules);
    EXPECT_TRUE(token->matches_endpoints_v0(c.input, c.output));
    // Swapping the two endpoints would not do as a negative check, because they are equal in the
    // reflexive case. Wrapping the output in one more :is() gives a pair that differs from the
    // issued one in all three cases.
    EXPECT_FALSE(token->matches_endpoints_v0(c.output, is(c.output)));
    EXPECT_TRUE(token->matches_catalog_v0(catalog));
  }
}

// A proof tree `depth` deep: symmetric wrappers around a reflexive leaf.
Cert chain(uint32_t depth) {
  Cert node = Cert::reflexive(atom(".a"));
  // Starts at 1 because the leaf already counts as one level: chain(3) is
  // symmetric(symmetric(reflexive)), whose leaf sits at certificate path 0, 0. Both ends of the
  // proof stay .a however many wrappers are added.
  for (uint32_t level = 1; level < depth; ++level) node = Cert::symmetric(std::move(node));
  return node;
}

// Both limits are inclusive. The tree is exactly 64 deep, so it also uses up the declared depth;
// it has 64 nodes, far below the declared 4096.
TEST(Certificate, AcceptsTheLargestDeclaredLimits) {
  Inputs in;
  in.envelope = {.root = chain(64), .max_depth = 64, .max_nodes = 4096};
  EXPECT_TRUE(check(in).has_value());
}

// Compares the whole site and kind, so a right cause reported at the wrong path fails too. Some
// cases hold more than one fault. The 257 rules, for instance, are the catalogue's own rules
// padded with copies of the first, yet the size is expected to be reported, not a duplicate name.
TEST(Certificate, RejectsWithTheFirstFailureAndItsSite) {
  const Term t = atom(".a");
  // Site of a failure tied to a rule application: the certificate path leads to the applying node,
  // and the term path stays empty.
  const auto rule_site = [](std::vector<uint32_t> path, const char* rule) {
    return site(Location::Certificate, std::move(path), {}, rule);
  };
  const struct {
    const char* name;
    // Receives a fresh Inputs and breaks it. Some of these lambdas capture t by reference, which
    // is fine while the table and t live in the same test body.
    std::function<void(Inputs&)> change;
    pk::RewriteFailureSiteV0 site;
    Kind kind;
  } cases[] = {
      {"envelope schema",
       [](Inputs& in) { in.envelope.schema_version = "1"; },
       site(Location::Certificate),
       {Kind::SchemaVersionMismatch{"0", "1"}}},
      // Declared limits are judged before the tree, which here is unusable.
      {"depth 0",
       [](Inputs& in) {
         in.envelope.max_depth = 0;
         in.envelope.root = Cert::rule_application("missing", {});
       },
       site(Location::Certificate),
       {Kind::InvalidLimit{"depth", 0, 64}}},
      {"depth 65",
       [](Inputs& in) { in.envelope.max_depth = 65; },
       site(Location::Certificate),
       {Kind::InvalidLimit{"depth", 65, 64}}},
      {"nodes 0",
       [](Inputs& in) { in.envelope.max_nodes = 0; },
       site(Location::Certificate),
       {Kind::InvalidLimit{"nodes", 0, 4096}}},
      {"nodes 4097",
       [](Inputs& in) { in.envelope.max_nodes = 4097; },
       site(Location::Certificate),
       {Kind::InvalidLimit{"nodes", 4097, 4096}}},
      {"tree deeper than declared",
       [](Inputs& in) { in.envelope = {.root = chain(3), .max_depth = 2}; },
       site(Location::Certificate, {0, 0}),
       {Kind::LimitExceeded{"depth", 2, 3}}},
      {"tree larger than declared",
       [&](Inputs& in) {
         // Nodes are counted from the root, then child 0, then child 1. With two allowed, the
         // third node is the one that passes the limit, hence path 1 and an actual count of 3.
         in.envelope = {.root = Cert::transitive(Cert::reflexive(t), Cert::reflexive(t)),
                        .max_nodes = 2};
       },
       site(Location::Certificate, {1}),
       {Kind::LimitExceeded{"nodes", 2, 3}}},
      {"catalogue schema",
       [](Inputs& in) { in.catalog.schema_version = ""; },
       site(Location::Catalog),
       {Kind::SchemaVersionMismatch{"0", ""}}},
      {"too many rules",
       [](Inputs& in) { in.catalog.rules.resize(257, in.catalog.rules.front()); },
       site(Location::Catalog),
       {Kind::CatalogTooLarge{"rules", 257, 256}}},
      {"duplicate operator",
       [](Inputs& in) { in.catalog.operators.push_back({.name = "selectorIs", .arity = 1}); },
       site(Location::Catalog),
       {Kind::DuplicateOperator{"selectorIs"}}},
      {"duplicate rule",
       [](Inputs& in) { in.catalog.rules.push_back(in.catalog.rules.back()); },
       site(Location::Catalog, {}, {}, "selector-is-single-v0"),
       {Kind::DuplicateRule{"selector-is-single-v0"}}},
      {"duplicate assumption",
       [](Inputs& in) {
         // The two entries named a have different values and are not neighbours, so the name alone
         // makes a duplicate and comparing adjacent entries would not find it.
         in.assumptions.assumptions = {{"a", "1"}, {"b", "2"}, {"a", "3"}};
       },
       site(Location::Assumptions),
       {Kind::DuplicateAssumption{"a"}}},
      {"input with unknown operator",
       [](Inputs& in) { in.input = Term::apply("selectorNot", {atom(".a")}); },
       site(Location::InputTerm),
       {Kind::UnknownOperator{"selectorNot"}}},
      {"output with wrong arity",
       [](Inputs& in) { in.output = Term::apply("selectorIs", {}); },
       site(Location::OutputTerm),
       {Kind::ArityMismatch{"selectorIs", 1, 0}}},
      {"reversed symmetric proof",
       [&](Inputs& in) {
         // is_single proves is(.a) to .a, and symmetric turns that into .a to is(.a). Against
         // these endpoints both sides are wrong, and the input side is the one reported. The term
         // path is empty because an apply and an atom already differ at the root.
         in.input = is(t);
         in.output = t;
         in.envelope.root = Cert::symmetric(is_single(t));
       },
       site(Location::InputTerm),
       {Kind::EndpointMismatch{pk::RewriteEndpointSideV0::Input}}},
      {"output differs in one argument",
       [&](Inputs& in) {
         // The proof ends in list2(.a, .a), so the input matches and the output first differs at
         // argument 1, which becomes the term path.
         in.input = list2(t, t);
         in.output = list2(t, atom(".b"));
         in.envelope.root = Cert::reflexive(list2(t, t));
       },
       site(Location::OutputTerm, {}, {1}),
       {Kind::EndpointMismatch{pk::RewriteEndpointSideV0::Output}}},
      {"transitive middles differ",
       [&](Inputs& in) {
         // The outer ends match the input and output, leaving the join as the one fault: the first
         // proof ends in list2(.a, .a) and the second starts from list2(.a, .b). The certificate
         // path names the transitive node, and the term path names argument 1, where the middles
         // part.
         in.input = list2(t, t);
         in.output = list2(t, atom(".b"));
         in.envelope.root =
             Cert::transitive(Cert::reflexive(list2(t, t)), Cert::reflexive(list2(t, atom(".b"))));
       },
       site(Location::Certificate, {}, {1}),
       {Kind::TransitivityMismatch{}}},
      {"congruence arity",
       [&](Inputs& in) { in.envelope.root = Cert::congruence("selectorIs", {}); },
       site(Location::Certificate),
       {Kind::ArityMismatch{"selectorIs", 1, 0}}},
      {"reflexive term unknown operator",
       [&](Inputs& in) {
         // The symmetric wrapper puts the bad term one level down, so the site must carry
         // certificate path 0. The proof does not fit the endpoints either, but its terms are
         // checked against the catalogue first.
         in.envelope.root = Cert::symmetric(Cert::reflexive(Term::apply("nope", {})));
       },
       site(Location::Certificate, {0}),
       {Kind::UnknownOperator{"nope"}}},
      {"unknown rule",
       [](Inputs& in) { in.envelope.root = Cert::symmetric(Cert::rule_application("r", {})); },
       rule_site({0}, "r"),
       {Kind::UnknownRule{"r"}}},
      {"side condition of the wrong kind",
       [](Inputs& in) {
         // The binding for x is left out as well, so this also fixes that the kind of side
         // condition is compared before the bindings are looked at.
         in.envelope.root =
             Cert::rule_application("selector-is-single-v0", {}, ComputedValueEqualityCertV0{});
       },
       rule_site({}, "selector-is-single-v0"),
       {Kind::SideConditionMismatch{SideKind::NoSideCondition, SideKind::ComputedValueEquality}}},
      {"variable bound twice",
       [&](Inputs& in) {
         // Both entries bind x to the same term. Agreement does not excuse the repeat.
         in.envelope.root =
             Cert::rule_application("selector-list-deduplicate-v0", {{"x", t}, {"x", t}});
       },
       rule_site({}, "selector-list-deduplicate-v0"),
       {Kind::DuplicateBinding{"x"}}},
      {"variable unbound",
       [](Inputs& in) {
         in.envelope.root = Cert::rule_application("selector-list-deduplicate-v0", {});
       },
       rule_site({}, "selector-list-deduplicate-v0"),
       {Kind::UnboundVariable{"x"}}},
      {"extra binding",
       [&](Inputs& in) {
         // The needed x is bound, so the surplus y is the one fault, although it is listed first.
         in.envelope.root =
             Cert::rule_application("selector-list-deduplicate-v0", {{"y", t}, {"x", t}});
       },
       rule_site({}, "selector-list-deduplicate-v0"),
       {Kind::UnexpectedBinding{"y"}}},
      {"bound term with unknown operator",
       [](Inputs& in) {
         // The site names no rule here, unlike the other binding failures: the fault lies in the
         // bound term, and the empty term path is its root.
         in.envelope.root =
             Cert::rule_application("selector-is-single-v0", {{"x", Term::apply("nope", {})}});
       },
       site(Location::Certificate),
       {Kind::UnknownOperator{"nope"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bundle for each case keeps one change from leaking into the next.
    Inputs in;
    c.change(in);
    const auto result = check(in);
    ASSERT_FALSE(result.has_value());
    // Site and kind are held by shared pointers; dereferencing compares the values, where
    // comparing the pointers would compare addresses.
    EXPECT_EQ(*result.error().site, c.site);
    EXPECT_EQ(*result.error().kind, c.kind);
  }
}

// A catalogue with one rule "r" (x to x) that needs the given side condition.
RewriteRuleCatalogV0 one_rule_catalog(SideKind kind) {
  // Declares no operators, so terms used with it must be atoms. Because both sides of the rule are
  // x, an application proves its bound term equal to itself, whatever that term is.
  return {.rules = {{.name = "r",
                     .left = pk::RewritePatternV0::variable("x"),
                     .right = pk::RewritePatternV0::variable("x"),
                     .side_condition = kind}}};
}

// The outcome of one application of "r" with `evidence`: no kind when it passes.
std::optional<Kind> side_condition_outcome(const SideConditionCertV0& evidence) {
  const Term t = atom(".a");
  // The rule's kind is taken from the evidence itself, so the two kinds agree and the check goes
  // on to judge the evidence.
  const auto result =
      check_rewrite_certificate_v0(t, t, one_rule_catalog(side_condition_kind_of(evidence)),
                                   {.root = Cert::rule_application("r", {{"x", t}}, evidence)}, {});
  if (result) return std::nullopt;
  // A failure in the evidence is expected at the root certificate with rule r. EXPECT is needed
  // here because the ASSERT macros work only in functions that return void.
  EXPECT_EQ(*result.error().site, site(Location::Certificate, {}, {}, "r"));
  return *result.error().kind;
}

// Segments are compared pairwise, and the expected index is that of the failing pair, or 0 when
// the counts already differ.
TEST(Certificate, SourceMapTraceComparesTheSourceProjectionOnly) {
  const TraceSegmentV0 segment{"a.scss", "", ".a", 1, 5, 10, 14};
  // Differs from segment in its generated range alone, which must not count as a difference.
  TraceSegmentV0 moved = segment;
  moved.generated_start = 20;
  moved.generated_end = 24;
  TraceSegmentV0 renamed = segment;
  renamed.content = ".b";
  // Runs from 20 to 2. Generated ranges are left out of the comparison, but one that ends before
  // it starts is still rejected.
  TraceSegmentV0 inverted = moved;
  inverted.generated_end = 2;
  using Mismatch = Kind::SourceMapTraceMismatch;
  const struct {
    const char* name;
    SourceMapTraceCertV0 evidence;
    // No value means that the evidence passes, here and in the tables below.
    std::optional<Kind> expected;
  } cases[] = {
      {"generated ranges differ", {{segment, segment}, {segment, moved}}, std::nullopt},
      {"empty side", {{segment}, {}}, Kind{Kind::EmptySourceMapTrace{}}},
      {"counts differ",
       {{segment}, {segment, segment}},
       Kind{Mismatch{"segment count differs", 0}}},
      {"inverted generated range",
       {{segment, segment}, {segment, inverted}},
       Kind{Mismatch{"segment range is inverted", 1}}},
      {"texts differ",
       {{segment, segment}, {renamed, segment}},
       Kind{Mismatch{"source projection differs", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(side_condition_outcome(c.evidence), c.expected);
  }
}

TEST(Certificate, CascadeWinnerEqualityComparesIdentityPositionAndClasses) {
  // The class attributes are equal as sets: spacing, order and the repeated a do not matter.
  const CascadeWinnerEqualityCertV0 same{.left_winner = "w",
                                         .right_winner = "w",
                                         .left_class_attribute = "a b",
                                         .right_class_attribute = "b  a a",
                                         .left_position = {.order = 3, .values = {1, 2, 3, 4, 5}},
                                         .right_position = {.order = 3, .values = {1, 2, 3, 4, 5}}};
  // Changes a copy, so same stays intact for the other cases.
  const auto with = [&](std::function<void(CascadeWinnerEqualityCertV0&)> change) {
    auto evidence = same;
    change(evidence);
    return evidence;
  };
  using Mismatch = Kind::CascadeWinnerMismatch;
  const struct {
    const char* name;
    CascadeWinnerEqualityCertV0 evidence;
    std::optional<Kind> expected;
  } cases[] = {
      {"equal up to class order and repeats", same, std::nullopt},
      {"absent orders both sort last",
       with([](auto& e) { e.left_position.order = e.right_position.order = std::nullopt; }),
       std::nullopt},
      {"other winner and classes", with([](auto& e) {
         // Two of the three comparisons fail at once, and the rejection reports all three results
         // instead of stopping at the first: winners differ, positions agree, and the classes a b
         // and a differ.
         e.right_winner = "v";
         e.right_class_attribute = "a";
       }),
       Kind{Mismatch{false, true, false}}},
      {"reversed order differs", with([](auto& e) { e.right_position.order_reversed = true; }),
       Kind{Mismatch{true, false, true}}},
      {"left order overflows first", with([](auto& e) {
         // Both orders are too large, 2147483647 on the left and 4294967295 on the right. The left
         // one must be reported, and an overflow is a rejection of its own kind, not a mismatch.
         e.left_position.order = 0x7fffffffu;
         e.right_position.order = 0xffffffffu;
       }),
       Kind{Kind::CascadePositionOverflow{0x7fffffffu}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(side_condition_outcome(c.evidence), c.expected);
  }
}

TEST(Certificate, ComputedValueEqualityResolvesBothEnvironments) {
  using Value = pk::ComputedValueTermV0;
  const auto literal = [](std::string text) { return Value{Value::Literal{std::move(text)}}; };
  const auto var = [](std::string name) { return Value{Value::Var{std::move(name), nullptr}}; };
  const std::vector<ComputedValueEnvironmentEntryV0> direct = {{"--c", literal("red")}};
  // Here --c refers to --b, which is red, so it resolves to the same value as in direct. Comparing
  // the entries as written would find them different.
  const std::vector<ComputedValueEnvironmentEntryV0> through = {{"--b", literal("red")},
                                                                {"--c", var("--b")}};
  const struct {
    const char* name;
    // Holds the property, then the left and right environments. A property that is absent on one
    // side is a mismatch with that side's flag false, and a name listed twice is rejected even
    // when both values are the same.
    ComputedValueEqualityCertV0 evidence;
    std::optional<Kind> expected;
  } cases[] = {
      {"equal after resolving", {"--c", direct, through}, std::nullopt},
      {"different values",
       {"--c", direct, {{"--c", literal("blue")}}},
       Kind{Kind::ComputedValueMismatch{"--c", true, true}}},
      {"missing on the right",
       {"--c", direct, {}},
       Kind{Kind::ComputedValueMismatch{"--c", true, false}}},
      {"listed twice",
       {"--c", direct, {{"--c", literal("red")}, {"--c", literal("red")}}},
       Kind{Kind::DuplicateEnvironmentEntry{"--c"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(side_condition_outcome(c.evidence), c.expected);
  }
}

TEST(Certificate, TokenOwnershipNamesTheFirstViolation) {
  // Two rows with distinct tokens, one module path each, and both counts equal to the number of
  // rows. Each later case breaks part of this.
  const TokenOwnershipSeparabilityCertV0 sound{.rows = {{"a", {"m.scss"}}, {"b", {"n.scss"}}},
                                               .modeled_preimage_count = 2,
                                               .emitted_token_count = 2,
                                               .census_complete = true};
  const auto with = [&](std::function<void(TokenOwnershipSeparabilityCertV0&)> change) {
    auto evidence = sound;
    change(evidence);
    return evidence;
  };
  using Violation = Kind::TokenOwnershipViolation;
  const struct {
    const char* name;
    TokenOwnershipSeparabilityCertV0 evidence;
    std::optional<Kind> expected;
  } cases[] = {
      {"sound", sound, std::nullopt},
      {"incomplete before counts", with([](auto& e) {
         // Also leaves a token unattributed; the incomplete census has to win.
         e.census_complete = false;
         e.unattributed_token_count = 1;
       }),
       Kind{Violation{"ownership census is incomplete", std::nullopt}}},
      {"unattributed", with([](auto& e) { e.unattributed_token_count = 1; }),
       Kind{Violation{"emitted token has no attributed owner", std::nullopt}}},
      {"disagreeing", with([](auto& e) { e.interface_disagreement_count = 1; }),
       Kind{Violation{"emitted token disagrees with its interface", std::nullopt}}},
      {"count", with([](auto& e) { e.emitted_token_count = 3; }),
       Kind{Violation{"emitted token count does not match ownership rows", std::nullopt}}},
      {"empty token", with([](auto& e) { e.rows[1].emitted_token = ""; }),
       Kind{Violation{"ownership row has an empty emitted token", std::nullopt}}},
      {"repeat before module paths", with([](auto& e) {
         // The row now repeats a and has no module path either. The repeat is reported, so tokens
         // are compared with earlier rows before a row's own paths are judged.
         e.rows[1] = {"a", {}};
       }),
       Kind{Violation{"ownership census repeats an emitted token", "a"}}},
      {"two module paths", with([](auto& e) { e.rows[1].module_paths.push_back("o.scss"); }),
       Kind{Violation{"emitted token does not resolve to exactly one module path", "b"}}},
      {"preimages", with([](auto& e) { e.modeled_preimage_count = 1; }),
       Kind{Violation{"modeled preimages do not form a one-to-one ownership relation",
                      std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(side_condition_outcome(c.evidence), c.expected);
  }
}

TEST(Certificate, TransformIndependenceNamesTheFirstViolation) {
  // Each observer has a row whose two results agree. The left transform's precondition p is
  // preserved by the right one, and the right's q by the left one.
  const TransformIndependenceCertV0 sound{
      .left_transform = "merge",
      .right_transform = "sort",
      .profile = "cascade",
      .observers = {"winner", "order"},
      .rows = {{"r1", "winner", "x", "x"}, {"r1", "order", "y", "y"}},
      .left_preconditions = {"p"},
      .right_preconditions = {"q"},
      .right_preserved_by_left = {"q"},
      .left_preserved_by_right = {"p"}};
  const auto with = [&](std::function<void(TransformIndependenceCertV0&)> change) {
    auto evidence = sound;
    change(evidence);
    return std::make_shared<const TransformIndependenceCertV0>(evidence);
  };
  // The right name defaults to sort, as in the sound evidence; the case that renames the right
  // transform passes its own.
  const auto violation = [](const char* message, const char* right = "sort") {
    return Kind{Kind::TransformIndependenceViolation{message, "merge", right}};
  };
  // Several changes cause a second fault further on. Clearing the observers leaves rows that name
  // unknown observers, and clearing the rows leaves the profile uncovered; the expected message is
  // the earlier check's.
  const struct {
    const char* name;
    std::shared_ptr<const TransformIndependenceCertV0> evidence;
    std::optional<Kind> expected;
  } cases[] = {
      {"sound", with([](auto&) {}), std::nullopt},
      {"equal names before the profile", with([](auto& e) {
         // The emptied profile would be rejected too, so the names of the pair must be judged
         // first.
         e.right_transform = "merge";
         e.observers.clear();
       }),
       violation("independence pair is empty or reflexive", "merge")},
      {"no observers", with([](auto& e) { e.observers.clear(); }),
       violation("observation profile is empty")},
      {"dependency", with([](auto& e) { e.dependency_or_conflict = true; }),
       violation("descriptor dependency or conflict disqualifies the pair")},
      {"duplicate observer", with([](auto& e) { e.observers.push_back("winner"); }),
       violation("observation profile contains an empty or duplicate observer")},
      {"no rows", with([](auto& e) { e.rows.clear(); }),
       violation("observational commutation has no checked rows")},
      {"foreign observer", with([](auto& e) { e.rows[1].observer = "size"; }),
       violation("observation row does not resolve to the named profile")},
      {"duplicated row", with([](auto& e) { e.rows.push_back(e.rows[0]); }),
       violation("observation row is duplicated")},
      {"orders differ", with([](auto& e) { e.rows[1].right_first = "z"; }),
       violation("adjacent transform orders have different observations")},
      {"profile uncovered", with([](auto& e) { e.rows.pop_back(); }),
       violation("observation rows do not cover the named profile")},
      {"duplicate precondition", with([](auto& e) {
         // As a set this still equals the left preconditions, so the repeat itself is what gets
         // rejected.
         e.left_preserved_by_right = {"p", "p"};
       }),
       violation("precondition evidence contains duplicate entries")},
      {"preservation incomplete", with([](auto& e) { e.right_preserved_by_left.clear(); }),
       violation("mutual precondition preservation is incomplete")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(side_condition_outcome(c.evidence), c.expected);
  }
}

}  // namespace
