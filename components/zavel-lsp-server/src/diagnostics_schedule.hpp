// The diagnostics schedule: what a message or a republish asks of it (a
// schedule event), and what it hands back (publications to write and
// deferred work for the diagnostics worker).
//
// Diagnostics go out in two tiers under one coalescing key per document. The
// baseline tier, the diagnostics of a few codes that are cheap and certain, is
// published at once; the optimizing tier, the complete list, follows 200 ms
// later or from the diagnostics worker, so a further edit within that time
// replaces it instead of adding to it. Every diagnostic is annotated with its
// tier and the evidence behind it, and every publication carries a receipt,
// so an array already delivered is not sent again.
//
// Invariant: keeps no state of its own between calls. It changes the shell
// state in four places: a document's schedule count and optimizing-tier
// feedback, the module interface projections, and the memo host.
#pragma once

#include "zavel-lsp-server/src/lsp_diagnostic.hpp"
#include "zavel-lsp-server/src/publish_digests.hpp"
#include "zavel-lsp-server/src/query_snapshot.hpp"
#include "zavel-lsp-server/src/scheduled_output.hpp"
#include "zavel-lsp-server/src/services/language_features.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

using lsp_diagnostic::DiagnosticsPipelineTier;

/// The most style documents whose module interface projection the schedule
/// keeps.
inline constexpr std::size_t MAX_MODULE_INTERFACE_PROJECTIONS = 2048;

/// Baseline for a diagnostic whose code is exactly one of the eight baseline
/// codes (missing modules, selectors, static classes, template prefixes,
/// custom properties, resolved class values and domains); optimizing for
/// anything else.
DiagnosticsPipelineTier diagnostic_pipeline_tier(const lsp_diagnostic::LspDiagnosticV0& diagnostic);

/// `diagnostic` with its data's tier and tier evidence set and, for a
/// baseline diagnostic with `feedback`, its tier feedback.
lsp_diagnostic::LspDiagnosticV0
annotate_diagnostic_pipeline_tier(lsp_diagnostic::LspDiagnosticV0 diagnostic,
                                  DiagnosticsPipelineTier tier, std::string_view evidence,
                                  const std::optional<std::string>& feedback);

/// The publications of the `diagnostics` of `uri`: the baseline list at once
/// and the complete list 200 ms later; the baseline list alone, at once, when
/// it is the complete list; the complete list alone when the baseline is
/// empty. Counts the schedule of the document. Main loop only.
std::vector<scheduled_output::ScheduledLspOutput> publish_tiered_diagnostics_notifications(
    shell_state::LspShellState& state, const std::string& uri,
    const std::vector<lsp_diagnostic::LspDiagnosticV0>& diagnostics);

/// The notification with which the diagnostics worker publishes the complete
/// list of `diagnostics`, annotated with `plan`. Thread-safe.
framing::LspMessageText deferred_full_diagnostics_notification(
    const std::string& uri, const std::vector<lsp_diagnostic::LspDiagnosticV0>& diagnostics,
    const DiagnosticsPipelineTierPlan& plan);

/// The publications of the documents `uris`, in order. With `allow_deferral`,
/// each document is deferred when it can be and computed now otherwise;
/// without it, the style documents are resolved in one wave and the rest now,
/// and nothing is deferred. Main loop only.
DiagnosticsScheduleEffectsV0
diagnostics_effects_for_document_uris(shell_state::LspShellState& state,
                                      const std::vector<std::string>& uris, bool allow_deferral);

/// Schedules the diagnostics that `event` calls for: a document's own, then,
/// for a style document whose text and module interface changed, those of the
/// source and style documents that depend on it; every open document's after
/// a configuration change or initialisation; the changed style documents'
/// and their dependants' after a watched-files change. Main loop only.
DiagnosticsScheduleEffectsV0 run_diagnostics_schedule_effects_with_deferral(
    shell_state::LspShellState& state, const DiagnosticsScheduleEvent& event, bool allow_deferral);

}  // namespace zavel_lsp_server::diagnostics_schedule
