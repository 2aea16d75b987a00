// What the language server uses of the editor features: the module interface
// projection of a style document, which the server only stores per document
// and compares as a whole, never reading a field of it.
#pragma once

namespace zavel_lsp_server::services::editor_features {

/// What a style document offers to the modules that use it.
struct ZavelQueryModuleInterfaceChangeProjectionV0 {
  bool operator==(const ZavelQueryModuleInterfaceChangeProjectionV0&) const = default;
};

}  // namespace zavel_lsp_server::services::editor_features
