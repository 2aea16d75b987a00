/*
 * Tests the parts of the proof kernel one by one: checking terms, patterns and catalogs, digests,
 * instantiation, value environments, rejection records and issuance tokens. Small helpers build
 * terms with an exact depth or node count, so that tests can stand on either side of the limits of
 * 64 levels and 4096 nodes. A failed check returns a rejection, which is mostly compared whole, so
 * the place it names is fixed along with its kind. Two tests use input a hundred thousand levels
 * deep, which the kernel must handle without a call stack of that depth.
 */
#include "zavel-cascade-proof/src/proof_kernel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_cascade_proof::proof_kernel {
namespace {

using Kind = CertificateRejectionKindV0;
using Location = RewriteFailureLocationV0;
using Path = std::vector<uint32_t>;
using Term = RewriteTermV0;
using Pattern = RewritePatternV0;

// Operators for the term and pattern tests. h takes no arguments, so an empty application of it is
// valid. Names that are missing here, such as k and q, serve as unknown operators.
const RewriteOperatorMapV0 OPERATORS = {{"f", 2}, {"g", 1}, {"h", 0}};

Term atom(std::string text) { return Term::atom(std::move(text)); }

// g(g(…g(a)…)) with `depth` nodes in all.
Term chain(uint32_t depth) {
  // The atom is the first node, so the loop starts at level 1: chain(1) is a, and chain(3) is
  // g(g(a)).
  Term term = atom("a");
  for (uint32_t level = 1; level < depth; ++level) {
    // The elements of an initializer list can only be copied, so passing {term} would copy the
    // growing term at every level. A vector lets it be moved.
    std::vector<Term> arguments;
    arguments.push_back(std::move(term));
    term = Term::apply("g", std::move(arguments));
  }
  return term;
}

// A balanced tree of f over atoms with `nodes` nodes (odd counts only), so
// that large terms stay far below the depth limit.
Term balanced(uint32_t nodes) {
  if (nodes <= 1) {
    return atom("a");
  }
  // An odd tree leaves an even number of nodes below its root. Setting the lowest bit makes the
  // left share odd, and the right share is then odd too. For 4095 both are 2047; for 4097 the left
  // gets 2048 | 1 = 2049 and the right 2047.
  const uint32_t left = ((nodes - 1) / 2) | 1;
  return Term::apply("f", {balanced(left), balanced(nodes - 1 - left)});
}

// A term of exactly `nodes` nodes: a balanced tree, under one g when the count
// is even.
Term term_of_size(uint32_t nodes) {
  if (nodes % 2 == 1) {
    return balanced(nodes);
  }
  return Term::apply("g", {balanced(nodes - 1)});
}

// The path of the last node in pre-order: always the last argument.
Path last_preorder_path(const Term& term) {
  Path path;
  const Term* next = &term;
  while (const auto* apply = std::get_if<Term::Apply>(&next->node)) {
    // An application without arguments ends the path, as an atom does; calling back() on its empty
    // vector would be undefined.
    if (apply->arguments.empty()) {
      break;
    }
    path.push_back(static_cast<uint32_t>(apply->arguments.size() - 1));
    next = &apply->arguments.back();
  }
  return path;
}

// Uses its own stack of pointers instead of recursion. The pointers refer into the caller's term,
// which must stay unchanged meanwhile. The order of the visit does not matter for a count.
uint32_t node_count(const Term& term) {
  uint32_t count = 0;
  std::vector<const Term*> pending{&term};
  while (!pending.empty()) {
    const Term* next = pending.back();
    pending.pop_back();
    ++count;
    if (const auto* apply = std::get_if<Term::Apply>(&next->node)) {
      for (const Term& argument : apply->arguments) {
        pending.push_back(&argument);
      }
    }
  }
  return count;
}

// Lets a table row give just the bare alternative, such as Kind::TermLimitExceeded{}, which is
// wrapped here before it is joined with its site.
CertificateRejectionV0 rejection(RewriteFailureSiteV0 site, Kind::Variant kind) {
  return CertificateRejectionV0::make(std::move(site), Kind{std::move(kind)});
}

TEST(ProofKernelTerms, ValidationEnforcesLimitsOperatorsAndArity) {
  struct Case {
    std::string name;
    Term term;
    std::optional<CertificateRejectionV0> expected;
  };
  // Not empty on purpose: this path must turn up unchanged in each expected site, so losing it
  // during the walk would be noticed.
  const Path certificate{2, 0};
  const auto at = [&](Path term_path) {
    return RewriteFailureSiteV0{.certificate_path = certificate,
                                .term_path = std::move(term_path),
                                .location = Location::OutputTerm};
  };
  std::vector<Case> cases;
  cases.push_back({"atom", atom("a"), std::nullopt});
  cases.push_back({"depth 64", chain(64), std::nullopt});
  // Depth counts nodes, not steps. In chain(64) the deepest node is 63 steps below the root and
  // passes; in chain(65) the atom is 64 steps down and is the first node past the limit, hence a
  // path of 64 zeros.
  cases.push_back({"depth 65", chain(65), rejection(at(Path(64, 0)), Kind::TermLimitExceeded{})});
  cases.push_back({"4095 nodes", balanced(4095), std::nullopt});
  cases.push_back({"4096 nodes", term_of_size(4096), std::nullopt});
  // The 4097th node visited is the last one in pre-order.
  const Term too_large = balanced(4097);
  cases.push_back({"4097 nodes", too_large,
                   rejection(at(last_preorder_path(too_large)), Kind::TermLimitExceeded{})});
  // The path leads to the offending node itself. Here k is the second argument of the root, so the
  // path is {1}.
  cases.push_back({"unknown operator", Term::apply("f", {atom("a"), Term::apply("k", {})}),
                   rejection(at({1}), Kind::UnknownOperator{"k"})});
  // The mismatch holds the declared arity first and the count found second: f takes 2 and is given
  // 3.
  cases.push_back({"three arguments to a binary operator",
                   Term::apply("g", {Term::apply("f", {atom("a"), atom("b"), atom("c")})}),
                   rejection(at({0}), Kind::ArityMismatch{"f", 2, 3})});
  cases.push_back({"nullary apply", Term::apply("h", {}), std::nullopt});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KernelCheck result = validate_term(c.term, Location::OutputTerm, certificate, OPERATORS);
    if (!c.expected) {
      EXPECT_TRUE(result.has_value());
      continue;
    }
    // The error may be read only when the check failed, so the test has to stop here otherwise.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), *c.expected);
  }
}

