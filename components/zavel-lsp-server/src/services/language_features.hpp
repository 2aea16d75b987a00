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
#include "zavel-parser/src/spans.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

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

// The feature handlers, each declared through the one signature they share.
// Each takes the request's "params" (null when the request has none) and
// reads past members that are missing or of the wrong type; none fails.
using LspFeatureHandler = nlohmann::ordered_json(const LspQueryReadView& view,
                                                 const nlohmann::ordered_json* params);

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
/// "textDocument/colorPresentation": the presentations of params.color; an
/// empty array when the colour is missing. Reads no state.
nlohmann::ordered_json resolve_lsp_color_presentation(const nlohmann::ordered_json* params);

/// Whether the document params.textDocument.uri names is known to `view`, has
/// a style summary and has a hover candidate of kind "sassVariableReference":
/// only then can its colours differ from none, so without one the colour
/// request is answered at once with an empty array.
bool document_has_color_reference_candidates(const LspQueryReadView& view,
                                             const nlohmann::ordered_json* params);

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
                                                             const nlohmann::ordered_json* params);

}  // namespace zavel_lsp_server::services::language_features
