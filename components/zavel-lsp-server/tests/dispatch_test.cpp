/*
 * Runs single LSP messages through the main loop's handlers and checks the outcome: text to write
 * at once, a query boxed for a worker lane, or effects to schedule. `check` flattens that
 * three-way outcome to a string, so expectations compare exact bytes and an empty string means
 * that nothing was written. Cancellations, pending progress requests, feature switches and
 * documents live in the LspShellState, so messages sent to one state depend on their order. The
 * document tests at the end count parses and compare a text typed step by step with the same text
 * opened whole.
 */
#include "zavel-lsp-server/src/dispatch.hpp"

#include "zavel-lsp-server/src/request_registry.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

#include "zavel-parser/src/instrumentation.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_lsp_server::dispatch {
namespace dispatch_test {
namespace {

using diagnostics_schedule::DiagnosticsConfigurationChangedEvent;
using diagnostics_schedule::DiagnosticsDocumentEvent;
using diagnostics_schedule::DiagnosticsInitializedEvent;
using diagnostics_schedule::DiagnosticsScheduleEvent;
using diagnostics_schedule::DiagnosticsWatchedFilesEvent;
using document_state::LspStyleDocumentSummary;
using document_state::LspStyleHoverCandidate;
using document_state::LspTextDocumentState;
using nlohmann::ordered_json;
using request_registry::LspCompletionOutcome;
using shell_state::LspShellState;

// What the main loop is told to do with `message`: the written outputs, one
// line each, or "dispatch <lane> <key>" for a query lane.
std::string check(LspShellState& state, std::string_view message) {
  // The optional is dereferenced unchecked, so a test may only pass text that read_lsp_message
  // returns a value for. JSON that is no request, such as `[1, 2]`, still qualifies and is left to
  // the handler to ignore.
  LspScheduledOutputsOrDispatch handled = handle_lsp_message_scheduled_outputs_or_dispatch(
      state, *framing::read_lsp_message(std::string(message)));
  // The outcome is a variant, and its alternatives are tried in turn: a boxed query, then plain
  // outputs, and what remains is scheduled effects. get_if yields null on a mismatch instead of
  // throwing.
  if (auto* dispatch = std::get_if<std::unique_ptr<query_lanes::LspQueryDispatchV0>>(&handled)) {
    const query_lanes::LspQueryDispatchV0& boxed = **dispatch;
    // The key carries the type of the id as a prefix: number 12 gives "n:12" and string "x" gives
    // "s:x". A dispatch without a token is spelled out, so that it fails the comparison and does
    // not dereference null.
    return std::string("dispatch ") +
           (query_lanes::dispatched_query_is_heavy(boxed) ? "heavy " : "query ") +
           (boxed.token ? boxed.token->key() : "untokened");
  }
  const LspScheduledOutputs* outputs = std::get_if<LspScheduledOutputs>(&handled);
  // Effects are only named, not looked into. A test that cares about jobs or outputs inside them
  // has to call the handler itself, as the one for `initialized` does.
  if (outputs == nullptr) return "effects";
  std::string written;
  for (const scheduled_output::ScheduledLspOutput& output : *outputs) {
    // The returned string has no room for a delay, a coalescing key or a receipt, so an output
    // carrying one is reported here. The check is non-fatal, and the body is still appended for
    // the comparison that follows.
    EXPECT_FALSE(output.delay_ms || output.coalesce_key || output.publish_receipt);
    // One newline per output makes the number of replies part of the comparison: a message
    // answered twice gives two lines and fails against a single `result` or `error`.
    written += *output.message.body() + "\n";
  }
  return written;
}

// Both arguments are JSON text pasted in as they are, so a string id must bring its own quotes:
// `s` for the id "a" is written as the three characters "a" with quotes. The member order jsonrpc,
// id, result is part of what is compared.
std::string result(std::string_view id, std::string_view value) {
  return R"({"jsonrpc":"2.0","id":)" + std::string(id) + R"(,"result":)" + std::string(value) +
         "}\n";
}

// The id is raw JSON as in `result`, but the message gets its quotes here and is not escaped, so
// it must not contain a quote or a backslash.
std::string error(std::string_view id, int code, std::string_view message) {
  return R"({"jsonrpc":"2.0","id":)" + std::string(id) + R"(,"error":{"code":)" +
         std::to_string(code) + R"(,"message":")" + std::string(message) + "\"}}\n";
}

// Fills in the state by hand, without parsing: the text is the same for each document, and the
// candidate kinds are whatever the caller names, whether or not the text contains such a thing.
// That lets a test vary the kinds alone.
LspTextDocumentState style_document(std::string uri, std::vector<std::string> candidate_kinds) {
  LspTextDocumentState document{.uri = std::move(uri),
                                .text = "$c: red; a { color: $c }",
                                .style_summary = LspStyleDocumentSummary{.language = "scss"}};
  for (std::string& kind : candidate_kinds) {
    document.hover_candidates.push_back(LspStyleHoverCandidate{.kind = std::move(kind)});
  }
  return document;
}

// Requests get exactly one line or one dispatch, while notifications, responses and non-messages
// get nothing. The cases tell these apart by their members: an id with a method is a request, an
// id with a result or error and no method is a response, and an id with none of them is an invalid
// request. A method that is present but not a string is invalid even beside a result.
TEST(Dispatch, AnswersEachMessageOnce) {
  struct Case {
    std::string_view message;
    std::string written;
  };
  const Case cases[] = {
      // An id no cancellation can name cannot go to a worker; on the main
      // loop it is just echoed.
      {R"({"id": null, "method": "textDocument/hover"})", error("null", -32600, "Invalid Request")},
      {R"({"id": [1], "method": "textDocument/definition"})",
       error("[1]", -32600, "Invalid Request")},
      {R"({"id": null, "method": "textDocument/completion"})", result("null", "null")},
      {R"({"id": 1, "method": "exit"})", error("1", -32601, "Method not found")},
      {R"({"id": 2, "method": "textDocument/unknown"})", error("2", -32601, "Method not found")},
      {R"({"id": 3, "method": "zavel/internalWarmHoverSubstrate"})",
       error("3", -32601, "Method not found")},
      {R"({"id": 4, "method": "textDocument/didOpen"})", error("4", -32601, "Method not found")},
      {R"({"id": 5})", error("5", -32600, "Invalid Request")},
      {R"({"id": "a", "method": 7})", error(R"("a")", -32600, "Invalid Request")},
      {R"({"id": 5, "method": 7, "result": null})", error("5", -32600, "Invalid Request")},
      // A response, even to no request of the server's, is never answered.
      {R"({"jsonrpc": "2.0", "id": 77, "result": null})", ""},
      {R"({"jsonrpc": "2.0", "id": "r", "error": {"code": -32603, "message": "x"}})", ""},
      {R"({"jsonrpc": "2.0", "id": null, "error": {"code": -32700, "message": "x"}})", ""},
      {R"({"id": 6, "method": "shutdown"})", result("6", "null")},
      {R"({"id": 7, "method": "textDocument/colorPresentation", "params": {}})", result("7", "[]")},
      {R"({"id": 8, "method": "zavel/veskStyleDiagnostics"})", result("8", "[]")},
      {R"({"id": 9, "method": "zavel/clearCaches"})",
       result("9", R"({"schemaVersion":"0","product":"zavel-lsp-server.cache-clear-report",)"
                   R"("targetCount":0,"removedPathCount":0,"targets":[],"failures":[]})")},
      {R"({"id": 10, "method": "zavel/sdkWorkflow", "params": {"operation": "build"}})",
       R"({"jsonrpc":"2.0","id":10,"error":{"code":-32001,)"
       R"("message":"unsupported SDK workflow operation build","data":{"error":{)"
       R"("class":"unsupported","message":"unsupported SDK workflow operation build",)"
       R"("context":{"code":"sdk.unsupported-operation","severity":"error",)"
       R"("recoverability":"user-action"}}}}})"
       "\n"},
      {R"({"id": 11, "method": "textDocument/documentColor",
           "params": {"textDocument": {"uri": "file:///w/none.scss"}}})",
       result("11", "[]")},
      {R"({"id": 12, "method": "textDocument/hover"})", "dispatch query n:12"},
      {R"({"id": "x", "method": "workspace/symbol"})", "dispatch query s:x"},
      {R"({"id": 13, "method": "textDocument/codeLens"})", "dispatch heavy n:13"},
      // Notifications and what is not a message are never answered.
      {R"({"method": "zavel/internalWarmHoverSubstrate"})", ""},
      {R"({"method": "textDocument/hover"})", ""},
      {R"({"method": "workspace/unknown"})", ""},
      {R"({"params": {}})", ""},
      {R"([1, 2])", ""},
      {R"({"method": "$/cancelRequest", "params": {"id": {"n": 1}}})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A new state for each case keeps the shutdown flag and stored cancellations of one message
    // from changing the answer to the next, so cases can be added or moved freely.
    LspShellState state;
    EXPECT_EQ(check(state, c.message), c.written);
    // Holds for `exit` too, because the case above sends it with an id: as a request it is refused
    // with -32601 and must not stop the loop. Only the notification form does that.
    EXPECT_FALSE(state.should_exit);
  }
}

