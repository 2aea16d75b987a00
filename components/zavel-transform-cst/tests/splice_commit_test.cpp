/*
 * Holds the in-place commit of splices to the result of the longer path through a transaction. A
 * test names statements of a lowered sheet and their replacement texts, `request_for` turns these
 * into splices and the printed whole, and `in_place` and `through_transaction` each run that
 * request on their own copy of the IR. Where the in-place commit accepts, the IR and the telemetry
 * of both must be equal; where it refuses, nothing may have changed. The telemetry is shared
 * between the two paths, so each resets it first and takes its snapshot before the other runs. The
 * last test compares the single walk over a fragment with the separate checks it stands for.
 */
#include "zavel-transform-cst/src/transform_ir/splice_commit.hpp"

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/clean_splice.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"
#include "zavel-transform-cst/tests/ir_fixture.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_cst::transform_ir::testing {
namespace splice_commit_test {
namespace {

using lowering::lower_transform_ir_from_source;
using zavel_syntax::StyleDialect;

/// The IR and the telemetry one commit left.
struct Committed {
  TransformIrV0 ir;
  TransformIrMetadataTelemetryV0 telemetry;
};

/// What a pass hands the commit: the splices, and the printed text lowered
/// whole (whose blocks printing takes).
struct Request {
  std::deque<TransformIrV0> fragments;  // stay put as more are added
  // Each splice points at an entry of `fragments`. Moving a `Request` keeps those pointers good,
  // but the splices of a copy would still point into the deque of the original.
  std::vector<IrRootSpliceV0> splices;
  TransformIrV0 printed;

