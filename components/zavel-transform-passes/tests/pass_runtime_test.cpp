#include "zavel-transform-passes/src/runtime/pass_runtime.hpp"

#include "zavel-transform-passes/src/runtime/planner.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/instrumentation.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-transform-cst/src/pass_descriptor.hpp"
#include "zavel-transform-cst/src/stable_ir.hpp"
#include "zavel-transform-print/src/lib.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::runtime::pass_runtime {
namespace pass_runtime_test {
namespace {

using Kind = TransformPassKind;
using zavel_transform_cst::pass_runtime::TransformProvenanceSpanV0;

// The printer's minified mode asks for these three through the interface.
TEST(PassRuntime, AnswersThePrinterWithTheRealPlanAndExecution) {
  const TransformPassRuntimeV0 runtime;
  const zavel_transform_cst::pass_runtime::TransformPassRuntime& as_seen_below = runtime;
  const std::vector<Kind> minify = {Kind::CommentStrip, Kind::WhitespaceStrip, Kind::PrintCss};
  EXPECT_EQ(as_seen_below.plan_transform_passes(minify), planner::plan_transform_passes(minify));
  EXPECT_EQ(as_seen_below.implemented_mutation_pass_ids(),
            planner::implemented_mutation_pass_ids());

  const TransformExecutionOutputV0 output =
      as_seen_below.execute_transform_passes_on_source_with_dialect(
          "a  {\n  color: red; /* x */\n}", zavel_syntax::StyleDialect::Css, minify);
  EXPECT_EQ(output.output_css, "a{color:red}");
  EXPECT_TRUE(output.provenance_preserved);
  ASSERT_EQ(output.pass_provenance.size(), 3u);
  EXPECT_EQ(output.pass_provenance[0].pass_id, "comment-strip");
  EXPECT_EQ(output.pass_provenance[1].pass_id, "whitespace-strip");
  EXPECT_EQ(output.pass_provenance[2].pass_id, "print-css");
}

TEST(PassRuntime, CutsTheSummaryToWhatTheLayersBelowRead) {
  model::TransformExecutionSummaryV0 summary{.provenance_preserved = true, .output_css = "b"};
  summary.provenance_derivation_forest.nodes = {
      {.pass_id = "whole", .source_span_start = 0, .source_span_end = 4, .generated_span_end = 1},
      {.pass_id = "edits",
       .mutation_spans = {{.source_span_start = 1,
                           .source_span_end = 2,
                           .generated_span_start = 1,
                           .generated_span_end = 1,
                           .node_key = "k"},
                          {.source_span_start = 3,
                           .source_span_end = 3,
                           .generated_span_start = 2,
                           .generated_span_end = 3}}}};
  const TransformExecutionOutputV0 output = execution_output_of(summary);
  EXPECT_EQ(output.output_css, "b");
  ASSERT_EQ(output.pass_provenance.size(), 2u);
  EXPECT_EQ(output.pass_provenance[0].spans,
            (std::vector<TransformProvenanceSpanV0>{{0, 4, 0, 1}}));
  EXPECT_EQ(output.pass_provenance[1].spans,
            (std::vector<TransformProvenanceSpanV0>{{1, 2, 1, 1}, {3, 3, 2, 3}}));
}

// Each pass records its spans in its own input and output, which the printed
// map must carry through the passes around it: no segment may point past the
// source or the printed text, whichever passes changed what.
TEST(PassRuntime, PrintedMapsStayWithinTheirTexts) {
  namespace print = zavel_transform_print;
  namespace descriptor = zavel_transform_cst::pass_descriptor;
  const TransformPassRuntimeV0 runtime;
  const std::string_view sources[] = {
      ".a {\n  color: red;\n}\n",
      "/* c */ .a { color: #ff0000; margin: 0.50px }\n.b { width: 10.0px }\n",
      ".c{margin-top:0;margin-right:0;margin-bottom:0;margin-left:0}\n\n.d{}\n",
  };
  for (const descriptor::TransformBuildProfileV0& profile :
       {descriptor::safe_minify_build_profile(), descriptor::semantic_minify_build_profile(),
        descriptor::strict_verification_build_profile()}) {
    std::vector<Kind> kinds;
    for (const std::string& id : profile.pass_ids)
      kinds.push_back(*planner::transform_pass_kind_from_id(id));
    for (const std::string_view source : sources) {
      const TransformExecutionOutputV0 execution =
          runtime.execute_transform_passes_on_source_with_dialect(
              source, zavel_syntax::StyleDialect::Css, kinds);
      for (const print::TransformPrintModeV0 mode :
           {print::TransformPrintModeV0::AsWritten, print::TransformPrintModeV0::Pretty,
            print::TransformPrintModeV0::Minified}) {
        SCOPED_TRACE(profile.profile_id + " " + std::to_string(static_cast<int>(mode)) + " " +
                     std::string(source));
        const print::TransformPrintArtifactV0 artifact =
            print::print_transform_execution_artifact_with_dialect_and_source(
                runtime, "a.css", source, zavel_syntax::StyleDialect::Css, "", kinds,
                {.emit_source_map = true, .mode = mode}, execution);
        EXPECT_FALSE(artifact.source_map_segments.empty());
        for (const print::TransformSourceMapSegmentV0& segment : artifact.source_map_segments) {
          SCOPED_TRACE(segment.pass_id);
          EXPECT_LE(segment.generated_start, segment.generated_end);
          EXPECT_LE(segment.generated_end, artifact.css.size());
          EXPECT_LE(segment.original_start, segment.original_end);
          EXPECT_LE(segment.original_end, source.size());
        }
      }
    }
  }
}

// A backslash escapes the byte after it: an escaped brace, comma, colon or
// semicolon is part of the name it stands in, and both print modes must
// leave the sheet saying what it said. Both run here, where the printer
// reaches the real passes.
TEST(PassRuntime, PrintsEscapedPunctuationAsPartOfItsName) {
  namespace print = zavel_transform_print;
  struct Case {
    std::string_view source;
    std::string_view pretty;
    std::string_view minified;
  };
  const Case cases[] = {
      {R"(.a\{b{c:d})", ".a\\{b {\n  c: d\n}\n", R"(.a\{b{c:d})"},
      {R"(.a\}b{c:d})", ".a\\}b {\n  c: d\n}\n", R"(.a\}b{c:d})"},
      {R"(#a\{b{c:d})", "#a\\{b {\n  c: d\n}\n", R"(#a\{b{c:d})"},
      {R"(#a\}b{c:d})", "#a\\}b {\n  c: d\n}\n", R"(#a\}b{c:d})"},
      {R"([x=a\{b]{c:d})", "[x=a\\{b] {\n  c: d\n}\n", R"([x=a\{b]{c:d})"},
      {R"([x=a\}b]{c:d})", "[x=a\\}b] {\n  c: d\n}\n", R"([x=a\}b]{c:d})"},
      {R"(:not(.a\{b){c:d})", ":not(.a\\{b) {\n  c: d\n}\n", R"(:not(.a\{b){c:d})"},
      {R"(:not(.a\}b){c:d})", ":not(.a\\}b) {\n  c: d\n}\n", R"(:not(.a\}b){c:d})"},
      // The selector ends with the escaped brace; the space before the
      // block is only white space.
      {R"(.a\{ {c:d})", ".a\\{ {\n  c: d\n}\n", R"(.a\{{c:d})"},
      {R"(.a\} {c:d})", ".a\\} {\n  c: d\n}\n", R"(.a\}{c:d})"},
      {R"(a{b\{c:d})", "a {\n  b\\{c: d\n}\n", R"(a{b\{c:d})"},
      {R"(a{b\}c:d})", "a {\n  b\\}c: d\n}\n", R"(a{b\}c:d})"},
      {R"(a{b\:c:d})", "a {\n  b\\:c: d\n}\n", R"(a{b\:c:d})"},
      {R"(a{--x:a\{b})", "a {\n  --x: a\\{b\n}\n", R"(a{--x:a\{b})"},
      {R"(a{--x:a\}b})", "a {\n  --x: a\\}b\n}\n", R"(a{--x:a\}b})"},
      {R"(@media x\{y{a{b:c}})", "@media x\\{y {\n  a {\n    b: c\n  }\n}\n",
       R"(@media x\{y{a{b:c}})"},
      {R"(@media (x\}y){a{b:c}})", "@media (x\\}y) {\n  a {\n    b: c\n  }\n}\n",
       R"(@media (x\}y){a{b:c}})"},
      // `\7b` is `{` too, spelled in hex; the space after it ends the escape.
      {R"(.a\7b b{c:d})", ".a\\7b b {\n  c: d\n}\n", R"(.a\7b b{c:d})"},
      {R"(.a\,b{c:d})", ".a\\,b {\n  c: d\n}\n", R"(.a\,b{c:d})"},
      {R"(.a\;b{c:d})", ".a\\;b {\n  c: d\n}\n", R"(.a\;b{c:d})"},
      {R"(\{b{c:d})", "\\{b {\n  c: d\n}\n", R"(\{b{c:d})"},
      // An escaped backslash escapes nothing more: the brace after it opens
      // the block.
      {R"(.a\\{b:c})", ".a\\\\ {\n  b: c\n}\n", R"(.a\\{b:c})"},
      {R"(.a\{b{c:d}.e{f:g})", ".a\\{b {\n  c: d\n}\n\n.e {\n  f: g\n}\n", R"(.a\{b{c:d}.e{f:g})"},
  };
  const TransformPassRuntimeV0 runtime;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto printed = [&](print::TransformPrintModeV0 mode) {
      return print::render_css_for_print_mode(runtime, c.source, zavel_syntax::StyleDialect::Css,
                                              "a.css", mode, print::PRINT_LINE_WIDTH,
                                              print::PRINT_INDENT_WIDTH);
    };
    const print::PrintedCssV0 pretty = printed(print::TransformPrintModeV0::Pretty);
    EXPECT_EQ(pretty.text, c.pretty);
    ASSERT_TRUE(pretty.pretty_format_report);
    EXPECT_EQ(pretty.pretty_format_report->fallback_reasons, std::vector<std::string>{});
    EXPECT_EQ(printed(print::TransformPrintModeV0::Minified).text, c.minified);
  }
}

// A continuation answers as the whole execution over the text would, whether
// it runs the passes on the text (the strip passes, :is/:where compression,
// the print boundary) or needs the executor (windows of the IR, IR edits).
TEST(PassRuntime, ContinuesAnExecutionAsAWholeExecutionOfItsOutput) {
  using zavel_syntax::StyleDialect;
  const TransformPassRuntimeV0 runtime;
  const std::pair<StyleDialect, std::string_view> outputs[] = {
      {StyleDialect::Css, ""},
      {StyleDialect::Css, "a  {\n  color: red; /* x */\n}"},
      {StyleDialect::Css,
       "/*! keep */ .a/**/.b { margin : 0.50px } :is(.c) { }\n\n@media (x) { .d { } }"},
      {StyleDialect::Css, "\xef\xbb\xbf/* lead */.a{}"},
      {StyleDialect::Scss, "// line\n$a : 1px ;\n.a { /* b */ width : $a }\n"},
  };
  const std::vector<Kind> requests[] = {
      {},
      {Kind::PrintCss},
      {Kind::CommentStrip, Kind::WhitespaceStrip, Kind::PrintCss},
      {Kind::WhitespaceStrip, Kind::CommentStrip},
      {Kind::SelectorIsWhereCompression, Kind::CommentStrip},
      {Kind::CommentStrip, Kind::NumberCompression},
      {Kind::EmptyRuleRemoval, Kind::WhitespaceStrip},
  };
  for (const auto& [dialect, output] : outputs) {
    for (const std::vector<Kind>& passes : requests) {
      SCOPED_TRACE(std::string(output) + " with " + std::to_string(passes.size()) + " passes");
      EXPECT_EQ(runtime.continue_transform_execution_on_output(output, dialect, passes, nullptr),
                runtime.execute_transform_passes_on_source_with_dialect(output, dialect, passes));
    }
  }
}

// The lexes and parses of one call on this thread.
struct Reads {
  uint64_t lexes = 0;
  uint64_t parses = 0;
  bool operator==(const Reads&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reads& reads) {
  return out << reads.lexes << " lexes, " << reads.parses << " parses";
}

template <class Call> Reads reads_of(Call&& call) {
  namespace instrumentation = zavel_parser::instrumentation;
  instrumentation::LEX_INSTRUMENTATION.emplace();
  instrumentation::PARSE_INSTRUMENTATION.emplace();
  call();
  const Reads reads{.lexes = instrumentation::LEX_INSTRUMENTATION->calls,
                    .parses = instrumentation::PARSE_INSTRUMENTATION->calls};
  instrumentation::LEX_INSTRUMENTATION.reset();
  instrumentation::PARSE_INSTRUMENTATION.reset();
  return reads;
}

// A continuation handed the tokens of its caller's parse of the text answers
// as one that lexes the text itself, with one lex fewer: the first pass's,
// over a byte-order mark, Sass line comments and indented Sass alike. The
// passes after it lex the texts they are handed as before, and a
// continuation that falls back to the executor reads the text as it did.
TEST(PassRuntime, ContinuesOnTheTokensOfTheCallersParse) {
  using zavel_syntax::StyleDialect;
  struct Case {
    StyleDialect dialect;
    std::string_view output;
    std::vector<Kind> passes;
    uint64_t lexes_spared;
  };
  const std::vector<Kind> strip = {Kind::CommentStrip, Kind::WhitespaceStrip, Kind::PrintCss};
  const Case cases[] = {
      {StyleDialect::Css, "", strip, 1},
      {StyleDialect::Css, "a  {\n  color: red; /* x */\n}", strip, 1},
      {StyleDialect::Css, "\xef\xbb\xbf/* lead */.a{}", strip, 1},
      {StyleDialect::Scss, "// line\n$a : 1px ;\n.a { /* b */ width : $a }\n", strip, 1},
      {StyleDialect::Sass, ".a\n  b: c // d\n  &:hover\n    e: f\n", strip, 1},
      {StyleDialect::Css, "/* c */ .a { margin : 0.50px }", {Kind::NumberCompression}, 0},
  };
  const TransformPassRuntimeV0 runtime;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::vector<zavel_parser::parse::SyntaxTokenView> parsed_tokens;
    zavel_transform_cst::stable_ir::build_stable_transform_ir_from_source(c.output, c.dialect, "",
                                                                          &parsed_tokens);
    const auto continued = [&](const std::vector<zavel_parser::parse::SyntaxTokenView>* tokens) {
      TransformExecutionOutputV0 output;
      const Reads reads = reads_of([&] {
        output =
            runtime.continue_transform_execution_on_output(c.output, c.dialect, c.passes, tokens);
      });
      return std::pair(output, reads);
    };
    const auto [on_tokens, reads_on_tokens] = continued(&parsed_tokens);
    const auto [lexing, reads_lexing] = continued(nullptr);
    EXPECT_EQ(on_tokens, lexing);
    EXPECT_EQ(reads_on_tokens,
              (Reads{.lexes = reads_lexing.lexes - c.lexes_spared, .parses = reads_lexing.parses}));
  }
}

// A minified print artifact reads the execution's output once: the CST
// artifact parses it, and the strip passes take that parse's tokens. With a
// map or without, the artifact is pinned by the tests above.
TEST(PassRuntime, MinifiedPrintArtifactParsesTheOutputOnceAndLexesItNever) {
  namespace print = zavel_transform_print;
  const std::string_view source =
      "/*! a */\n.a { color : #ff0000 } /* b */\n.b/**/.c { margin: 0 0 0 0 }\n";
  const std::vector<Kind> passes = testing::minify_plan_pass_kinds();
  const TransformPassRuntimeV0 runtime;
  const TransformExecutionOutputV0 execution =
      runtime.execute_transform_passes_on_source_with_dialect(
          source, zavel_syntax::StyleDialect::Css, passes);
  for (const bool emit_source_map : {false, true}) {
    SCOPED_TRACE(emit_source_map);
    EXPECT_EQ(
        reads_of([&] {
          print::print_transform_execution_artifact_with_dialect_and_source(
              runtime, "a.css", source, zavel_syntax::StyleDialect::Css, "sig", passes,
              {.emit_source_map = emit_source_map, .mode = print::TransformPrintModeV0::Minified},
              execution);
        }),
        (Reads{.lexes = 0, .parses = 1}));
  }
}

// The runtime as the printer reached it before executions could be
// continued: every continuation a whole execution over the text.
class WholeExecutionRuntime final : public zavel_transform_cst::pass_runtime::TransformPassRuntime {
public:
  TransformPassPlanV0 plan_transform_passes(const std::vector<Kind>& passes) const override {
    return real_.plan_transform_passes(passes);
  }
  TransformExecutionOutputV0
  execute_transform_passes_on_source_with_dialect(std::string_view source,
                                                  zavel_syntax::StyleDialect dialect,
                                                  const std::vector<Kind>& passes) const override {
    return real_.execute_transform_passes_on_source_with_dialect(source, dialect, passes);
  }
  TransformExecutionOutputV0 continue_transform_execution_on_output(
      std::string_view output, zavel_syntax::StyleDialect dialect, const std::vector<Kind>& passes,
      const std::vector<zavel_parser::parse::SyntaxTokenView>*) const override {
    return real_.execute_transform_passes_on_source_with_dialect(output, dialect, passes);
  }
  std::vector<std::string> implemented_mutation_pass_ids() const override {
    return real_.implemented_mutation_pass_ids();
  }

private:
  TransformPassRuntimeV0 real_;
};

std::string artifact_json(const zavel_transform_print::TransformPrintArtifactV0& artifact) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  zavel_transform_print::write_json(writer, artifact);
  return writer.take_text();
}