// A request for a switched-off feature is still a request, so it gets a null result from the main
// loop and not an error or silence. prepareRename obeys the rename switch, since it is only the
// first half of a rename.
TEST(Dispatch, SwitchedOffFeaturesAnswerNull) {
  LspShellState state;
  state.features.rename = false;
  state.features.completion = false;
  EXPECT_EQ(check(state, R"({"id": 1, "method": "textDocument/rename"})"), result("1", "null"));
  EXPECT_EQ(check(state, R"({"id": 2, "method": "textDocument/prepareRename"})"),
            result("2", "null"));
  EXPECT_EQ(check(state, R"({"id": 3, "method": "textDocument/completion"})"), result("3", "null"));
}

// Sends a sequence to one state. After `shutdown` the flag is set but later requests are still
// served, both those answered on the main loop and those handed to a lane. should_exit stays false
// until the `exit` notification arrives, which itself writes nothing.
TEST(Dispatch, ShutdownStopsNothingAndExitStopsTheLoop) {
  LspShellState state;
  EXPECT_EQ(check(state, R"({"id": 1, "method": "shutdown"})"), result("1", "null"));
  EXPECT_TRUE(state.shutdown_requested);
  EXPECT_EQ(check(state, R"({"id": 2, "method": "textDocument/completion"})"), result("2", "null"));
  EXPECT_EQ(check(state, R"({"id": 3, "method": "textDocument/hover"})"), "dispatch query n:3");
  EXPECT_FALSE(state.should_exit);
  EXPECT_EQ(check(state, R"({"method": "exit"})"), "");
  EXPECT_TRUE(state.should_exit);
}

