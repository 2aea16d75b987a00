/*
 * Checks how a source is cut into windows, how a window's text is read, how a pass runs its
 * operations over the windows, and what the bound operations write. The runner tests join rows of
 * the real dispatch table with small stand-alone operations, so the expected text and counts can
 * be worked out by hand. The binding tests call the default operations directly on a text, without
 * windows. An operation takes a text, a dialect and a context, and gives back the new text with a
 * count.
 */
#include "zavel-transform-passes/src/runtime/text_local.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/model.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_transform_passes::runtime::text_local {
namespace text_local_test {
namespace {

using Windows = std::vector<TransformTextLocalWindowV0>;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;

TransformIrV0 lowered(std::string_view source) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, StyleDialect::Css, "test");
}

// An IR whose root rules have the given spans, as no parse gives them.
TransformIrV0 with_roots(std::string source,
                         const std::vector<std::pair<uint64_t, uint64_t>>& spans) {
  // Only the source is set here; the nodes and roots are filled in below, in the order of `spans`,
  // which may be unsorted or overlapping.
  TransformIrV0 ir{.source = std::move(source)};
  for (const auto& [start, end] : spans) {
    // The root is the index of the node pushed next, so this must come before the push. Each
    // node's id is likewise its place in `nodes`.
    ir.roots.push_back(ir.nodes.size());
    ir.nodes.push_back(
        IrNodeV0{.id = ir.nodes.size(), .start = start, .end = end, .kind = IrNodeKindV0::Rule});
  }
  return ir;
}