// The minified print of the real executor's result continues that execution
// and gives, byte for byte, the artifact a second whole execution gave: for
// the minify plan over small sheets and the real-world corpus, and for a
// request whose one pass the executor refuses (flattening without evidence),
// which leaves every comment and space to the printer.
TEST(PassRuntime, MinifiedPrintOfAnExecutionIsTheArtifactOfAWholeSecondExecution) {
  namespace print = zavel_transform_print;
  std::string corpus;
  for (const std::string_view path : testing::MINIFY_CORPUS_FILES) {
    const std::optional<std::string> text = testing::read_minify_corpus_file(path);
    if (!text) GTEST_SKIP() << path << " is missing (scripts/setup installs the corpus)";
    corpus += *text;
  }
  struct Case {
    std::string_view name;
    std::string_view source;
    std::vector<Kind> passes;
  };
  const Case cases[] = {
      {"comments", "/*! a */\n.a { color : #ff0000 } /* b */\n.b/**/.c { margin: 0 0 0 0 }\n",
       testing::minify_plan_pass_kinds()},
      {"refused", "/* a */ @scope (.a) {\n  .b { color: red }\n}\n", {Kind::ScopeFlatten}},
      {"empty", "", testing::minify_plan_pass_kinds()},
      {"corpus", corpus, testing::minify_plan_pass_kinds()},
  };
  const TransformPassRuntimeV0 runtime;
  const WholeExecutionRuntime whole;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransformExecutionOutputV0 execution =
        runtime.execute_transform_passes_on_source_with_dialect(
            c.source, zavel_syntax::StyleDialect::Css, c.passes);
    const auto artifact_through =
        [&](const zavel_transform_cst::pass_runtime::TransformPassRuntime& printing_runtime) {
          return print::print_transform_execution_artifact_with_dialect_and_source(
              printing_runtime, "a.css", c.source, zavel_syntax::StyleDialect::Css, "sig", c.passes,
              {.emit_source_map = true, .mode = print::TransformPrintModeV0::Minified}, execution);
        };
    const print::TransformPrintArtifactV0 continued = artifact_through(runtime);
    const print::TransformPrintArtifactV0 executed = artifact_through(whole);
    EXPECT_EQ(artifact_json(continued), artifact_json(executed));
    // The map goes through the lookup printing made, which carries offsets
    // as the print-mode lookup between the two texts does.
    EXPECT_EQ(continued.source_map_segments, print::compose_source_map_segments_from_execution(
                                                 "a.css", c.source, continued.css, execution,
                                                 print::generated_offset_lookup_for_print_mode(
                                                     execution.output_css, continued.css)));
    if (c.name == "refused") {
      EXPECT_LT(continued.css.size(), execution.output_css.size()) << "the printer strips";
    }
  }
}

