/*
 * Holds the operations on the server's shared state: changing and removing documents, taking
 * snapshots, and keeping the generation and revision counters. Documents are shared with query
 * snapshots through counted pointers and copied on write, so a change made through document_mut
 * does not reach a snapshot taken earlier. query_snapshot builds a reduced state for queries,
 * while snapshot builds a plain record of settings, counters and documents. The republish lane's
 * generation moves on when changed input makes a running republish out of date.
 */
#include "zavel-lsp-server/src/shell_state.hpp"

#include "zavel-lsp-server/src/query_snapshot.hpp"

#include "base/src/enum_text.hpp"
#include "base/src/saturating.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <limits>

namespace zavel_lsp_server::shell_state {

namespace {

// Makes `document` the only owner of its value, copying it when anything else
// shares it. Snapshots only ever add owners from the main loop, through this
// state, so an owner count of one cannot grow behind our back; the acquire
// fence orders a worker's last reads of a document it released before our
// writes to it. No weak handle to a document is ever made, so strong owners
// are all there is to count.
void make_unique(std::shared_ptr<LspTextDocumentState>& document) {
  if (document.use_count() == 1) {
    std::atomic_thread_fence(std::memory_order_acquire);
    return;
  }
  // The other holders keep the old object unchanged. Any raw pointer taken from `document` before
  // this call still refers to that old object, not to the one the state now holds.
  document = std::make_shared<LspTextDocumentState>(*document);
}

template <class Demand>
std::optional<uint64_t> oldest_deposit_age(const tide::TideLaneV0<Demand>& lane, uint64_t tick) {
  if (!lane.window_start) return std::nullopt;
  // Ticks are unsigned, so a window that starts after `tick` is reported as age 0 instead of
  // wrapping to a huge number. Tick 12 with a start of 9 gives 3.
  return tick > *lane.window_start ? tick - *lane.window_start : 0;
}

std::map<std::string, uint64_t> counts_by_input_kind(const tide::TideInputKindCounts& counts) {
  std::map<std::string, uint64_t> named;
  for (std::size_t kind = 0; kind < counts.size(); ++kind) {
    // The position in the array is the numeric value of the input kind. Kinds with a count of zero
    // are listed too.
    named.emplace(base::enum_text(static_cast<tide::TideInputKind>(kind)), counts[kind]);
  }
  return named;
}

}  // namespace

// Gives null for an unknown URI, for an identity without a document and for a foreign document.
// The pointer must not be kept across a later query_snapshot: from then on the object is shared,
// and writes through the old pointer would show up in the snapshot.
LspTextDocumentState* LspShellState::document_mut(const std::string& uri) {
  const std::optional<LspFileId> id = file_identity.file_id_for_uri(uri);
  if (!id) return nullptr;
  const auto found = documents.find(*id);
  // Foreign documents are turned away before make_unique, so no copy is made for a document that
  // will not be changed.
  if (found == documents.end() || found->second->foreign) return nullptr;
  make_unique(found->second);
  return found->second.get();
}

void LspShellState::insert_document(const std::string& uri, LspTextDocumentState document) {
  const LspFileId id = file_identity.intern_uri(uri).first;
  // An existing entry gets a new object instead of being assigned into, so snapshots that share
  // the old document keep it as it was.
  documents.insert_or_assign(id, std::make_shared<LspTextDocumentState>(std::move(document)));
}

// Takes the document out of the map and returns it by value, or nothing when there is none. The
// URI's file identity is not removed here, so the URI keeps its id if the document is inserted
// again.
std::optional<LspTextDocumentState> LspShellState::remove_document_uri(const std::string& uri) {
  const std::optional<LspFileId> id = file_identity.file_id_for_uri(uri);
  if (!id) return std::nullopt;
  const auto found = documents.find(*id);
  if (found == documents.end()) return std::nullopt;
  std::shared_ptr<LspTextDocumentState> shared = std::move(found->second);
  documents.erase(found);
  // Needed before the move below: if a snapshot still shares the object, moving out of it would
  // empty the document under that snapshot. The map entry is gone by now, so the state's own share
  // does not force a copy.
  make_unique(shared);
  LspTextDocumentState document = std::move(*shared);
  const auto forget_module_interface = [this](const std::string& forgotten) {
    module_interface_projections.erase(forgotten);
    if (publish_digests.observer) publish_digests.observer->forget_module_interface(forgotten);
  };
  forget_module_interface(uri);
  // The document may have been stored under another spelling of the URI with the same identity, so
  // interfaces are forgotten under both.
  forget_module_interface(document.uri);
  return document;
}

// Copies the named members and leaves the rest at their defaults, among them the lanes, the
// cancellations and the in-flight requests. A query that needs another member of the state finds
// it empty until it is added here.
query_snapshot::LspQuerySnapshotV0 LspShellState::query_snapshot() const {
  LspShellState copy;
  copy.features = features;
  copy.diagnostics = diagnostics;
  copy.resolution = resolution;
  copy.file_identity = file_identity;
  // Copies the pointers, not the documents. This raises each owner count above one, which is what
  // makes document_mut copy before the next change.
  copy.documents = documents;
  copy.open_document_uris = open_document_uris;
  copy.workspace_runtime_registry = workspace_runtime_registry;
  copy.tide_ledger = tide_ledger;
  copy.stored_style_workspace_snapshot_revision_hint =
      stored_style_workspace_snapshot_revision_hint;
  // From here on the handles lead to the same cells as the state's own, so a result that a worker
  // stores is not lost with its snapshot.
  copy.document_color_cache = document_color_cache;
  copy.cascade_narrowing_substrate_memo = cascade_narrowing_substrate_memo;
  copy.resolver_identity_index_memo = resolver_identity_index_memo;
  copy.workspace_occurrence_index_memo = workspace_occurrence_index_memo;
  return query_snapshot::LspQuerySnapshotV0(std::move(copy));
}

LspShellStateSnapshot LspShellState::snapshot() const {
  LspShellStateSnapshot record{
      .shutdown_requested = shutdown_requested,
      .should_exit = should_exit,
      .features = features,
      .diagnostics = diagnostics,
      .resolution = resolution,
      .cancelled_request_count = cancellation.cancelled.size(),
      .suppressed_dispatched_result_count = in_flight_requests.suppressed_result_count(),
      .workspace_style_index_exhausted_count = workspace_style_index_exhausted_count,
      .workspace_index_pending_file_count = workspace_index_pending_file_count,
      .external_sif_bridge_generation_count = external_sif_bridge_generation,
      .document_count = documents.size(),
      .workspace_folder_count = workspace_runtime_registry.folders.size(),
      .configuration_change_count = configuration_change_count,
      .watched_file_event_count = watched_file_changes.size(),
      .cached_workspace_resolution_input_count = resolution.workspace_resolution_inputs.size(),
      .source_type_fact_cache_telemetry = source_type_fact_cache_telemetry,
      .tide_epoch = tide_ledger.epoch,
      .tide_sif_lane_generation = tide_sif_lane.generation,
      .tide_sif_lane_in_flight = tide_sif_lane.in_flight.has_value(),
      .tide_sif_lane_has_demand = tide_sif_lane.has_demand(),
      .tide_republish_lane_generation = tide_republish_lane.generation,
      .tide_republish_lane_in_flight = tide_republish_lane.in_flight.has_value(),
      .tide_republish_lane_has_demand = tide_republish_lane.has_demand(),
      .tide_starvation_alarm_count = base::saturating_add(
          tide_sif_lane.starvation_alarm_count, tide_republish_lane.starvation_alarm_count),
      .tide_disowns_total = counts_by_input_kind(tide_disowns_total),
      .tide_disowns_out_of_cone = counts_by_input_kind(tide_disowns_out_of_cone),
      .tide_sif_lane_oldest_deposit_age_ticks = oldest_deposit_age(tide_sif_lane, tide_tick),
      .tide_republish_lane_oldest_deposit_age_ticks =
          oldest_deposit_age(tide_republish_lane, tide_tick),
      .documents = {},
      .workspace_folders = {},
      .watched_file_changes = watched_file_changes,
  };
  record.documents.reserve(documents.size());
  // The map is ordered by file id, which depends on when a URI was first seen; the documents are
  // copied and then sorted so that the record does not depend on it.
  for (const auto& [id, document] : documents) record.documents.push_back(*document);
  // std::string compares bytes as unsigned char: byte-wise, shorter first.
  std::ranges::sort(record.documents, {}, &LspTextDocumentState::uri);
  for (const auto& [uri, folder] : workspace_runtime_registry.folders) {
    record.workspace_folders.push_back({.uri = folder.uri, .name = folder.name});
  }
  return record;
}

void LspShellState::configure_standalone_cache_storage(
    std::optional<std::filesystem::path> cache_dir) {
  // Assigns the whole structure, so a cache location mode set earlier by a configuration change
  // goes back to its default.
  resolution.cache_storage = {.command_line_cache_dir = std::move(cache_dir)};
}

// The id and the token share one number: with the counter at 4, the next pair ends in "create-5"
// and "index-5". The pair is stored by copy before the return moves the strings out.
std::pair<std::string, std::string> LspShellState::allocate_work_done_progress_request() {
  work_done_progress_counter = base::saturating_increment(work_done_progress_counter);
  const std::string number = std::to_string(work_done_progress_counter);
  std::string id = "zavel-work-done-progress-create-" + number;
  std::string token = "zavel-workspace-index-" + number;
  pending_work_done_progress_requests.insert_or_assign(id, token);
  return {std::move(id), std::move(token)};
}

// Calls off the running republish, if there is one, without losing its work: the demand joins what
// is pending, and the disown is counted under the input kind that caused it. With nothing in
// flight, the generation stays the same.
void LspShellState::tide_reopen_republish_window(tide::TideInputKind kind) {
  auto& lane = tide_republish_lane;
  if (lane.in_flight) {
    tide::TideInFlightV0<tide::TideRepublishDemandV0> in_flight = std::move(*lane.in_flight);
    // A moved-from optional still counts as holding a value, so the reset is what frees the lane.
    lane.in_flight.reset();
    lane.generation = base::saturating_increment(lane.generation);
    tide::join_demand(lane.pending, in_flight.demand);
    if (in_flight.window_start) {
      // The earlier start wins, so work that is put back keeps its true waiting time. Starts of 40
      // pending and 35 in flight give 35.
      lane.window_start = lane.window_start ? std::min(*lane.window_start, *in_flight.window_start)
                                            : *in_flight.window_start;
    }
    auto& disowns = tide_disowns_total[static_cast<std::size_t>(kind)];
    disowns = base::saturating_increment(disowns);
  }
  republish_generation->store(lane.generation);
}

uint64_t LspShellState::mark_style_workspace_snapshot_changed() {
  uint64_t hint = stored_style_workspace_snapshot_revision_hint;
  // The new hint has to pass both the stored one and the memo host's revision. With 7 stored and
  // the host at 12 the result is 13; without a host it is 8.
  if (memo_host) hint = std::max(hint, memo_host->current_revision);
  stored_style_workspace_snapshot_revision_hint = base::saturating_increment(hint);
  return stored_style_workspace_snapshot_revision_hint;
}

}  // namespace zavel_lsp_server::shell_state
