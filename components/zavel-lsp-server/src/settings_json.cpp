/*
 * Turns a client's configuration change into updates of the shell state, and writes the settings
 * and the server's initialize result as JSON. read_configuration_params parses the text into
 * parameter records, and did_change_configuration then copies their values into the state group by
 * group. A diagnostics or package manifest change that alters what is stored sets off follow-up
 * work: a republish, or a reload of resolution inputs and a refresh of the held documents. Absent
 * or unrecognised values leave the earlier setting in place. JSON in both directions is driven by
 * constant tables that pair a key with a member.
 */
#include "zavel-lsp-server/src/settings.hpp"

#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/services/persistent_caches.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"
#include "zavel-lsp-server/src/workspace_folders.hpp"

#include "json_record/src/record.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zavel_lsp_server::settings {

using json_record::field;
using json_writer::JsonSink;
using services::query_database::ZavelQueryStylePackageManifestV0;

static constexpr auto FEATURES =
    json_record::table<LspFeatureSettings>(field("definition", &LspFeatureSettings::definition),
                                           field("hover", &LspFeatureSettings::hover),
                                           field("completion", &LspFeatureSettings::completion),
                                           field("references", &LspFeatureSettings::references),
                                           field("rename", &LspFeatureSettings::rename));

// The severity written here is the stored number, while DIAGNOSTIC_PARAMS takes it from the client
// as a word, so the two tables do not mirror each other.
static constexpr auto DIAGNOSTICS = json_record::table<LspDiagnosticSettings>(
    field("severity", &LspDiagnosticSettings::severity),
    field("deepAnalysis", &LspDiagnosticSettings::deep_analysis));

// Lists the manifest paths alone. The manifests' source text, the cache storage and the cached
// workspace inputs live in the same stored settings but stay out of the JSON.
static constexpr auto RESOLUTION = json_record::table<LspResolutionSettings>(
    field("packageManifestPaths", &LspResolutionSettings::package_manifest_paths));

void write_json(JsonSink& sink, const LspFeatureSettings& features) {
  json_record::write_object(sink, features, FEATURES);
}

void write_json(JsonSink& sink, const LspDiagnosticSettings& diagnostics) {
  json_record::write_object(sink, diagnostics, DIAGNOSTICS);
}

void write_json(JsonSink& sink, const LspResolutionSettings& resolution) {
  json_record::write_object(sink, resolution, RESOLUTION);
}