// A print without a map builds no lookup and prints what the print with one
// prints: where the continuation strips more, where the executor refused the
// pass and the printer strips it all, and where nothing is left.
TEST(PassRuntime, PrintsAnExecutionMinifiedAlikeWithoutAMap) {
  namespace print = zavel_transform_print;
  struct Case {
    std::string_view source;
    std::vector<Kind> passes;
  };
  const Case cases[] = {
      {"/*! a */\n.a { color : #ff0000 } /* b */\n.b/**/.c { margin: 0 0 0 0 }\n",
       testing::minify_plan_pass_kinds()},
      {"/* a */ @scope (.a) {\n  .b { color: red }\n}\n", {Kind::ScopeFlatten}},
      {"/* only */", testing::minify_plan_pass_kinds()},
  };
  const TransformPassRuntimeV0 runtime;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const TransformExecutionOutputV0 execution =
        runtime.execute_transform_passes_on_source_with_dialect(
            c.source, zavel_syntax::StyleDialect::Css, c.passes);
    EXPECT_EQ(
        print::render_minified_css(runtime, execution.output_css, zavel_syntax::StyleDialect::Css),
        print::render_css_for_print_mode(runtime, execution.output_css,
                                         zavel_syntax::StyleDialect::Css, "a.css",
                                         print::TransformPrintModeV0::Minified,
                                         print::PRINT_LINE_WIDTH, print::PRINT_INDENT_WIDTH)
            .text);
    const auto artifact = [&](bool emit_source_map) {
      return print::print_transform_execution_artifact_with_dialect_and_source(
          runtime, "a.css", c.source, zavel_syntax::StyleDialect::Css, "sig", c.passes,
          {.emit_source_map = emit_source_map, .mode = print::TransformPrintModeV0::Minified},
          execution);
    };
    print::TransformPrintArtifactV0 mapped = artifact(true);
    mapped.source_map_segments.clear();
    mapped.source_map_v3.reset();
    EXPECT_EQ(artifact(false), mapped);
  }
}

}  // namespace
}  // namespace pass_runtime_test
}  // namespace zavel_transform_passes::runtime::pass_runtime
