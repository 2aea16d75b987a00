// The diagnostics schedule: what a message or a republish asks of it (a
// schedule event), and what it hands back (publications to write and
// deferred work for the diagnostics worker).
//
// For now the schedule stays idle: it takes every event and schedules
// nothing, so that the message dispatch already derives and hands over the
// events that the tiered publication will act on.
#pragma once

#include "zavel-lsp-server/src/publish_digests.hpp"
#include "zavel-lsp-server/src/query_snapshot.hpp"
#include "zavel-lsp-server/src/scheduled_output.hpp"
#include "zavel-lsp-server/src/services/language_features.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zavel_lsp_server::shell_state {
class LspShellState;
}

namespace zavel_lsp_server::diagnostics_schedule {

/// A document was opened, changed or closed.
struct DiagnosticsDocumentEvent {
  std::string uri{};
  bool closed = false;
  bool text_changed = true;  // false only for an open that brought the text already held
  bool operator==(const DiagnosticsDocumentEvent&) const = default;
};

/// The editor reported changed files, in message order.
struct DiagnosticsWatchedFilesEvent {
  std::vector<std::string> uris{};
  bool operator==(const DiagnosticsWatchedFilesEvent&) const = default;
};

struct DiagnosticsConfigurationChangedEvent {
  bool operator==(const DiagnosticsConfigurationChangedEvent&) const = default;
};

struct DiagnosticsInitializedEvent {
  bool operator==(const DiagnosticsInitializedEvent&) const = default;
};

/// What one message asks the diagnostics schedule to republish.
using DiagnosticsScheduleEvent =
    std::variant<DiagnosticsDocumentEvent, DiagnosticsWatchedFilesEvent,
                 DiagnosticsConfigurationChangedEvent, DiagnosticsInitializedEvent>;

/// The evidence names that annotate one document's diagnostics in each tier.
struct DiagnosticsPipelineTierPlan {
  std::string baseline_evidence{};
  std::string optimizing_evidence{};
  std::optional<std::string> feedback{};  // set when taken from the document's current feedback
  bool operator==(const DiagnosticsPipelineTierPlan&) const = default;
};

/// What the diagnostics worker renders a deferred document from: a snapshot
/// for a style document, the gathered source inputs for a source document.
using DeferredDiagnosticsRenderInputsV0 =
    std::variant<query_snapshot::LspQuerySnapshotV0,
                 services::language_features::LspSourceDiagnosticsRenderInputsV0>;

/// One document's complete diagnostics, left to the diagnostics worker. Moves
/// to the worker; it owns everything it reads.
struct LspDeferredDiagnosticsDispatchV0 {
  std::optional<uint64_t> flush_id{};  // the reactive shadow flush current when prepared
  std::optional<uint64_t> workspace_snapshot_id{};
  DeferredDiagnosticsRenderInputsV0 render_inputs;
  std::string document_uri{};
  std::string coalesce_key{};  // "textDocument/publishDiagnostics:" and the document URI
  DiagnosticsPipelineTierPlan tier_plan{};
  publish_digests::DiagnosticsPublishDigestRegistryV0 publish_digests{};  // a clone
  uint64_t ledger_epoch = 0;  // the republish ledger's when prepared
};

/// A deferred dispatch on its way to the diagnostics worker, with the
/// generation its coalescing key got when it was dispatched: the worker
/// publishes only while that generation is the key's latest.
struct DeferredDiagnosticsWorkV0 {
  LspDeferredDiagnosticsDispatchV0 dispatch;
  uint64_t generation = 0;
};

/// The diagnostics worker's word that it is done with one work item,
/// published or skipped.
struct DeferredDiagnosticsCompletionV0 {
  std::string coalesce_key{};
  uint64_t generation = 0;
};

/// What one schedule produced: publications in publication order, and the
/// documents whose complete diagnostics the worker computes.
struct DiagnosticsScheduleEffectsV0 {
  std::vector<scheduled_output::ScheduledLspOutput> outputs{};
  std::vector<LspDeferredDiagnosticsDispatchV0> deferred_diagnostics{};
};

/// Schedules the diagnostics that `event` calls for, computing them now or,
/// when `allow_deferral` is set, leaving complete lists to the worker. Idle
/// for now: schedules nothing. Main loop only.
DiagnosticsScheduleEffectsV0 run_diagnostics_schedule_effects_with_deferral(
    shell_state::LspShellState& state, const DiagnosticsScheduleEvent& event, bool allow_deferral);

}  // namespace zavel_lsp_server::diagnostics_schedule
