// What the language server uses of the editor features: the module interface
// projection of a style document, which the server only stores per document
// and compares as a whole, never reading a field of it.
#pragma once

#include "blake3/src/blake3.hpp"

#include <string_view>

namespace zavel_lsp_server::services::editor_features {

/// What a style document offers to the modules that use it. Until the
/// interface is projected from the document's facts, it stands for the
/// whole text: two projections are equal exactly when the texts are, so every
/// edit counts as an interface change and fans out to the dependants.
struct ZavelQueryModuleInterfaceChangeProjectionV0 {
  blake3::Digest text_digest{};
  bool operator==(const ZavelQueryModuleInterfaceChangeProjectionV0&) const = default;
};

/// The module interface projection of the style document `path` holding
/// `text`.
ZavelQueryModuleInterfaceChangeProjectionV0
summarize_zavel_query_module_interface_change_projection(std::string_view path,
                                                         std::string_view text);

}  // namespace zavel_lsp_server::services::editor_features
