// What the server uses of the language features: telling a document that
// lies inside an installed package (a foreign style document, which the
// server reads but never changes) from the workspace's own, the colour cache
// that the colour handlers share across threads, and the feature handlers.
//
// The handlers here are stand-ins: each answers what its request answers when
// nothing is found, so the runtime's dispatch and replies can be built and
// tested before the features are.
//
// Threads: every handler only reads the view it is given, so the handlers run
// on the main loop and on the query workers alike.
#pragma once

#include "zavel-lsp-server/src/document_state.hpp"
#include "zavel-lsp-server/src/lsp_diagnostic.hpp"
#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/responses.hpp"
#include "zavel-parser/src/spans.hpp"

#include <tl/expected.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_lsp_server::query_view {
class LspQueryReadView;
}

namespace zavel_lsp_server::services::language_features {

using query_view::LspQueryReadView;

/// The package a path lies in below a "node_modules" directory.
struct NodeModulesPackage {
  std::string name{};       // "name" or "@scope/name"
  std::string root_path{};  // the path up to and including the package's directory
  std::string remainder{};  // the rest inside the package, joined with "/"; "." for the root
  bool operator==(const NodeModulesPackage&) const = default;
};

/// The package of the first "node_modules" component of the decoded path
/// `path` (a scope "@s" takes the next component as well); none when no
/// package name follows that component.
std::optional<NodeModulesPackage> node_modules_package_for_path(std::string_view path);

/// Whether `uri` is a "file://" URI of a style module whose decoded path lies
/// inside a package below a "node_modules" directory.
bool is_foreign_style_document_uri(std::string_view uri);

/// The colour entries the colour handlers computed, by document key, as
/// compact JSON text.
using LspDocumentColorCache = std::map<std::string, std::string>;

/// params.textDocument of a feature request.
struct LspTextDocumentIdentifierParams {
  std::optional<std::string> uri{};  // none when no string
  bool operator==(const LspTextDocumentIdentifierParams&) const = default;
};

/// What the feature handlers read of a request's params, read once from
/// their text: each member is none when absent or not of its type.
struct LspFeatureParams {
  LspTextDocumentIdentifierParams text_document{};
  std::optional<protocol::LspPosition> position{};
  std::optional<std::string> operation{};  // "zavel/sdkWorkflow"'s
  bool operator==(const LspFeatureParams&) const = default;
};

/// The params from their JSON text (empty when absent): what is not an
/// object reads as the default record.
LspFeatureParams read_feature_params(std::string_view text);

/// A feature's answer, held until its reply is written: writes the reply's
/// result.
using LspFeatureResult = responses::LspValueWriter;

// The feature handlers, each declared through the one signature they share.
// Each takes the request's params; none fails.
using LspFeatureHandler = LspFeatureResult(const LspQueryReadView& view,
                                           const LspFeatureParams& params);

/// "textDocument/hover": the hover at params.position, or null.
LspFeatureHandler resolve_lsp_hover;
/// "textDocument/definition": the definition locations, or null.
LspFeatureHandler resolve_lsp_definition;
/// "textDocument/codeLens": the code lenses of the document, or null.
LspFeatureHandler resolve_lsp_code_lens;
/// "textDocument/documentLink": the document's links; an empty array for none.
LspFeatureHandler resolve_lsp_document_links;
/// "textDocument/documentColor": the document's colours; an empty array for
/// none.
LspFeatureHandler resolve_lsp_document_color;
/// "workspace/symbol": the symbols matching params.query; an empty array for
/// none.
LspFeatureHandler resolve_lsp_workspace_symbols;
/// "textDocument/completion": the completion list at params.position, or null.
LspFeatureHandler resolve_lsp_completion;
/// "textDocument/references": the reference locations, or null.
LspFeatureHandler resolve_lsp_references;
/// "textDocument/rename": the edits renaming the symbol at params.position to
/// params.newName, or null.
LspFeatureHandler resolve_lsp_rename;
/// "textDocument/prepareRename": the range a rename would replace, or null.
LspFeatureHandler resolve_lsp_prepare_rename;
/// "textDocument/codeAction": the code actions for params.range, or null.
LspFeatureHandler resolve_lsp_code_actions;
/// "zavel/explain": the explain response record, or null.
LspFeatureHandler resolve_lsp_explain;
/// "zavel/explainHoverTrace": the hover trace record, or null.
LspFeatureHandler resolve_lsp_hover_trace;
/// "zavel/veskStyleDiagnostics": `resolve_style_diagnostics_for_uri` of
/// params.textDocument.uri.
LspFeatureHandler resolve_style_diagnostics;
/// "zavel/veskSourceDiagnostics": `resolve_source_diagnostics_for_uri` of
/// params.textDocument.uri.
LspFeatureHandler resolve_source_diagnostics;
/// "zavel/veskCascadeAtPosition": the cascade at params.position, or null.
LspFeatureHandler resolve_cascade_at_position;
/// "zavel/veskStyleContextIndex": the style context index of the document, or
/// null.
LspFeatureHandler resolve_style_context_index;
/// The diagnostics of the style document `uri` names, as the editor is sent
/// them: an empty array when `view` holds no such document or it has no
/// style summary. For now they are the diagnostics of parsing its text in
/// the dialect its path ends in (".sass", ".scss", ".less", else CSS), each
/// an error unless the diagnostics severity setting says otherwise.
std::vector<lsp_diagnostic::LspDiagnosticV0>
resolve_style_diagnostics_for_uri(const LspQueryReadView& view, const std::string& uri);

/// The diagnostics of the source document `uri` names; none for now.
std::vector<lsp_diagnostic::LspDiagnosticV0>
resolve_source_diagnostics_for_uri(const LspQueryReadView& view, const std::string& uri);

/// "textDocument/colorPresentation": the presentations of params.color; an
/// empty array when the colour is missing. Reads no state.
LspFeatureResult resolve_lsp_color_presentation(const LspFeatureParams& params);

/// Whether the document params.textDocument.uri names is known to `view`, has
/// a style summary and has a hover candidate of kind "sassVariableReference":
/// only then can its colours differ from none, so without one the colour
/// request is answered at once with an empty array.
bool document_has_color_reference_candidates(const LspQueryReadView& view,
                                             const LspFeatureParams& params);

enum class ZavelErrorClassV0 : uint8_t {
  Input,
  Workspace,
  Resolution,
  Analysis,
  Transform,
  Unsupported,
  Internal,
  Unknown
};
constexpr std::array<std::string_view, 8> enum_texts(ZavelErrorClassV0) {
  return {"input",     "workspace",   "resolution", "analysis",
          "transform", "unsupported", "internal",   "unknown"};
}

enum class ZavelErrorSeverityV0 : uint8_t { Error, Warning, Information };
constexpr std::array<std::string_view, 3> enum_texts(ZavelErrorSeverityV0) {
  return {"error", "warning", "information"};
}

enum class ZavelErrorRecoverabilityV0 : uint8_t { Retry, UserAction, NotRecoverable };
constexpr std::array<std::string_view, 3> enum_texts(ZavelErrorRecoverabilityV0) {
  return {"retry", "user-action", "not-recoverable"};
}

/// Where an SDK error comes from and what the client can do about it.
struct ZavelErrorContextV0 {
  std::string code{};  // dotted, "workspace.snapshot-mismatch"
  ZavelErrorSeverityV0 severity = ZavelErrorSeverityV0::Error;
  ZavelErrorRecoverabilityV0 recoverability = ZavelErrorRecoverabilityV0::UserAction;
  bool operator==(const ZavelErrorContextV0&) const = default;
};

/// The one error an SDK operation fails with.
struct ZavelErrorV0 {
  ZavelErrorClassV0 error_class = ZavelErrorClassV0::Unknown;
  std::string message{};
  ZavelErrorContextV0 context{};
  bool operator==(const ZavelErrorV0&) const = default;
};

/// An SDK error as it is sent: {"error": …}.
struct ZavelSdkErrorEnvelopeV0 {
  ZavelErrorV0 error{};
  bool operator==(const ZavelSdkErrorEnvelopeV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const ZavelErrorContextV0& context);
void write_json(json_writer::JsonSink& sink, const ZavelErrorV0& error);
void write_json(json_writer::JsonSink& sink, const ZavelSdkErrorEnvelopeV0& envelope);

/// "zavel/sdkWorkflow": the operation's result, or the SDK error it failed
/// with. Until the SDK workspace facade is served, every operation
/// fails as unsupported: "unsupported SDK workflow operation " and
/// params.operation (empty when it is missing or not a string).
tl::expected<LspFeatureResult, ZavelSdkErrorEnvelopeV0>
resolve_lsp_sdk_workflow(const LspQueryReadView& view, const LspFeatureParams& params);

/// What the source diagnostics of one document are rendered from, gathered
/// on the main loop so that a worker can finish them. Empty until source
/// diagnostics are rendered.
struct LspSourceDiagnosticsRenderInputsV0 {};

/// The hover candidates of a document, as "zavel/veskStyleHoverCandidates"
/// answers them.
struct LspStyleHoverCandidatesResult {
  std::string document_uri{};  // as the request's params spell it
  std::optional<std::string> workspace_folder_uri{};
  std::optional<std::string> language{};  // the style summary's; none without one
  std::optional<zavel_parser::spans::ParserPositionV0> query_position{};
  std::vector<document_state::LspStyleHoverCandidate> candidates{};  // in stored order
  bool operator==(const LspStyleHoverCandidatesResult&) const = default;
};

void write_json(json_writer::JsonSink& sink, const LspStyleHoverCandidatesResult& result);

/// The hover candidates at params.position: the document's folder and
/// language when the view knows it, and no candidates.
LspStyleHoverCandidatesResult resolve_style_hover_candidates(const LspQueryReadView& view,
                                                             const LspFeatureParams& params);

}  // namespace zavel_lsp_server::services::language_features