namespace {

// The index of `text` among `texts`, when it is one of them.
template <std::size_t N>
std::optional<std::size_t> text_index(const std::optional<std::string>& text,
                                      const std::array<std::string_view, N>& texts) {
  // An absent text gives the same answer as an unknown one, so callers need a single test to keep
  // the earlier setting.
  if (!text) return std::nullopt;
  for (std::size_t index = 0; index < N; ++index) {
    // The match is exact and case-sensitive: "hint" is found at index 3 of SEVERITIES, "Hint" is
    // not found.
    if (texts[index] == *text) return index;
  }
  return std::nullopt;
}

// The order carries meaning: index plus one is the stored severity and matches the protocol's
// numbering, from 1 for an error to 4 for a hint. Reordering the words would change the severity
// of published diagnostics.
constexpr std::array<std::string_view, 4> SEVERITIES = {"error", "warning", "information", "hint"};
// The index itself is stored as the cache location mode, so "editor" is 0, "workspace" 1 and
// "global" 2. A new word belongs at the end, or the existing modes shift.
constexpr std::array<std::string_view, 3> CACHE_LOCATIONS = {"editor", "workspace", "global"};

// Closes a descriptor when it leaves scope.
struct FileDescriptor {
  // A negative value means there is nothing to close, which is also what a failed open leaves
  // here. One object must stay the single holder of a descriptor, since a copy would close the
  // same number a second time.
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The whole text of the regular file `path`, when it is UTF-8. Anything else
// (a FIFO, a device, a directory) is not read at all: an editor's settings
// may name one, and reading it would block the main loop or never end. The
// descriptor is opened without blocking and checked before any read, so a
// file swapped for a FIFO between the check and the read is refused too.
std::optional<std::string> read_regular_text_file(const std::filesystem::path& path) {
  // O_CLOEXEC keeps the descriptor from leaking into a program that the server may start while the
  // file is open.
  const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) return std::nullopt;
  struct stat metadata {};
  // The type is taken from the open descriptor, not from the path, so it describes the very file
  // that is read below. A symbolic link has been followed by then, so a link to a regular file is
  // accepted.
  if (::fstat(file.fd, &metadata) != 0 || !S_ISREG(metadata.st_mode)) return std::nullopt;
  std::string text;
  // The size is just a hint that saves reallocations. The loop runs to the end of the file, so one
  // that grows or shrinks meanwhile is still read as far as it goes.
  text.reserve(static_cast<std::size_t>(metadata.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.fd, buffer, sizeof buffer);
    if (count == 0) break;
    if (count < 0) {
      // A signal arrived before any bytes did; nothing was consumed, so the same read is tried
      // again.
      if (errno == EINTR) continue;
      // Text gathered so far is dropped, so a caller never gets the front part of a file as if it
      // were the whole.
      return std::nullopt;
    }
    // A read may return less than the buffer holds, so just the counted bytes are taken. A file of
    // 70000 bytes may come as 65536, then 4464, then 0, which ends the loop.
    text.append(buffer, static_cast<std::size_t>(count));
  }
  // The check waits for the whole text because a multi-byte character can be split between two
  // reads, and each half alone would look ill-formed.
  if (zavel_syntax::utf8::find_ill_formed(text)) return std::nullopt;
  return text;
}

std::filesystem::path manifest_path(const std::string& element) {
  constexpr std::string_view FILE_SCHEME = "file://";
  if (!element.starts_with(FILE_SCHEME)) return element;
  return protocol::percent_decode_uri_path(std::string_view(element).substr(FILE_SCHEME.size()))
      .value_or(element);
}

// Reopening the window first puts the demand of a running republish back into the pending demand
// and gives the lane a new generation. The deposit then asks for all documents, because severity
// and deep analysis are held once for the whole state and not per document.
void apply_diagnostic_settings_changed(shell_state::LspShellState& state) {
  state.tide_ledger.advance(tide::TideInputKind::DiagnosticSettings);
  state.tide_reopen_republish_window(tide::TideInputKind::DiagnosticSettings);
  state.tide_republish_lane.deposit({.demand = tide::TideRepublishDemandV0::All{}},
                                    state.tide_tick);
}

// The order matters: the workspace inputs are refreshed before the loop, which takes each
// document's inputs from the state and would otherwise build its indexes from the old manifests.
void apply_resolution_settings_changed(shell_state::LspShellState& state) {
  state.tide_ledger.advance(tide::TideInputKind::ResolutionSettings);
  state.tide_reopen_republish_window(tide::TideInputKind::ResolutionSettings);
  workspace_folders::refresh_workspace_resolution_inputs(state);
  services::persistent_caches::refresh_external_sifs_for_state(state);
  // The URIs are copied out first because the calls in the loop receive the state as mutable, and
  // document_mut can replace the pointers held in the map. No iterator into the map is kept across
  // them.
  std::vector<std::string> uris;
  uris.reserve(state.documents.size());
  for (const auto& [id, document] : state.documents) uris.push_back(document->uri);
  for (const std::string& uri : uris) {
    const document_state::LspTextDocumentState* document = state.document(uri);
    // A URI that no longer finds a document gets inputs loaded without a workspace folder, from
    // the configured manifests.
    const services::query_database::ZavelQueryStyleResolutionInputsV0 inputs =
        document != nullptr ? workspace_folders::resolution_inputs_for_workspace_uri(
                                  state, document->workspace_folder_uri)
                            : workspace_folders::load_lsp_workspace_style_resolution_inputs(
                                  std::nullopt, state.resolution.package_manifests);
    // document_mut gives null for a foreign document, whose indexes are then left alone. It may
    // also swap in a fresh copy when a snapshot shares the document, so `document` must not be
    // used from here on; `inputs` was built beforehand for that reason.
    if (document_state::LspTextDocumentState* own = state.document_mut(uri)) {
      services::persistent_caches::refresh_document_reusable_indexes(*own, inputs);
    }
    // Stands outside the test above, so it runs for foreign documents too.
    services::persistent_caches::refresh_source_type_fact_candidates_for_document(state, uri);
  }
}

}  // namespace

