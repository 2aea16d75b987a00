/*
 * Tests how diagnostics are split into a baseline tier published at once and a complete list
 * published 200 ms later, and which documents each event republishes. The helpers build documents
 * and diagnostics and flatten every scheduled output into one line, so a test compares whole
 * schedules, order included, as lists of strings. Tests build their own shell state, and those on
 * feedback and on the projection limit run several schedules on one state because the result
 * depends on what came before.
 */
#include "zavel-lsp-server/src/diagnostics_schedule.hpp"

#include "zavel-lsp-server/src/shell_state.hpp"

#include "json_writer/src/tree.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace zavel_lsp_server::diagnostics_schedule {
namespace diagnostics_schedule_test {
namespace {

using document_state::LspTextDocumentState;
using lsp_diagnostic::LspDiagnosticDataV0;
using lsp_diagnostic::LspDiagnosticV0;
using nlohmann::ordered_json;
using publish_digests::DiagnosticsClearActionV0;
using publish_digests::DiagnosticsPublishActionV0;
using publish_digests::DiagnosticsPublishReceiptV0;
using scheduled_output::ScheduledLspOutput;
using shell_state::LspShellState;

constexpr const char* STYLE_URI = "file:///w/a.css";
// A declaration without a value: one parser diagnostic, of the optimizing
// tier.
constexpr const char* STYLE_TEXT = ".a { color: }";

// A style document as the document events store one: with a summary, which
// is what makes the server compute its style diagnostics.
LspTextDocumentState style_document(const std::string& uri, const std::string& text) {
  // The summary is a default one: these tests rely on its presence, not on its contents.
  return {.uri = uri, .text = text, .style_summary = document_state::LspStyleDocumentSummary{}};
}

// Carries no data, so whatever "data" holds in an output was put there by the annotation.
LspDiagnosticV0 diagnostic_with_code(std::string code) {
  return {.code = std::move(code), .message = "m"};
}

std::vector<LspDiagnosticV0> diagnostics_with_codes(const std::vector<std::string>& codes) {
  std::vector<LspDiagnosticV0> diagnostics;
  for (const std::string& code : codes) diagnostics.push_back(diagnostic_with_code(code));
  return diagnostics;
}

// Parsed as ordered JSON, which keeps members in the order written; tests that dump a part of it
// compare that order too. The message must have a body.
ordered_json message_of(const ScheduledLspOutput& output) {
  return ordered_json::parse(*output.message.body());
}

// One output in a line: when it is written, its receipt, the document and
// each diagnostic's code with its tier, such as
// "now tier0 file:///w/a.css [missingSelector:baseline]".
std::string describe(const ScheduledLspOutput& output) {
  // Besides building the line, this checks what every output has to satisfy: the method, a
  // coalesce key made of method and URI, and a receipt for the same document. A mismatch fails the
  // test but still returns the line.
  const ordered_json message = message_of(output);
  const ordered_json& params = message.at("params");
  const std::string uri = params.at("uri").get<std::string>();
  EXPECT_EQ(message.at("method"), "textDocument/publishDiagnostics");
  EXPECT_EQ(output.coalesce_key, "textDocument/publishDiagnostics:" + uri);
  std::string text = output.delay_ms ? "after " + std::to_string(*output.delay_ms) + "ms" : "now";
  // The cast gives null both for a missing receipt and for one of another type, and both read
  // "no-receipt".
  const auto* receipt =
      dynamic_cast<const DiagnosticsPublishReceiptV0*>(output.publish_receipt.get());
  if (receipt == nullptr) {
    text += " no-receipt";
  } else if (const auto* publish = std::get_if<DiagnosticsPublishActionV0>(&receipt->action())) {
    text +=
        publish->tier == publish_digests::DiagnosticsPublishTierV0::Immediate ? " tier0" : " tier1";
    // This flag comes from the receipt and is separate from the tier: a first message that is
    // already complete reads "tier0+optimizing".
    if (publish->optimizing) text += "+optimizing";
    EXPECT_EQ(publish->document_uri, uri);
  } else {
    text += " clear";
    EXPECT_EQ(std::get<DiagnosticsClearActionV0>(receipt->action()).document_uri, uri);
  }
  text += " " + uri + " [";
  const ordered_json& diagnostics = params.at("diagnostics");
  // An empty list and a value that is no array both read "[]". The at() calls throw on a missing
  // member, so a diagnostic without a code or without a tier fails the test.
  for (std::size_t i = 0; diagnostics.is_array() && i < diagnostics.size(); ++i) {
    if (i > 0) text += ", ";
    text += diagnostics[i].at("code").get<std::string>() + ":" +
            diagnostics[i].at("data").at("pipelineTier").get<std::string>();
  }
  return text + "]";
}

std::vector<std::string> describe(const std::vector<ScheduledLspOutput>& outputs) {
  std::vector<std::string> lines;
  for (const ScheduledLspOutput& output : outputs) lines.push_back(describe(output));
  return lines;
}

// The codes are compared by exact spelling: "missingselector" is optimizing, although
// "missingSelector" counts as baseline in the tests below. A diagnostic without a code is
// optimizing as well.
TEST(DiagnosticPipelineTier, IsBaselineOnlyForTheBaselineCodesExactly) {
  const std::pair<LspDiagnosticV0, DiagnosticsPipelineTier> cases[] = {
      {diagnostic_with_code("missing-module"), DiagnosticsPipelineTier::Baseline},
      {diagnostic_with_code("missingResolvedClassDomain"), DiagnosticsPipelineTier::Baseline},
      {diagnostic_with_code("missingselector"), DiagnosticsPipelineTier::Optimizing},
      {LspDiagnosticV0{.message = "m"}, DiagnosticsPipelineTier::Optimizing},
  };
  for (const auto& [diagnostic, tier] : cases) {
    SCOPED_TRACE(diagnostic.code.value_or("no code"));
    EXPECT_EQ(diagnostic_pipeline_tier(diagnostic), tier);
  }
}

// In the second case the data already holds the optimizing tier, which is overwritten where it
// stands, and the empty provenance list is still written as []. The third case passes feedback
// with the optimizing tier and expects it to be dropped.
TEST(AnnotateDiagnosticPipelineTier, SetsTheTierMembersInData) {
  struct Case {
    LspDiagnosticDataV0 data;
    DiagnosticsPipelineTier tier;
    std::optional<std::string> feedback;
    const char* annotated;  // the data, written
  };
  const Case cases[] = {
      {{},
       DiagnosticsPipelineTier::Optimizing,
       std::nullopt,
       R"({"pipelineTier":"optimizing","pipelineTierEvidence":"e"})"},
      // Members already there keep their place; feedback is for the baseline.
      {{.query_severity = "error",
        .provenance = std::vector<std::string>{},
        .pipeline_tier = DiagnosticsPipelineTier::Optimizing},
       DiagnosticsPipelineTier::Baseline,
       "f",
       R"({"querySeverity":"error","provenance":[],"pipelineTier":"baseline",)"
       R"("pipelineTierEvidence":"e","pipelineTierFeedback":"f"})"},
      {{},
       DiagnosticsPipelineTier::Optimizing,
       "f",
       R"({"pipelineTier":"optimizing","pipelineTierEvidence":"e"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.annotated);
    const LspDiagnosticV0 annotated = annotate_diagnostic_pipeline_tier(
        {.code = "c", .message = "m", .data = c.data}, c.tier, "e", c.feedback);
    // Compared as text, so a member written in another position fails as much as a wrong value.
    EXPECT_EQ(json_writer::to_tree(annotated.data).dump(), c.annotated);
    EXPECT_EQ(annotated.code, "c");
  }
}

// The mixed case repeats the baseline diagnostic in the delayed message, because a publish
// replaces the client's whole list for that URI; sending "x" alone would remove the baseline one.
// With baseline codes alone the first message is complete and no second follows. With no
// diagnostics an empty list goes out at once, which clears earlier ones.
TEST(PublishTieredDiagnostics, PublishesTheBaselineAtOnceAndTheCompleteListLater) {
  struct Case {
    const char* name;
    std::vector<std::string> codes;
    std::vector<std::string> outputs;
  };
  const Case cases[] = {
      {"only baseline",
       {"missingSelector", "missingModule"},
       {"now tier0+optimizing file:///w/a.ts [missingSelector:baseline, missingModule:baseline]"}},
      {"only optimizing", {"x"}, {"after 200ms tier1+optimizing file:///w/a.ts [x:optimizing]"}},
      {"mixed",
       {"x", "missingSelector"},
       {"now tier0 file:///w/a.ts [missingSelector:baseline]",
        "after 200ms tier1+optimizing file:///w/a.ts [x:optimizing, missingSelector:baseline]"}},
      {"none", {}, {"now tier0+optimizing file:///w/a.ts []"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new state for each case, so no case sees schedules run by an earlier one.
    LspShellState state;
    EXPECT_EQ(describe(publish_tiered_diagnostics_notifications(state, "file:///w/a.ts",
                                                                diagnostics_with_codes(c.codes))),
              c.outputs);
  }
}

// The evidence depends on the stored document and not on the ".css" ending: "b.css" has no
// document and gets the same evidence as "a.ts", while the stored style document gets its own.
TEST(PublishTieredDiagnostics, AnnotatesWithTheSourcePlanOrTheStylesAnalyzedGraph) {
  LspShellState state;
  state.insert_document(STYLE_URI, style_document(STYLE_URI, STYLE_TEXT));
  const auto data_of_first = [&](const std::string& uri) {
    const std::vector<ScheduledLspOutput> outputs = publish_tiered_diagnostics_notifications(
        state, uri, diagnostics_with_codes({"missingSelector"}));
    return message_of(outputs.at(0)).at("params").at("diagnostics").at(0).at("data").dump();
  };
  EXPECT_EQ(data_of_first("file:///w/a.ts"),
            R"({"pipelineTier":"baseline","pipelineTierEvidence":"sourceSyntaxIndexV0"})");
  // A style URI without a document is planned as a source.
  EXPECT_EQ(data_of_first("file:///w/b.css"),
            R"({"pipelineTier":"baseline","pipelineTierEvidence":"sourceSyntaxIndexV0"})");
  // This is the first schedule for the style document in this state. A second one would add a
  // feedback member to the data, as the next test shows.
  EXPECT_EQ(data_of_first(STYLE_URI),
            R"({"pipelineTier":"baseline","pipelineTierEvidence":"fastFactsV0"})");
}

TEST(PublishTieredDiagnostics, TheSecondScheduleOfAStyleDocumentCarriesItsFeedback) {
  LspShellState state;
  state.insert_document(STYLE_URI, style_document(STYLE_URI, STYLE_TEXT));
  // Every call runs one more schedule on the shared state, so the order and number of calls below
  // are part of the test. One baseline and one optimizing code make sure that there are two
  // outputs: the baseline list, then the complete one.
  const auto feedback_of_baseline = [&] {
    const std::vector<ScheduledLspOutput> outputs = publish_tiered_diagnostics_notifications(
        state, STYLE_URI, diagnostics_with_codes({"missingSelector", "x"}));
    const ordered_json data =
        message_of(outputs.at(0)).at("params").at("diagnostics").at(0).at("data");
    const ordered_json complete = message_of(outputs.at(1)).at("params").at("diagnostics");
    // The optimizing diagnostics never carry it.
    EXPECT_FALSE(complete.at(1).at("data").contains("pipelineTierFeedback"));
    // Feedback that is absent reads "none", so one comparison covers both outcomes.
    return data.value("pipelineTierFeedback", "none");
  };
  // The first schedule has no earlier one to draw on, and it stores no feedback either.
  EXPECT_EQ(feedback_of_baseline(), "none");
  EXPECT_FALSE(state.document(STYLE_URI)->optimizing_tier_feedback.has_value());

  // From the second schedule on, the baseline diagnostic carries the feedback and the document
  // keeps a record of it.
  EXPECT_EQ(feedback_of_baseline(), "analyzedGraphV0HotStylePrewarm");
  const LspTextDocumentState* document = state.document(STYLE_URI);
  EXPECT_EQ(document->diagnostics_schedule_count, 2u);
  ASSERT_TRUE(document->optimizing_tier_feedback.has_value());
  EXPECT_EQ(document->optimizing_tier_feedback->analyzed_graph.style_path, STYLE_URI);
  // The one error is the declaration without a value in STYLE_TEXT.
  EXPECT_EQ(document->optimizing_tier_feedback->analyzed_graph.fast_facts.parser_error_count, 1u);

  // A new version makes the feedback stale until the next schedule.
  state.document_mut(STYLE_URI)->version = 2;
  // The member's text is the same as before, so the renewal shows in the stored record, whose
  // document version moves to 2.
  EXPECT_EQ(feedback_of_baseline(), "analyzedGraphV0HotStylePrewarm");
  EXPECT_EQ(state.document(STYLE_URI)->optimizing_tier_feedback->document_version, 2);
}

// The evidence follows the tier of each diagnostic and not that of the message: in this complete
// list "missingModule" still carries the baseline evidence "b", while "x" carries "o". The whole
// body is compared, so member order and spacing count as well.
TEST(DeferredFullDiagnosticsNotification, AnnotatesTheCompleteList) {
  const DiagnosticsPipelineTierPlan plan{.baseline_evidence = "b", .optimizing_evidence = "o"};
  EXPECT_EQ(
      *deferred_full_diagnostics_notification("file:///w/a.ts",
                                              diagnostics_with_codes({"missingModule", "x"}), plan)
           .body(),
      R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{)"
      R"("uri":"file:///w/a.ts","diagnostics":[)"
      R"({"code":"missingModule","message":"m","data":{"pipelineTier":"baseline","pipelineTierEvidence":"b"}},)"
      R"({"code":"x","message":"m","data":{"pipelineTier":"optimizing","pipelineTierEvidence":"o"}}]}})");
}

// The style text has one optimizing diagnostic and no baseline one, so an edit yields a single
// delayed message. A reopen with unchanged text publishes the same but stores no projection. A
// close sends an empty list at once, with a clear receipt.
TEST(DiagnosticsSchedule, DocumentEventsPublishTheDocumentItself) {
  struct Case {
    const char* name;
    DiagnosticsDocumentEvent event;
    std::vector<std::string> outputs;
    bool projection_stored;
  };
  const Case cases[] = {
      {"an edit",
       {.uri = STYLE_URI},
       {"after 200ms tier1+optimizing file:///w/a.css [5:optimizing]"},
       true},
      {"a reopen with the same text",
       {.uri = STYLE_URI, .text_changed = false},
       {"after 200ms tier1+optimizing file:///w/a.css [5:optimizing]"},
       false},
      {"a close", {.uri = STYLE_URI, .closed = true}, {"now clear file:///w/a.css []"}, true},
      {"a source document",
       {.uri = "file:///w/a.ts"},
       {"now tier0+optimizing file:///w/a.ts []"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LspShellState state;
    state.insert_document(STYLE_URI, style_document(STYLE_URI, STYLE_TEXT));
    // Stored without a style summary, so it has no style diagnostics and gets an empty list at
    // once.
    state.insert_document("file:///w/a.ts", {.uri = "file:///w/a.ts", .text = "x"});
    const DiagnosticsScheduleEffectsV0 effects =
        run_diagnostics_schedule_effects_with_deferral(state, c.event, true);
    EXPECT_EQ(describe(effects.outputs), c.outputs);
    // Although deferral is allowed here, these events are expected to leave nothing deferred.
    EXPECT_TRUE(effects.deferred_diagnostics.empty());
    // Looks up the style document in every case, so the source case shows that an event for "a.ts"
    // stores no projection for its neighbour.
    EXPECT_EQ(state.module_interface_projections.contains(STYLE_URI), c.projection_stored);
  }
}

TEST(DiagnosticsSchedule, KeepsTheProjectionsOfAtMost2048StyleDocuments) {
  LspShellState state;
  std::vector<std::string> uris;
  // Runs up to and including 2048, which makes 2049 documents, one more than the limit.
  for (int i = 0; i <= 2048; ++i) {
    char uri[32];
    // Four padded digits make the byte order of the URIs equal to their numeric order, on which
    // the reverse walk below depends. The longest URI has 18 characters, well within the buffer.
    std::snprintf(uri, sizeof uri, "file:///w/%04d.css", i);
    uris.push_back(uri);
    state.insert_document(uri, style_document(uri, "a{}"));
  }
  // From the largest URI down, so that each edited document has the smallest
  // URI of all stored.
  for (auto uri = uris.rbegin(); uri != uris.rend(); ++uri) {
    run_diagnostics_schedule_effects_with_deferral(state, DiagnosticsDocumentEvent{.uri = *uri},
                                                   true);
    // Checked after each event, so the limit may not be exceeded even for a moment between events.
    // The document just edited must be kept although its URI is the smallest, the place from which
    // an entry is given up.
    ASSERT_LE(state.module_interface_projections.size(), 2048u);
    ASSERT_TRUE(state.module_interface_projections.contains(*uri)) << *uri;
  }
  EXPECT_EQ(state.module_interface_projections.size(), 2048u);
  // The store is full after the edits of 2048 down to 1. The edit of 0 then pushes one entry out,
  // and uris[1] is the smallest URI besides the new one.
  EXPECT_FALSE(state.module_interface_projections.contains(uris[1]));
}

TEST(DiagnosticsSchedule, RepublishesOpenDocumentsAndWatchedStyleDocuments) {
  LspShellState state;
  // Stored but not opened below, so the configuration and initialisation events pass over it,
  // while the watched-files event still publishes it.
  state.insert_document("file:///w/b.css", style_document("file:///w/b.css", "b{}"));
  state.insert_document(STYLE_URI, style_document(STYLE_URI, STYLE_TEXT));
  state.insert_document("file:///w/a.ts", {.uri = "file:///w/a.ts"});
  // The open set holds file ids and not URIs, so the documents must be inserted first for their
  // ids to be found.
  state.open_document_uris = {*state.file_identity.file_id_for_uri(STYLE_URI),
                              *state.file_identity.file_id_for_uri("file:///w/a.ts")};
  // An open id without a document is passed over.
  state.open_document_uris.insert(state.file_identity.intern_uri("file:///w/gone.css").first);

  // Both events below must give exactly this list, which has no line for "gone.css" or "b.css".
  const std::vector<std::string> open_documents = {
      "after 200ms tier1+optimizing file:///w/a.css [5:optimizing]",
      "now tier0+optimizing file:///w/a.ts []"};
  EXPECT_EQ(describe(run_diagnostics_schedule_effects_with_deferral(
                         state, DiagnosticsConfigurationChangedEvent{}, true)
                         .outputs),
            open_documents);
  EXPECT_EQ(describe(run_diagnostics_schedule_effects_with_deferral(
                         state, DiagnosticsInitializedEvent{}, true)
                         .outputs),
            open_documents);
  // Style documents once each, in URI order; a script file is neither a
  // style document nor a resolution configuration file.
  EXPECT_EQ(describe(run_diagnostics_schedule_effects_with_deferral(
                         state,
                         DiagnosticsWatchedFilesEvent{.uris = {"file:///w/b.css", "file:///w/x.js",
                                                               STYLE_URI, "file:///w/b.css"}},
                         true)
                         .outputs),
            (std::vector<std::string>{"after 200ms tier1+optimizing file:///w/a.css [5:optimizing]",
                                      "now tier0+optimizing file:///w/b.css []"}));
}

// Runs the same event on two separate states, one for each setting, so neither run can profit from
// what the other computed.
TEST(DiagnosticsSchedule, WithoutDeferralPublishesTheSameOnTheSequentialPath) {
  const auto outputs_with_deferral = [](bool allow_deferral) {
    LspShellState state;
    state.insert_document(STYLE_URI, style_document(STYLE_URI, STYLE_TEXT));
    const DiagnosticsScheduleEffectsV0 effects = run_diagnostics_schedule_effects_with_deferral(
        state, DiagnosticsWatchedFilesEvent{.uris = {STYLE_URI}}, allow_deferral);
    // Shows which path was taken: the memo host exists after the run without deferral and not
    // after the other. Without this check the comparison below would also pass if both runs took
    // the same path.
    EXPECT_EQ(state.memo_host.has_value(), !allow_deferral);
    return describe(effects.outputs);
  };
  EXPECT_EQ(outputs_with_deferral(false), outputs_with_deferral(true));
}

}  // namespace
}  // namespace diagnostics_schedule_test
}  // namespace zavel_lsp_server::diagnostics_schedule