TEST(Dispatch, StateRequestReportsTheLifecycleFlags) {
  LspShellState state;
  // The answer is dropped here; the request is sent for the flag it sets, which the state request
  // below must then report.
  check(state, R"({"id": 1, "method": "shutdown"})");
  // Goes through handle_lsp_message, which returns the reply message directly. The reply is parsed
  // and not compared as text, so that only the two lifecycle flags are pinned and not the rest of
  // the reported state.
  const ordered_json reply = ordered_json::parse(
      *handle_lsp_message(
           state, *framing::read_lsp_message(R"({"id": 2, "method": "zavel/veskLspState"})"))
           ->body());
  EXPECT_EQ(reply["result"]["shutdownRequested"], true);
  EXPECT_EQ(reply["result"]["shouldExit"], false);
}

TEST(Dispatch, RuntimeLoopProbeReadsTheWallClock) {
  // Milliseconds since the epoch of system_clock, cut down to whole ones. The probe's value must
  // be on the same clock and in the same unit to fall between two of these readings.
  const auto millis = [] {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
  };
  LspShellState state;
  const uint64_t before = millis();
  const ordered_json reply = ordered_json::parse(
      *handle_lsp_message(
           state, *framing::read_lsp_message(R"({"id": 1, "method": "zavel/runtimeLoopProbe"})"))
           ->body());
  const uint64_t after = millis();
  const uint64_t now = reply["result"]["now"].get<uint64_t>();
  // The bounds include equality because the three readings can fall in one millisecond: 1000.2,
  // 1000.5 and 1000.9 all become 1000.
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

// A cancellation that arrives before its request is kept in the state until a request with that id
// comes. The id's type counts: cancelling 7 leaves the request "7" alone, whose key is s:7, and
// stops the request 7, whose key is n:7. The steps share one state and have to stay in this order.
TEST(Dispatch, CancellationKeepsNumbersAndStringsApart) {
  LspShellState state;
  EXPECT_EQ(check(state, R"({"method": "$/cancelRequest", "params": {"id": 7}})"), "");
  EXPECT_EQ(check(state, R"({"id": "7", "method": "textDocument/hover"})"), "dispatch query s:7");
  EXPECT_EQ(check(state, R"({"id": 7, "method": "textDocument/hover"})"),
            error("7", -32800, "Request cancelled"));
  // Taken by the request it named: the next request with that id runs.
  EXPECT_EQ(check(state, R"({"id": 7, "method": "textDocument/hover"})"), "dispatch query n:7");

  // A request answered on the main loop is cancelled the same way.
  check(state, R"({"method": "$/cancelRequest", "params": {"id": "c"}})");
  EXPECT_EQ(check(state, R"({"id": "c", "method": "textDocument/completion"})"),
            error(R"("c")", -32800, "Request cancelled"));
}

TEST(Dispatch, CancellationReachesADispatchedRequest) {
  LspShellState state;
  // The outcome is kept in a local because it owns the boxed dispatch and its token. `check` would
  // destroy both on return, and then no request would be in flight for the cancellation to reach.
  auto handled = handle_lsp_message_scheduled_outputs_or_dispatch(
      state, *framing::read_lsp_message(R"({"id": 4, "method": "textDocument/codeLens"})"));
  const auto& dispatch = std::get<std::unique_ptr<query_lanes::LspQueryDispatchV0>>(handled);
  EXPECT_EQ(dispatch->message.method, "textDocument/codeLens");
  check(state, R"({"method": "$/cancelRequest", "params": {"id": 4}})");
  // complete() is how a finished query learns its fate: the token was cancelled after the
  // dispatch, so it reports Cancelled although the request had already left the main loop.
  EXPECT_EQ(dispatch->token->complete(), LspCompletionOutcome::Cancelled);
  // It reached the request in flight, so nothing waits for a later one.
  EXPECT_EQ(check(state, R"({"id": 4, "method": "textDocument/hover"})"), "dispatch query n:4");
}

// Both documents hold the same text, colour included, and differ only in their candidate kinds. So
// it is the kinds that decide: with only a `selector` the main loop answers an empty list at once,
// while a `sassVariableReference` may resolve to a colour and sends the request to a lane.
TEST(Dispatch, DocumentColorsGoToAWorkerOnlyWhenTheDocumentMayHaveSome) {
  LspShellState state;
  state.insert_document("file:///w/a.scss", style_document("file:///w/a.scss", {"selector"}));
  state.insert_document("file:///w/b.scss",
                        style_document("file:///w/b.scss", {"sassVariableReference"}));
  EXPECT_EQ(check(state, R"({"id": 1, "method": "textDocument/documentColor",
                            "params": {"textDocument": {"uri": "file:///w/a.scss"}}})"),
            result("1", "[]"));
  EXPECT_EQ(check(state, R"({"id": 2, "method": "textDocument/documentColor",
                            "params": {"textDocument": {"uri": "file:///w/b.scss"}}})"),
            "dispatch query n:2");
  // Refused for its id whatever the document holds.
  EXPECT_EQ(check(state, R"({"id": null, "method": "textDocument/documentColor",
                            "params": {"textDocument": {"uri": "file:///w/a.scss"}}})"),
            error("null", -32600, "Invalid Request"));
}

