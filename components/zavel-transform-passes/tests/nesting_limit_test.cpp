// The deepest sheets the parser accepts, read by everything that walks them,
// on the smallest stack a product reads a sheet on.
#include "zavel-parser/src/parse.hpp"

#include "base/tests/run_on_stack.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-passes/src/domains/static_eval.hpp"
#include "zavel-transform-passes/src/runtime/executor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace zavel_transform_passes::nesting_limit_test {
namespace {

using zavel_syntax::StyleDialect;
namespace lowering = zavel_transform_cst::transform_ir::lowering;

using base::testing::run_on_stack;
using base::testing::SMALLEST_PRODUCT_STACK;

bool too_deep(const zavel_parser::parse::ParseResult& result) {
  return std::ranges::any_of(result.diagnostics,
                             [](const auto& d) { return d.message == "nesting too deep"; });
}

// `open` `levels` times, then `core`, then `close` as often.
std::string nested(std::size_t levels, std::string_view open, std::string_view core,
                   std::string_view close) {
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += open;
  text += core;
  for (std::size_t i = 0; i < levels; ++i) text += close;
  return text;
}

struct Shape {
  std::string_view name;
  std::string_view open;
  std::string_view core;
  std::string_view close;
  StyleDialect dialect;
};

// The costliest shapes per level: @media rules, nested style rules (which
// nesting unwrap recurses on as well), Less rules (the parser's deepest
// frames per node), and a chain of rules whose innermost value nests its
// groups as deep as they may go.
const std::string GROUPS = nested(zavel_parser::parse::MAX_GROUP_NESTING_DEPTH - 8, "[", "1", "]");
const std::string GROUPS_CORE = "b: " + GROUPS + ";";
const Shape SHAPES[] = {
    {"@media", "@media all {\n", "a { color: red }\n", "}\n", StyleDialect::Css},
    {"style rules", "a {", "color: red;", "}", StyleDialect::Css},
    {"Less rules", ".a {", "color: red;", "}", StyleDialect::Less},
    {"Less rules around groups", ".a {", GROUPS_CORE, "}", StyleDialect::Less},
};

// The most levels of `shape` that parse without a diagnostic.
std::size_t deepest_clean_levels(const Shape& shape) {
  std::size_t clean = 1;
  std::size_t refused = zavel_parser::parse::MAX_NESTING_DEPTH;
  while (clean + 1 < refused) {
    const std::size_t middle = (clean + refused) / 2;
    const auto result = zavel_parser::parse::parse(
        nested(middle, shape.open, shape.core, shape.close), shape.dialect);
    (result.diagnostics.empty() ? clean : refused) = middle;
  }
  return clean;
}

TEST(NestingLimit, TheDeepestSheetsAreReadOnTheSmallestStack) {
  for (const Shape& shape : SHAPES) {
    SCOPED_TRACE(shape.name);
    const std::size_t levels = deepest_clean_levels(shape);
    // The limit is reached, not some other refusal on the way.
    const std::string deeper = nested(levels + 1, shape.open, shape.core, shape.close);
    EXPECT_TRUE(too_deep(zavel_parser::parse::parse(deeper, shape.dialect)));
    const std::string sheet = nested(levels, shape.open, shape.core, shape.close);
    run_on_stack(SMALLEST_PRODUCT_STACK, [&] {
      for (const std::string* text : {&sheet, &deeper}) {
        const auto parsed = zavel_parser::parse::parse(*text, shape.dialect);
        EXPECT_EQ(parsed.syntax()->root().text(), *text);
        auto ir = lowering::lower_transform_ir_from_source(*text, shape.dialect, "test");
        const auto media =
            domains::static_eval::evaluate_static_media_rules_with_ir_transaction_on_ir(
                ir, shape.dialect, false);
        ASSERT_TRUE(media.has_value());
        const auto printed =
            zavel_transform_cst::transform_ir::materialize_transform_ir_printed_source(ir);
        ASSERT_TRUE(printed.has_value());
        if (text == &sheet && shape.name == "@media") {
          EXPECT_EQ(*media, levels) << "every always-true level is unwrapped";
          EXPECT_EQ(printed->find("@media"), std::string::npos);
        }
        const auto& kinds = zavel_transform_cst::TRANSFORM_PASS_KINDS;
        const auto executed = runtime::executor::execute_transform_passes_on_source_with_dialect(
            *text, shape.dialect, std::span(kinds.data(), kinds.size()));
        EXPECT_FALSE(executed.output_css.empty());
      }
    });
  }
}

// The goal the limit was raised for.
TEST(NestingLimit, AThousandMediaLevelsParseWithoutADiagnostic) {
  const auto result = zavel_parser::parse::parse(
      nested(1000, "@media all {\n", "a { color: red }\n", "}\n"), StyleDialect::Css);
  EXPECT_TRUE(result.diagnostics.empty());
}

}  // namespace
}  // namespace zavel_transform_passes::nesting_limit_test