  IrParsedTextV0 parsed() const {
    // Put together from `printed` at each call, so a test that replaces `printed` changes what the
    // next commit is told.
    return {.language = printed.language,
            .text = printed.source,
            .block_spans = printed.block_spans,
            .parses_cleanly = printed.source_parses_cleanly};
  }
};

/// The request splicing each `(anchor, text)` of `replaced`, by anchor start.
Request request_for(const TransformIrV0& ir, StyleDialect dialect,
                    const std::vector<std::pair<IrNodeIdV0, std::string>>& replaced) {
  Request request;
  std::string whole;
  // The offset in the old source up to which `whole` already accounts for the text. It only grows,
  // and what lies between two anchors is copied unchanged.
  uint64_t copied = 0;
  for (const auto& [anchor, text] : replaced) {
    request.fragments.push_back(lower_transform_ir_from_source(text, dialect, "fragment"));
    request.splices.push_back({anchor, &request.fragments.back()});
    const IrNodeV0& node = ir.nodes.at(anchor);
    // An anchor that starts before `copied` adds no text, though its splice is already recorded.
    // For `a{b:c} d{e:f}` with `d` listed first, `copied` is 13 after `d`, so `a` at 0 is skipped
    // and the whole reads `a{b:c} d{e:g}`. This lets a test hand over anchors out of order or
    // twice without the copying running backwards.
    if (node.start >= copied) {
      whole.append(ir.source, copied, node.start - copied);
      whole += text;
      copied = node.end;
    }
  }
  // The tail after the last replaced statement. When that statement ends the source, `copied`
  // equals its length and nothing is appended.
  whole.append(ir.source, copied);
  request.printed = lower_transform_ir_from_source(whole, dialect, "whole");
  return request;
}

/// The splices through a transaction, the anchors' deletion, its commit and
/// materialisation with its splice records: the path the in-place commit
/// must match. None when any step refuses.
std::optional<Committed> through_transaction(TransformIrV0 ir, const Request& request) {
  reset_transform_ir_metadata_telemetry();
  IrTransactionV0 transaction(ir, "zavel-transform-passes.test", 0, WHOLE_SOURCE);
  // The new roots are placed relative to the anchors, so all of them go in before the first anchor
  // is deleted.
  if (!transaction.insert_ir_roots_before_each(request.splices)) return std::nullopt;
  for (const IrRootSpliceV0& splice : request.splices) {
    if (!transaction.delete_node(splice.anchor)) return std::nullopt;
  }
  // `std::move` is only a cast that lets `commit` be called on an rvalue. The transaction object
  // lives on, and its splice records are read from it for the materialisation below.
  if (!std::move(transaction).commit()) return std::nullopt;
  const IrParsedTextV0 parsed = request.parsed();
  if (!materialize_transform_ir_printed_source(ir, &parsed, transaction.spliced())) {
    return std::nullopt;
  }
  return Committed{std::move(ir), transform_ir_metadata_telemetry_snapshot()};
}

/// The splices committed in place; none when refused, which must leave the
/// IR and the telemetry as they were.
std::optional<Committed> in_place(const TransformIrV0& before, const Request& request) {
  reset_transform_ir_metadata_telemetry();
  // The commit works on a copy, so `before` stays available for the comparison after a refusal and
  // for the caller's run through the transaction.
  TransformIrV0 ir = before;
  const IrParsedTextV0 parsed = request.parsed();
  if (!commit_clean_splices_in_place(ir, request.splices, &parsed)) {
    EXPECT_EQ(ir, before) << "a refusal changed the IR";
    // The telemetry was reset on entry, so a default value here means that the refused commit
    // counted nothing.
    EXPECT_EQ(transform_ir_metadata_telemetry_snapshot(), TransformIrMetadataTelemetryV0{});
    return std::nullopt;
  }
  return Committed{std::move(ir), transform_ir_metadata_telemetry_snapshot()};
}

/// The live rule or at-rule whose text is `text`.
IrNodeIdV0 statement(const TransformIrV0& ir, std::string_view text) {
  // The first match in node order wins and the span must equal `text` exactly, so a test has to
  // use a statement whose text occurs once in the sheet, without the white space around it.
  for (const IrNodeV0& node : ir.nodes) {
    if ((node.kind == IrNodeKindV0::Rule || node.kind == IrNodeKindV0::AtRule) && !node.deleted &&
        std::string_view(ir.source).substr(node.start, node.end - node.start) == text) {
      return node.id;
    }
  }
  ADD_FAILURE() << "no statement " << text;
  // 0 is also the id of a real node, so the caller carries on with it; the failure recorded above
  // is what marks the test.
  return 0;
}

enum class Expect : uint8_t { InPlace, Refused };

struct Case {
  std::string_view name;
  StyleDialect dialect = StyleDialect::Css;
  std::string_view sheet;
  // Resolved and spliced in the order given, without sorting; `anchors_out_of_order` relies on
  // that.
  std::vector<std::pair<std::string_view, std::string_view>> replaced;  // statement, fragment
  Expect expect = Expect::InPlace;
};

class SpliceCommitCases : public ::testing::TestWithParam<Case> {};

TEST_P(SpliceCommitCases, MatchesTheTransactionOrRefuses) {
  const Case& test = GetParam();
  const TransformIrV0 lowered = lower_transform_ir_from_source(test.sheet, test.dialect, "sheet");
  std::vector<std::pair<IrNodeIdV0, std::string>> replaced;
  for (const auto& [text, fragment] : test.replaced) {
    replaced.emplace_back(statement(lowered, text), fragment);
  }
  const Request request = request_for(lowered, test.dialect, replaced);
  const std::optional<Committed> fast = in_place(lowered, request);
  // A refused case is not run through the transaction, so it says nothing about whether that path
  // would take the splices. That the refusal left no trace was already checked inside `in_place`.
  if (test.expect == Expect::Refused) {
    EXPECT_FALSE(fast);
    return;
  }
  ASSERT_TRUE(fast) << "refused";
  const std::optional<Committed> full = through_transaction(lowered, request);
  ASSERT_TRUE(full) << "the transaction refused what the in-place commit took";
  // The source comes first because a difference in the printed text is easier to read than one in
  // the whole IR, which is compared next.
  EXPECT_EQ(fast->ir.source, full->ir.source);
  EXPECT_EQ(fast->ir, full->ir);
  EXPECT_EQ(fast->telemetry, full->telemetry);
}

// The lambda at the end makes the test names from `Case::name`, so the names must be unique and
// hold only letters, digits and underscores. `Case` stores views, which is fine for string
// literals but not for strings built on the spot.
INSTANTIATE_TEST_SUITE_P(
    Sheets, SpliceCommitCases,
    ::testing::Values(
        Case{"nested_rules_unwrapped",
             StyleDialect::Css,
             ".a { color: red; & .b { color: blue; &:hover { color: green; } } }\n"
             ".c { color: red; & .d { color: blue; } }\n.e { top: 0 }\n",
             {{".a { color: red; & .b { color: blue; &:hover { color: green; } } }",
               ".a { color: red; } .a .b { color: blue; } .a .b:hover { color: green; }"},
              {".c { color: red; & .d { color: blue; } }",
               ".c { color: red; } .c .d { color: blue; }"}}},
        Case{"the_only_rule",
             StyleDialect::Css,
             "a { b: c }",
             {{"a { b: c }", "a { --x: x } a y { y: y }"}}},
        // Anchors in the body of an at-rule: its child list is written anew.
        Case{"rules_in_at_rules",
             StyleDialect::Css,
             "@media (min-width: 1px) { .a { x: y; & .b { z: w } } .k { l: m } }\n"
             "@supports (a: b) { .c { d: e } }\n",
             {{".a { x: y; & .b { z: w } }", ".a { x: y; } .a .b { z: w; }"},
              {".c { d: e }", ".c{d:e}\n@media print { .c { d: f } }"}}},
        Case{"fragments_that_nest",
             StyleDialect::Scss,
             "a { b { c: d } }\ne { f: g }\n",
             {{"a { b { c: d } }", " a { b { c: d; } x { y: z } } q { r { s: t } }"}}},
        Case{"url_values_and_comments_around",
             StyleDialect::Css,
             "a { b: url(x.png) } /* k */ c { d: e } f { g: url(y.png) }",
             {{"c { d: e }", "\nc { d: url(z.png) }\n\nc h { i: j }  "}}},
        // Text other than white space around a fragment's rules is left to
        // printing, which places it.
        Case{"a_comment_before_a_fragments_rule",
             StyleDialect::Css,
             "a{b:c} d{e:f}",
             {{"a{b:c}", "/* k */ a{b:c}"}},
             Expect::Refused},
        Case{"less_rules",
             StyleDialect::Less,
             ".m { a: b; .n { c: d } }\n.o { p: q }",
             {{".m { a: b; .n { c: d } }", ".m { a: b; } .m .n { c: d; }"}}},
        Case{"declarations_in_a_fragment",
             StyleDialect::Scss,
             "a { b { c: d } }",
             {{"b { c: d }", "c: d; e: f;"}},
             Expect::Refused},
        Case{"a_fragment_that_does_not_parse",
             StyleDialect::Css,
             "a{b:c} d{e:f}",
             {{"a{b:c}", "a{b:c} x{"}},
             Expect::Refused},
        Case{"a_sheet_that_does_not_parse",
             StyleDialect::Css,
             "a{b:c} d{e:f} }} g{",
             {{"a{b:c}", "a{b:c} x{y:z}"}},
             Expect::Refused},
        Case{"indented_sass",
             StyleDialect::Sass,
             "a\n  b: c\nd\n  e: f\n",
             {{"a\n  b: c\n", "a\n  b: c\na x\n  y: z\n"}},
             Expect::Refused},
        Case{"anchors_out_of_order",
             StyleDialect::Css,
             "a{b:c} d{e:f}",
             {{"d{e:f}", "d{e:g}"}, {"a{b:c}", "a{b:d}"}},
             Expect::Refused}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Takes one request that fits its sheet and spoils a single part at a time, so that each refusal
// has one cause.
TEST(SpliceCommit, RefusesWhatIsNoCleanSplice) {
  const TransformIrV0 lowered =
      lower_transform_ir_from_source("a { b: c; }\nd { e: f; }", StyleDialect::Css, "sheet");
  const IrNodeIdV0 a = statement(lowered, "a { b: c; }");
  Request request = request_for(lowered, StyleDialect::Css, {{a, "a { b: d; }"}});
  const IrParsedTextV0 parsed = request.parsed();
  TransformIrV0 ir = lowered;
  EXPECT_FALSE(commit_clean_splices_in_place(ir, request.splices, nullptr));  // no blocks
  // An empty list of splices is a refusal too, not a commit that succeeds without doing anything.
  EXPECT_FALSE(commit_clean_splices_in_place(ir, {}, &parsed));
  // An anchor twice, and a declaration, which owns no block.
  const std::vector<IrRootSpliceV0> twice = {request.splices[0], request.splices[0]};
  // `fragments` can be empty here because both splices still point into the deque of `request`,
  // which outlives the call.
  EXPECT_FALSE(in_place(lowered, {.fragments = {}, .splices = twice, .printed = request.printed}));
  IrNodeIdV0 declaration = 0;
  for (const IrNodeV0& node : lowered.nodes) {
    // Keeps the last declaration found; either of the two would serve.
    if (node.kind == IrNodeKindV0::Declaration) declaration = node.id;
  }
  request.splices[0].anchor = declaration;
  EXPECT_FALSE(in_place(lowered, request));
  // Blocks of another text.
  request.splices[0].anchor = a;
  request.printed =
      lower_transform_ir_from_source("a { b: e; }\nd { e: f; }", StyleDialect::Css, "whole");
  EXPECT_FALSE(in_place(lowered, request));
  // `ir` was handed only to the two direct calls at the top, which do not go through `in_place`
  // and its check for an unchanged IR.
  EXPECT_EQ(ir, lowered);
}

TEST(SpliceCommit, RefusesAnIrThatWasNotMaterialised) {
  TransformIrV0 ir =
      lower_transform_ir_from_source("a { b: c; }\nd { e: f; }", StyleDialect::Css, "sheet");
  {
    // The inner block ends the transaction, which works on `ir` itself, before the IR is used
    // again.
    IrTransactionV0 transaction(ir, "test", 0, WHOLE_SOURCE);
    ASSERT_TRUE(transaction.delete_node(statement(ir, "d { e: f; }")));
    ASSERT_TRUE(std::move(transaction).commit());
  }
  const Request request =
      request_for(ir, StyleDialect::Css, {{statement(ir, "a { b: c; }"), "a { b: d; }"}});
  EXPECT_FALSE(in_place(ir, request));  // dirty
  ASSERT_TRUE(materialize_transform_ir_printed_source(ir));
  EXPECT_FALSE(in_place(ir, request));  // a deleted node stays hidden
}

TEST(SpliceCommit, WhatItCommittedIsTakenAgainOrLeftToTheTransaction) {
  const TransformIrV0 lowered = lower_transform_ir_from_source(
      ".a { & .b { c: d } }\n.e { & .f { g: h } }", StyleDialect::Css, "sheet");
  // The temporary request lives until the end of this full expression, so the fragments its
  // splices point to outlast the call.
  const std::optional<Committed> first = in_place(
      lowered, request_for(lowered, StyleDialect::Css,
                           {{statement(lowered, ".a { & .b { c: d } }"), ".a .b { c: d }"}}));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->ir.source, ".a .b { c: d }\n.e { & .f { g: h } }");
  EXPECT_EQ(first->ir.revision, 1U);
  const TransformIrV0& ir = first->ir;
  // The anchor is looked up in the committed IR and not in `lowered`, as the ids of the first IR
  // need not hold after a commit.
  const Request again = request_for(ir, StyleDialect::Css,
                                    {{statement(ir, ".e { & .f { g: h } }"), ".e .f { g: h }"}});
  const std::optional<Committed> full = through_transaction(ir, again);
  ASSERT_TRUE(full);
  // Both answers are allowed for a second commit. If it is refused, the test still asks that the
  // transaction can take the splice; if it is accepted, the results must agree.
  if (const std::optional<Committed> second = in_place(ir, again)) {
    EXPECT_EQ(second->ir, full->ir);
    EXPECT_EQ(second->telemetry, full->telemetry);
  }
}

/// A random sheet of rules, some nested, some in at-rules, with the
/// statements a splice may replace: `(text, flattened)` for each of them,
/// the flattened text a clean fragment or, now and then, one that is not.
struct RandomSheet {
  std::string sheet;
  std::vector<std::pair<std::string, std::string>> statements;
};

RandomSheet random_sheet(std::mt19937& random, StyleDialect dialect) {
  const auto pick = [&](std::size_t size) {
    // Draws from 0 to `size - 1`. `size` must not be 0, since the subtraction would wrap around to
    // the largest value.
    return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
  };
  static constexpr std::string_view DECLARATIONS[] = {"color: red",    "margin: 1px 2px",
                                                      "top: 0",        "background: url(x.png)",
                                                      "--c: var(--d)", "width: calc(1px + 2%)"};
  RandomSheet result;
  const std::size_t statements = 1 + pick(6);
  for (std::size_t s = 0; s < statements; ++s) {
    // The number makes each top-level rule's text unique in the sheet, which the lookup by text in
    // `statement` needs.
    const std::string name = ".r" + std::to_string(s);
    std::string rule = name + " {";
    // `rule` is the nested text that goes into the sheet and `flat` its replacement. Both get the
    // same declarations, and each nested rule becomes a rule of its own after the outer one: `.r0
    // { & .n0 { top: 0 } }` turns into `.r0 { } .r0 .n0 { top: 0; }`.
    std::string flat = name + " {";
    const std::size_t own = pick(3);
    for (std::size_t d = 0; d < own; ++d) {
      const std::string_view declaration = DECLARATIONS[pick(std::size(DECLARATIONS))];
      rule += " " + std::string(declaration) + ";";
      flat += " " + std::string(declaration) + ";";
    }
    flat += " }";
    const std::size_t nested = pick(3);
    for (std::size_t n = 0; n < nested; ++n) {
      const std::string_view declaration = DECLARATIONS[pick(std::size(DECLARATIONS))];
      const std::string inner = dialect == StyleDialect::Css ? "& .n" : ".n";
      rule += " " + inner + std::to_string(n) + " { " + std::string(declaration) + " }";
      flat += (pick(2) == 0 ? "\n" : " ") + name + " .n" + std::to_string(n) + " { " +
              std::string(declaration) + "; }";
    }
    rule += " }";
    // Three draws in twelve spoil the replacement: with a comment ahead of the rules, with a bare
    // declaration, or with a block left open. The other nine leave it as built.
    switch (pick(12)) {
    case 0:
      flat = "/* flat */ " + flat;
      break;
    case 1:
      flat = "color: red;";  // no rule: not clean
      break;
    case 2:
      flat += " x{";  // does not parse
      break;
    default:
      break;
    }
    const bool in_at_rule = pick(4) == 0;
    if (in_at_rule) result.sheet += "@media (min-width: 1px) {\n  ";
    // The comment, the at-rule and the line break are added to the sheet only. `rule` has to stay
    // the exact text of the statement, or `statement` would not find it.
    result.sheet += rule;
    if (pick(3) == 0) result.sheet += " /* after */";
    if (in_at_rule) result.sheet += "\n}";
    result.sheet += "\n";
    result.statements.emplace_back(std::move(rule), std::move(flat));
  }
  return result;
}

TEST(SpliceCommit, RandomSplicesMatchTheTransaction) {
  static constexpr StyleDialect DIALECTS[] = {StyleDialect::Css, StyleDialect::Scss,
                                              StyleDialect::Less};
  // The fixed seed makes a failure repeatable with the same standard library. Another library may
  // draw other sheets, as the standard fixes the numbers of `std::mt19937` but not how
  // `std::uniform_int_distribution` uses them.
  std::mt19937 random(20261219);
  std::size_t taken = 0;
  constexpr std::size_t TRIALS = 300;
  for (std::size_t trial = 0; trial < TRIALS; ++trial) {
    const StyleDialect dialect = DIALECTS[trial % std::size(DIALECTS)];
    const RandomSheet sheet = random_sheet(random, dialect);
    const TransformIrV0 lowered = lower_transform_ir_from_source(sheet.sheet, dialect, "sheet");
    std::vector<std::pair<IrNodeIdV0, std::string>> replaced;
    for (const auto& [text, flat] : sheet.statements) {
      // Leaves out about a third of the statements, so that untouched rules lie between and around
      // the splices. The rest keep the order of the sheet.
      if (random() % 3 == 0) continue;
      replaced.emplace_back(statement(lowered, text), flat);
    }
    // With nothing to splice the commit refuses by rule, so there would be nothing to compare.
    if (replaced.empty()) continue;
    const Request request = request_for(lowered, dialect, replaced);
    const std::optional<Committed> fast = in_place(lowered, request);
    // A refusal is no failure here, since some replacements are spoilt on purpose.
    if (!fast) continue;
    ++taken;
    const std::optional<Committed> full = through_transaction(lowered, request);
    ASSERT_TRUE(full) << "the transaction refused what the in-place commit took:\n" << sheet.sheet;
    ASSERT_EQ(fast->ir.source, full->ir.source) << sheet.sheet;
    ASSERT_EQ(fast->ir, full->ir) << sheet.sheet;
    ASSERT_EQ(fast->telemetry, full->telemetry) << sheet.sheet;
  }
  // The sheets are mostly of the kind the commit is for.
  EXPECT_GT(taken, TRIALS / 4);
}

/// The four questions the one walk of a fragment answers, asked apart.
bool clean_by_each_check(const TransformIrV0& fragment, std::span<IrByteSpanV0> spans) {
  std::vector<uint64_t> subtree;
  // The checks run in this order and stop at the first that fails. `spans` is written by the last
  // one, so its content counts only when the answer is true. `subtree` is needed for the call and
  // then dropped.
  return is_clean_fragment(fragment, fragment.language) &&
         is_in_document_order(fragment, fragment.roots) &&
         lists_in_preorder(fragment, fragment.roots, subtree) &&
         spliced_fragment_spans(fragment, spans);
}

TEST(CleanFragmentWalk, AnswersAsTheChecksApartOnDamagedFragments) {
  static constexpr std::string_view FRAGMENTS[] = {
      ".a { color: red; } .a .b { color: blue; } .a .b:hover { color: green; }",
      " a { b { c: d; } x { y: z } } q { r { s: t } }", "\nc { d: url(z.png) }\n\nc h { i: j }  ",
      "@media print { .c { d: f } } .e{f:g}", "a { b: c; b: c; }"};
  std::mt19937 random(20261220);
  // One walk object serves all trials, so anything a refused fragment left behind in it would show
  // up in the trials that follow.
  CleanFragmentWalk walk;
  std::size_t clean = 0;
  std::size_t refused = 0;
  for (std::size_t trial = 0; trial < 2000; ++trial) {
    TransformIrV0 fragment = lower_transform_ir_from_source(FRAGMENTS[trial % std::size(FRAGMENTS)],
                                                            StyleDialect::Scss, "fragment");
    const auto pick = [&](std::size_t size) {
      return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
    };
    // Most trials damage one field of one node or list; a fifth stay whole.
    IrNodeV0& node = fragment.nodes[pick(fragment.nodes.size())];
    // Some damage changes nothing: a swap may pick the same place twice, and reversing a single
    // root has no effect. The expected answer is therefore taken from the separate checks and not
    // from the kind of damage.
    switch (pick(10)) {
    case 0:
      // Flips the field: a root is given node 0 as its parent, and any other node loses the one it
      // has.
      node.parent = node.parent ? std::nullopt : std::optional<IrNodeIdV0>(0);
      break;
    case 1:
      node.start += 1;
      break;
    case 2:
      node.end = node.start;
      break;
    case 3:
      node.order_key = 0;
      break;
    case 4:
      if (!fragment.child_ids.empty()) {
        std::swap(fragment.child_ids[pick(fragment.child_ids.size())],
                  fragment.child_ids[pick(fragment.child_ids.size())]);
      }
      break;
    case 5:
      std::ranges::reverse(fragment.roots);
      break;
    case 6:
      node.child_list.count += 1;
      break;
    case 7:
      node.deleted = true;
      break;
    default:
      break;
    }
    std::vector<IrByteSpanV0> apart(fragment.nodes.size());
    std::vector<IrByteSpanV0> walked(fragment.nodes.size());
    const bool expected = clean_by_each_check(fragment, apart);
    ASSERT_EQ(walk.walk(fragment, "scss", walked), expected) << "trial " << trial;
    // The spans are not compared after a refusal, as `apart` may never have been filled.
    if (!expected) {
      ++refused;
      continue;
    }
    ++clean;
    EXPECT_EQ(walked, apart) << "trial " << trial;
    // The subtrees close innermost first, each once its last node is copied.
    std::vector<uint64_t> subtree;
    ASSERT_TRUE(lists_in_preorder(fragment, fragment.roots, subtree));
    std::vector<IrNodeIdV0> closing;
    for (IrNodeIdV0 next = 1; next <= fragment.nodes.size(); ++next) {
      std::vector<IrNodeIdV0> ending;
      for (IrNodeIdV0 id = 0; id < next; ++id) {
        // `next` is the number of nodes copied so far, and `subtree[id]` counts a node together
        // with those below it. In a chain 0, 1, 2 the counts are 3, 2 and 1, so at `next` 3 both 0
        // and 1 end; 2 is left out because it has no children. Appending in reverse gives 1, then
        // 0, the inner one first.
        if (id + subtree[id] == next && fragment.nodes[id].child_list.count > 0) {
          ending.push_back(id);
        }
      }
      closing.insert(closing.end(), ending.rbegin(), ending.rend());
    }
    EXPECT_EQ(std::vector(walk.closing().begin(), walk.closing().end()), closing);
  }
  // Both outcomes must come up often enough; otherwise one side of the comparison could fall out
  // of use without a failure.
  EXPECT_GT(clean, 100U);
  EXPECT_GT(refused, 100U);
}

}  // namespace
}  // namespace splice_commit_test
}  // namespace zavel_transform_cst::transform_ir::testing