// Merges rather than replaces: a change that carries just "hover": false switches hover off and
// leaves the other four features as they were.
void apply_feature_settings(shell_state::LspShellState& state,
                            const LspFeatureSettingsParams& features) {
  const auto apply = [](const std::optional<bool>& value, bool& setting) {
    if (value) setting = *value;
  };
  apply(features.definition, state.features.definition);
  apply(features.hover, state.features.hover);
  apply(features.completion, state.features.completion);
  apply(features.references, state.features.references);
  apply(features.rename, state.features.rename);
}

// Returns whether a stored value really changed. A client that sends the same settings again gets
// false, which spares the republish of all documents.
bool apply_diagnostic_settings(shell_state::LspShellState& state,
                               const LspDiagnosticSettingsParams& diagnostics) {
  const LspDiagnosticSettings before = state.diagnostics;
  if (const std::optional<std::size_t> severity = text_index(diagnostics.severity, SEVERITIES)) {
    // Turns the zero-based index into the protocol's numbering: "warning" is at index 1 and is
    // stored as 2.
    state.diagnostics.severity = static_cast<uint8_t>(*severity + 1);
  }
  if (diagnostics.deep_analysis) state.diagnostics.deep_analysis = *diagnostics.deep_analysis;
  return state.diagnostics != before;
}

// Replaces the stored manifests as a whole and returns whether paths or contents differ from
// before. The files are read at once, on the calling thread.
bool apply_resolution_settings(shell_state::LspShellState& state,
                               const LspResolutionSettingsParams& resolution) {
  // An absent list changes nothing, whereas a present but empty one goes on and clears the stored
  // manifests.
  if (!resolution.package_manifest_paths) return false;
  std::vector<ZavelQueryStylePackageManifestV0> manifests;
  std::vector<std::string> paths;
  for (const std::string& element : *resolution.package_manifest_paths) {
    const std::filesystem::path path = protocol::normalize_path(manifest_path(element));
    std::optional<std::string> text = read_regular_text_file(path);
    // An unreadable file is left out of both vectors, which keeps them the same length with
    // matching positions. The stored paths are therefore those that were read, not all that the
    // client named.
    if (!text) continue;
    paths.push_back(path.string());
    manifests.push_back({.package_json_path = path.string(), .package_json_source = *text});
  }
  LspResolutionSettings& stored = state.resolution;
  // Contents are compared as well as paths, so resending the same list after a package.json was
  // edited counts as a change. So does the same list in another order.
  if (paths == stored.package_manifest_paths && manifests == stored.package_manifests) {
    return false;
  }
  stored.package_manifest_paths = std::move(paths);
  stored.package_manifests = std::move(manifests);
  return true;
}

// Applies the groups in a fixed order, each one stored before its follow-up work starts. The
// change counter moves for every call, even when no setting differs.
void did_change_configuration(shell_state::LspShellState& state,
                              const LspDidChangeConfigurationParams& params) {
  state.configuration_change_count = base::saturating_increment(state.configuration_change_count);
  const LspZavelSettingsParams& zavel = params.settings.zavel;
  apply_feature_settings(state, zavel.features);
  // Stored ahead of the resolution step, so any refresh started there is handed a state that
  // already has the new mode. A new location alone starts no refresh here.
  if (const std::optional<std::size_t> location =
          text_index(zavel.cache.location, CACHE_LOCATIONS)) {
    state.resolution.cache_storage.cache_location_mode = static_cast<uint8_t>(*location);
  }
  if (apply_diagnostic_settings(state, zavel.diagnostics)) apply_diagnostic_settings_changed(state);
  if (apply_resolution_settings(state, zavel.resolution)) apply_resolution_settings_changed(state);
}

