/*
 * Fixes the terms, the SMT-LIB script and the verdict that each cascade obligation must produce.
 * The tests build small inputs, pass them to a canonical input builder or to the smt_ function for
 * the same obligation, and compare the results with tables written out by hand. A proof carries
 * two answers, the stub backend's verdict on the requirement terms and the primitive verdict of
 * the cascade proof, and both are checked because they can differ. Terms are compared in order, so
 * moving a requirement inside a builder fails here. The layer inversion tests use a second kind of
 * script, over integers.
 */
#include "zavel-cascade-proof/src/lib.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zavel_cascade_proof {
namespace {

using zavel_cascade::proofs::BoxLonghandInputV0;
using zavel_cascade::proofs::LayerFlattenInputV0;
using zavel_cascade::proofs::ScopeFlattenInputV0;
using SupportsVerdict = zavel_cascade::supports::StaticSupportsEvalVerdictV0;

// The text after the first "=" must be exactly "true" or "false". For "require:a=b=true" the split
// leaves the value "b=true", which is neither, so there is no result. Case is not folded and
// blanks are not trimmed.
TEST(CanonicalRequirementValue, ReadsOnlyExactTruthValues) {
  struct Case {
    std::string term;
    // nullopt means that the term states no truth value at all. The comparison keeps this apart
    // from a present false, and the stub backend relies on the difference between Unknown and
    // Rejected.
    std::optional<bool> expected;
  };
  const std::vector<Case> cases = {
      {"require:a=true", true},
      {"require:a=false", false},
      {"require:=true", true},  // the name may be empty
      {"require:x=TRUE", std::nullopt},
      {"require:x=false ", std::nullopt},
      {"require:x", std::nullopt},
      {"require:", std::nullopt},
      {"require:a=b=true", std::nullopt},  // split at the first "="
      {"requir", std::nullopt},
      {"unknown:x=true", std::nullopt},
      {"merge-family:margin", std::nullopt},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows fail at the same source line.
    SCOPED_TRACE(c.term);
    EXPECT_EQ(canonical_requirement_value_v0(c.term), c.expected);
  }
}

// A readable requirement becomes a named assertion; other terms, malformed requirements included,
// become comment lines in their original place. An SMT-LIB comment ends at the line break, so "\n"
// and "\r" inside a term are turned into blanks; otherwise the rest of the term would be read as
// commands.
TEST(CanonicalSmtlib2Script, AssertsRequirementsAndCommentsTheRest) {
  struct Case {
    std::vector<std::string> terms;
    std::string expected_body;  // after the logic line
  };
  // In an assertion name, characters such as ".", "-" and non-ASCII ones become "_" after the
  // prefix "req_". The name "é-€" has three code points, so the prefix's own underscore plus three
  // more gives "req____".
  const std::vector<Case> cases = {
      {{}, ""},
      {{"require:a.b-c=true"}, "(assert (! true :named req_a_b_c))\n"},
      {{"require:x=TRUE"}, "; require:x=TRUE\n"},
      {{"require:x=false "}, "; require:x=false \n"},
      {{"pass:a\nb\rc"}, "; pass:a b c\n"},
      // One "_" per code point: "é" is two bytes, "€" three.
      {{"require:\xC3\xA9-\xE2\x82\xAC=false"}, "(assert (! false :named req____))\n"},
      {{"merge-family:margin", "require:ok=true", "unknown:why"},
       "; merge-family:margin\n(assert (! true :named req_ok))\n; unknown:why\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected_body);
    EXPECT_EQ(canonical_smtlib2_script_v0(c.terms), "(set-logic QF_UF)\n" + c.expected_body);
  }
}

TEST(Smtlib2Int, WritesNegativesAsNegations) {
  constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
  constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
  // SMT-LIB numerals have no sign, so -1 is written as the negation of 1. The magnitude of MIN is
  // 9223372036854775808, one more than MAX, so it does not fit in int64_t and cannot be had by
  // negating the value in that type.
  const std::vector<std::pair<int64_t, std::string>> cases = {
      {0, "0"},
      {42, "42"},
      {-1, "(- 1)"},
      {MAX, "9223372036854775807"},
      {MIN, "(- 9223372036854775808)"},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(smtlib2_int_v0(value), expected);
  }
}

TEST(CascadeSpecification, IsTheFixedTextAndItsDigest) {
  // A digest mismatch does not tell what changed, so the length and both ends of the text are
  // checked as well to give a more readable failure.
  EXPECT_EQ(CASCADE_SMT_SPECIFICATION_TEXT.size(), 262u);
  EXPECT_TRUE(CASCADE_SMT_SPECIFICATION_TEXT.starts_with("schema=0\ntheory="));
  EXPECT_TRUE(CASCADE_SMT_SPECIFICATION_TEXT.ends_with(",static-supports-condition\n"));
  // Pinned: the digest identifies the encoding the ledger was solved under.
  EXPECT_EQ(blake3::to_hex(cascade_spec_digest_v0()),
            "1eeb5f5dd334569d8601a967eb6faffdc122bc11e31b94819b32b9fc6c799e10");
}

// The stub backend decides from requirement terms alone; an input holding a
// "require:" term that is no requirement was built by hand here, since the
// builder refuses it.
TEST(StubBackend, DecidesFromRequirementsAndNeverAcceptsAMalformedOne) {
  struct Case {
    std::string name;
    std::vector<std::string> terms;
    SmtVerdictV0 expected;
  };
  // Unknown outranks Rejected, and Rejected outranks Accepted. An "unknown:" term or a malformed
  // requirement gives Unknown even beside a false requirement. Informational terms such as
  // "pass:minify" have no say, so a list without requirements is Accepted.
  const std::vector<Case> cases = {
      {"no terms", {}, SmtVerdictV0::Accepted},
      {"informational only", {"merge-family:margin", "pass:minify"}, SmtVerdictV0::Accepted},
      {"all true", {"require:a=true", "require:b=true"}, SmtVerdictV0::Accepted},
      {"one false", {"require:a=true", "require:b=false"}, SmtVerdictV0::Rejected},
      {"unknown beats false", {"require:a=false", "unknown:b"}, SmtVerdictV0::Unknown},
      {"capitals", {"require:x=TRUE"}, SmtVerdictV0::Unknown},
      {"trailing blank", {"require:a=true", "require:x=false "}, SmtVerdictV0::Unknown},
      {"malformed beats false", {"require:a=false", "require:x"}, SmtVerdictV0::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CanonicalSmtInputV0 input{.obligation_id = "hand-built",
                              .l1_primitive = "p",
                              .canonical_terms = c.terms,
                              .smtlib2_script = canonical_smtlib2_script_v0(c.terms)};
    // This call has to come before the proof is built, because the next statement moves input
    // away.
    EXPECT_EQ(stub_backend_verdict_v0(input), c.expected);
    // The primitive verdict is handed in as Unknown for each row and must come back unchanged,
    // whatever the stub decides from the terms.
    const CascadeSMTProofV0 proof =
        cascade_smt_proof_v0(std::move(input), "primitive", PrimitiveVerdictV0::Unknown);
    EXPECT_EQ(proof.verdict, c.expected);
    EXPECT_EQ(proof.backend_check.verdict, c.expected);
    // The flag is true for Accepted alone, so an Unknown is not taken for a pass.
    EXPECT_EQ(proof.backend_check.accepted, c.expected == SmtVerdictV0::Accepted);
    // The count covers informational terms too: the row with "merge-family:margin" and
    // "pass:minify" must report 2, although neither is a requirement.
    EXPECT_EQ(proof.backend_check.checked_term_count, c.terms.size());
    EXPECT_EQ(proof.backend_check.obligation_id, "hand-built");
    EXPECT_EQ(proof.obligation_id, "hand-built");
    EXPECT_EQ(proof.canonical_input.canonical_terms, c.terms);
    EXPECT_EQ(proof.primitive, "primitive");
    EXPECT_EQ(proof.primitive_verdict, PrimitiveVerdictV0::Unknown);
    EXPECT_EQ(proof.spec_digest, cascade_spec_digest_v0());
  }
}

// The builder ends the process instead of passing a malformed requirement on. In the script such a
// term would be a mere comment, and the obligation would be lost without a sign. A valid
// requirement in the same list makes no difference. The suite name ends in DeathTest so that
// googletest runs it ahead of the ordinary suites.
TEST(CanonicalSmtInputDeathTest, RefusesARequireTermThatIsNoRequirement) {
  // The call runs in a child process, and the second argument is matched against what that process
  // writes to stderr; a fragment of the message is enough.
  EXPECT_DEATH(canonical_smt_input_v0("o", "p", {"require:ok=true", "require:x=TRUE"}),
               "must end in");
  EXPECT_DEATH(canonical_smt_input_v0("o", "p", {"require:x=false "}), "must end in");
}

TEST(CanonicalSmtInput, WritesItsRecordInKeyOrder) {
  const CanonicalSmtInputV0 input =
      canonical_smt_input_v0("o", "p", {"require:a=true", "pass:\"q\""});
  // Compact layout puts no white space between tokens, hence the expected text has none outside
  // its strings.
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, input);
  // The whole text is compared, so key order and escaping both count. Inside the raw literals \n
  // and \" are the JSON escapes themselves, two characters each, not a line break and a quote.
  EXPECT_EQ(
      writer.take_text(),
      R"({"schemaVersion":"0","product":"zavel-smt.canonical-input",)"
      R"("layerMarker":"smt-cascade-verification","featureGate":"smt-stub",)"
      R"("obligationId":"o","l1Primitive":"p","canonicalTerms":["require:a=true","pass:\"q\""],)"
      R"("smtlib2Script":"(set-logic QF_UF)\n(assert (! true :named req_a))\n; pass:\"q\"\n"})");
}

