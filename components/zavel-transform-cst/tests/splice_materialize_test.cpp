// Splicing a fragment whose nodes are listed in the order they are copied
// copies them in one pass, and printing a splice of clean fragments carries
// the fragments' spans and blocks instead of finding them; the IR must come
// out as the long way of both leaves it, whatever the shape of the sheet
// and of the fragments.
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"
#include "zavel-transform-cst/tests/ir_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_cst::transform_ir::testing {
namespace splice_materialize_test {
namespace {

using lowering::lower_transform_ir_from_source;
using zavel_syntax::StyleDialect;

/// A sheet and, for some of its rules (by their text), the text spliced in
/// their place.
struct SpliceCase {
  std::string name;
  StyleDialect dialect = StyleDialect::Css;
  std::string sheet;
  std::vector<std::pair<std::string, std::string>> replaced;  // rule text, fragment text
};

/// `fragment` with its nodes listed backwards (their keys kept, so the
/// document order stays): a copy must then walk it node by node.
TransformIrV0 listed_backwards(const TransformIrV0& fragment) {
  TransformIrV0 backwards = fragment;
  const std::size_t count = fragment.nodes.size();
  const auto moved = [count](IrNodeIdV0 id) { return count - 1 - id; };
  for (const IrNodeV0& node : fragment.nodes) {
    IrNodeV0& placed = backwards.nodes[moved(node.id)];
    placed = node;
    placed.id = moved(node.id);
    if (node.parent) placed.parent = moved(*node.parent);
  }
  for (IrNodeIdV0& child : backwards.child_ids) child = moved(child);
  for (IrNodeIdV0& root : backwards.roots) root = moved(root);
  return backwards;
}

/// The IR after splicing each fragment before its rule, deleting the rule,
/// committing and printing: the short ways, or the long ones (fragments
/// listed out of copying order, no splices handed to printing), with the
/// printed text parsed beforehand or not.
struct Printed {
  TransformIrV0 ir;
  IrRenderResultV0<std::string> text;
};

Printed splice_and_print(const SpliceCase& test, bool short_ways, bool parsed_beforehand) {
  TransformIrV0 ir = lower_transform_ir_from_source(test.sheet, test.dialect, "sheet");
  std::vector<TransformIrV0> fragments;
  fragments.reserve(test.replaced.size());
  std::vector<IrRootSpliceV0> splices;
  for (const auto& [rule, text] : test.replaced) {
    const TransformIrV0 lowered = lower_transform_ir_from_source(text, test.dialect, "fragment");
    fragments.push_back(short_ways ? lowered : listed_backwards(lowered));
    for (const IrNodeV0& node : ir.nodes) {
      if (node.kind == IrNodeKindV0::Rule &&
          std::string_view(ir.source).substr(node.start, node.end - node.start) == rule) {
        splices.push_back({node.id, &fragments.back()});
        break;
      }
    }
  }
  EXPECT_EQ(splices.size(), test.replaced.size()) << "every replaced rule is in the sheet";
  std::string whole = ir.source;
  for (auto splice = splices.rbegin(); splice != splices.rend(); ++splice) {
    const IrNodeV0& anchor = ir.nodes[splice->anchor];
    whole.replace(anchor.start, anchor.end - anchor.start, splice->fragment->source);
  }
  IrTransactionV0 transaction(ir, "pass", 0, WHOLE_SOURCE);
  EXPECT_TRUE(transaction.insert_ir_roots_before_each(splices));
  for (const IrRootSpliceV0& splice : splices) EXPECT_TRUE(transaction.delete_node(splice.anchor));
  EXPECT_TRUE(std::move(transaction).commit());
  const TransformIrV0 printed_whole = lower_transform_ir_from_source(whole, test.dialect, "whole");
  const IrParsedTextV0 parsed{.language = printed_whole.language,
                              .text = printed_whole.source,
                              .block_spans = printed_whole.block_spans,
                              .parses_cleanly = printed_whole.source_parses_cleanly};
  IrRenderResultV0<std::string> text = materialize_transform_ir_printed_source(
      ir, parsed_beforehand ? &parsed : nullptr,
      short_ways ? std::span<const IrSplicedFragmentV0>(transaction.spliced())
                 : std::span<const IrSplicedFragmentV0>());
  return {std::move(ir), std::move(text)};
}

/// `count` rules of `rule`, with `#` standing for each one's number.
std::string generated(std::string_view rule, int count) {
  std::string sheet;
  for (int i = 0; i < count; ++i) {
    for (const char byte : rule) {
      if (byte == '#') {
        sheet += std::to_string(i);
      } else {
        sheet += byte;
      }
    }
  }
  return sheet;
}

std::vector<SpliceCase> splice_cases() {
  std::vector<SpliceCase> cases = {
      {"flat rules",
       StyleDialect::Css,
       "a{x:y}\nb { c: d; }\n/* c */ e{f:g}\n",
       {{"a{x:y}", "a{x:y} a b{z:w}"}, {"e{f:g}", "\ne{f:g}\n\ne h{i:j; k:l}  "}}},
      {"nested rules unwrapped",
       StyleDialect::Css,
       ".a { color: red; & .b { color: blue; &:hover { color: green; } } }\n"
       ".c { color: red; & .d { color: blue; } }\n",
       {{".a { color: red; & .b { color: blue; &:hover { color: green; } } }",
         ".a { color: red; } .a .b { color: blue; } .a .b:hover { color: green; }"},
        {".c { color: red; & .d { color: blue; } }", ".c { color: red; } .c .d { color: blue; }"}}},
      {"fragments that nest",
       StyleDialect::Scss,
       "a { b { c: d } }\ne { f: g }\n",
       {{"a { b { c: d } }", " a { b { c: d; } x { y: z } } q { r { s: t } }"}}},
      {"rules in at-rules",
       StyleDialect::Css,
       "@media (min-width: 1px) { .a { x: y; & .b { z: w } } }\n@supports (a: b) { .c { d: e } }\n",
       {{".a { x: y; & .b { z: w } }", ".a { x: y; } .a .b { z: w; }"},
        {".c { d: e }", ".c{d:e}\n@media print { .c { d: f } }"}}},
      {"url values beside the splice",
       StyleDialect::Css,
       "a { b: url(x.png) } c { d: e } f { g: url(y.png) }",
       {{"c { d: e }", "c { d: url(z.png) } c h { i: j }"}}},
      {"a value whose text comes earlier",
       StyleDialect::Css,
       "a { b: c }",
       {{"a { b: c }", "a { --x: x } a y { y: y }"}}},
      {"a comment before a fragment's rule",
       StyleDialect::Css,
       "a{b:c} d{e:f}",
       {{"a{b:c}", "/* k */ a{b:c}"}}},
      {"declarations in a fragment",
       StyleDialect::Scss,
       "a { b { c: d } }",
       {{"b { c: d }", "c: d; e: f;"}}},
      {"a fragment that does not parse",
       StyleDialect::Css,
       "a{b:c} d{e:f}",
       {{"a{b:c}", "a{b:c} x{"}}},
      {"a sheet that does not parse",
       StyleDialect::Css,
       "a{b:c} d{e:f} }} g{",
       {{"a{b:c}", "a{b:c} x{y:z}"}}},
      {"less rules",
       StyleDialect::Less,
       ".m { a: b; .n { c: d } }",
       {{".m { a: b; .n { c: d } }", ".m { a: b; } .m .n { c: d; }"}}},
      {"indented rules",
       StyleDialect::Sass,
       "a\n  b: c\nd\n  e: f\n",
       {{"a\n  b: c\n", "a\n  b: c\na x\n  y: z\n"}}},
  };
  // Many rules, every other one unwrapped.
  SpliceCase many{"many generated rules",
                  StyleDialect::Css,
                  generated(".r# { color: red; & .b { color: blue; } }\n", 40),
                  {}};
  for (int i = 0; i < 40; i += 2) {
    const std::string n = std::to_string(i);
    many.replaced.emplace_back(".r" + n + " { color: red; & .b { color: blue; } }",
                               ".r" + n + " { color: red; } .r" + n + " .b { color: blue; }");
  }
  cases.push_back(std::move(many));
  return cases;
}

TEST(SpliceMaterialize, ShortWaysLeaveTheIrAsTheLongWaysDo) {
  for (const SpliceCase& test : splice_cases()) {
    for (const bool parsed_beforehand : {false, true}) {
      SCOPED_TRACE(test.name + (parsed_beforehand ? ", parsed beforehand" : ""));
      const Printed long_ways = splice_and_print(test, false, parsed_beforehand);
      const Printed short_ways = splice_and_print(test, true, parsed_beforehand);
      EXPECT_EQ(short_ways.text, long_ways.text);
      EXPECT_EQ(short_ways.ir, long_ways.ir);
    }
  }
}

// A copy its list names twice prints twice; the splice's records do not
// say so, and must not be believed.
TEST(SpliceMaterialize, ACopyListedTwicePrintsAsThePrintingOfItsListsDoes) {
  const TransformIrV0 fragment =
      lower_transform_ir_from_source("a{b:c} x{y:z}", StyleDialect::Css, "f");
  std::vector<Printed> printed;
  for (const bool carried : {false, true}) {
    TransformIrV0 ir = lower_transform_ir_from_source("a{b:c} d{e:f}", StyleDialect::Css, "sheet");
    IrTransactionV0 transaction(ir, "pass", 0, WHOLE_SOURCE);
    const auto roots = transaction.insert_ir_roots_before(0, fragment);
    ASSERT_TRUE(roots);
    ASSERT_TRUE(transaction.delete_node(0));
    std::vector<IrNodeIdV0>& listed = transaction.working().roots;
    listed.insert(listed.begin(), roots->front());
    ASSERT_TRUE(std::move(transaction).commit());
    IrRenderResultV0<std::string> text = materialize_transform_ir_printed_source(
        ir, nullptr,
        carried ? std::span<const IrSplicedFragmentV0>(transaction.spliced())
                : std::span<const IrSplicedFragmentV0>());
    printed.push_back({std::move(ir), std::move(text)});
  }
  EXPECT_EQ(printed[1].text, printed[0].text);
  EXPECT_EQ(printed[1].ir, printed[0].ir);
}

// A fragment copied in one pass gives the working copy a walk gives it.
TEST(SpliceMaterialize, ACopyInOnePassIsTheWalksCopy) {
  for (const SpliceCase& test : splice_cases()) {
    SCOPED_TRACE(test.name);
    const TransformIrV0 ir = lower_transform_ir_from_source(test.sheet, test.dialect, "sheet");
    std::vector<TransformIrV0> in_order;
    std::vector<TransformIrV0> backwards;
    for (const auto& replaced : test.replaced) {
      in_order.push_back(lower_transform_ir_from_source(replaced.second, test.dialect, "f"));
      backwards.push_back(listed_backwards(in_order.back()));
    }
    std::vector<IrRootSpliceV0> one_pass;
    std::vector<IrRootSpliceV0> walked;
    for (std::size_t k = 0; k < in_order.size(); ++k) {
      const IrNodeIdV0 anchor = ir.roots[std::min(k, ir.roots.size() - 1)];
      one_pass.push_back({anchor, &in_order[k]});
      walked.push_back({anchor, &backwards[k]});
    }
    TransformIrV0 first = ir;
    TransformIrV0 second = ir;
    IrTransactionV0 copied(first, "pass", 0, WHOLE_SOURCE);
    IrTransactionV0 walking(second, "pass", 0, WHOLE_SOURCE);
    EXPECT_EQ(copied.insert_ir_roots_before_each(one_pass),
              walking.insert_ir_roots_before_each(walked));
    EXPECT_EQ(copied.working(), walking.working());
    EXPECT_EQ(copied.mutated(), walking.mutated());
  }
}

}  // namespace
}  // namespace splice_materialize_test
}  // namespace zavel_transform_cst::transform_ir::testing