// The parameter records hold optionals where the stored settings hold plain values; that is how
// apply_feature_settings tells a missing key from false.
static constexpr auto FEATURE_PARAMS = json_record::table<LspFeatureSettingsParams>(
    json_record::lenient("definition", &LspFeatureSettingsParams::definition),
    json_record::lenient("hover", &LspFeatureSettingsParams::hover),
    json_record::lenient("completion", &LspFeatureSettingsParams::completion),
    json_record::lenient("references", &LspFeatureSettingsParams::references),
    json_record::lenient("rename", &LspFeatureSettingsParams::rename));

static constexpr auto CACHE_PARAMS = json_record::table<LspCacheSettingsParams>(
    json_record::lenient("location", &LspCacheSettingsParams::location));

static constexpr auto DIAGNOSTIC_PARAMS = json_record::table<LspDiagnosticSettingsParams>(
    json_record::lenient("severity", &LspDiagnosticSettingsParams::severity),
    json_record::lenient("deepAnalysis", &LspDiagnosticSettingsParams::deep_analysis));

static constexpr auto RESOLUTION_PARAMS =
    json_record::table<LspResolutionSettingsParams>(json_record::lenient(
        "packageManifestPaths", &LspResolutionSettingsParams::package_manifest_paths));

static constexpr auto ZAVEL_PARAMS = json_record::table<LspZavelSettingsParams>(
    json_record::lenient("features", &LspZavelSettingsParams::features),
    json_record::lenient("cache", &LspZavelSettingsParams::cache),
    json_record::lenient("diagnostics", &LspZavelSettingsParams::diagnostics),
    json_record::lenient("resolution", &LspZavelSettingsParams::resolution));

static constexpr auto SETTINGS_PARAMS =
    json_record::table<LspSettingsParams>(json_record::lenient("zavel", &LspSettingsParams::zavel));

// The outermost of the nested tables. The text
// {"settings":{"zavel":{"diagnostics":{"severity":"warning"}}}} passes through this one,
// SETTINGS_PARAMS, ZAVEL_PARAMS and DIAGNOSTIC_PARAMS, and ends up as a stored severity of 2.
static constexpr auto CONFIGURATION_PARAMS = json_record::table<LspDidChangeConfigurationParams>(
    json_record::lenient("settings", &LspDidChangeConfigurationParams::settings));