// The response is matched by its id against the pending requests of the state and removes its
// entry without a reply. The id is a string, which is why it is pasted between quotes.
TEST(Dispatch, ConsumesTheAnswerToAProgressCreateRequestOnce) {
  LspShellState state;
  const std::string id = state.allocate_work_done_progress_request().first;
  const std::string response = R"({"id": ")" + id + R"(", "result": null})";
  EXPECT_EQ(check(state, response), "");
  EXPECT_TRUE(state.pending_work_done_progress_requests.empty());
  // Once answered, its id is a stray response like any other, and without a
  // result a request that lacks its method.
  EXPECT_EQ(check(state, response), "");
  // Here the message has the id but neither a method nor a result, so nothing marks it as a
  // response once the pending entry is gone, and it is refused as a broken request.
  EXPECT_EQ(check(state, R"({"id": ")" + id + R"("})"),
            error("\"" + id + "\"", -32600, "Invalid Request"));
}

// Ids of the server's requests and of the client's are separate series, so a response numbered 7
// says nothing about the client's request 7. If it used up the stored cancellation, the hover
// below would be dispatched instead of refused.
TEST(Dispatch, AResponseLeavesACancellationForTheRequestItNames) {
  LspShellState state;
  check(state, R"({"method": "$/cancelRequest", "params": {"id": 7}})");
  EXPECT_EQ(check(state, R"({"id": 7, "result": null})"), "");
  EXPECT_EQ(check(state, R"({"id": 7, "method": "textDocument/hover"})"),
            error("7", -32800, "Request cancelled"));
}

