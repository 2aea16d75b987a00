/*
 * Checks the id lookup and the JSON of the pass runtime's records, then the fake runtime that
 * stands in for a real one in tests. The records are filled by hand and compared with exact text,
 * so key order and omitted fields matter. The fake is run on small sources with chosen passes,
 * which shows what each pass does alone and what the two do together.
 */
#include "zavel-transform-cst/src/pass_runtime.hpp"

#include "zavel-transform-cst/tests/compact_json.hpp"
#include "zavel-transform-cst/tests/fake_pass_runtime.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_cst::pass_runtime {
namespace pass_runtime_test {
namespace {

using Kind = TransformPassKind;

using zavel_transform_cst::testing::compact_json;

TEST(PassRegistry, KindFromIdScansTheIds) {
  for (Kind kind : TRANSFORM_PASS_KINDS) {
    // Round trip over every kind; two kinds sharing an id would fail here, as one id can only give
    // one kind back.
    EXPECT_EQ(transform_pass_kind_from_id(transform_pass_id(kind)), kind);
  }
  // The JSON name is no id.
  for (std::string_view unknown : {"", "hashCssModuleClassNames", "print-css ", "Print-css"}) {
    // Matching is exact: the empty string, a trailing space and a capital letter all give no kind,
    // without trimming or case folding.
    EXPECT_EQ(transform_pass_kind_from_id(unknown), std::nullopt) << unknown;
  }
}

TEST(PassRuntimeRecords, PlanAndVendorPolicyJson) {
  // The values need not make sense together, as only their way into the JSON is tested. The plan's
  // product comes from its field, while the nested profile writes its own.
  const TransformPassPlanV0 plan{
      .product = "p",
      .build_profile = {.pass_ids = {"print-css"}, .profile_id = "b"},
      .requested_pass_ids = {"print-css"},
      .ordered_pass_ids = {"print-css"},
      .satisfied_dag_edge_count = 2,
      .violated_dag_edge_count = 1,
      .all_requested_registered = true,
      .conflicting_unordered_pass_pairs = {{.pass_a = "a", .pass_b = "b"}}};
  EXPECT_EQ(compact_json(plan),
            R"j({"schemaVersion":"0","product":"p","buildProfile":{"schemaVersion":"0",)j"
            R"j("product":"zavel-transform-cst.build-profile","profileId":"b",)j"
            R"j("passIds":["print-css"]},)j"
            R"j("requestedPassIds":["print-css"],"orderedPassIds":["print-css"],)j"
            R"j("satisfiedDagEdgeCount":2,"violatedDagEdgeCount":1,)j"
            R"j("allRequestedRegistered":true,)j"
            R"j("conflictingUnorderedPassPairs":[{"passA":"a","passB":"b"}]})j");
  // `moz` is left unset and must still be written, as false.
  EXPECT_EQ(compact_json(TransformVendorPrefixPolicyV0{.webkit = true, .ms = true}),
            R"j({"webkit":true,"moz":false,"ms":true})j");
}

// Other components' tests stand on the fake; it must do what it says.
TEST(FakePassRuntime, StripsCommentsAndCollapsesWhiteSpaceOutsideStrings) {
  const std::vector<Kind> both = {Kind::CommentStrip, Kind::WhitespaceStrip};
  struct Case {
    std::string_view source;
    std::vector<Kind> passes;
    std::string_view output;
  };
  const Case cases[] = {
      {"a  {\n\tcolor : red /* x */ }", both, "a { color : red }"},
      {"a{content:\"  /* kept */  \"}  /*", both, "a{content:\"  /* kept */  \"} "},
      {"a{b:'x\\'  /*'}\n\n", both, "a{b:'x\\'  /*'} "},
      {"a  /* x */  b", {Kind::CommentStrip}, "a    b"},
      {"a  /* x */  b", {Kind::WhitespaceStrip}, "a /* x */ b"},
      {"a  /* x */  b", {Kind::PrintCss}, "a  /* x */  b"},
      {"\"unterminated  ", both, "\"unterminated  "},
  };
  const testing::FakeTransformPassRuntime runtime;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const TransformExecutionOutputV0 summary =
        runtime.execute_transform_passes_on_source_with_dialect(
            c.source, zavel_syntax::StyleDialect::Css, c.passes);
    EXPECT_EQ(summary.output_css, c.output);
    // Holds in every row, even for `PrintCss`, which leaves the source as it was.
    EXPECT_TRUE(summary.provenance_preserved);
  }
  // Printing is not listed, in line with the row where it changes nothing.
  EXPECT_EQ(runtime.implemented_mutation_pass_ids(),
            (std::vector<std::string>{"whitespace-strip", "comment-strip"}));
}

}  // namespace
}  // namespace pass_runtime_test
}  // namespace zavel_transform_cst::pass_runtime
