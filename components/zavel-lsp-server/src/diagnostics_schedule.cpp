/*
 * Turns an event on documents, watched files or the configuration into diagnostics to publish and
 * work for a deferred worker. An event first yields a list of document URIs. A document then
 * either sends its baseline diagnostics now and leaves the complete list to a dispatch, or has its
 * diagnostics resolved here and split into an immediate and a delayed output. The outputs of one
 * document share a coalesce key, and their annotations come from a tier plan made after the
 * schedule was counted. The shell state is changed on the way (schedule counts, stored feedback,
 * module interface projections), so the order of the steps matters. The whole run is bracketed by
 * a flush of the observer, when there is one.
 */
#include "zavel-lsp-server/src/diagnostics_schedule.hpp"

#include "zavel-lsp-server/src/document_refresh.hpp"
#include "zavel-lsp-server/src/loop_trace.hpp"
#include "zavel-lsp-server/src/parallel_style_wave.hpp"
#include "zavel-lsp-server/src/responses.hpp"
#include "zavel-lsp-server/src/reverse_dependencies.hpp"
#include "zavel-lsp-server/src/services/diagnostics_preparation.hpp"
#include "zavel-lsp-server/src/services/editor_features.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

#include "base/src/saturating.hpp"
#include "zavel-query/src/style/analyzed_graph.hpp"
#include "zavel-query/src/style/language.hpp"

#include "json_record/src/record.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <functional>
#include <iterator>
#include <set>
#include <utility>