// Window ends are exclusive. In "a{} @media x{b{}}" the rules cover bytes 0 to 3 and 4 to 17: the
// blank at byte 3 belongs to no window, and the nested rule gets none of its own. A source without
// root rules is one window from 0 to its size, also when that size is 0.
TEST(TextLocalWindows, CutsTheSourceAtItsRootRules) {
  struct Case {
    const char* name;
    TransformIrV0 ir;
    // Class 1 gives one window over the whole source although "a{} b{}" has two root rules. Under
    // classes 2 and 3 the root rules decide.
    uint8_t window_class;
    Windows expected;
  };
  // The last two cases list the later span first, so the windows must come out sorted. Spans 0 to
  // 5 and 3 to 8 share bytes and become one window, while 0 to 4 and 4 to 8 only meet and stay
  // two.
  const Case cases[] = {
      {"empty source", lowered(""), 3, {{0, 0}}},
      {"only declarations and comments", lowered("color: red; /* c */"), 2, {{0, 19}}},
      {"two rules", lowered("a{} @media x{b{}}"), 3, {{0, 3}, {4, 17}}},
      {"whole-source class", lowered("a{} b{}"), 1, {{0, 7}}},
      {"overlapping roots", with_roots("abcdefgh", {{3, 8}, {0, 5}}), 2, {{0, 8}}},
      {"touching roots", with_roots("abcdefgh", {{4, 8}, {0, 4}}), 3, {{0, 4}, {4, 8}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_local_windows(c.ir, c.window_class), c.expected) << c.name;
  }
}

TEST(TextLocalWindows, ReadsABrokenWindowAsEmpty) {
  // The two-byte character takes bytes 2 and 3, so a window that ends at 3 would cut it in half
  // and reads as empty. The next window ends before it starts.
  EXPECT_EQ(text_local_window_text("ab\xc3\xa9", {1, 3}), "");
  EXPECT_EQ(text_local_window_text("abc", {2, 1}), "");
  EXPECT_EQ(text_local_window_text("abc", {1, 3}), "bc");
}

// Reports one rewrite per call, with the bytes unchanged.
RewriteResult count_one(std::string_view text, StyleDialect, const TransformExecutionContextV0&) {
  return {.text = std::string(text), .count = 1};
}
RewriteResult append_1(std::string_view text, StyleDialect, const TransformExecutionContextV0&) {
  return {.text = std::string(text) + "1", .count = 2};
}
RewriteResult append_2(std::string_view text, StyleDialect, const TransformExecutionContextV0&) {
  return {.text = std::string(text) + "2", .count = 3};
}

TEST(TextLocalRunner, SumsCountsAndRunsStepsInOrder) {
  const TransformExecutionContextV0 context;
  // The lookup gives null for a kind without a row, so the dereference relies on this kind having
  // one.
  const auto& number = *text_local_dispatch_row(TransformPassKind::NumberCompression);
  const TextLocalOperation counting[] = {count_one};
  const TransformTextLocalRunOutputV0 counted = run_text_local_pass(
      number, counting, Windows{{0, 2}, {2, 4}, {4, 6}}, "a{}b{}", context, StyleDialect::Css);
  // The windows "a{", "}b" and "{}" bring one rewrite each. The count is the sum the operations
  // report, though the bytes are unchanged; the mutation spans stay empty.
  EXPECT_EQ(counted.mutation_count, 3u);
  EXPECT_EQ(counted.output, "a{}b{}");
  EXPECT_TRUE(counted.mutation_spans.empty());

  const auto& quotes = *text_local_dispatch_row(TransformPassKind::StringQuoteNormalize);
  const TextLocalOperation two_steps[] = {append_1, append_2};
  const TransformTextLocalRunOutputV0 stepped = run_text_local_pass(
      quotes, two_steps, Windows{{0, 3}, {3, 6}}, "a{}b{}", context, StyleDialect::Css);
  // Each window goes through both steps before the results are joined: "a{}" becomes "a{}1", then
  // "a{}12". The other order would give "a{}21". The count is two windows times 2 + 3, so 10.
  EXPECT_EQ(stepped.output, "a{}12b{}12");
  EXPECT_EQ(stepped.mutation_count, 10u);
  ASSERT_EQ(stepped.mutation_spans.size(), 2u);
  // The second insertion follows byte 6 of the source. The first one already added two bytes, so
  // in the output it starts at 8.
  EXPECT_EQ(stepped.mutation_spans[1].source_span_start, 6u);
  EXPECT_EQ(stepped.mutation_spans[1].generated_span_start, 8u);

  // A whole-source row reads no window.
  const auto& prefixing = *text_local_dispatch_row(TransformPassKind::VendorPrefixing);
  // The same two windows are passed as before, but the operation runs once over the full text; run
  // per window it would give "a{}1b{}1".
  const TextLocalOperation one[] = {append_1};
  EXPECT_EQ(run_text_local_pass(prefixing, one, Windows{{0, 3}, {3, 6}}, "a{}b{}", context,
                                StyleDialect::Css)
                .output,
            "a{}b{}1");
}

TEST(TextLocalTable, HoldsTwentyRowsIndexedByKind) {
  for (const TransformTextLocalDispatchRowV0& row : text_local_dispatch_table()) {
    // Compares addresses, not contents: the lookup must lead to this very row. Two rows of one
    // kind would fail here, since one lookup cannot return both.
    EXPECT_EQ(text_local_dispatch_row(row.kind), &row) << row.message;
  }
  EXPECT_EQ(text_local_dispatch_table().size(), 20u);
  EXPECT_EQ(text_local_dispatch_row(TransformPassKind::RuleDeduplication), nullptr);
  EXPECT_EQ(text_local_dispatch_row(TransformPassKind::PrintCss), nullptr);
}

// The bound trivia passes keep strings, the line break that ends a line
// comment and the line structure of the indented syntax.
TEST(TextLocalBindings, TriviaPassesKeepStringsAndLineStructure) {
  const TransformExecutionContextV0 context;
  const auto operation_of = [](TransformPassKind kind) {
    for (const auto& binding : default_text_local_operation_bindings()) {
      if (binding.kind == kind) return binding.operation;
    }
    return TextLocalOperation{};
  };
  lex_cache::TransformLexCacheScope scope;
  const RewriteResult stripped = operation_of(TransformPassKind::CommentStrip)(
      "a { content: \"/* x */\" } /* y */", StyleDialect::Css, context);
  EXPECT_EQ(stripped.text, "a { content: \"/* x */\" } ");
  EXPECT_EQ(stripped.count, 1u);
  struct Case {
    StyleDialect dialect;
    std::string_view source;
    std::string_view collapsed;
  };
  // In the SCSS case the indentation after the line break goes but the break stays, or "b:c}"
  // would become part of the comment. In the Sass case line breaks and indentation are the block
  // structure, so nothing changes.
  const Case cases[] = {
      {StyleDialect::Css, "a  {\n\tb: \"x  y\" }", "a{b:\"x  y\"}"},
      {StyleDialect::Scss, "a {  // note\n  b: c }", "a{// note\nb:c}"},
      {StyleDialect::Sass, "a\n  b: c", "a\n  b: c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(operation_of(TransformPassKind::WhitespaceStrip)(c.source, c.dialect, context).text,
              c.collapsed)
        << c.source;
  }
}

// Number compression leaves a text alone, unlexed, when a byte search finds
// nothing a literal could lose; the full rewrite must find nothing there
// either. Every text of up to six bytes over digits, a point, signs,
// exponent letters, a unicode range's "U" and a blank, in every dialect, and
// the longer texts where a literal starts after a digit or a comment, or
// reads as zero only past the double's range.
TEST(TextLocalBindings, NumberCompressionSkipsOnlyTextsTheRewriteLeaves) {
  TextLocalOperation numbers{};
  for (const auto& binding : default_text_local_operation_bindings()) {
    if (binding.kind == TransformPassKind::NumberCompression) numbers = binding.operation;
  }
  // Ends the test if no binding matched, before the loops call an empty operation.
  ASSERT_NE(numbers, nullptr);
  // All but the last use a byte outside the alphabet below, so the generated texts never reach
  // them.
  std::vector<std::string> texts = {
      "U+12345605", "U+A-12345605", "U+?1234505", "u+ABCDEF0.50", "a/**/05", "1E3",   "1e-05",
      "1e+3",       "0e5",          "1.50e3",     "-.5 1e3 1e-3", "$a...05", "@a.05", "\\31 05",
      "#e0e0e0",    "x:1.0.5",      "n+3 2n+1",   "10.05",        "-1e0"};
  // The second literal is about 1.6e320 and the third -1e320, both beyond the largest double of
  // about 1.8e308. The first is -1e-321, below the smallest normal double.
  for (const std::string& literal :
       {"-." + std::string(320, '0') + "1", "1" + std::string(320, '5'),
        "-1" + std::string(320, '0') + ".25"}) {
    texts.push_back(literal);
  }
  const std::string_view alphabet = "01.+-eEU ";
  std::vector<std::string> level = {""};
  // Each round appends each of the nine bytes to each text of the round before, so the lengths
  // give 9 + 81 + ... + 531441 = 597870 texts. One more length would multiply the run time by
  // about nine.
  for (int length = 1; length <= 6; ++length) {
    std::vector<std::string> next;
    for (const std::string& prefix : level) {
      for (const char c : alphabet) next.push_back(prefix + c);
    }
    // The copy must come before `next` is moved into `level`, where it serves as the prefixes of
    // the next round.
    texts.insert(texts.end(), next.begin(), next.end());
    level = std::move(next);
  }
  const TransformExecutionContextV0 context;
  for (const StyleDialect dialect :
       {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Sass, StyleDialect::Less}) {
    for (const std::string& text : texts) {
      ASSERT_EQ(numbers(text, dialect, context),
                helpers::source_rewrite::rewrite_lexer_tokens(text, dialect))
          << text << " in " << zavel_syntax::dialect_name(dialect);
    }
  }
}

// Vendor prefixing writes what the context's policy allows, and every
// prefix when the context names none.
TEST(TextLocalBindings, VendorPrefixingReadsThePolicy) {
  TextLocalOperation prefixing{};
  for (const auto& binding : default_text_local_operation_bindings()) {
    if (binding.kind == TransformPassKind::VendorPrefixing) prefixing = binding.operation;
  }
  ASSERT_NE(prefixing, nullptr);
  constexpr std::string_view SOURCE = "a{columns:2}";
  // An empty context names no policy. For `columns` that adds two prefixed declarations before the
  // original, which stays last so that it wins where it is supported.
  EXPECT_EQ(prefixing(SOURCE, StyleDialect::Css, {}).text,
            "a{-webkit-columns: 2; -moz-columns: 2; columns:2}");
  TransformExecutionContextV0 moz_only;
  // Only `moz` is set; the other fields keep their defaults, and the -webkit- declaration is no
  // longer written.
  moz_only.vendor_prefix_policy = model::TransformVendorPrefixPolicyV0{.moz = true};
  EXPECT_EQ(prefixing(SOURCE, StyleDialect::Css, moz_only).text, "a{-moz-columns: 2; columns:2}");
}

}  // namespace
}  // namespace text_local_test
}  // namespace zavel_transform_passes::runtime::text_local