// A layer with nothing against flattening it. The fields left out keep their defaults, which must
// not block, or the "clear" row would fail. The other inputs each spoil one fact of this base.
LayerFlattenInputV0 clear_layer() {
  return {.layer_name = "base", .has_closed_bundle_witness = true};
}

// A blocking fact turns its requirement false; it does not drop the term. With peer_layer_count =
// 1 the list still holds four terms, and "no-peer-layer" alone is false, which is enough for
// Rejected.
TEST(LayerFlattenCandidate, RestatesEachBlockingFactAsARequirement) {
  struct Case {
    std::string name;
    LayerFlattenInputV0 input;
    std::vector<std::string> expected_false;  // requirement names
  };
  LayerFlattenInputV0 open = clear_layer();
  open.has_closed_bundle_witness = false;
  LayerFlattenInputV0 peer = clear_layer();
  peer.peer_layer_count = 1;
  LayerFlattenInputV0 unlayered = clear_layer();
  // Two rules where the other rows use a count of one: the requirement holds for zero and fails
  // for more.
  unlayered.unlayered_competing_rule_count = 2;
  LayerFlattenInputV0 important = clear_layer();
  important.important_declaration_count = 1;
  const std::vector<Case> cases = {
      {"clear", clear_layer(), {}},
      {"open bundle", open, {"closed-bundle"}},
      {"peer layer", peer, {"no-peer-layer"}},
      {"unlayered rule", unlayered, {"no-unlayered-rule"}},
      {"important", important, {"no-important-declaration"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected_terms;
    // These names stand in the builder's order, since the two vectors are compared element by
    // element.
    for (const char* name :
         {"closed-bundle", "no-peer-layer", "no-unlayered-rule", "no-important-declaration"}) {
      const bool blocked = std::ranges::find(c.expected_false, name) != c.expected_false.end();
      // The helper that makes the expected text belongs to the code under test, so this comparison
      // does not fix the spelling by itself. The literal script after the loop does that for all
      // four names.
      expected_terms.push_back(smt_ir_computed_requirement_v0(name, !blocked));
    }
    const CascadeSMTProofV0 proof = smt_prove_layer_flatten_candidate_v0(c.input);
    EXPECT_EQ(proof.canonical_input.canonical_terms, expected_terms);
    EXPECT_EQ(proof.obligation_id, "layer-flatten-candidate");
    EXPECT_EQ(proof.canonical_input.l1_primitive, "prove_layer_flatten_candidate");
    EXPECT_EQ(proof.primitive, "prove_layer_flatten_candidate");
    const bool clear = c.expected_false.empty();
    EXPECT_EQ(proof.verdict, clear ? SmtVerdictV0::Accepted : SmtVerdictV0::Rejected);
    // In this table the cascade proof and the requirement terms agree on every row, unlike the
    // scope table further down.
    EXPECT_EQ(proof.primitive_verdict,
              clear ? PrimitiveVerdictV0::True : PrimitiveVerdictV0::False);
  }
  // Hyphens are not kept in the assertion names, so "no-peer-layer" appears as req_no_peer_layer.
  // The failed requirement is asserted as the constant false, which alone makes the script
  // unsatisfiable.
  EXPECT_EQ(canonical_layer_flatten_candidate_input_v0(peer).smtlib2_script,
            "(set-logic QF_UF)\n"
            "(assert (! true :named req_closed_bundle))\n"
            "(assert (! false :named req_no_peer_layer))\n"
            "(assert (! true :named req_no_unlayered_rule))\n"
            "(assert (! true :named req_no_important_declaration))\n");
}

// Both sides trim white space, but the term then needs exactly ":root", while the cascade proof
// accepts any capitals. ":ROOT" therefore gives root-scope=false and Rejected beside a primitive
// verdict of True. That disagreement is expected, so changing the comparison on either side breaks
// the "capitals" row.
TEST(ScopeFlattenCandidate, ComparesTheRootByteForByteWhileTheProofFoldsCase) {
  struct Case {
    std::string name;
    ScopeFlattenInputV0 input;
    // Covers the root requirement alone. In the "limited" row it is true and the verdict is still
    // Rejected, because the scope limit fails another requirement.
    std::string expected_root_term;
    SmtVerdictV0 expected_verdict;
    PrimitiveVerdictV0 expected_primitive;
  };
  const std::vector<Case> cases = {
      {"root",
       {.root_selector = ":root"},
       "require:root-scope=true",
       SmtVerdictV0::Accepted,
       PrimitiveVerdictV0::True},
      {"padded root",
       {.root_selector = " :root\t"},
       "require:root-scope=true",
       SmtVerdictV0::Accepted,
       PrimitiveVerdictV0::True},
      // U+00A0 and U+3000 are Unicode white space, which both trim.
      {"root padded outside ASCII",
       {.root_selector = "\xC2\xA0:root\xE3\x80\x80"},
       "require:root-scope=true",
       SmtVerdictV0::Accepted,
       PrimitiveVerdictV0::True},
      {"capitals",
       {.root_selector = ":ROOT"},
       "require:root-scope=false",
       SmtVerdictV0::Rejected,
       PrimitiveVerdictV0::True},
      {"other root",
       {.root_selector = ".card"},
       "require:root-scope=false",
       SmtVerdictV0::Rejected,
       PrimitiveVerdictV0::False},
      {"root prefix",
       {.root_selector = ":rooted"},
       "require:root-scope=false",
       SmtVerdictV0::Rejected,
       PrimitiveVerdictV0::False},
      {"limited",
       {.root_selector = ":root", .scope_limit = ".inner"},
       "require:root-scope=true",
       SmtVerdictV0::Rejected,
       PrimitiveVerdictV0::False},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CanonicalSmtInputV0 input = canonical_scope_flatten_candidate_input_v0(c.input);
    // Stops the test here if the list is shorter, since the index on the next line would read past
    // its end.
    ASSERT_EQ(input.canonical_terms.size(), 5u);
    EXPECT_EQ(input.canonical_terms[1], c.expected_root_term);
    const CascadeSMTProofV0 proof = smt_prove_scope_flatten_candidate_v0(c.input);
    // The proof must carry the same input as the builder gives, so what is checked on the
    // builder's terms holds for the proof as well.
    EXPECT_EQ(proof.canonical_input, input);
    EXPECT_EQ(proof.verdict, c.expected_verdict);
    EXPECT_EQ(proof.primitive_verdict, c.expected_primitive);
  }
  // Fails the three requirements that the table leaves true, all in one input. Each fact turns its
  // own term false and hides none of the others. No scope limit is set, so the first term stays
  // true. The literal list also fixes the order of all five.
  ScopeFlattenInputV0 crowded{.root_selector = ":root",
                              .peer_scope_count = 1,
                              .unscoped_competing_rule_count = 1,
                              .has_layer_context = true};
  EXPECT_EQ(canonical_scope_flatten_candidate_input_v0(crowded).canonical_terms,
            (std::vector<std::string>{"require:no-limit-selector=true", "require:root-scope=true",
                                      "require:no-peer-scope=false",
                                      "require:no-competing-unscoped-rule=false",
                                      "require:not-inside-layer=false"}));
}

// The expected list is the family's property order, and the longhands must match it in both names
// and number. An empty expected list fails the first two requirements together, while the three
// that look at the longhands themselves still hold.
TEST(LonghandMerge, RestatesTheMergeChecksAndNamesTheFamily) {
  const std::vector<std::string> margin = {"margin-top", "margin-right", "margin-bottom",
                                           "margin-left"};
  // Takes the names by value so that each can be moved into its longhand. The source orders count
  // up from first_order, so run(margin, 1) gives 1, 2, 3, 4, which is adjacent until a test
  // changes one.
  const auto run = [](std::vector<std::string> properties, uint32_t first_order) {
    std::vector<BoxLonghandInputV0> longhands;
    for (std::string& property : properties) {
      longhands.push_back(
          {.property = std::move(property), .value = "0", .source_order = first_order++});
    }
    return longhands;
  };
  struct Case {
    std::string name;
    std::vector<std::string> expected;
    std::vector<BoxLonghandInputV0> longhands;
    // Read by index 0 to 4 in the loop, without a bounds check, so a row must give all five
    // values, in the order of the terms.
    std::vector<bool> expected_values;  // the five requirements in order
  };
  // This run and the next two each change one field of a mergeable run, so that a single
  // requirement turns false and the others show that they do not depend on it.
  std::vector<BoxLonghandInputV0> important = run(margin, 1);
  important[2].important = true;
  std::vector<BoxLonghandInputV0> empty_value = run(margin, 1);
  empty_value[0].value.clear();
  std::vector<BoxLonghandInputV0> gap = run(margin, 1);
  // The orders become 1, 2, 3, 9. They still rise, but 9 does not directly follow 3, so adjacency
  // asks for steps of exactly one and not just for rising order.
  gap[3].source_order = 9;
  std::vector<BoxLonghandInputV0> last_order = run({"margin-top", "margin-right"}, 0);
  last_order[0].source_order = std::numeric_limits<uint32_t>::max();
  const std::vector<Case> cases = {
      {"mergeable", margin, run(margin, 1), {true, true, true, true, true}},
      {"no family", {}, run(margin, 1), {false, false, true, true, true}},
      {"out of order",
       margin,
       run({"margin-right", "margin-top", "margin-bottom", "margin-left"}, 1),
       {true, false, true, true, true}},
      {"too few", margin, run({"margin-top", "margin-right"}, 1), {true, false, true, true, true}},
      {"important", margin, important, {true, true, false, true, true}},
      {"empty value", margin, empty_value, {true, true, true, false, true}},
      {"not adjacent", margin, gap, {true, true, true, true, false}},
      {"largest order has no successor",
       {"margin-top", "margin-right"},
       last_order,
       {true, true, true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CascadeSMTProofV0 proof = smt_prove_longhand_merge_v0("margin", c.expected, c.longhands);
    // The last term only informs. It repeats the family name given in the call, even in the row
    // whose expected list is empty, and has no effect on the verdict.
    const std::vector<std::string> expected_terms = {
        smt_ir_computed_requirement_v0("supported-merge-family", c.expected_values[0]),
        smt_ir_computed_requirement_v0("canonical-longhand-order", c.expected_values[1]),
        smt_ir_computed_requirement_v0("no-important-longhand", c.expected_values[2]),
        smt_ir_computed_requirement_v0("no-empty-longhand-value", c.expected_values[3]),
        smt_ir_computed_requirement_v0("adjacent-source-order", c.expected_values[4]),
        "merge-family:margin"};
    EXPECT_EQ(proof.canonical_input.canonical_terms, expected_terms);
    EXPECT_EQ(proof.obligation_id, "longhand-merge");
    EXPECT_EQ(proof.primitive, "prove_longhand_merge");
    // The row's name decides what is expected. Every other row has at least one false requirement,
    // so adding a second accepted row means changing this condition too.
    const bool mergeable = c.name == "mergeable";
    EXPECT_EQ(proof.verdict, mergeable ? SmtVerdictV0::Accepted : SmtVerdictV0::Rejected);
    // The cascade proof and the restated requirements agree.
    EXPECT_EQ(proof.primitive_verdict,
              mergeable ? PrimitiveVerdictV0::True : PrimitiveVerdictV0::False);
  }
}

// A known answer becomes one requirement with that truth value. An unknown answer becomes an
// "unknown:" term and not a false requirement, so that a condition nobody can decide is reported
// as Unknown and not as Rejected.
TEST(StaticSupportsCondition, RestatesTheEvaluatorsVerdict) {
  using zavel_cascade::supports::ModernBrowser;
  using zavel_cascade::supports::SupportsTargetCapabilityV0;
  struct Case {
    std::string condition;
    zavel_cascade::supports::StaticSupportsAssumptionV0 target;
    std::string expected_term;
    SmtVerdictV0 expected_verdict;
    PrimitiveVerdictV0 expected_primitive;
  };
  // The first and last rows have the same condition, so their different verdicts come from the
  // target alone.
  const std::vector<Case> cases = {
      {"(display: grid)", ModernBrowser{}, "require:supports-condition-known-true=true",
       SmtVerdictV0::Accepted, PrimitiveVerdictV0::True},
      {"(-ms-grid-row: 1)", ModernBrowser{}, "require:supports-condition-known-true=false",
       SmtVerdictV0::Rejected, PrimitiveVerdictV0::False},
      // Nothing is known of a target without capabilities.
      {"(display: grid)", SupportsTargetCapabilityV0{}, "unknown:supports-condition",
       SmtVerdictV0::Unknown, PrimitiveVerdictV0::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    const CascadeSMTProofV0 proof =
        smt_evaluate_static_supports_condition_v0(c.condition, c.target);
    EXPECT_EQ(proof.canonical_input.canonical_terms, std::vector<std::string>{c.expected_term});
    EXPECT_EQ(proof.obligation_id, "static-supports-condition");
    EXPECT_EQ(proof.primitive, "evaluate_static_supports_condition");
    EXPECT_EQ(proof.verdict, c.expected_verdict);
    EXPECT_EQ(proof.primitive_verdict, c.expected_primitive);
  }
  // An "unknown:" term is only a comment in the script, which then has no assertion and would be
  // satisfiable for a solver. The Unknown verdict has to come from the terms, not from the script.
  EXPECT_EQ(canonical_static_supports_condition_input_v0(SupportsVerdict::Unknown).smtlib2_script,
            "(set-logic QF_UF)\n; unknown:supports-condition\n");
}

TEST(TransformRewriteCandidate, IsSoundOnlyWithEveryFlagRight) {
  // The input on which all five requirements hold. bogus_or_trivia is the one flag that must be
  // false; its term is worded "no-bogus-or-trivia", so that true means the same for each
  // requirement.
  const TransformRewriteInputV0 sound{.pass_id = "merge-longhands",
                                      .cascade_obligation_declared = true,
                                      .provenance_recomputed = true,
                                      .provenance_preserved = true,
                                      .bogus_or_trivia = false,
                                      .stable_post_semantic_ir = true};
  struct Case {
    std::string name;
    // Points to the single flag that the row turns wrong, which saves writing out a full input for
    // each row.
    bool TransformRewriteInputV0::*flag;
    std::string false_term;
  };
  const std::vector<Case> cases = {
      {"undeclared", &TransformRewriteInputV0::cascade_obligation_declared,
       "require:cascade-obligation-declared=false"},
      {"not recomputed", &TransformRewriteInputV0::provenance_recomputed,
       "require:provenance-recomputed=false"},
      {"not preserved", &TransformRewriteInputV0::provenance_preserved,
       "require:provenance-preserved=false"},
      {"bogus", &TransformRewriteInputV0::bogus_or_trivia, "require:no-bogus-or-trivia=false"},
      {"unstable", &TransformRewriteInputV0::stable_post_semantic_ir,
       "require:stable-post-semantic-ir=false"},
  };
  const CascadeSMTProofV0 accepted = smt_verify_transform_rewrite_candidate_v0(sound);
  EXPECT_EQ(accepted.canonical_input.canonical_terms,
            (std::vector<std::string>{
                "pass:merge-longhands", "require:cascade-obligation-declared=true",
                "require:provenance-recomputed=true", "require:provenance-preserved=true",
                "require:no-bogus-or-trivia=true", "require:stable-post-semantic-ir=true"}));
  EXPECT_EQ(accepted.verdict, SmtVerdictV0::Accepted);
  EXPECT_EQ(accepted.primitive_verdict, PrimitiveVerdictV0::True);
  EXPECT_EQ(accepted.primitive, "verify_transform_rewrite_candidate");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransformRewriteInputV0 input = sound;
    // Inverts the flag instead of clearing it, because bogus_or_trivia is wrong when true and the
    // other four when false. input is a new copy of sound in each round, so one row's change does
    // not reach the next.
    input.*c.flag = !(input.*c.flag);
    const CascadeSMTProofV0 proof = smt_verify_transform_rewrite_candidate_v0(input);
    // Looks for the false term anywhere in the list; the order is already fixed by the full
    // comparison for the sound input.
    EXPECT_NE(std::ranges::find(proof.canonical_input.canonical_terms, c.false_term),
              proof.canonical_input.canonical_terms.end());
    EXPECT_EQ(proof.verdict, SmtVerdictV0::Rejected);
    EXPECT_EQ(proof.primitive_verdict, PrimitiveVerdictV0::False);
  }
}

// Ranks and source orders are each replaced by their position among the sorted distinct values,
// less (n - 1) / 2 rounded down. Ranks 4, 3, 2, 1 have positions 3, 2, 1, 0, and with n = 4 one is
// taken off, giving 2, 1, 0, -1. Equal values stay equal and larger ones stay larger, which is
// what the comparisons in the inversion script depend on. The declarations keep their order in the
// list.
TEST(LayerInversionCanonicalisation, CentresDistinctPositions) {
  constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
  constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
  struct Case {
    std::string name;
    // Rank first, then source order. The two columns are numbered separately, so n can differ
    // between them, as in the "four" row with its single source order.
    std::vector<std::pair<int64_t, int64_t>> rank_and_source;
    std::vector<std::pair<int64_t, int64_t>> expected;
  };
  // The "extremes" row holds both ends of int64_t. Their difference does not fit in that type, so
  // positions must come from comparing values and not from subtracting them.
  const std::vector<Case> cases = {
      {"empty", {}, {}},
      {"two", {{5, 20}, {9, 10}}, {{0, 1}, {1, 0}}},
      {"three", {{30, 1}, {10, 2}, {20, 3}}, {{1, -1}, {-1, 0}, {0, 1}}},
      {"four", {{4, 0}, {3, 0}, {2, 0}, {1, 0}}, {{2, 0}, {1, 0}, {0, 0}, {-1, 0}}},
      {"duplicates", {{7, 1}, {7, 1}, {3, 2}}, {{1, 0}, {1, 0}, {0, 1}}},
      {"extremes", {{MAX, MIN}, {MIN, MAX}, {0, 0}}, {{1, -1}, {-1, 1}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LayerInversionDeclarationV0> declarations;
    for (const auto& [rank, source] : c.rank_and_source) {
      // All declarations share one id on purpose: the result must be named by list position,
      // decl-0, decl-1 and so on, whatever the caller chose.
      declarations.push_back({.id = "caller-id", .layer_rank = rank, .source_order = source});
    }
    std::vector<LayerInversionDeclarationV0> expected;
    for (const auto& [rank, source] : c.expected) {
      // The size is read before the element is added, so it is this element's index.
      expected.push_back({.id = "decl-" + std::to_string(expected.size()),
                          .layer_rank = rank,
                          .source_order = source});
    }
    EXPECT_EQ(canonicalize_layer_inversion_declarations_v0(declarations), expected);
  }
}

// Each declaration gives two integer constants, tied by equality to its canonical rank and source
// order. The final assertion says that some pair is ordered one way by rank and the other way by
// source. Without a pair there is nothing to join with "or", so lists of zero or one declaration
// assert false.
TEST(LayerInversionInput, WritesTheQfLiaScript) {
  struct Case {
    std::string name;
    std::vector<LayerInversionDeclarationV0> declarations;
    std::vector<std::string> expected_terms;
    std::string expected_script;
  };
  // In the "two" row ranks 5 and 9 become 0 and 1, and sources 20 and 10 become 1 and 0. Then
  // rank_1 > rank_0 and source_0 > source_1 both hold, so the second half of the "or" is true and
  // the script is satisfiable.
  const std::vector<Case> cases = {
      {"empty",
       {},
       {},
       "(set-logic QF_LIA)\n"
       "(assert (! false :named cascade_layer_flatten_inversion))\n"},
      {"one",
       {{.id = "a", .layer_rank = 3, .source_order = 8}},
       {"decl:decl-0:rank=0:source=0"},
       "(set-logic QF_LIA)\n"
       "(declare-const rank_0 Int)\n"
       "(declare-const source_0 Int)\n"
       "(assert (= rank_0 0))\n"
       "(assert (= source_0 0))\n"
       "(assert (! false :named cascade_layer_flatten_inversion))\n"},
      {"two",
       {{.id = "a", .layer_rank = 5, .source_order = 20},
        {.id = "b", .layer_rank = 9, .source_order = 10}},
       {"decl:decl-0:rank=0:source=1", "decl:decl-1:rank=1:source=0"},
       "(set-logic QF_LIA)\n"
       "(declare-const rank_0 Int)\n"
       "(declare-const source_0 Int)\n"
       "(assert (= rank_0 0))\n"
       "(assert (= source_0 1))\n"
       "(declare-const rank_1 Int)\n"
       "(declare-const source_1 Int)\n"
       "(assert (= rank_1 1))\n"
       "(assert (= source_1 0))\n"
       "(assert (! (or (and (> rank_0 rank_1) (> source_1 source_0)) "
       "(and (> rank_1 rank_0) (> source_0 source_1))) :named cascade_layer_flatten_inversion))\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CanonicalSmtInputV0 input = canonical_layer_flatten_inversion_input_v0(c.declarations);
    EXPECT_EQ(input.obligation_id, "layer-flatten-cascade-inversion");
    EXPECT_EQ(input.l1_primitive, "prove_layer_flatten_candidate");
    EXPECT_EQ(input.canonical_terms, c.expected_terms);
    EXPECT_EQ(input.smtlib2_script, c.expected_script);
  }
  // Negative canonical values: literals are negations, terms plain decimal.
  const std::vector<LayerInversionDeclarationV0> three = {{.layer_rank = -1, .source_order = 1},
                                                          {.layer_rank = 0, .source_order = 0},
                                                          {.layer_rank = 1, .source_order = -1}};
  // Three distinct values are centred to -1, 0 and 1, so these numbers are already canonical and
  // come out as they went in.
  const CanonicalSmtInputV0 input = canonical_layer_flatten_inversion_input_v0(three);
  EXPECT_EQ(input.canonical_terms.front(), "decl:decl-0:rank=-1:source=1");
  EXPECT_NE(input.smtlib2_script.find("(assert (= rank_0 (- 1)))\n"), std::string::npos);
  EXPECT_NE(input.smtlib2_script.find("(assert (= source_2 (- 1)))\n"), std::string::npos);
}

// The stub's answer does not follow from the script: it reports Sat even for the empty list, whose
// script asserts false and has no model. An inversion reported by the stub is therefore no
// evidence of a real one.
TEST(LayerFlattenInversion, TheStubFindsAnInversionForEveryList) {
  const std::vector<std::vector<LayerInversionDeclarationV0>> lists = {
      {},
      {{.layer_rank = 5, .source_order = 20}, {.layer_rank = 9, .source_order = 10}},
      {{.layer_rank = -1, .source_order = 1},
       {.layer_rank = 0, .source_order = 0},
       {.layer_rank = 1, .source_order = -1}},
  };
  for (const std::vector<LayerInversionDeclarationV0>& declarations : lists) {
    // The lists have 0, 2 and 3 entries, so the size is enough to tell them apart in a failure.
    SCOPED_TRACE(declarations.size());
    const LayerFlattenInversionVerdictV0 verdict =
        smt_check_layer_flatten_inversion_v0(declarations);
    EXPECT_EQ(verdict.backend, SmtBackendKindV0::Stub);
    EXPECT_TRUE(verdict.inversion_exists);
    EXPECT_EQ(verdict.sat_result, SatResultV0::Sat);
    // The sense is the reverse of the requirement scripts. A model of this script is an inversion,
    // so Sat goes with Rejected.
    EXPECT_EQ(verdict.verdict, SmtVerdictV0::Rejected);
    EXPECT_EQ(verdict.canonical_input, canonical_layer_flatten_inversion_input_v0(declarations));
  }
  // The canonical input is nested whole, with its own schemaVersion and product, and satResult
  // follows it. The exact text is compared, so this order is fixed.
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, smt_check_layer_flatten_inversion_v0({}));
  EXPECT_EQ(writer.take_text(),
            R"({"schemaVersion":"0","product":"zavel-smt.layer-flatten-inversion",)"
            R"("layerMarker":"smt-cascade-verification","featureGate":"smt-stub",)"
            R"("backend":"stub","inversionExists":true,"verdict":"rejected",)"
            R"("canonicalInput":{"schemaVersion":"0","product":"zavel-smt.canonical-input",)"
            R"("layerMarker":"smt-cascade-verification","featureGate":"smt-stub",)"
            R"("obligationId":"layer-flatten-cascade-inversion",)"
            R"("l1Primitive":"prove_layer_flatten_candidate","canonicalTerms":[],)"
            R"("smtlib2Script":"(set-logic QF_LIA)\n(assert (! false :named )"
            R"(cascade_layer_flatten_inversion))\n"},"satResult":"sat"})");
}

}  // namespace
}  // namespace zavel_cascade_proof
