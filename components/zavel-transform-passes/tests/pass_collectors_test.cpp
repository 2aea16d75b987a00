/*
 * Runs the default collector table on small inputs: its selector expander on pairs of selector
 * strings, then two of its fact collectors on one IR lowered from a short sheet, with their facts
 * flattened into strings and compared in order.
 */
#include "zavel-transform-passes/src/runtime/pass_collectors.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::pass_collectors {
namespace pass_collectors_test {
namespace {

// An inner branch without `&` becomes a descendant of the outer one, while `&` is replaced by it,
// except inside a quoted string. Results run outer first: `.a, .b` with `.c, &.d` gives both `.a`
// results, then both `.b` results. An empty or unbalanced inner selector gives no expansion at
// all.
TEST(PassCollectors, TheDefaultExpandsEveryInnerBranchAgainstEveryOuterOne) {
  const struct {
    std::string_view outer;
    std::string_view inner;
    std::optional<std::string> expanded;
  } cases[] = {
      {".a", ".b", ".a .b"},
      {".a", "&:hover", ".a:hover"},
      {".a", "> .b", ".a > .b"},
      {".a, .b", ".c, &.d", ".a .c, .a.d, .b .c, .b.d"},
      {".a", "[data-x=\"&\"] &", "[data-x=\"&\"] .a"},
      {".a", "", std::nullopt},
      {".a", ".b)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.outer) + " / " + std::string(c.inner));
    EXPECT_EQ(default_transform_pass_collectors().expand_nested_selector(c.outer, c.inner),
              c.expanded);
  }
}

// The facts of the semantic check keep each domain's name, value, kind and
// span: a fact lost on the way would let a rewrite drop it unseen.
TEST(PassCollectors, TheDefaultFactsKeepWhatEachDomainRead) {
  const std::string_view source =
      "@value v: red;\n@property --x{syntax:\"<length>\";inherits:false}\n:export{a:1}";
  const zavel_transform_cst::transform_ir::TransformIrV0 ir =
      zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
          source, StyleDialect::Css, "test");
  const TransformPassCollectorsV0& collectors = default_transform_pass_collectors();
  std::vector<std::string> read;
  for (const IrFactCollector collector : {collectors.css_modules_value_semantic_facts,
                                          collectors.css_custom_property_semantic_facts}) {
    ASSERT_TRUE(collector);
    for (const TransformSemanticFactV0& fact : collector(ir, StyleDialect::Css)) {
      // Fact spans are half-open byte offsets into the lowered text, so slicing `source` shows
      // exactly what each fact covers.
      read.push_back(fact.kind_label + " " + fact.subject + "=" + fact.detail + " «" +
                     std::string(source.substr(fact.start, fact.end - fact.start)) + "»");
    }
  }
  // Order matters: value facts come first because their collector runs first. Both collectors
  // report `:export`, hence `a=1` twice, and the second lists it before the registration although
  // `@property` stands earlier in the sheet. The missing initial value leaves `initial=` empty.
  EXPECT_EQ(read, (std::vector<std::string>{
                      "css-module-value-definition v=red «@value v: red;»",
                      "css-module-value-export a=1 «a:1»",
                      "custom-property-export a=1 «a:1»",
                      "custom-property-registration --x=syntax=\"<length>\";inherits=false;"
                      "initial= «@property --x{syntax:\"<length>\";inherits:false}»",
                  }));
}

}  // namespace
}  // namespace pass_collectors_test
}  // namespace zavel_transform_passes::runtime::pass_collectors
