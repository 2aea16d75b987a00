/*
 * Feeds configuration notifications to a bare LspShellState and checks which settings change and
 * which refreshes follow. The helpers dump the settings to text and read them back, so parsing is
 * covered along with applying. A refresh shows in the tide ledger's epoch and stamps, in the
 * republish lane, or in what a document loses. The manifest tests use real files, because the
 * settings name paths and the contents are read from disk. The closing tests check the initialize
 * answer and the declared cache surfaces, which need no state.
 */
#include "zavel-lsp-server/src/settings.hpp"

#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"
#include "zavel-lsp-server/tests/temporary_directory.hpp"

#include "json_writer/src/tree.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include <sys/stat.h>

namespace zavel_lsp_server::settings {
namespace {

using nlohmann::ordered_json;
using shell_state::LspShellState;
using testing_support::TemporaryDirectory;
using testing_support::write_file;

// A configuration notification's params carrying `zavel` as the settings.
ordered_json configuration(ordered_json zavel) {
  // The JSON library turns a braced list into an object when each element is a pair that starts
  // with a string; that is why the braces are doubled at each level.
  return {{"settings", {{"zavel", std::move(zavel)}}}};
}

// `zavel` as a configuration notification's settings are read.
LspZavelSettingsParams zavel_params(const ordered_json& zavel) {
  // Parses without applying, so a test can call one apply function itself and look at the bool it
  // returns.
  return read_configuration_params(configuration(zavel).dump()).settings.zavel;
}

void change_configuration(LspShellState& state, const ordered_json& zavel) {
  did_change_configuration(state, read_configuration_params(configuration(zavel).dump()));
}

uint64_t stamp(const LspShellState& state, tide::TideInputKind kind) {
  // The array is indexed by the enum's number. A stamp holds the epoch that the last change of
  // that input raised.
  return state.tide_ledger.stamps[static_cast<std::size_t>(kind)];
}

TEST(Settings, FeatureSwitchesTakeBooleansOnly) {
  LspShellState state;
  // The string "false" does not switch rename off, and the unknown name x is ignored without
  // spoiling the valid entry beside them.
  change_configuration(state,
                       {{"features", {{"hover", false}, {"rename", "false"}, {"x", false}}}});
  // Comparing the whole struct also shows that the other switches kept their start values.
  EXPECT_EQ(state.features, (LspFeatureSettings{.hover = false}));
}

TEST(Settings, DiagnosticSettingsChangeOnlyOnAKnownValue) {
  struct Case {
    ordered_json diagnostics;
    LspDiagnosticSettings expected;
    // What the apply function returns: whether the settings now differ from before, not whether
    // the notification held any.
    bool is_change;
  };
  // Names map to the protocol's severity numbers, so "error" gives 1 and "hint" gives 4. Matching
  // is case-sensitive and a bare number is not taken, so "Warning" and 1 leave the start value of
  // 2 in place. A value that is not an object is ignored as a whole.
  const Case cases[] = {
      {{{"severity", "error"}}, {.severity = 1}, true},
      {{{"severity", "hint"}}, {.severity = 4}, true},
      {{{"severity", "warning"}}, {}, false},  // the start value
      {{{"severity", "Warning"}}, {}, false},
      {{{"severity", 1}}, {}, false},
      {{{"deepAnalysis", true}}, {.deep_analysis = true}, true},
      {{{"deepAnalysis", "true"}}, {}, false},
      {ordered_json::array(), {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diagnostics.dump());
    LspShellState state;
    EXPECT_EQ(apply_diagnostic_settings(
                  state,
                  zavel_params(ordered_json::object({{"diagnostics", c.diagnostics}})).diagnostics),
              c.is_change);
    EXPECT_EQ(state.diagnostics, c.expected);
  }
}

TEST(Settings, TheSameDiagnosticSettingsTwiceRaiseTheEpochOnce) {
  LspShellState state;
  const ordered_json zavel = {{"diagnostics", {{"severity", "error"}, {"deepAnalysis", true}}}};
  change_configuration(state, zavel);
  EXPECT_EQ(state.tide_ledger.epoch, 1u);
  EXPECT_EQ(stamp(state, tide::TideInputKind::DiagnosticSettings), 1u);
  // The demand covers all documents instead of a cone grown from seed documents.
  EXPECT_EQ(state.tide_republish_lane.pending,
            (tide::TideRepublishDemandV0{.demand = tide::TideRepublishDemandV0::All{}}));
  EXPECT_TRUE(state.tide_republish_lane.window_start.has_value());

  change_configuration(state, zavel);
  EXPECT_EQ(state.tide_ledger.epoch, 1u);
  // The second notification is counted although it changed nothing, so this counter says nothing
  // about refreshes.
  EXPECT_EQ(state.configuration_change_count, 2u);
}

TEST(Settings, ANotificationWithoutOurSectionOnlyCounts) {
  LspShellState state;
  // No settings at all, another server's section only, and settings that are not an object.
  const std::vector<ordered_json> params = {
      ordered_json::object(),
      {{"settings", {{"other", {{"diagnostics", {{"severity", "hint"}}}}}}}},
      {{"settings", 7}}};
  for (const ordered_json& message : params) {
    did_change_configuration(state, read_configuration_params(message.dump()));
  }
  // Empty text reads as params without settings instead of failing. It is the fourth notification,
  // after the three of the loop.
  did_change_configuration(state, read_configuration_params(""));
  shell_state::LspShellStateSnapshot expected = LspShellState().snapshot();
  expected.configuration_change_count = 4;
  // Comparing whole records catches a side effect on any field the record reports.
  EXPECT_EQ(state.snapshot(), expected);
}

TEST(Settings, CacheLocationChangesWithoutAnyRefresh) {
  LspShellState state;
  change_configuration(state, {{"cache", {{"location", "global"}}}});
  EXPECT_EQ(state.resolution.cache_storage.cache_location_mode, 2);
  // An unknown name keeps the earlier value: the mode stays 2 and does not fall back to its start
  // value.
  change_configuration(state, {{"cache", {{"location", "Global"}}}});
  EXPECT_EQ(state.resolution.cache_storage.cache_location_mode, 2);
  EXPECT_EQ(state.tide_ledger.epoch, 0u);
}

TEST(Settings, ADiagnosticsChangeDisownsTheBatchInFlight) {
  LspShellState state;
  using Demand = tide::TideRepublishDemandV0;
  // The lane is busy on both sides: a batch whose window began at 5 is in flight, and newer demand
  // waits in a window that began at 9.
  state.tide_republish_lane.generation = 3;
  state.tide_republish_lane.window_start = 9;
  state.tide_republish_lane.pending = {.demand = Demand::Cone{.seeds = {1}}};
  state.tide_republish_lane.in_flight =
      tide::TideInFlightV0<Demand>{.window_start = 5, .demand = {Demand::Cone{.seeds = {2}}}};
  change_configuration(state, {{"diagnostics", {{"severity", "error"}}}});
  const auto& lane = state.tide_republish_lane;
  EXPECT_FALSE(lane.in_flight.has_value());
  EXPECT_EQ(lane.generation, 4u);
  // The shared atomic has to follow the lane's own number, here from 3 to 4.
  EXPECT_EQ(state.republish_generation->load(), 4u);
  // The disowned batch was never finished, so its start of 5 wins over the waiting 9 and the
  // lane's age still counts from the oldest demand.
  EXPECT_EQ(lane.window_start, 5u);  // the earlier start
  // All covers both cones, seeds 1 and 2, so neither has to be kept beside it.
  EXPECT_EQ(lane.pending, Demand{.demand = Demand::All{}});
  // The disown is counted under the kind of input that caused it.
  EXPECT_EQ(
      state.tide_disowns_total[static_cast<std::size_t>(tide::TideInputKind::DiagnosticSettings)],
      1u);
}

// GoogleTest builds a new fixture for each test, so no test sees another's files.
class ResolutionSettings : public testing::Test {
protected:
  // Takes JSON values instead of strings so that a test can slip in an element of the wrong type.
  ordered_json manifest_paths(std::vector<ordered_json> elements) {
    return {{"resolution", {{"packageManifestPaths", std::move(elements)}}}};
  }
  TemporaryDirectory directory;
};

TEST_F(ResolutionSettings, ReadsTheReadableRegularFilesOnly) {
  const std::filesystem::path manifest = directory.path() / "package.json";
  write_file(manifest, R"({"name":"a"})");
  const std::filesystem::path fifo = directory.path() / "fifo";
  // Opening a fifo for reading blocks until a writer comes, so a reader that opened it without
  // looking at the file type would hang this test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A lone 0xE9 byte is not valid UTF-8, so this regular file can be opened but not taken as text.
  write_file(directory.path() / "latin1.json", "\xe9");
  LspShellState state;
  // Of these seven elements only the first is accepted, and it is given as a URI. The others are
  // skipped one at a time, without voiding the list. /dev/zero has no end, so reading it whole
  // would never finish.
  change_configuration(state, manifest_paths({protocol::path_to_file_uri(manifest), 42,
                                              (directory.path() / "missing.json").string(),
                                              fifo.string(), "/dev/zero", directory.path().string(),
                                              (directory.path() / "latin1.json").string()}));
  const std::string path = protocol::normalize_path(manifest).string();
  EXPECT_EQ(state.resolution.package_manifest_paths, std::vector<std::string>{path});
  ASSERT_EQ(state.resolution.package_manifests.size(), 1u);
  EXPECT_EQ(state.resolution.package_manifests[0].package_json_path, path);
  EXPECT_EQ(state.resolution.package_manifests[0].package_json_source, R"({"name":"a"})");
  EXPECT_EQ(stamp(state, tide::TideInputKind::ResolutionSettings), 1u);
}

TEST_F(ResolutionSettings, AManifestChangedOnDiskIsAChangeAndRefreshesEveryDocument) {
  const std::filesystem::path manifest = directory.path() / "package.json";
  write_file(manifest, "{}");
  LspShellState state;
  const ordered_json zavel = manifest_paths({manifest.string()});
  change_configuration(state, zavel);
  state.insert_document("file:///w/a.css", {.uri = "file:///w/a.css", .text = "a{}"});
  // The feedback serves as a marker: it stays until a refresh passes over the document.
  state.document_mut("file:///w/a.css")->optimizing_tier_feedback =
      document_state::LspOptimizingTierFeedback{.document_version = 1};

  change_configuration(state, zavel);  // nothing changed
  EXPECT_EQ(state.tide_ledger.epoch, 1u);
  EXPECT_TRUE(state.document("file:///w/a.css")->optimizing_tier_feedback.has_value());

  // The settings stay the same and only the file differs, so the change can be found only by
  // reading the manifest again on each notification.
  write_file(manifest, R"({"version":"2"})");
  change_configuration(state, zavel);
  EXPECT_EQ(state.tide_ledger.epoch, 2u);
  EXPECT_EQ(state.resolution.package_manifests.at(0).package_json_source, R"({"version":"2"})");
  const document_state::LspTextDocumentState* document = state.document("file:///w/a.css");
  EXPECT_FALSE(document->optimizing_tier_feedback.has_value());
  EXPECT_TRUE(document->text_hash.has_value());
}

TEST_F(ResolutionSettings, WithoutAnArrayNothingChanges) {
  LspShellState state;
  // A value of the wrong type and a missing key both mean that the list stays as it is.
  for (const ordered_json& resolution :
       {ordered_json{{"packageManifestPaths", "x.json"}}, ordered_json::object()}) {
    EXPECT_FALSE(apply_resolution_settings(
        state, zavel_params(ordered_json::object({{"resolution", resolution}})).resolution));
  }
  // An empty array is a real value, an empty list. It is no change here only because the list was
  // empty before.
  const ordered_json empty = {{"packageManifestPaths", ordered_json::array()}};
  EXPECT_FALSE(apply_resolution_settings(
      state,
      zavel_params(ordered_json::object({{"resolution", empty}})).resolution));  // already empty
}

TEST(Capabilities, InitializeAnswersTheFixedRecord) {
  const ordered_json result = json_writer::to_tree(ZavelLspInitializeResultV0{});
  // Compared as text because that pins the order of the keys as well as the values.
  EXPECT_EQ(
      result.dump(),
      R"({"capabilities":{"textDocumentSync":2,"definitionProvider":true,"hoverProvider":true,)"
      R"("colorProvider":true,"completionProvider":{"triggerCharacters":["'","\"","`",",",".",)"
      R"("$","@","-"],"resolveProvider":false},"codeActionProvider":{"codeActionKinds":)"
      R"(["quickfix","refactor.extract","refactor.inline"],"resolveProvider":false},)"
      R"("referencesProvider":true,"codeLensProvider":{"resolveProvider":false},)"
      R"("documentLinkProvider":{"resolveProvider":false},"workspaceSymbolProvider":true,)"
      R"("renameProvider":{"prepareProvider":true},"workspace":{"workspaceFolders":)"
      R"({"supported":true,"changeNotifications":true}}},"serverInfo":{"name":"zavel-css-vesk"}})");
  // Counts top-level entries only, so the nested workspace record is one of the twelve.
  EXPECT_EQ(result["capabilities"].size(), 12u);
  EXPECT_EQ(current_node_lsp_capability_contract(), ZavelLspServerCapabilitiesV0{});
}

TEST(CacheWriteSurfaces, ADisabledRungDeclaresNoSurface) {
  using Rung = CacheStorageRungV0;
  EXPECT_TRUE(declared_cache_write_surfaces_for_rungs(Rung::Disabled, Rung::Disabled).empty());
  // The first rung belongs to the workspace cache and the second to the bridge's cache; each
  // surface carries its own rung along.
  const std::vector<CacheWriteSurfaceV0> surfaces =
      declared_cache_write_surfaces_for_rungs(Rung::Workspace, Rung::InitializationOptions);
  const std::vector<CacheWriteSurfaceV0> expected = {
      {.kind = CacheWriteSurfaceKindV0::LspWorkspaceCache,
       .cache_directory_names = {"diagnostics-cache-v1", "source-document-index-v1",
                                 "source-type-fact-cache-v1", "workspace-occurrence-shards-v2"},
       .path_pattern = "<workspaceFolder>/.cache/zavel/**",
       .rung = Rung::Workspace},
      {.kind = CacheWriteSurfaceKindV0::BridgeExternalSifCache,
       .cache_directory_names = {"external-sif-v0"},
       .path_pattern =
           "<initializationGlobalStorage>/zavel/workspaces/<bridgeWorkspaceIdentityHash>/**",
       .rung = Rung::InitializationOptions},
  };
  EXPECT_EQ(surfaces, expected);
  // The rungs are judged separately: disabling the first leaves the bridge surface in place, now
  // at index 0.
  const std::vector<CacheWriteSurfaceV0> bridge_only =
      declared_cache_write_surfaces_for_rungs(Rung::Disabled, Rung::Platform);
  ASSERT_EQ(bridge_only.size(), 1u);
  EXPECT_EQ(bridge_only[0].kind, CacheWriteSurfaceKindV0::BridgeExternalSifCache);
}

}  // namespace
}  // namespace zavel_lsp_server::settings
