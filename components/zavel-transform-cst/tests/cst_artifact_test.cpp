/*
 * Builds transform artifacts from small stylesheets and checks what they report about the
 * requested passes. One test varies source and passes and looks at the provenance flag, the
 * recorded passes and the stable IR; the other compares a whole artifact's JSON with a fixed text,
 * so any change in field order, names or ids shows.
 */
#include "zavel-transform-cst/src/cst_artifact.hpp"

#include "zavel-transform-cst/tests/compact_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_cst::cst_artifact {
namespace cst_artifact_test {
namespace {

using Kind = TransformPassKind;
using zavel_syntax::StyleDialect;

using zavel_transform_cst::testing::compact_json;

// One refused pass is enough to lose provenance, even beside an accepted one. A syntax error costs
// nothing by itself: the same broken source keeps provenance when no pass is requested.
TEST(CstArtifact, ProvenanceIsPreservedUnlessAPassIsRefused) {
  struct Case {
    std::string_view name;
    std::string_view source;
    std::vector<Kind> passes;
    bool is_preserved;
  };
  const Case cases[] = {
      {"no pass", ".a {}", {}, true},
      {"token passes", ".a {}", {Kind::CommentStrip, Kind::WhitespaceStrip}, true},
      {"a closed-world pass", ".a {}", {Kind::CommentStrip, Kind::LayerFlatten}, false},
      {"a source with a syntax error", ".a { color: red", {Kind::CommentStrip}, false},
      {"no pass over a syntax error", ".a { color: red", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransformCstArtifactV0 artifact =
        build_transform_cst_artifact_with_dialect(c.source, StyleDialect::Css, "sig", c.passes);
    EXPECT_EQ(artifact.provenance_preserved, c.is_preserved);
    EXPECT_EQ(artifact.passes, c.passes);
    // A refusal never costs the artifact its stable IR.
    EXPECT_EQ(artifact.stable_ir,
              stable_ir::build_stable_transform_ir_from_source(c.source, StyleDialect::Css, "sig"));
  }
}

// The same pass stands first and last, so sorting or removing duplicates would change the list. In
// `.b{}` the class node's span is [1, 2): the name without its dot.
TEST(CstArtifact, JsonListsPassIdsInRequestOrderWithRepeats) {
  const std::vector<Kind> passes = {Kind::HashCssModuleClassNames, Kind::PrintCss,
                                    Kind::HashCssModuleClassNames};
  const TransformCstArtifactV0 artifact = build_transform_cst_artifact_with_dialect(
      ".b{}", StyleDialect::Scss, "zavel-query-transform:x", passes);
  EXPECT_TRUE(artifact.provenance_preserved);
  EXPECT_EQ(
      compact_json(artifact),
      R"({"schemaVersion":"0","product":"zavel-transform-cst.artifact","sourceByteLen":4,)"
      R"("semanticSignature":"zavel-query-transform:x","stableIr":{"schemaVersion":"0",)"
      R"("product":"zavel-transform-cst.stable-ir","dialect":"scss","sourceByteLen":4,)"
      R"("semanticSignature":"zavel-query-transform:x","nodeCount":1,"parserErrorCount":0,)"
      R"("containsBogusOrTrivia":false,"stablePostSemanticIr":true,"nodes":[{"nodeId":"ir:0",)"
      R"("nodeKey":"class-selector:b#0","nodeKeyU64":10500176770348040822,"kind":"classSelector",)"
      R"("kindId":"class-selector","label":"b","semanticKey":"class-selector:b",)"
      R"("sourceSpanStart":1,"sourceSpanEnd":2,"provenanceAnchorIndex":0}],)"
      R"("provenanceAnchors":[{"anchorIndex":0,"nodeId":"ir:0","semanticKey":"class-selector:b",)"
      R"("sourceSpanStart":1,"sourceSpanEnd":2}]},"stableIrNodeCount":1,"parserErrorCount":0,)"
      R"("containsBogusOrTrivia":false,"passIds":["css-modules-class-hashing","print-css",)"
      R"("css-modules-class-hashing"],"provenancePreserved":true})");
}

}  // namespace
}  // namespace cst_artifact_test
}  // namespace zavel_transform_cst::cst_artifact
