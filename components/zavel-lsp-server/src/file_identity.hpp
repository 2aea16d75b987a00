// Small numeric identities for file URIs. Editors spell one file several ways
// (percent-encoding, dot segments, a symbolic link); every spelling of a file
// gets the one id of the file, so maps keyed by id need no normalisation.
//
// Invariant: an id, once given, names the same file for the whole run; ids are
// never reused or forgotten.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zavel_lsp_server::file_identity {

/// The identity of one file for the life of the process.
using LspFileId = uint32_t;

/// Gives file URIs their ids, from 0 upwards. Main loop only; a query
/// snapshot holds a copy of its own.
class LspFileIdentityInterner {
public:
  /// An interner whose first id is `next_id` (0 in the server).
  explicit LspFileIdentityInterner(LspFileId next_id = 0) : next_id_(next_id) {}

  /// The id of the file `uri` names, and the URI stored for that file: its
  /// canonical "file://" URI, or the URI as given when it has none (another
  /// scheme, an undecodable path). A spelling seen before is one exact map
  /// hit; a new spelling of a known file joins the file's id. Once every 32-bit
  /// id is taken, a new file aborts the process: handing one id to two files
  /// would silently merge their documents.
  std::pair<LspFileId, std::string> intern_uri(const std::string& uri);

  /// The id of the file `uri` names, by its exact spelling or its canonical
  /// form; none for a file never interned. Adds nothing.
  std::optional<LspFileId> file_id_for_uri(const std::string& uri) const;

  /// The URI stored for file `id` (its canonical URI, or the URI as first
  /// given when it has none); null for an id never given. Lives until the
  /// interner changes.
  const std::string* stored_uri(LspFileId id) const;

  bool operator==(const LspFileIdentityInterner&) const = default;

private:
  std::map<std::string, LspFileId> uri_to_id_;        // every spelling received
  std::map<std::string, LspFileId> canonical_to_id_;  // one entry per file
  std::map<LspFileId, std::string> id_to_uri_;        // the URI stored for each file
  // Wider than an id, so that "every id taken" is a value of its own rather
  // than a saturated counter that would hand out its last id again.
  uint64_t next_id_;
};

}  // namespace zavel_lsp_server::file_identity