namespace zavel_lsp_server::diagnostics_schedule {

namespace {

using json_writer::JsonSink;
using json_writer::PlainKey;
using lsp_diagnostic::LspDiagnosticV0;
using publish_digests::DiagnosticsPublishTierV0;
using scheduled_output::ScheduledLspOutput;
using shell_state::LspShellState;
using zavel_query::style::analyzed_graph::AnalyzedGraphV0;
namespace features = services::language_features;
namespace preparation = services::diagnostics_preparation;

// Also the prefix of the coalesce keys, whose length `output_documents` uses to cut the URI out
// again.
constexpr std::string_view PUBLISH_DIAGNOSTICS_METHOD = "textDocument/publishDiagnostics";
// How long the complete list is held back after the baseline, which gives a newer output for the
// same document time to take its place.
constexpr uint64_t OPTIMIZING_TIER_DELAY_MS = 200;
// Marks baseline diagnostics whose plan was read from stored feedback instead of a graph asked for
// at that moment.
constexpr std::string_view HOT_STYLE_PREWARM_FEEDBACK = "analyzedGraphV0HotStylePrewarm";

// Compared exactly, hence both spellings of the missing module code. A code not listed here puts
// its diagnostic in the optimizing tier. The array size has to follow the list: with fewer entries
// than the size, the remaining elements are empty views, and an empty code would then count as
// baseline.
constexpr std::array<std::string_view, 8> BASELINE_CODES = {"missingModule",
                                                            "missing-module",
                                                            "missingSelector",
                                                            "missingStaticClass",
                                                            "missingTemplatePrefix",
                                                            "missingCustomProperty",
                                                            "missingResolvedClassValues",
                                                            "missingResolvedClassDomain"};

// Computes a document's diagnostics now: the style or the source handler's.
using ResolveDiagnostics = std::vector<LspDiagnosticV0> (*)(
    const query_view::LspQueryReadView& view, const std::string& uri);

// Decided from the URI alone, so it also answers for a document that the state does not hold.
bool is_style_document_uri(std::string_view uri) {
  return zavel_query::style::language::from_module_path(uri).has_value();
}

// Both handlers share one signature, so callers can pick one per URI and pass it on. It runs only
// if the diagnostics really have to be computed here.
ResolveDiagnostics resolve_for_path(std::string_view uri) {
  return is_style_document_uri(uri) ? features::resolve_style_diagnostics_for_uri
                                    : features::resolve_source_diagnostics_for_uri;
}

// One key per document, whatever the tier, so that the baseline, the complete list and the
// clearing of a document compete for the same slot. For the URI `a.scss` the key is
// `textDocument/publishDiagnostics:a.scss`.
std::string coalesce_key_for(const std::string& uri) {
  return std::string(PUBLISH_DIAGNOSTICS_METHOD) + ":" + uri;
}

// None without an observer, or when the observer has no current flush. Receipts made while a
// schedule runs take their flush id from here, not from a parameter.
std::optional<uint64_t> current_flush_id(const LspShellState& state) {
  const auto& observer = state.publish_digests.observer;
  return observer ? observer->current_flush_id() : std::nullopt;
}

// Read once when a flush begins and again when it completes, because computing the effects in
// between works on the same mutable state.
reactive_shadow::ReactiveShadowGenerationV0 shadow_generation(const LspShellState& state) {
  return {.ledger_epoch = state.tide_ledger.epoch,
          .snapshot_revision_hint = state.style_workspace_snapshot_revision_hint(),
          .republish_generation = state.tide_republish_lane.generation};
}

void trace_elapsed(std::string_view event, const std::string& uri,
                   std::chrono::steady_clock::time_point since) {
  // Checked before the strings are built, so a run without tracing pays nothing for them.
  if (!loop_trace::loop_trace_enabled()) return;
  loop_trace::write_loop_trace(std::string(event) + " uri=" + uri +
                               " took_ms=" + std::to_string(loop_trace::elapsed_ms(since)));
}

// Tier plans.

bool has_current_feedback(const document_state::LspTextDocumentState& document) {
  // Feedback is not removed when the text changes; the version tells whether it still holds.
  // Feedback stored for version 4 is ignored once the document is at version 5.
  return document.optimizing_tier_feedback &&
         document.optimizing_tier_feedback->document_version == document.version;
}

// The baseline evidence names the tier of the graph's fast facts, the optimizing evidence the tier
// of the graph itself.
DiagnosticsPipelineTierPlan style_plan(const AnalyzedGraphV0& graph,
                                       std::optional<std::string> feedback) {
  return {.baseline_evidence = std::string(graph.fast_facts.tier),
          .optimizing_evidence = std::string(graph.tier),
          .feedback = std::move(feedback)};
}

// Fixed names, since no graph is analyzed for a source document. Feedback stays unset, so its
// baseline diagnostics are annotated without any.
DiagnosticsPipelineTierPlan source_plan() {
  return {.baseline_evidence = "sourceSyntaxIndexV0",
          .optimizing_evidence = "workspaceSourceDiagnosticsV0"};
}

// A style document's plan names the tiers of its analyzed graph, read from
// its current feedback when it has one, so that a hot document does not
// summarise its text on every schedule.
DiagnosticsPipelineTierPlan tier_plan_for_uri(const LspShellState& state, const std::string& uri) {
  if (!is_style_document_uri(uri)) return source_plan();
  const document_state::LspTextDocumentState* document = state.document(uri);
  // Without a document there is no text to analyze, so even a style URI falls back to the source
  // plan.
  if (document == nullptr) return source_plan();
  if (has_current_feedback(*document)) {
    return style_plan(document->optimizing_tier_feedback->analyzed_graph,
                      std::string(HOT_STYLE_PREWARM_FEEDBACK));
  }
  // Feedback is none here even though the graph may come straight from the memo: only a graph
  // stored on the document counts as feedback.
  return style_plan(document->memo->style_derivations(uri, document->text).analyzed_graph,
                    std::nullopt);
}

// A style document scheduled more than once gets its analyzed graph computed
// once per version, which later plans then read.
void prewarm_optimizing_tier_feedback_for_hot_style_document(LspShellState& state,
                                                             const std::string& uri) {
  if (!is_style_document_uri(uri)) return;
  document_state::LspTextDocumentState* document = state.document_mut(uri);
  // The count already includes the current schedule. The first schedule raises it from 0 to 1 and
  // stops here; the second raises it to 2 and stores a graph. After that, work is done again only
  // when the version has moved on.
  if (document == nullptr || document->diagnostics_schedule_count <= 1 ||
      has_current_feedback(*document)) {
    return;
  }
  // An object of its own, so that setting the paths below does not rename the graph kept by the
  // memo.
  AnalyzedGraphV0 graph = document->memo->style_derivations(uri, document->text).analyzed_graph;
  // Named as this schedule names the document, which the memo may have
  // been first asked for under another spelling of its URI.
  graph.style_path = graph.fast_facts.style_path = uri;
  // The version is stored with the graph because `has_current_feedback` relies on it to recognise
  // feedback that an edit has outdated.
  document->optimizing_tier_feedback = document_state::LspOptimizingTierFeedback{
      .document_version = document->version, .analyzed_graph = std::move(graph)};
}

// Counts first and prewarms second, since the prewarm reads the new count. Call it once per
// published schedule of a document, and before making the plan that annotates its diagnostics. The
// count stops at its maximum instead of wrapping to 0, which would make a hot document look new.
// Without a document, both steps do nothing.
void count_schedule_and_prewarm(LspShellState& state, const std::string& uri) {
  if (document_state::LspTextDocumentState* document = state.document_mut(uri)) {
    document->diagnostics_schedule_count =
        base::saturating_increment(document->diagnostics_schedule_count);
  }
  prewarm_optimizing_tier_feedback_for_hot_style_document(state, uri);
}

// Annotated lists.

LspDiagnosticV0 annotate_with_plan(const LspDiagnosticV0& diagnostic, DiagnosticsPipelineTier tier,
                                   const DiagnosticsPipelineTierPlan& plan) {
  // Feedback goes with the baseline tier only; the optimizing tier is annotated with its evidence
  // alone.
  if (tier == DiagnosticsPipelineTier::Baseline) {
    return annotate_diagnostic_pipeline_tier(diagnostic, tier, plan.baseline_evidence,
                                             plan.feedback);
  }
  return annotate_diagnostic_pipeline_tier(diagnostic, tier, plan.optimizing_evidence,
                                           std::nullopt);
}

// Keeps the order of the input and drops what is not baseline. Given one `missingModule` and one
// diagnostic without a code, it returns one entry where `full_list` returns two.
std::vector<LspDiagnosticV0> baseline_list(const std::vector<LspDiagnosticV0>& diagnostics,
                                           const DiagnosticsPipelineTierPlan& plan) {
  std::vector<LspDiagnosticV0> list;
  for (const LspDiagnosticV0& diagnostic : diagnostics) {
    if (diagnostic_pipeline_tier(diagnostic) == DiagnosticsPipelineTier::Baseline) {
      list.push_back(annotate_with_plan(diagnostic, DiagnosticsPipelineTier::Baseline, plan));
    }
  }
  return list;
}

// Annotates each diagnostic by its own tier, so baseline entries come out exactly as in
// `baseline_list`. That is what lets the two lists be compared to find out whether anything of the
// optimizing tier is there.
std::vector<LspDiagnosticV0> full_list(const std::vector<LspDiagnosticV0>& diagnostics,
                                       const DiagnosticsPipelineTierPlan& plan) {
  std::vector<LspDiagnosticV0> list;
  list.reserve(diagnostics.size());
  for (const LspDiagnosticV0& diagnostic : diagnostics) {
    list.push_back(annotate_with_plan(diagnostic, diagnostic_pipeline_tier(diagnostic), plan));
  }
  return list;
}

// Outputs.

// The notification for `uri` whose diagnostics array `write_diagnostics`
// writes.
framing::LspMessageText
publish_diagnostics_message(const std::string& uri,
                            const std::function<void(JsonSink&)>& write_diagnostics) {
  return responses::lsp_notification_text(PUBLISH_DIAGNOSTICS_METHOD, [&](JsonSink& sink) {
    sink.begin_object();
    json_record::write_member(sink, PlainKey("uri"), uri);
    sink.key(PlainKey("diagnostics"));
    write_diagnostics(sink);
    sink.end_object();
  });
}

framing::LspMessageText
publish_diagnostics_notification(const std::string& uri,
                                 const std::vector<LspDiagnosticV0>& diagnostics) {
  return publish_diagnostics_message(
      uri, [&](JsonSink& sink) { json_record::write_value(sink, diagnostics); });
}

// The array is written once, as text: its digest is of that text, and the
// message carries the same text.
ScheduledLspOutput tier_output(const LspShellState& state, const std::string& uri,
                               const std::vector<LspDiagnosticV0>& diagnostics,
                               DiagnosticsPublishTierV0 tier, bool optimizing) {
  const std::string text = lsp_diagnostic::diagnostics_text(diagnostics);
  // The receipt is made from the same text that the message carries, under the flush current at
  // this moment.
  ScheduledLspOutput output{.coalesce_key = coalesce_key_for(uri),
                            .publish_receipt = state.publish_digests.tier_receipt_for_shadow_flush(
                                uri, tier, text, optimizing, current_flush_id(state))};
  // A text that is not UTF-8 gets no receipt and cannot be sent. Its message
  // is written from the diagnostics, so that it fails as any such message
  // does, in the serialiser's words: the text itself would not even parse.
  output.message =
      output.publish_receipt
          ? publish_diagnostics_message(uri, [&](JsonSink& sink) { sink.raw_value(text); })
          : publish_diagnostics_notification(uri, diagnostics);
  return output;
}

// `optimizing` is true when the list is already the complete one, and false when a delayed output
// or the worker still has to follow.
ScheduledLspOutput immediate_tier_output(const LspShellState& state, const std::string& uri,
                                         const std::vector<LspDiagnosticV0>& diagnostics,
                                         bool optimizing) {
  return tier_output(state, uri, diagnostics, DiagnosticsPublishTierV0::Immediate, optimizing);
}

// Written unless another output under the document's key comes within the
// delay.
ScheduledLspOutput deferred_tier_output(const LspShellState& state, const std::string& uri,
                                        const std::vector<LspDiagnosticV0>& diagnostics) {
  // Text and receipt are made now, from the state of this schedule; only the writing waits.
  ScheduledLspOutput output =
      tier_output(state, uri, diagnostics, DiagnosticsPublishTierV0::Deferred, true);
  output.delay_ms = OPTIMIZING_TIER_DELAY_MS;
  return output;
}

// An empty list makes the editor drop what it shows for the document. As it uses the document's
// key and has no delay, it also takes the place of a complete list still waiting to be written.
ScheduledLspOutput clear_output(const LspShellState& state, const std::string& uri) {
  return {.coalesce_key = coalesce_key_for(uri),
          .publish_receipt = state.publish_digests.clear_document_receipt(uri),
          .message = publish_diagnostics_notification(uri, {})};
}

// Appends in order, so the outputs of the document that caused the event stay ahead of those of
// its dependants.
void append_effects(DiagnosticsScheduleEffectsV0& effects, DiagnosticsScheduleEffectsV0 more) {
  std::ranges::move(more.outputs, std::back_inserter(effects.outputs));
  std::ranges::move(more.deferred_diagnostics, std::back_inserter(effects.deferred_diagnostics));
}

// Deferral: only the baseline tier is published now; the worker publishes
// the complete list. None when the document cannot be deferred.
std::optional<DiagnosticsScheduleEffectsV0> deferred_diagnostics_for_uri(LspShellState& state,
                                                                         const std::string& uri) {
  const bool is_style = is_style_document_uri(uri);
  std::optional<preparation::LspPreparedDeferredDiagnosticsV0> prepared =
      is_style
          ? preparation::prepare_deferred_style_diagnostics_for_uri(state, uri,
                                                                    tier_plan_for_uri(state, uri))
          : preparation::prepare_deferred_source_diagnostics_for_uri(state, uri, source_plan());
  // Left before anything is counted: the caller then falls back to
  // `publish_tiered_diagnostics_notifications`, which counts the schedule itself. Counting earlier
  // would count one schedule twice and make a document hot on its first.
  if (!prepared) return std::nullopt;
  count_schedule_and_prewarm(state, uri);
  // Made again: the prewarm may have given the document feedback.
  DiagnosticsPipelineTierPlan plan = tier_plan_for_uri(state, uri);
  std::vector<LspDiagnosticV0> baseline = baseline_list(prepared->immediate_diagnostics, plan);
  // The dispatch carries the same key and plan as the output below, so the worker's list replaces
  // the baseline and is annotated consistently with it.
  prepared->dispatch.coalesce_key = coalesce_key_for(uri);
  prepared->dispatch.tier_plan = std::move(plan);
  DiagnosticsScheduleEffectsV0 effects;
  // A style document's baseline goes out even when empty, so that the
  // editor drops what an earlier version showed before the worker is done.
  if (is_style || !baseline.empty()) {
    effects.outputs.push_back(immediate_tier_output(state, uri, baseline, false));
  }
  // Added even when no baseline went out, as for a source document without baseline diagnostics;
  // the dispatch is then its only effect.
  effects.deferred_diagnostics.push_back(std::move(prepared->dispatch));
  return effects;
}

// The publications of one document that is not being closed.
DiagnosticsScheduleEffectsV0 publish_document(LspShellState& state, const std::string& uri,
                                              bool allow_deferral, ResolveDiagnostics resolve) {
  if (allow_deferral) {
    if (std::optional<DiagnosticsScheduleEffectsV0> deferred =
            deferred_diagnostics_for_uri(state, uri)) {
      return std::move(*deferred);
    }
  }
  // Resolving is the costly part and happens only here, after deferral was not allowed or not
  // possible.
  return {.outputs = publish_tiered_diagnostics_notifications(state, uri, resolve(state, uri))};
}

// Module interfaces.

std::optional<services::editor_features::ZavelQueryModuleInterfaceChangeProjectionV0>
module_interface_projection(const LspShellState& state, const std::string& uri) {
  const document_state::LspTextDocumentState* document = state.document(uri);
  if (document == nullptr) return std::nullopt;
  return services::editor_features::summarize_zavel_query_module_interface_change_projection(
      uri, document->text);
}

// Stores the module interface projection of the style document `uri`; false
// when it equals the one stored, so that its dependants need nothing new.
// True without a document to project.
bool store_module_interface_projection(LspShellState& state, const std::string& uri) {
  // Without a document nothing can be compared, and the answer is "changed", so that dependants
  // are refreshed rather than left stale.
  auto projection = module_interface_projection(state, uri);
  if (!projection) return true;
  auto& projections = state.module_interface_projections;
  const auto stored = projections.find(uri);
  if (stored != projections.end() && stored->second == *projection) return false;
  // The comparison has a side effect: asked again with the same text, the function would answer
  // false. Callers must ask once per change and keep the answer.
  projections.insert_or_assign(uri, std::move(*projection));
  // Evicts from the front of the map, skipping the entry just stored. A document whose projection
  // was evicted counts as changed at its next edit, which costs a needless republication but
  // misses none.
  while (projections.size() > MAX_MODULE_INTERFACE_PROJECTIONS) {
    auto evicted = projections.begin();
    if (evicted->first == uri) ++evicted;
    projections.erase(evicted);
  }
  return true;
}

// Events.

// A watched file's republication: a style document with its dependants, and
// what a resolution configuration file governs.
std::vector<std::string> watched_file_republish_uris(const LspShellState& state,
                                                     const std::string& uri) {
  // A file that is neither a style document nor a resolution configuration has nothing to
  // republish.
  if (!is_style_document_uri(uri)) {
    if (!document_refresh::is_resolution_config_document_uri(uri)) return {};
    return reverse_dependencies::document_uris_for_resolution_config_change_diagnostics(state, uri);
  }
  std::vector<std::string> uris{uri};
  std::ranges::move(reverse_dependencies::source_uris_for_style_change_projection(state, uri),
                    std::back_inserter(uris));
  std::ranges::move(reverse_dependencies::peer_style_document_uris(state, uri),
                    std::back_inserter(uris));
  return uris;
}

// A set, because several watched files can lead to the same document: if two changed styles share
// one dependant source, that source is published once. It also makes the order that of the URIs,
// not of the events.
std::set<std::string> watched_files_republish_uris(const LspShellState& state,
                                                   const DiagnosticsWatchedFilesEvent& event) {
  std::set<std::string> uris;
  for (const std::string& uri : event.uris) {
    std::ranges::move(watched_file_republish_uris(state, uri), std::inserter(uris, uris.end()));
  }
  return uris;
}

std::vector<std::string> open_document_uris(const LspShellState& state) {
  std::vector<std::string> uris;
  for (const file_identity::LspFileId id : state.open_document_uris) {
    // An open id without a document is passed over.
    if (const document_state::LspTextDocumentState* document = state.document_for_file_id(id)) {
      uris.push_back(document->uri);
    }
  }
  return uris;
}

DiagnosticsScheduleEffectsV0 document_event_effects(LspShellState& state,
                                                    const DiagnosticsDocumentEvent& event,
                                                    bool allow_deferral) {
  const std::string& uri = event.uri;
  auto started = std::chrono::steady_clock::now();
  DiagnosticsScheduleEffectsV0 effects;
  if (event.closed) {
    effects.outputs.push_back(clear_output(state, uri));
  } else {
    effects = publish_document(state, uri, allow_deferral, resolve_for_path(uri));
  }
  trace_elapsed("sched-own-doc", uri, started);
  // Closing does not end the work: a closed style document whose event reports changed text still
  // goes on to its dependants.
  if (!is_style_document_uri(uri) || !event.text_changed) return effects;

  started = std::chrono::steady_clock::now();
  // Asked once and kept for both fan-outs below, since a second call would find the projection
  // just stored and report no change.
  const bool interface_changed = store_module_interface_projection(state, uri);
  if (interface_changed) {
    for (const std::string& source :
         reverse_dependencies::scoped_source_republish_uris_for_style_change(state, uri)) {
      append_effects(effects, publish_document(state, source, allow_deferral,
                                               features::resolve_source_diagnostics_for_uri));
    }
  }
  trace_elapsed("sched-source-fanout", uri, started);

  started = std::chrono::steady_clock::now();
  if (interface_changed) {
    // Peers are published directly, without a look at their own dependants, so the fan-out goes
    // one step deep and cannot run in circles.
    for (const std::string& peer : reverse_dependencies::peer_style_document_uris(state, uri)) {
      append_effects(effects,
                     publish_document(state, peer, allow_deferral, resolve_for_path(peer)));
    }
  }
  trace_elapsed("sched-peer-fanout", uri, started);
  return effects;
}

// The documents a schedule may change, as the shadow flush records them.
std::set<std::string> shadow_affected_targets(LspShellState& state,
                                              const DiagnosticsScheduleEvent& event) {
  if (const auto* document = std::get_if<DiagnosticsDocumentEvent>(&event)) {
    std::set<std::string> targets{document->uri};
    if (!is_style_document_uri(document->uri) || !document->text_changed) return targets;
    // Asks the digests instead of `store_module_interface_projection`, which would store the new
    // projection and make the schedule that follows see no change.
    const std::optional<bool> changed =
        state.publish_digests.reactive_shadow_module_interface_changed(
            document->uri, module_interface_projection(state, document->uri));
    // Only a known "unchanged" stops here; an unknown answer is treated as a change and includes
    // the dependants.
    if (changed == false) return targets;
    std::ranges::move(
        reverse_dependencies::scoped_source_republish_uris_for_style_change(state, document->uri),
        std::inserter(targets, targets.end()));
    std::ranges::move(reverse_dependencies::peer_style_document_uris(state, document->uri),
                      std::inserter(targets, targets.end()));
    return targets;
  }
  if (const auto* watched = std::get_if<DiagnosticsWatchedFilesEvent>(&event)) {
    return watched_files_republish_uris(state, *watched);
  }
  // The remaining events concern all open documents, as in `event_effects`.
  const std::vector<std::string> open = open_document_uris(state);
  return {open.begin(), open.end()};
}

// The documents whose diagnostics `effects` publishes or defers. Every
// output of the schedule is a publication under its document's key.
std::set<std::string> output_documents(const DiagnosticsScheduleEffectsV0& effects) {
  std::set<std::string> documents;
  for (const ScheduledLspOutput& output : effects.outputs) {
    assert(output.coalesce_key && "a publication has its document's key");
    // Undoes `coalesce_key_for`: the method name has 31 characters and the colon one, so the URI
    // starts at index 32.
    documents.insert(output.coalesce_key->substr(PUBLISH_DIAGNOSTICS_METHOD.size() + 1));
  }
  // A deferred document may have a baseline output as well; the set keeps it once.
  for (const LspDeferredDiagnosticsDispatchV0& dispatch : effects.deferred_diagnostics) {
    documents.insert(dispatch.document_uri);
  }
  return documents;
}

DiagnosticsScheduleEffectsV0
event_effects(LspShellState& state, const DiagnosticsScheduleEvent& event, bool allow_deferral) {
  if (const auto* document = std::get_if<DiagnosticsDocumentEvent>(&event)) {
    return document_event_effects(state, *document, allow_deferral);
  }
  if (const auto* watched = std::get_if<DiagnosticsWatchedFilesEvent>(&event)) {
    const std::set<std::string> uris = watched_files_republish_uris(state, *watched);
    return diagnostics_effects_for_document_uris(state, {uris.begin(), uris.end()}, allow_deferral);
  }
  // A configuration change or the start of the session.
  return diagnostics_effects_for_document_uris(state, open_document_uris(state), allow_deferral);
}

}  // namespace

// Looks at the code alone, not at severity or message. A diagnostic without a code belongs to the
// optimizing tier.
DiagnosticsPipelineTier diagnostic_pipeline_tier(const LspDiagnosticV0& diagnostic) {
  return diagnostic.code &&
                 std::ranges::find(BASELINE_CODES, *diagnostic.code) != BASELINE_CODES.end()
             ? DiagnosticsPipelineTier::Baseline
             : DiagnosticsPipelineTier::Optimizing;
}

// Works on its own copy and returns it. Feedback given for the optimizing tier is ignored, and a
// feedback value already in the data is left as it was.
LspDiagnosticV0 annotate_diagnostic_pipeline_tier(LspDiagnosticV0 diagnostic,
                                                  DiagnosticsPipelineTier tier,
                                                  std::string_view evidence,
                                                  const std::optional<std::string>& feedback) {
  diagnostic.data.pipeline_tier = tier;
  diagnostic.data.pipeline_tier_evidence = std::string(evidence);
  if (tier == DiagnosticsPipelineTier::Baseline && feedback) {
    diagnostic.data.pipeline_tier_feedback = *feedback;
  }
  return diagnostic;
}

// Of three diagnostics with one in the baseline, that one goes out at once and all three after 200
// ms. With none in the baseline, only the delayed list goes out. An empty input makes both lists
// empty and equal, so a single immediate output clears the document.
std::vector<ScheduledLspOutput>
publish_tiered_diagnostics_notifications(LspShellState& state, const std::string& uri,
                                         const std::vector<LspDiagnosticV0>& diagnostics) {
  // Before the plan is made, so that the schedule that makes a style document hot already uses its
  // feedback.
  count_schedule_and_prewarm(state, uri);
  const DiagnosticsPipelineTierPlan plan = tier_plan_for_uri(state, uri);
  const std::vector<LspDiagnosticV0> baseline = baseline_list(diagnostics, plan);
  const std::vector<LspDiagnosticV0> full = full_list(diagnostics, plan);
  // Nothing of the optimizing tier: the baseline is the complete list.
  if (baseline == full) return {immediate_tier_output(state, uri, baseline, true)};
  std::vector<ScheduledLspOutput> outputs;
  if (!baseline.empty()) outputs.push_back(immediate_tier_output(state, uri, baseline, false));
  outputs.push_back(deferred_tier_output(state, uri, full));
  return outputs;
}

// Needs the plan from the dispatch and no shell state, so the complete list can be written away
// from the state it was scheduled from. It makes no receipt.
framing::LspMessageText
deferred_full_diagnostics_notification(const std::string& uri,
                                       const std::vector<LspDiagnosticV0>& diagnostics,
                                       const DiagnosticsPipelineTierPlan& plan) {
  return publish_diagnostics_notification(uri, full_list(diagnostics, plan));
}

DiagnosticsScheduleEffectsV0
diagnostics_effects_for_document_uris(LspShellState& state, const std::vector<std::string>& uris,
                                      bool allow_deferral) {
  DiagnosticsScheduleEffectsV0 effects;
  // With deferral, documents are handled one at a time, as each may become a dispatch; without it,
  // style documents can be resolved together in a wave first.
  if (allow_deferral) {
    for (const std::string& uri : uris) {
      append_effects(effects, publish_document(state, uri, true, resolve_for_path(uri)));
    }
    return effects;
  }
  // Created on first use and kept in the state, so later waves get the same host.
  if (!state.memo_host) state.memo_host.emplace();
  parallel_style_wave::ResolvedParallelStyleWaveV0 wave =
      parallel_style_wave::resolved_parallel_style_wave_targets_with_host(state, uris,
                                                                          *state.memo_host);
  for (std::size_t index = 0; index < uris.size(); ++index) {
    const std::string& uri = uris[index];
    // The wave's results are keyed by position in `uris`, so the list must not be reordered
    // between the two steps. What the wave did not resolve is resolved here, and outputs follow
    // the order of `uris` either way.
    const auto resolved = wave.find(index);
    const std::vector<LspDiagnosticV0> diagnostics =
        resolved != wave.end() ? std::move(resolved->second) : resolve_for_path(uri)(state, uri);
    std::ranges::move(publish_tiered_diagnostics_notifications(state, uri, diagnostics),
                      std::back_inserter(effects.outputs));
  }
  return effects;
}

DiagnosticsScheduleEffectsV0 run_diagnostics_schedule_effects_with_deferral(
    LspShellState& state, const DiagnosticsScheduleEvent& event, bool allow_deferral) {
  // The flush has to begin before any output is made, because the receipts ask the observer for
  // its current flush id.
  auto& observer = state.publish_digests.observer;
  const std::optional<uint64_t> flush_id =
      observer ? observer->begin_flush(shadow_generation(state)) : std::nullopt;
  std::set<std::string> affected_targets;
  // Taken before the effects are computed, since those change the state, and skipped without a
  // flush because only the flush record uses it.
  if (flush_id) affected_targets = shadow_affected_targets(state, event);
  DiagnosticsScheduleEffectsV0 effects = event_effects(state, event, allow_deferral);
  // Called without a flush id too. The output documents are read from `effects` here, while it is
  // still whole, before it goes to the caller.
  state.publish_digests.complete_reactive_shadow_flush(
      {.flush_id = flush_id,
       .output_documents = output_documents(effects),
       .affected_targets = std::move(affected_targets),
       .generation = shadow_generation(state)});
  return effects;
}

}  // namespace zavel_lsp_server::diagnostics_schedule
