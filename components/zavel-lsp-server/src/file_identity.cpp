/*
 * Gives each file one number by looking a URI up first as spelled, then in canonical form, and
 * taking a new id only when both miss. The maps grow together when a file is new, while a further
 * spelling of a known file adds to the spelling map alone. Nothing is ever erased, which keeps ids
 * stable.
 */
#include "zavel-lsp-server/src/file_identity.hpp"

#include "zavel-lsp-server/src/protocol.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zavel_lsp_server::file_identity {

namespace {

// A URI without a canonical form stands for itself, so it is matched by its exact text.
std::string canonical_form(const std::string& uri) {
  return protocol::canonical_file_uri(uri).value_or(uri);
}

}  // namespace

std::pair<LspFileId, std::string> LspFileIdentityInterner::intern_uri(const std::string& uri) {
  if (const auto known = uri_to_id_.find(uri); known != uri_to_id_.end()) {
    // Every id enters id_to_uri_ in the same call that creates it, so this lookup finds an entry;
    // the fallback only covers the end iterator.
    const auto stored = id_to_uri_.find(known->second);
    return {known->second, stored == id_to_uri_.end() ? uri : stored->second};
  }
  std::string canonical = canonical_form(uri);
  if (const auto known = canonical_to_id_.find(canonical); known != canonical_to_id_.end()) {
    // Recording the spelling lets its next lookup stop at the first map, without working out the
    // canonical form again.
    uri_to_id_.emplace(uri, known->second);
    return {known->second, std::move(canonical)};
  }
  // The last id given is 4294967295. The counter then holds 4294967296, and the cast below would
  // wrap that to 0, the first file's id.
  if (next_id_ > std::numeric_limits<LspFileId>::max()) {
    std::fputs("zavel-lsp-server: every file id is taken\n", stderr);
    std::abort();
  }
  const auto id = static_cast<LspFileId>(next_id_++);
  uri_to_id_.emplace(uri, id);
  // When the URI was already canonical, this emplace finds the key taken and changes nothing.
  uri_to_id_.emplace(canonical, id);
  canonical_to_id_.emplace(canonical, id);
  id_to_uri_.emplace(id, canonical);
  return {id, std::move(canonical)};
}

std::optional<LspFileId> LspFileIdentityInterner::file_id_for_uri(const std::string& uri) const {
  if (const auto known = uri_to_id_.find(uri); known != uri_to_id_.end()) return known->second;
  // A hit by canonical form is not remembered here, so the same new spelling takes this slower
  // path until intern_uri records it.
  if (const auto known = canonical_to_id_.find(canonical_form(uri));
      known != canonical_to_id_.end()) {
    return known->second;
  }
  return std::nullopt;
}

const std::string* LspFileIdentityInterner::stored_uri(LspFileId id) const {
  const auto found = id_to_uri_.find(id);
  return found == id_to_uri_.end() ? nullptr : &found->second;
}

}  // namespace zavel_lsp_server::file_identity