TEST(Dispatch, InitializeRegistersTheFoldersAndAnswersTheSameEachTime) {
  LspShellState state;
  std::string answers[2];
  // The second `initialize` meets a state that already has the folder registered, and must neither
  // fail nor answer differently.
  for (std::string& answer : answers) {
    answer = check(state, R"({"id": 1, "method": "initialize", "params": {"workspaceFolders":
                              [{"uri": "file:///w", "name": "w"}]}})");
  }
  EXPECT_EQ(answers[0], answers[1]);
  const ordered_json reply = ordered_json::parse(answers[0]);
  EXPECT_EQ(reply["id"], 1);
  // Asserted before begin() is read, which would be invalid on an empty result. ordered_json keeps
  // members in the order they were written, so begin() really tells that `capabilities` comes
  // first.
  ASSERT_EQ(reply["result"].size(), 2u);
  EXPECT_EQ(reply["result"].begin().key(), "capabilities");
  EXPECT_EQ(reply["result"]["serverInfo"].dump(), R"({"name":"zavel-css-vesk"})");
  EXPECT_TRUE(state.workspace_runtime_registry.folders.contains("file:///w"));
}

TEST(Dispatch, InitializedIndexesTheWorkspaceInTheBackground) {
  for (const bool shows_progress : {false, true}) {
    SCOPED_TRACE(shows_progress);
    LspShellState state;
    state.client_supports_work_done_progress = shows_progress;
    LspScheduledOutputsOrDispatch handled = handle_lsp_message_scheduled_outputs_or_dispatch(
        state, *framing::read_lsp_message(R"({"method": "initialized"})"));
    // std::get throws if the outcome is of another kind, which fails the test. The reference
    // points into `handled`, which therefore has to stay alive.
    const LspScheduledEffectsV0& effects = std::get<LspScheduledEffectsV0>(handled);
    // Fatal checks on the sizes come before the indexing below, since reading element 0 of an
    // empty vector is undefined. The job is expected with or without progress support; only its
    // token and the two outputs depend on it.
    ASSERT_EQ(effects.workspace_index_jobs.size(), 1u);
    EXPECT_EQ(effects.workspace_index_jobs[0].generation, 1u);
    EXPECT_EQ(effects.workspace_index_jobs[0].progress_token.has_value(), shows_progress);
    // The create request and the begin notification; no answer of its own.
    ASSERT_EQ(effects.outputs.size(), shows_progress ? 2u : 0u);
    if (shows_progress) {
      EXPECT_EQ(ordered_json::parse(*effects.outputs[0].message.body())["method"],
                "window/workDoneProgress/create");
      EXPECT_EQ(ordered_json::parse(*effects.outputs[1].message.body())["method"], "$/progress");
    }
  }
  LspShellState state;
  // With an id the same method is a request, and no request of that name exists, so it gets an
  // error and not an indexing job.
  EXPECT_EQ(check(state, R"({"id": 1, "method": "initialized"})"),
            error("1", -32601, "Method not found"));
}

TEST(Dispatch, ConfigurationChangesReachTheFeatureSwitches) {
  LspShellState state;
  EXPECT_EQ(check(state, R"({"method": "workspace/didChangeConfiguration", "params":
                            {"settings": {"zavel": {"features": {"rename": false}}}}})"),
            "");
  // The new value is visible in the state as soon as the notification has been handled, and the
  // rename request that follows is answered from it.
  EXPECT_FALSE(state.features.rename);
  EXPECT_EQ(state.configuration_change_count, 1u);
  EXPECT_EQ(check(state, R"({"id": 1, "method": "textDocument/rename"})"), result("1", "null"));
}