// One overload per parameter type lets the generic reader go down into nested records by type. A
// new nested group needs its own table and overload as well as an entry in its parent's table.
static bool read_lenient_json(json_reader::JsonReader& reader, LspFeatureSettingsParams& params) {
  return json_record::read_lenient_object(reader, params, FEATURE_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader, LspCacheSettingsParams& params) {
  return json_record::read_lenient_object(reader, params, CACHE_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader,
                              LspDiagnosticSettingsParams& params) {
  return json_record::read_lenient_object(reader, params, DIAGNOSTIC_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader,
                              LspResolutionSettingsParams& params) {
  return json_record::read_lenient_object(reader, params, RESOLUTION_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader, LspZavelSettingsParams& params) {
  return json_record::read_lenient_object(reader, params, ZAVEL_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader, LspSettingsParams& params) {
  return json_record::read_lenient_object(reader, params, SETTINGS_PARAMS);
}
static bool read_lenient_json(json_reader::JsonReader& reader,
                              LspDidChangeConfigurationParams& params) {
  return json_record::read_lenient_object(reader, params, CONFIGURATION_PARAMS);
}

LspDidChangeConfigurationParams read_configuration_params(std::string_view text) {
  return json_record::read_lenient_record<LspDidChangeConfigurationParams>(text);
}

using Capabilities = ZavelLspServerCapabilitiesV0;

static constexpr auto COMPLETION_PROVIDER = json_record::table<CompletionProviderCapabilityV0>(
    field("triggerCharacters", &CompletionProviderCapabilityV0::trigger_characters),
    field("resolveProvider", &CompletionProviderCapabilityV0::resolve_provider));
static constexpr auto CODE_ACTION_PROVIDER = json_record::table<CodeActionProviderCapabilityV0>(
    field("codeActionKinds", &CodeActionProviderCapabilityV0::code_action_kinds),
    field("resolveProvider", &CodeActionProviderCapabilityV0::resolve_provider));
static constexpr auto RESOLVE_PROVIDER = json_record::table<ResolveProviderCapabilityV0>(
    field("resolveProvider", &ResolveProviderCapabilityV0::resolve_provider));
static constexpr auto RENAME_PROVIDER = json_record::table<RenameProviderCapabilityV0>(
    field("prepareProvider", &RenameProviderCapabilityV0::prepare_provider));
static constexpr auto WORKSPACE_FOLDERS = json_record::table<WorkspaceFoldersCapabilityV0>(
    field("supported", &WorkspaceFoldersCapabilityV0::supported),
    field("changeNotifications", &WorkspaceFoldersCapabilityV0::change_notifications));
static constexpr auto WORKSPACE = json_record::table<WorkspaceCapabilityV0>(
    field("workspaceFolders", &WorkspaceCapabilityV0::workspace_folders));
// The keys are the protocol's own names for server capabilities. A client looks them up by exact
// spelling, so a changed key would make it treat the feature as not offered.
static constexpr auto CAPABILITIES = json_record::table<Capabilities>(
    field("textDocumentSync", &Capabilities::text_document_sync),
    field("definitionProvider", &Capabilities::definition_provider),
    field("hoverProvider", &Capabilities::hover_provider),
    field("colorProvider", &Capabilities::color_provider),
    field("completionProvider", &Capabilities::completion_provider),
    field("codeActionProvider", &Capabilities::code_action_provider),
    field("referencesProvider", &Capabilities::references_provider),
    field("codeLensProvider", &Capabilities::code_lens_provider),
    field("documentLinkProvider", &Capabilities::document_link_provider),
    field("workspaceSymbolProvider", &Capabilities::workspace_symbol_provider),
    field("renameProvider", &Capabilities::rename_provider),
    field("workspace", &Capabilities::workspace));
static constexpr auto SERVER_INFO =
    json_record::table<ZavelLspServerInfoV0>(field("name", &ZavelLspServerInfoV0::name));
static constexpr auto INITIALIZE_RESULT = json_record::table<ZavelLspInitializeResultV0>(
    field("capabilities", &ZavelLspInitializeResultV0::capabilities),
    field("serverInfo", &ZavelLspInitializeResultV0::server_info));

// These overloads serve the nested records in the same way as the readers above: writing the
// initialize result reaches the capabilities, and from there the single providers, each through
// the overload for its type.
void write_json(JsonSink& sink, const CompletionProviderCapabilityV0& capability) {
  json_record::write_object(sink, capability, COMPLETION_PROVIDER);
}
void write_json(JsonSink& sink, const CodeActionProviderCapabilityV0& capability) {
  json_record::write_object(sink, capability, CODE_ACTION_PROVIDER);
}
void write_json(JsonSink& sink, const ResolveProviderCapabilityV0& capability) {
  json_record::write_object(sink, capability, RESOLVE_PROVIDER);
}
void write_json(JsonSink& sink, const RenameProviderCapabilityV0& capability) {
  json_record::write_object(sink, capability, RENAME_PROVIDER);
}
void write_json(JsonSink& sink, const WorkspaceFoldersCapabilityV0& capability) {
  json_record::write_object(sink, capability, WORKSPACE_FOLDERS);
}
void write_json(JsonSink& sink, const WorkspaceCapabilityV0& capability) {
  json_record::write_object(sink, capability, WORKSPACE);
}
void write_json(JsonSink& sink, const ZavelLspServerCapabilitiesV0& capabilities) {
  json_record::write_object(sink, capabilities, CAPABILITIES);
}
void write_json(JsonSink& sink, const ZavelLspServerInfoV0& server_info) {
  json_record::write_object(sink, server_info, SERVER_INFO);
}
void write_json(JsonSink& sink, const ZavelLspInitializeResultV0& result) {
  json_record::write_object(sink, result, INITIALIZE_RESULT);
}

}  // namespace zavel_lsp_server::settings
