/*
 * Exercises LspShellState as owner of documents, memos and lanes, together with the two things
 * taken from it. query_snapshot() gives workers a readable copy: documents are shared until the
 * state edits them, the memo cells stay shared, and lanes and counters start afresh. snapshot()
 * gives a plain record for reporting, whose JSON the ShellStateRecord tests pin down to the order
 * of keys. File ids run through many tests: the first file inserted gets 0 and keeps it after its
 * document is removed.
 */
#include "zavel-lsp-server/src/shell_state.hpp"

#include "zavel-lsp-server/src/query_snapshot.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zavel_lsp_server::shell_state {
namespace {

using document_state::LspOptimizingTierFeedback;
using document_state::LspStyleDocumentSummary;
using services::persistent_caches::LspWorkspaceOccurrenceIndexMemo;

// Leaves the version at 0 and the folder, summary and feedback unset; the last record test relies
// on that.
LspTextDocumentState document_at(const std::string& uri, const std::string& text) {
  return {.uri = uri, .language_id = "css", .text = text};
}

template <class Record> std::string compact_json(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  // The unqualified call picks the overload by the record's type, so one helper serves the state,
  // a document and a file change alike.
  write_json(writer, record);
  return writer.take_text();
}

TEST(ShellState, DocumentsAreFoundByAnySpellingOfTheirFile) {
  LspShellState state;
  state.insert_document("file:///w/a.css", document_at("file:///w/a.css", "a{}"));
  // The extra "./" is resolved before the lookup, so documents are keyed by file and not by the
  // exact text of the URI.
  ASSERT_NE(state.document("file:///w/./a.css"), nullptr);
  EXPECT_EQ(state.document("file:///w/./a.css")->text, "a{}");
  EXPECT_EQ(state.document("file:///w/b.css"), nullptr);
  EXPECT_EQ(state.document_for_file_id(0), state.document("file:///w/a.css"));
  // An id that no document has gives null, not a failure.
  EXPECT_EQ(state.document_for_file_id(1), nullptr);
}

TEST(ShellState, ForeignDocumentsAreReadButNeverChanged) {
  LspShellState state;
  const std::string uri = "file:///w/node_modules/pkg/a.css";
  LspTextDocumentState foreign = document_at(uri, "a{}");
  foreign.foreign = true;
  state.insert_document(uri, foreign);
  EXPECT_NE(state.document(uri), nullptr);
  // Null stands for a foreign document and for an unknown one alike, so callers must check before
  // editing; document() tells the two apart.
  EXPECT_EQ(state.document_mut(uri), nullptr);
  EXPECT_EQ(state.document_mut("file:///w/unknown.css"), nullptr);
}

TEST(ShellState, EditsAfterASnapshotLeaveTheSnapshotsDocumentAlone) {
  LspShellState state;
  state.insert_document("file:///w/a.css", document_at("file:///w/a.css", "old"));
  // Kept as a raw pointer to compare identity. The state's document may move to a new copy at the
  // next document_mut, so pointers like this must be fetched again after an edit.
  const LspTextDocumentState* before = state.document("file:///w/a.css");
  const query_snapshot::LspQuerySnapshotV0 snapshot = state.query_snapshot();
  ASSERT_EQ(snapshot.document("file:///w/a.css"), before);  // shared, not copied

  // The snapshot still shares this document, so document_mut first gives the state its own copy.
  // Writing through the shared one would change text that a worker may be reading.
  state.document_mut("file:///w/a.css")->text = "new";
  EXPECT_EQ(snapshot.document("file:///w/a.css")->text, "old");
  EXPECT_EQ(state.document("file:///w/a.css")->text, "new");

  // Once the state is the only owner, edits go in place.
  const LspTextDocumentState* own = state.document("file:///w/a.css");
  EXPECT_EQ(state.document_mut("file:///w/a.css"), own);
}

TEST(ShellState, MemoCachesFilledOnAWorkerAreSeenByTheState) {
  LspShellState state;
  query_snapshot::LspQuerySnapshotV0 snapshot = state.query_snapshot();
  // The lambda is not mutable, so the snapshot is const inside it; the memo cells must be
  // reachable and fillable through a const snapshot.
  std::thread worker([moved = std::move(snapshot)] {
    moved.workspace_occurrence_index_memo_lock().value() = LspWorkspaceOccurrenceIndexMemo{};
    moved.query_document_color_cache()->lock().value().emplace("file:///w/a.css", "[]");
  });
  // The join must come before the checks, so that the worker's writes are finished and visible
  // here.
  worker.join();
  EXPECT_TRUE(state.workspace_occurrence_index_memo_lock().value().has_value());
  // Filling one memo leaves the others empty, as each has its own cell and lock.
  EXPECT_FALSE(state.cascade_narrowing_substrate_memo_lock().value().has_value());
  EXPECT_EQ(state.document_color_cache->lock().value().size(), 1u);
}

TEST(ShellState, SnapshotsCopyTheReadablePartsAndResetTheRest) {
  LspShellState state;
  // The setup moves parts of the state off their start values, so that a copied part and a reset
  // part look different below.
  state.features.hover = false;
  state.insert_document("file:///w/a.css", document_at("file:///w/a.css", "a{}"));
  state.open_document_uris.insert(0);
  state.workspace_runtime_registry.insert("file:///w", "w");
  state.tide_ledger.epoch = 4;
  state.stored_style_workspace_snapshot_revision_hint = 3;
  state.memo_host.emplace();
  state.reverse_dependency_index_memo.emplace();
  state.publish_digests.observer.emplace();
  state.configuration_change_count = 9;
  state.shutdown_requested = true;
  state.tide_republish_lane.generation = 2;
  state.cancellation.cancel("n:1");
  // Cancelled but not yet completed, so when the snapshot is taken the suppressed result is still
  // to be counted.
  const auto token = state.in_flight_requests.register_request("n:2");
  state.in_flight_requests.cancel("n:2");

  const query_snapshot::LspQuerySnapshotV0 snapshot = state.query_snapshot();
  const LspShellState& copy = snapshot.state();
  EXPECT_FALSE(snapshot.query_features().hover);
  EXPECT_EQ(snapshot.query_open_document_uris(), state.open_document_uris);
  EXPECT_NE(snapshot.workspace_folder("file:///w"), nullptr);
  // Folder URIs are matched as they are spelled: the trailing slash makes another key, unlike the
  // "./" in a document's URI.
  EXPECT_EQ(snapshot.workspace_folder("file:///w/"), nullptr);
  EXPECT_EQ(snapshot.query_tide_ledger().epoch, 4u);
  EXPECT_EQ(snapshot.style_workspace_snapshot_revision_hint(), 3u);
  EXPECT_EQ(snapshot.query_file_identity(), state.file_identity);

  EXPECT_FALSE(copy.memo_host.has_value());
  EXPECT_FALSE(copy.reverse_dependency_index_memo.has_value());
  EXPECT_FALSE(copy.publish_digests.observer.has_value());
  // These compare pointers: the copy has its own digest state and its own generation counter, so a
  // change through one side is not seen on the other.
  EXPECT_NE(copy.publish_digests.state, state.publish_digests.state);
  EXPECT_NE(copy.republish_generation, state.republish_generation);
  EXPECT_EQ(copy.configuration_change_count, 0u);
  EXPECT_FALSE(copy.shutdown_requested);
  EXPECT_EQ(copy.tide_republish_lane.generation, 0u);
  EXPECT_TRUE(copy.cancellation.cancelled.empty());
  // The snapshot's in-flight registry is its own: the state's suppressed
  // results are not counted there.
  EXPECT_EQ(token.complete(), request_registry::LspCompletionOutcome::Cancelled);
  EXPECT_EQ(state.in_flight_requests.suppressed_result_count(), 1u);
  EXPECT_EQ(copy.in_flight_requests.suppressed_result_count(), 0u);
}

TEST(ShellState, RemovingADocumentKeepsItsFileIdAndForgetsItsInterface) {
  LspShellState state;
  state.publish_digests.observer.emplace();
  auto& observer = *state.publish_digests.observer;
  const std::string uri = "file:///w/a.css";
  state.insert_document(uri, document_at(uri, "a{}"));
  // Id 0 is the document just inserted, the first file this state has seen.
  state.open_document_uris.insert(0);
  state.module_interface_projections[uri] = {};
  // The first call has nothing to compare with and reports a change; the second sees the same
  // projection and does not.
  EXPECT_TRUE(observer.module_interface_changed(uri, {}));
  EXPECT_FALSE(observer.module_interface_changed(uri, {}));

  const query_snapshot::LspQuerySnapshotV0 snapshot = state.query_snapshot();
  const std::optional<LspTextDocumentState> removed = state.remove_document_uri(uri);
  ASSERT_TRUE(removed.has_value());
  EXPECT_EQ(removed->text, "a{}");
  EXPECT_EQ(snapshot.document(uri)->text, "a{}");  // the snapshot's share survives
  EXPECT_EQ(state.document(uri), nullptr);
  EXPECT_TRUE(state.module_interface_projections.empty());
  // The same projection counts as a change again, which shows that the removal cleared the
  // observer's memory of this URI. Without that, a file that comes back unchanged would look as if
  // nothing had happened.
  EXPECT_TRUE(observer.module_interface_changed(uri, {}));
  // Removal does not touch the open set; the id stays there until something else takes it out.
  EXPECT_EQ(state.open_document_uris.count(0), 1u);
  // Removing twice and removing a file that was never known both answer nullopt, so a caller needs
  // no check beforehand.
  EXPECT_EQ(state.remove_document_uri(uri), std::nullopt);
  EXPECT_EQ(state.remove_document_uri("file:///w/never.css"), std::nullopt);

  state.insert_document(uri, document_at(uri, "b{}"));
  // The returning file gets its old id back, so sets keyed by id, such as open_document_uris,
  // still point at the right file.
  EXPECT_EQ(state.file_identity.file_id_for_uri(uri), 0u);
  EXPECT_EQ(state.document_for_file_id(0)->text, "b{}");
}

TEST(ShellState, RevisionHintMovesPastTheMemoHost) {
  LspShellState state;
  // Reading the hint does not advance it, and the first mark answers 1 as well.
  EXPECT_EQ(state.style_workspace_snapshot_revision_hint(), 1u);
  EXPECT_EQ(state.mark_style_workspace_snapshot_changed(), 1u);
  EXPECT_EQ(state.mark_style_workspace_snapshot_changed(), 2u);
  // The next hint must be above both the last one and the host's revision: after 2 and 7 comes 8.
  state.memo_host.emplace().current_revision = 7;
  EXPECT_EQ(state.mark_style_workspace_snapshot_changed(), 8u);
  // A host that falls behind does not pull the hint back. The last hint, 8, is now the larger, so
  // the next is 9.
  state.memo_host->current_revision = 3;
  EXPECT_EQ(state.mark_style_workspace_snapshot_changed(), 9u);
}

TEST(ShellState, WorkDoneProgressRequestsAreNumberedFromOne) {
  LspShellState state;
  // The pair is the id of the create request and the progress token, both numbered from the same
  // counter.
  EXPECT_EQ(state.allocate_work_done_progress_request(),
            std::make_pair(std::string("zavel-work-done-progress-create-1"),
                           std::string("zavel-workspace-index-1")));
  EXPECT_EQ(state.allocate_work_done_progress_request().second, "zavel-workspace-index-2");
  // Both entries remain because nothing has answered the requests. The map leads from request id
  // to token, which lets an answer be matched to its progress.
  EXPECT_EQ(state.pending_work_done_progress_requests,
            (std::map<std::string, std::string>{
                {"zavel-work-done-progress-create-1", "zavel-workspace-index-1"},
                {"zavel-work-done-progress-create-2", "zavel-workspace-index-2"}}));
}

TEST(ShellState, StandaloneCacheStorageStartsFresh) {
  LspShellState state;
  // Two leftovers that must not survive the call below.
  state.resolution.cache_storage.initialization_log_path = "/l";
  state.resolution.cache_storage.cache_location_mode = 2;
  state.configure_standalone_cache_storage("/cache");
  // The expected record sets the directory and nothing else, so equality shows that the log path
  // and the mode went back to their start values.
  EXPECT_EQ(state.resolution.cache_storage, (services::persistent_caches::LspCacheStorageConfigV0{
                                                .command_line_cache_dir = "/cache"}));
}

TEST(ShellState, APoisonedMemoIsReportedToItsNextHolder) {
  LspShellState state;
  // The exception unwinds through the scope of held. Its release during unwinding marks the memo
  // as poisoned and still frees the lock, otherwise the next line to take it would block.
  EXPECT_THROW(
      {
        const auto held = state.resolver_identity_index_memo_lock();
        held.value().emplace();
        throw std::runtime_error("handler failed");
      },
      std::runtime_error);
  const auto held = state.resolver_identity_index_memo_lock();
  EXPECT_TRUE(held.is_poisoned());
  // Poisoning is only a mark: the value stored before the throw is still there, and the next
  // holder has to decide whether to keep it.
  EXPECT_TRUE(held.value().has_value());
  // The mark stays with the one memo that was held.
  EXPECT_FALSE(state.cascade_narrowing_substrate_memo_lock().is_poisoned());
}

TEST(ShellStateRecord, AFreshStateReportsItsStartValues) {
  // Used for both disown maps. Kinds that have counted nothing are written with 0 and not left
  // out, in alphabetical order.
  const std::string disowns = R"({"diagnosticSettings":0,"documentSet":0,"documentText":0,)"
                              R"("lockfileFingerprint":0,"packageManifest":0,)"
                              R"("resolutionSettings":0,"workspaceFolders":0})";
  // Both lane ages are null because no window is open, which a reader can tell from an age of 0.
  EXPECT_EQ(
      compact_json(LspShellState().snapshot()),
      R"({"shutdownRequested":false,"shouldExit":false,)"
      R"("features":{"definition":true,"hover":true,"completion":true,"references":true,"rename":true},)"
      R"("diagnostics":{"severity":2,"deepAnalysis":false},"resolution":{"packageManifestPaths":[]},)"
      R"("cancelledRequestCount":0,"suppressedDispatchedResultCount":0,)"
      R"("workspaceStyleIndexExhaustedCount":0,"workspaceIndexPendingFileCount":0,)"
      R"("externalSifLockReadCount":0,"externalSifBridgeGenerationCount":0,"documentCount":0,)"
      R"("workspaceFolderCount":0,"configurationChangeCount":0,"watchedFileEventCount":0,)"
      R"("cachedWorkspaceResolutionInputCount":0,)"
      R"("sourceTypeFactCacheTelemetry":{"hitCount":0,"missCount":0,"sidecarHitCount":0,)"
      R"("sidecarRefusedByReason":{},"closureIncompleteByReason":{}},)"
      R"("tideEpoch":0,"tideSifLaneGeneration":0,"tideSifLaneInFlight":false,)"
      R"("tideSifLaneHasDemand":false,"tideRepublishLaneGeneration":0,)"
      R"("tideRepublishLaneInFlight":false,"tideRepublishLaneHasDemand":false,)"
      R"("tideStarvationAlarmCount":0,"tideDisownsTotal":)" +
          disowns + R"(,"tideDisownsOutOfCone":)" + disowns +
          R"(,"tideSifLaneOldestDepositAgeTicks":null,"tideRepublishLaneOldestDepositAgeTicks":null,)"
          R"("documents":[],"workspaceFolders":[],"watchedFileChanges":[]})");
}

TEST(ShellStateRecord, ReadsLanesCountersAndDocumentsOfABusyState) {
  LspShellState state;
  // Inserted out of order on purpose, as the record must list documents by URI. "a.cs" comes
  // before "a.css" because a prefix sorts before the longer string.
  state.insert_document("file:///w/b.css", document_at("file:///w/b.css", "b{}"));
  state.insert_document("file:///w/a.css", document_at("file:///w/a.css", "a{}"));
  state.insert_document("file:///w/a.cs", document_at("file:///w/a.cs", "x"));
  state.workspace_runtime_registry.insert("file:///w", "w");
  state.watched_file_changes.push_back({.uri = "file:///w/c.css", .change_type = 3});
  state.tide_tick = 10;
  state.tide_sif_lane.window_start = 4;
  state.tide_sif_lane.pending = true;
  // One more alarm on the other lane would wrap an unsigned sum round to 0; the total has to stop
  // at the maximum instead.
  state.tide_sif_lane.starvation_alarm_count = std::numeric_limits<uint64_t>::max();
  state.tide_republish_lane.window_start = 12;  // ahead of the clock
  state.tide_republish_lane.in_flight.emplace();
  state.tide_republish_lane.starvation_alarm_count = 1;
  state.tide_disowns_total[static_cast<std::size_t>(tide::TideInputKind::DocumentText)] = 5;
  state.tide_disowns_out_of_cone[static_cast<std::size_t>(tide::TideInputKind::WorkspaceFolders)] =
      1;
  // Both cancelled ids are counted, whichever prefix they carry.
  state.cancellation.cancel("n:1");
  state.cancellation.cancel("s:1");
  const auto token = state.in_flight_requests.register_request("n:2");
  state.in_flight_requests.cancel("n:2");
  // The suppressed result is counted when the request completes, so this has to happen before the
  // record is taken.
  ASSERT_EQ(token.complete(), request_registry::LspCompletionOutcome::Cancelled);

  const LspShellStateSnapshot record = state.snapshot();
  std::vector<std::string> uris;
  for (const LspTextDocumentState& document : record.documents) uris.push_back(document.uri);
  EXPECT_EQ(uris,
            (std::vector<std::string>{"file:///w/a.cs", "file:///w/a.css", "file:///w/b.css"}));
  EXPECT_EQ(record.document_count, 3u);
  EXPECT_EQ(record.cancelled_request_count, 2u);
  EXPECT_EQ(record.suppressed_dispatched_result_count, 1u);
  EXPECT_EQ(record.workspace_folders,
            (std::vector<workspace_folders::LspWorkspaceFolderState>{{"file:///w", "w"}}));
  EXPECT_EQ(record.watched_file_event_count, 1u);
  EXPECT_TRUE(record.tide_sif_lane_has_demand);
  EXPECT_FALSE(record.tide_sif_lane_in_flight);
  // An open window alone is not demand: this lane has a window start and a batch in flight, but
  // nothing pending.
  EXPECT_FALSE(record.tide_republish_lane_has_demand);
  EXPECT_TRUE(record.tide_republish_lane_in_flight);
  // The age is the clock less the window's start: 10 - 4 = 6.
  EXPECT_EQ(record.tide_sif_lane_oldest_deposit_age_ticks, 6u);
  // The start of 12 lies after the clock's 10, so the age is held at 0 where an unsigned
  // subtraction would give a huge number.
  EXPECT_EQ(record.tide_republish_lane_oldest_deposit_age_ticks, 0u);
  EXPECT_EQ(record.tide_starvation_alarm_count, std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(record.tide_disowns_total.at("documentText"), 5u);
  EXPECT_EQ(record.tide_disowns_out_of_cone.at("workspaceFolders"), 1u);
  EXPECT_EQ(compact_json(record.watched_file_changes[0]),
            R"({"uri":"file:///w/c.css","changeType":3})");
}

TEST(ShellStateRecord, WritesADocumentWithItsSummaryAndFeedback) {
  LspTextDocumentState document = document_at("file:///w/a.css", "a{}");
  document.workspace_folder_uri = "file:///w";
  // A negative version must come through with its sign, here and in the feedback below.
  document.version = -1;
  document.diagnostics_schedule_count = 2;
  // The lists not named here stay empty and are written as empty arrays.
  document.style_summary = LspStyleDocumentSummary{.language = "css", .selector_names = {"a"}};
  // The graph comes from the real summarizer, so the expected text also pins its result for this
  // source. Its selector count of 0 is its own finding and has no link to the summary above, which
  // is filled in by hand.
  document.optimizing_tier_feedback = LspOptimizingTierFeedback{
      .document_version = -1,
      .analyzed_graph = zavel_query::style::analyzed_graph::summarize_zavel_query_analyzed_graph(
          "file:///w/a.css", "a{}")};
  EXPECT_EQ(
      compact_json(document),
      R"({"uri":"file:///w/a.css","workspaceFolderUri":"file:///w","languageId":"css",)"
      R"("version":-1,"text":"a{}","styleSummary":{"language":"css","selectorNames":["a"],)"
      R"("customPropertyDeclNames":[],"customPropertyRefNames":[],"sassModuleUseSources":[],)"
      R"("sassModuleForwardSources":[],"diagnosticCount":0},"diagnosticsScheduleCount":2,)"
      R"("optimizingTierFeedback":{"schemaVersion":"0",)"
      R"("product":"zavel-lsp-server.optimizing-tier-feedback","documentVersion":-1,)"
      R"("policy":"hotStyleDiagnosticsPrewarm",)"
      R"("consumer":"diagnosticsPipelineTierPlanAndProviderRequests","analyzedGraph":{)"
      R"("schemaVersion":"0","product":"zavel-query.analyzed-graph","tier":"analyzedGraphV0",)"
      R"("stylePath":"file:///w/a.css","fastFacts":{"schemaVersion":"0",)"
      R"("product":"zavel-query.fast-facts","tier":"fastFactsV0","stylePath":"file:///w/a.css",)"
      R"("language":"css","selectorCount":0,"customPropertyCount":0,"sassSymbolCount":0,)"
      R"("moduleEdgeCount":0,"parserErrorCount":0},"graphKinds":["selectorFacts",)"
      R"("customPropertyFacts","cssModulesFacts","sassModuleFacts"],"nodeCount":0,)"
      R"("edgeCount":0,"cycleCount":0}}})");
  // Missing parts are written as null and not left out, so a reader finds the same keys in each
  // document.
  EXPECT_EQ(compact_json(document_at("file:///w/b.css", "")),
            R"({"uri":"file:///w/b.css","workspaceFolderUri":null,"languageId":"css","version":0,)"
            R"("text":"","styleSummary":null,"diagnosticsScheduleCount":0,)"
            R"("optimizingTierFeedback":null})");
}

}  // namespace
}  // namespace zavel_lsp_server::shell_state