TEST(DiagnosticsScheduleEvent, IsReadFromTheMessageBeforeItIsApplied) {
  LspShellState state;
  state.insert_document("file:///w/a.scss", style_document("file:///w/a.scss", {}));
  // The text `style_document` stores, here with its JSON quotes so that it can be pasted into a
  // message. The two must stay equal, or the case with text_changed false no longer opens the
  // document with the text it already has.
  const std::string held = R"("$c: red; a { color: $c }")";
  struct Case {
    std::string message;
    std::optional<DiagnosticsScheduleEvent> event;
  };
  // An open sets text_changed to false only if the state already holds that document with the same
  // text; another text, a text that is no string and an unknown document leave the default. A
  // document event needs a string uri, otherwise there is none. Watched files keep the order sent
  // and skip entries without a string uri, so b, (none), 2, a gives b and a, while malformed
  // changes still give an event with no uris. `initialized` gives its event even with an id,
  // although the dispatcher refuses that request.
  const Case cases[] = {
      {R"({"method": "textDocument/didOpen", "params": {"textDocument":
           {"uri": "file:///w/a.scss", "text": )" +
           held + "}}}",
       DiagnosticsDocumentEvent{.uri = "file:///w/a.scss", .text_changed = false}},
      {R"({"method": "textDocument/didOpen", "params": {"textDocument":
           {"uri": "file:///w/a.scss", "text": "a {}"}}})",
       DiagnosticsDocumentEvent{.uri = "file:///w/a.scss"}},
      {R"({"method": "textDocument/didOpen", "params": {"textDocument":
           {"uri": "file:///w/a.scss", "text": 1}}})",
       DiagnosticsDocumentEvent{.uri = "file:///w/a.scss"}},
      {R"({"method": "textDocument/didOpen", "params": {"textDocument":
           {"uri": "file:///w/new.scss", "text": )" +
           held + "}}}",
       DiagnosticsDocumentEvent{.uri = "file:///w/new.scss"}},
      {R"({"method": "textDocument/didChange", "params": {"textDocument": {"uri": "u"}}})",
       DiagnosticsDocumentEvent{.uri = "u"}},
      {R"({"method": "textDocument/didClose", "params": {"textDocument": {"uri": "u"}}})",
       DiagnosticsDocumentEvent{.uri = "u", .closed = true}},
      {R"({"method": "textDocument/didClose", "params": {"textDocument": {"uri": 1}}})",
       std::nullopt},
      {R"({"method": "textDocument/didChange"})", std::nullopt},
      {R"({"method": "workspace/didChangeWatchedFiles", "params": {"changes":
           [{"uri": "b"}, {"type": 1}, {"uri": 2}, {"uri": "a"}]}})",
       DiagnosticsWatchedFilesEvent{.uris = {"b", "a"}}},
      {R"({"method": "workspace/didChangeWatchedFiles", "params": {"changes": {}}})",
       DiagnosticsWatchedFilesEvent{}},
      {R"({"method": "workspace/didChangeConfiguration"})", DiagnosticsConfigurationChangedEvent{}},
      {R"({"method": "initialized"})", DiagnosticsInitializedEvent{}},
      {R"({"id": 1, "method": "initialized"})", DiagnosticsInitializedEvent{}},
      {R"({"id": 1, "method": "textDocument/hover"})", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Only the event is computed; the message is not sent through the main loop. That is why one
    // state can serve the whole table and a.scss still has its inserted text in each case.
    EXPECT_EQ(diagnostics_schedule_event_for_message(state, *framing::read_lsp_message(c.message)),
              c.event);
  }
}

}  // namespace
}  // namespace dispatch_test
}  // namespace zavel_lsp_server::dispatch

