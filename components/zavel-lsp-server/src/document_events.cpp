/*
 * Builds document records, edits their text in place and clears what was cached about paths. A new
 * record has its reusable indexes computed before it is returned, so a caller can store it ready
 * to read. An edit takes both of its offsets from the text as it stands before that edit, then
 * replaces the bytes between them.
 */
#include "zavel-lsp-server/src/document_events.hpp"

#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/services/language_features.hpp"
#include "zavel-lsp-server/src/services/persistent_caches.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

#include "zavel-resolver/src/style_identity.hpp"

#include <utility>

namespace zavel_lsp_server::document_events {

using document_state::LspTextDocumentState;

LspTextDocumentState lsp_text_document_state(
    std::string uri, std::optional<std::string> workspace_folder_uri, std::string language_id,
    int64_t version, std::string text,
    const services::query_database::ZavelQueryStyleResolutionInputsV0& resolution_inputs) {
  // Taken first because the initializer below moves `uri` away; a test made after it would read a
  // moved-from string.
  const bool foreign = services::language_features::is_foreign_style_document_uri(uri);
  LspTextDocumentState document{.uri = std::move(uri),
                                .language_id = std::move(language_id),
                                .text = std::move(text),
                                .workspace_folder_uri = std::move(workspace_folder_uri),
                                .version = version,
                                .foreign = foreign};
  services::persistent_caches::refresh_document_reusable_indexes(document, resolution_inputs);
  return document;
}

bool apply_content_change(std::string& text, const LspTextDocumentContentChange& change) {
  if (!change.range) {
    text = change.text;
    return true;
  }
  const std::optional<uint64_t> start = protocol::byte_offset_for_parser_position(
      text, change.range->start.line, change.range->start.character);
  const std::optional<uint64_t> end = protocol::byte_offset_for_parser_position(
      text, change.range->end.line, change.range->end.character);
  // Without the order check the unsigned length below would wrap: start 5 and end 3 would give a
  // huge count, and the replace would cut everything after byte 5.
  if (!start || !end || *end < *start) return false;
  // With offsets 2 and 5 in "abcdefg" and the new text "x", three bytes go and "abxfg" is left;
  // equal offsets make a pure insertion.
  text.replace(*start, *end - *start, change.text);
  return true;
}

void invalidate_path_caches(shell_state::LspShellState& state) {
  protocol::invalidate_canonical_paths();
  zavel_resolver::style_resolution::advance_zavel_resolver_style_identity_cache_version();
  // A poisoned memo is reset all the same: forgetting it is all we want.
  state.resolver_identity_index_memo_lock().value().reset();
}

}  // namespace zavel_lsp_server::document_events