// Two arguments would be right for f in OPERATORS. With an empty map the name is not found, and
// that is reported instead of an arity problem.
TEST(ProofKernelTerms, EmptyOperatorMapMakesEveryOperatorUnknown) {
  const KernelCheck result =
      validate_operator_arity("f", 2, {}, RewriteFailureSiteV0::rule_site("r", {3}));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            rejection(RewriteFailureSiteV0::rule_site("r", {3}), Kind::UnknownOperator{"f"}));
}

TEST(ProofKernelTerms, HundredThousandDeepTermIsRejectedCopiedComparedAndFreed) {
  Term deep = chain(100'000);
  const KernelCheck result = validate_term(deep, Location::InputTerm, {}, OPERATORS);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(*result.error().kind, Kind{Kind::TermLimitExceeded{}});
  // The walk stops at the first node past the limit, so the path has 64 steps however deep the
  // term goes on.
  EXPECT_EQ(result.error().site->term_path.size(), 64u);

  Term copy = deep;
  EXPECT_EQ(copy, deep);
  // The digest visits the whole term, with no depth limit to stop it, so it too must manage
  // without deep recursion.
  EXPECT_EQ(term_digest_v0(copy), term_digest_v0(deep));
  Term other = chain(100'001);
  EXPECT_NE(other, deep);
  // deep has 99,999 applications of g above its atom, and other has 100,000. They agree down to
  // the place where deep holds the atom and other one more g, which is 99,999 steps below the
  // root.
  EXPECT_EQ(first_term_mismatch_path(deep, other).size(), 99'999u);
  copy = other;  // frees the old deep value through assignment
  EXPECT_EQ(copy, other);
  // `deep`, `copy` and `other` are destroyed here without a deep call stack.
}

// An empty path can mean two things: the terms are equal, or they already differ at the root. The
// path alone does not tell which, so a caller has to compare the terms as well.
TEST(ProofKernelTerms, FirstMismatchPath) {
  struct Case {
    std::string name;
    Term left;
    Term right;
    Path expected;
  };
  // A different number of arguments is a difference of the application, not of the extra argument:
  // f(a) against f(a, b) gives the root although the first arguments agree.
  const Case cases[] = {
      {"equal",
       Term::apply("f", {atom("a"), atom("b")}),
       Term::apply("f", {atom("a"), atom("b")}),
       {}},
      {"second argument",
       Term::apply("f", {atom("a"), atom("b")}),
       Term::apply("f", {atom("a"), atom("c")}),
       {1}},
      {"atom against apply", atom("f"), Term::apply("f", {}), {}},
      {"operator name",
       Term::apply("g", {Term::apply("g", {atom("a")})}),
       Term::apply("g", {Term::apply("k", {atom("a")})}),
       {0}},
      {"argument count",
       Term::apply("f", {atom("a")}),
       Term::apply("f", {atom("a"), atom("b")}),
       {}},
      {"first difference in pre-order wins",
       Term::apply("f", {Term::apply("g", {atom("a")}), atom("b")}),
       Term::apply("f", {Term::apply("g", {atom("z")}), atom("c")}),
       {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(first_term_mismatch_path(c.left, c.right), c.expected);
    EXPECT_EQ(c.left == c.right, c.name == "equal");
  }
}

TEST(ProofKernelDigests, FramingAndTermDigestFollowTheirByteLayouts) {
  std::string framed;
  append_framed_bytes_v0(framed, "ab");
  append_framed_bytes_v0(framed, "");
  // A frame is the length in decimal, a zero byte, the bytes and a closing 0xFF, so the two frames
  // take 5 and 3 bytes. The length 8 is passed because a zero byte would otherwise end the string.
  // The literal is split after \xFF since a hex escape would take in the "0" that follows.
  EXPECT_EQ(framed, std::string("2\0ab\xFF"
                                "0\0\xFF",
                                8));

  // Framing straight into the hasher must give the same digest as framing into a string and
  // hashing that.
  blake3::Hasher hasher;
  update_framed_hash_v0(hasher, "ab");
  update_framed_hash_v0(hasher, "");
  EXPECT_EQ(hasher.finalize(), blake3::hash(framed));

  const Term term = Term::apply("f", {atom("a"), Term::apply("g", {atom("bc")})});
  // The walk is in pre-order: kind, zero byte, name length, zero byte, name, and for an
  // application another zero byte and the argument count. There is no closing 0xFF as in a frame.
  // The pieces are separate literals because an octal escape would take in a digit right after \0.
  const std::string walk("apply\0"
                         "1\0f\0"
                         "2"
                         "atom\0"
                         "1\0a"
                         "apply\0"
                         "1\0g\0"
                         "1"
                         "atom\0"
                         "2\0bc",
                         39);
  EXPECT_EQ(term_digest_v0(term), blake3::hash(walk));
  // The kind is part of the walk, so an atom f and an application of f to nothing have different
  // digests.
  EXPECT_NE(term_digest_v0(atom("f")), term_digest_v0(Term::apply("f", {})));
}

// Kind, name and argument count each get a frame of their own, in pre-order. The count is framed
// as the text "2", and variables and atoms have none.
TEST(ProofKernelDigests, PatternMaterialFramesEveryPart) {
  std::string material;
  append_pattern_material_v0(material,
                             Pattern::apply("f", {Pattern::variable("x"), Pattern::atom("a")}));
  std::string expected;
  for (std::string_view part : {"apply", "f", "2", "variable", "x", "atom", "a"}) {
    append_framed_bytes_v0(expected, part);
  }
  EXPECT_EQ(material, expected);
}

TEST(ProofKernelDigests, CatalogDigestIgnoresOrderButSeesEveryField) {
  const RewriteRuleCatalogV0 base = selector_rewrite_rule_catalog_v0();
  const blake3::Digest digest = catalog_content_digest_v0(base);

  // Both lists are reversed at once; the digest must not depend on the order in which a catalog
  // lists its rules or operators.
  RewriteRuleCatalogV0 reordered = base;
  std::reverse(reordered.rules.begin(), reordered.rules.end());
  std::reverse(reordered.operators.begin(), reordered.operators.end());
  EXPECT_EQ(catalog_content_digest_v0(reordered), digest);

  struct Case {
    std::string name;
    RewriteRuleCatalogV0 catalog;
  };
  // Each row is a new copy of base with one part changed through back(), so a failure names the
  // part that the digest misses.
  std::vector<Case> changed;
  changed.push_back({"schema", base});
  changed.back().catalog.schema_version = "1";
  changed.push_back({"arity", base});
  // The change has to be a real one: if the operator at this index already took 2 arguments, the
  // digests would rightly be equal. The same goes for the side condition of rule 0 below.
  changed.back().catalog.operators[1].arity = 2;
  changed.push_back({"side condition", base});
  changed.back().catalog.rules[0].side_condition =
      RewriteSideConditionKindV0::TokenOwnershipSeparability;
  changed.push_back({"rule name", base});
  changed.back().catalog.rules[1].name = "selector-is-single-v1";
  changed.push_back({"right pattern", base});
  changed.back().catalog.rules[1].right = Pattern::variable("y");
  changed.push_back({"dropped operator", base});
  changed.back().catalog.operators.pop_back();
  for (const Case& c : changed) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(catalog_content_digest_v0(c.catalog), digest);
  }
}

TEST(ProofKernelCatalog, LimitAndSchemaChecks) {
  // 256 is the largest count accepted. The rejection for 257 carries the name of the list, the
  // count found and the limit, in that order.
  EXPECT_TRUE(validate_catalog_limit("rules", 256).has_value());
  const KernelCheck too_many = validate_catalog_limit("rules", 257);
  ASSERT_FALSE(too_many.has_value());
  EXPECT_EQ(too_many.error(),
            rejection({.location = Location::Catalog}, Kind::CatalogTooLarge{"rules", 257, 256}));

  EXPECT_TRUE(validate_schema("0", Location::Assumptions).has_value());
  // The version is compared as text. "00" and "0 " are refused, so it is neither read as a number
  // nor trimmed.
  for (std::string_view found : {"", "1", "0 ", "00"}) {
    SCOPED_TRACE(found);
    const KernelCheck result = validate_schema(found, Location::Assumptions);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), rejection({.location = Location::Assumptions},
                                        Kind::SchemaVersionMismatch{"0", std::string(found)}));
  }
}

TEST(ProofKernelPatterns, ValidationNamesTheRuleAndThePath) {
  struct Case {
    std::string name;
    Pattern pattern;
    // The kind alone; the loop adds the site from the rule name and the row's path.
    std::optional<Kind::Variant> expected;
    Path path;
  };
  const Case cases[] = {
      {"variable", Pattern::variable("x"), std::nullopt, {}},
      {"empty variable",
       Pattern::apply("f", {Pattern::atom("a"), Pattern::variable("")}),
       Kind::EmptyPatternVariable{},
       {1}},
      {"arity",
       Pattern::apply("g", {Pattern::variable("x"), Pattern::variable("y")}),
       Kind::ArityMismatch{"g", 1, 2},
       {}},
      {"unknown", Pattern::apply("g", {Pattern::apply("q", {})}), Kind::UnknownOperator{"q"}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KernelCheck result = validate_pattern(c.pattern, "rule-a", OPERATORS);
    if (!c.expected) {
      EXPECT_TRUE(result.has_value());
      continue;
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(),
              rejection(RewriteFailureSiteV0::rule_site("rule-a", c.path), *c.expected));
  }
}

TEST(ProofKernelPatterns, DeepPatternIsRejectedNotCrashed) {
  Pattern deep = Pattern::variable("x");
  for (int level = 0; level < 100'000; ++level) {
    std::vector<Pattern> arguments;
    arguments.push_back(std::move(deep));
    deep = Pattern::apply("g", std::move(arguments));
  }
  const KernelCheck result = validate_pattern(deep, "r", OPERATORS);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(*result.error().kind, Kind{Kind::TermLimitExceeded{}});
  std::set<std::string> names;
  // Collecting variables has no depth limit. It must reach x at the very bottom, below 100,000
  // applications, without deep recursion.
  collect_pattern_variables(deep, names);
  EXPECT_EQ(names, std::set<std::string>{"x"});
  uint32_t counter = 0;
  // Instantiation applies the node limit itself and does not rely on an earlier validation: the
  // result would have 100,001 nodes.
  EXPECT_FALSE(instantiate_pattern(deep, {{"x", atom("a")}}, counter).has_value());
}

// The names are added to the set passed in, which is not cleared first: w stays, and y, which
// occurs twice, is held once.
TEST(ProofKernelPatterns, CollectsEachVariableOnce) {
  std::set<std::string> names{"w"};
  collect_pattern_variables(
      Pattern::apply("f", {Pattern::variable("y"),
                           Pattern::apply("f", {Pattern::variable("x"), Pattern::variable("y")})}),
      names);
  EXPECT_EQ(names, (std::set<std::string>{"w", "x", "y"}));
}

// The counter grows by the nodes of the result, so a binding counts again at each use, while the
// variable it replaces costs nothing. f(x, x) with a ten-node x takes 1 + 10 + 10 = 21. With 2048
// nodes it takes 1 + 2048 + 2048 = 4097, one above the limit.
TEST(ProofKernelPatterns, InstantiationCountsNodesAgainstTheLimit) {
  struct Case {
    std::string name;
    Pattern pattern;
    RewriteSubstitutionV0 substitution;
    std::optional<uint32_t> nodes;  // of the result, which is also the final counter
  };
  const Pattern doubled = Pattern::apply("f", {Pattern::variable("x"), Pattern::variable("x")});
  const Case cases[] = {
      {"binding of 4096 nodes", Pattern::variable("x"), {{"x", term_of_size(4096)}}, 4096},
      {"binding of 4097 nodes", Pattern::variable("x"), {{"x", balanced(4097)}}, std::nullopt},
      {"ten-node binding used twice", doubled, {{"x", Term::apply("g", {balanced(9)})}}, 21},
      {"2048-node binding used twice exceeds the limit",
       doubled,
       {{"x", term_of_size(2048)}},
       std::nullopt},
      {"unbound variable", doubled, {{"y", atom("a")}}, std::nullopt},
      {"atoms only", Pattern::apply("f", {Pattern::atom("a"), Pattern::atom("b")}), {}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter is carried in as well as out, so each row needs one that starts at zero.
    uint32_t counter = 0;
    const std::optional<Term> result = instantiate_pattern(c.pattern, c.substitution, counter);
    ASSERT_EQ(result.has_value(), c.nodes.has_value());
    if (result) {
      EXPECT_EQ(node_count(*result), *c.nodes);
      EXPECT_EQ(counter, *c.nodes);
    }
  }

  uint32_t counter = 0;
  // A binding that the pattern does not use is ignored, while a variable without a binding fails,
  // as in the table.
  const auto built = instantiate_pattern(
      doubled, {{"x", Term::apply("g", {atom("a")})}, {"unused", atom("b")}}, counter);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(*built,
            Term::apply("f", {Term::apply("g", {atom("a")}), Term::apply("g", {atom("a")})}));

  // Adding one to this value would wrap to 0 and seem to fit the limit again. The call must fail
  // and leave the counter at its maximum.
  uint32_t saturated = UINT32_MAX;
  EXPECT_FALSE(instantiate_pattern(Pattern::atom("a"), {}, saturated).has_value());
  EXPECT_EQ(saturated, UINT32_MAX);
}

TEST(ProofKernelValues, EnvironmentConvertsValuesAndRejectsRepeats) {
  using Value = ComputedValueTermV0;
  using zavel_cascade::model::CascadeValue;
  // Used as the fallback of a var below, so that the conversion has to go through the pointer and
  // into the nested composite.
  const Value fallback{Value::Composite{{Value{Value::Literal{"1px"}}, Value{Value::Inherit{}}}}};
  const std::vector<ComputedValueEnvironmentEntryV0> entries = {
      {"--a", Value{Value::Var{"--b", std::make_shared<const Value>(fallback)}}},
      {"--b", Value{Value::Unset{}}},
      {"--c", Value{Value::GuaranteedInvalid{}}},
  };
  const auto environment = computed_value_environment_v0(entries, {1}, "r");
  ASSERT_TRUE(environment.has_value());
  EXPECT_EQ(environment->at("--a"),
            CascadeValue::var("--b", CascadeValue::composite({CascadeValue::literal("1px"),
                                                              {CascadeValue::Inherit{}}})));
  EXPECT_EQ(environment->at("--b"), CascadeValue{CascadeValue::Unset{}});
  EXPECT_EQ(environment->at("--c"), CascadeValue{CascadeValue::GuaranteedInvalid{}});

  std::vector<ComputedValueEnvironmentEntryV0> repeated = entries;
  // Initial differs from the Unset of the first "--b". A repeated name is refused, not settled in
  // favour of either value.
  repeated.push_back({"--b", Value{Value::Initial{}}});
  // The path and the rule name end up in the site of the rejection.
  const auto rejected = computed_value_environment_v0(repeated, {1, 4}, "r");
  ASSERT_FALSE(rejected.has_value());
  EXPECT_EQ(rejected.error(),
            rejection(side_condition_site_v0({1, 4}, "r"), Kind::DuplicateEnvironmentEntry{"--b"}));
}

TEST(ProofKernelRejections, SideConditionBuildersCarryTheirContext) {
  // The object holds the path, the rule name and the fixed details, and is then called with just
  // the reason. In the finished rejection the reason comes first.
  const TransformIndependenceRejectionV0 independence{{0, 2}, "swap", "minify", "prefix"};
  EXPECT_EQ(independence("overlap"),
            rejection(side_condition_site_v0({0, 2}, "swap"),
                      Kind::TransformIndependenceViolation{"overlap", "minify", "prefix"}));
  const TokenOwnershipRejectionV0 ownership{{3}, "own", "btn"};
  EXPECT_EQ(ownership("shared"), rejection(side_condition_site_v0({3}, "own"),
                                           Kind::TokenOwnershipViolation{"shared", "btn"}));
  // The last field is optional, and a rejection without it must not pass for one that holds "btn".
  EXPECT_NE(ownership("shared"), rejection(side_condition_site_v0({3}, "own"),
                                           Kind::TokenOwnershipViolation{"shared", std::nullopt}));
}

TEST(ProofKernelTokens, TokenBindsEndpointsAndCatalog) {
  const RewriteRuleCatalogV0 catalog = selector_rewrite_rule_catalog_v0();
  const Term input = Term::apply("selectorIs", {atom(".a")});
  const Term output = atom(".a");
  const RewriteIssuanceTokenV0 token =
      RewriteIssuanceTokenV0::issue(input, output, catalog, {"selector-is-single-v0"});
  EXPECT_EQ(token.rule_names, std::vector<std::string>{"selector-is-single-v0"});
  EXPECT_EQ(token.catalog_id, "zavel-cascade-proof.rewrite-rule-catalog.v0");
  EXPECT_TRUE(token.matches_catalog_v0(catalog));
  EXPECT_TRUE(token.matches_endpoints_v0(input, output));
  // The endpoints have roles: the same two terms the other way round do not match.
  EXPECT_FALSE(token.matches_endpoints_v0(output, input));
  EXPECT_FALSE(token.matches_endpoints_v0(input, atom(".b")));

  // The catalog's id is left alone here, so the mismatch has to come from its content.
  RewriteRuleCatalogV0 other = catalog;
  other.rules[0].side_condition = RewriteSideConditionKindV0::CascadeWinnerEquality;
  EXPECT_FALSE(token.matches_catalog_v0(other));

  // The reverse case: the content still matches, and the changed id alone must make the check
  // fail.
  RewriteIssuanceTokenV0 renamed = token;
  renamed.catalog_id = "zavel-cascade-proof.rewrite-rule-catalog.v1";
  EXPECT_FALSE(renamed.matches_catalog_v0(catalog));
}

TEST(ProofKernelCatalog, SelectorCatalogIsWellFormed) {
  const RewriteRuleCatalogV0 catalog = selector_rewrite_rule_catalog_v0();
  RewriteOperatorMapV0 operators;
  for (const RewriteOperatorV0& entry : catalog.operators) {
    operators.emplace(entry.name, entry.arity);
  }
  EXPECT_EQ(
      operators,
      (RewriteOperatorMapV0{
          {"selectorConcat", 2}, {"selectorIs", 1}, {"selectorList2", 2}, {"selectorWhere", 1}}));
  for (const RewriteRuleV0& rule : catalog.rules) {
    SCOPED_TRACE(rule.name);
    EXPECT_TRUE(validate_pattern(rule.left, rule.name, operators).has_value());
    EXPECT_TRUE(validate_pattern(rule.right, rule.name, operators).has_value());
    std::set<std::string> left;
    std::set<std::string> right;
    collect_pattern_variables(rule.left, left);
    collect_pattern_variables(rule.right, right);
    // Both sides of a rule must use the same variables. One that stood only on the right would
    // have no binding after a match on the left, and instantiation would fail.
    EXPECT_EQ(left, std::set<std::string>{"x"});
    EXPECT_EQ(right, left);
  }
  // Instantiating both sides of the deduplication rule rewrites a repeated
  // list element to one copy.
  const RewriteRuleV0& deduplicate = catalog.rules[0];
  const RewriteSubstitutionV0 binding = {{"x", atom(".a")}};
  // Each side is measured against the node limit by itself, hence two counters.
  uint32_t left_counter = 0;
  uint32_t right_counter = 0;
  EXPECT_EQ(instantiate_pattern(deduplicate.left, binding, left_counter),
            Term::apply("selectorList2", {atom(".a"), atom(".a")}));
  EXPECT_EQ(instantiate_pattern(deduplicate.right, binding, right_counter), atom(".a"));
}

}  // namespace
}  // namespace zavel_cascade_proof::proof_kernel