namespace zavel_lsp_server::dispatch {
namespace document_memo_test {
namespace {

using nlohmann::ordered_json;
using shell_state::LspShellState;
using zavel_parser::instrumentation::PARSE_INSTRUMENTATION;

constexpr std::string_view URI = "file:///w/a.css";

// The outputs `message` makes the main loop write or schedule.
std::vector<scheduled_output::ScheduledLspOutput> handle(LspShellState& state,
                                                         const ordered_json& message) {
  // Returns only the outputs and drops the other effects. Unlike `check` it keeps delays and keys,
  // which diagnostics carry. Dumping and rereading the message takes it through the same reader as
  // real input.
  return handle_lsp_message_scheduled_effects_with_deferral(
             state, *framing::read_lsp_message(message.dump()))
      .outputs;
}

ordered_json notification(std::string_view method, ordered_json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

ordered_json open(std::string_view text) {
  return notification("textDocument/didOpen",
                      {{"textDocument", {{"uri", URI}, {"version", 1}, {"text", text}}}});
}

// Without an edit, contentChanges is left out altogether and only the version moves. With one,
// array() is spelled out because braces around a single JSON value need not produce an array.
ordered_json change(int64_t version, std::optional<ordered_json> edit) {
  ordered_json params = {{"textDocument", {{"uri", URI}, {"version", version}}}};
  if (edit) params["contentChanges"] = ordered_json::array({*edit});
  return notification("textDocument/didChange", std::move(params));
}

// Typing `text` at line 0, character `character`.
ordered_json typed(int64_t character, std::string_view text) {
  // Start and end are the same position, so nothing is replaced and the text is inserted there.
  const ordered_json at = {{"line", 0}, {"character", character}};
  return {{"range", {{"start", at}, {"end", at}}}, {"text", text}};
}

// The steps build on each other in one state: ".a { color: }" gets "b" at column 1 and becomes
// ".ba { color: }", version 3 changes no text, and the space at column 0 gives " .ba { color: }".
// Only the three steps that bring a new text may parse, once each.
TEST(DocumentMemo, EachVersionIsParsedOnceForItsSummaryTierPlanAndDiagnostics) {
  struct Step {
    const char* name;
    ordered_json message;
    uint64_t parses;  // what the step adds
  };
  const Step steps[] = {
      // The summary, the tier plan and the diagnostics of version 1.
      {"open", open(".a { color: }"), 1},
      {"the diagnostics asked for",
       {{"jsonrpc", "2.0"},
        {"id", 1},
        {"method", "zavel/veskStyleDiagnostics"},
        {"params", {{"textDocument", {{"uri", URI}}}}}},
       0},
      // A second schedule: the optimizing-tier feedback too.
      {"an edit", change(2, typed(1, "b")), 1},
      {"a new version without an edit", change(3, std::nullopt), 0},
      {"another edit", change(4, typed(0, " ")), 1},
  };
  LspShellState state;
  // Counting runs only while this optional holds a value. It is cleared again after the loop so
  // that later tests run without it.
  PARSE_INSTRUMENTATION.emplace();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const uint64_t before = PARSE_INSTRUMENTATION->calls;
    handle(state, step.message);
    // The counter runs on through all steps, so the difference belongs to this step alone. A 2
    // would mean that one consumer parsed the text again; a 0 after an edit, that an outdated
    // parse was reused.
    EXPECT_EQ(PARSE_INSTRUMENTATION->calls - before, step.parses);
  }
  PARSE_INSTRUMENTATION.reset();
  EXPECT_EQ(state.document(std::string(URI))->text, " .ba { color: }");
}

TEST(DocumentMemo, ABurstOfEditsEndsWithTheDiagnosticsOfOpeningItsText) {
  // Typed one character at a time after "a{}": the versions between read
  // with diagnostics of their own (a selector without a block, a
  // declaration without a value), the last one with one diagnostic.
  constexpr std::string_view START = "a{}";
  constexpr std::string_view TYPED = " .b { color: } .c { x";
  LspShellState edited;
  handle(edited, open(START));
  std::vector<scheduled_output::ScheduledLspOutput> last;
  // TYPED has 21 characters, so the edits run from version 2 at column 3, right after "a{}", to
  // version 22 at column 23. Byte offsets serve as columns only because the text is ASCII. `last`
  // is overwritten each round and ends with the outputs of the final edit.
  for (std::size_t i = 0; i < TYPED.size(); ++i) {
    last =
        handle(edited, change(static_cast<int64_t>(i) + 2,
                              typed(static_cast<int64_t>(START.size() + i), TYPED.substr(i, 1))));
  }
  LspShellState opened;
  const std::vector<scheduled_output::ScheduledLspOutput> first =
      handle(opened, open(std::string(START) + std::string(TYPED)));

  // What the editor ends with is what was scheduled last under the
  // document's key, which replaces anything earlier still waiting.
  ASSERT_FALSE(last.empty());
  ASSERT_FALSE(first.empty());
  // One side is at version 22 and the other at version 1, so equality also means that the
  // published message does not depend on the version number.
  EXPECT_EQ(last.back().message, first.back().message);
  EXPECT_EQ(last.back().delay_ms, first.back().delay_ms);
  // Without this, two empty lists of diagnostics would pass the comparison above as well.
  EXPECT_FALSE(ordered_json::parse(*first.back().message.body())["params"]["diagnostics"].empty());
  EXPECT_EQ(edited.document(std::string(URI))->text, opened.document(std::string(URI))->text);
  EXPECT_EQ(edited.document(std::string(URI))->style_summary,
            opened.document(std::string(URI))->style_summary);
}

}  // namespace
}  // namespace document_memo_test
}  // namespace zavel_lsp_server::dispatch
