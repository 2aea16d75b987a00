// The reactive shadow observer, which runs beside diagnostics publication when
// switched on at start-up and answers whether a style document's module
// interface changed since it was last seen.
#pragma once

#include "zavel-lsp-server/src/services/editor_features.hpp"
#include "zavel-lsp-server/src/shared_cell.hpp"

#include <map>
#include <memory>
#include <string>

namespace zavel_lsp_server::reactive_shadow {

using services::editor_features::ZavelQueryModuleInterfaceChangeProjectionV0;

/// What the observer remembers between flushes.
struct ReactiveShadowDriverV0 {
  std::map<std::string, ZavelQueryModuleInterfaceChangeProjectionV0> module_interfaces{};
};

/// A shared handle to one driver; copies reach the same driver, so receipts
/// handled on other threads record into it. Thread-safe.
class ReactiveShadowObserverV0 {
public:
  ReactiveShadowObserverV0();

  /// Records `projection` as the module interface of `uri`; true when it
  /// differs from the one recorded before or none was.
  bool module_interface_changed(const std::string& uri,
                                const ZavelQueryModuleInterfaceChangeProjectionV0& projection);

  /// Forgets the module interface of `uri`, so that its next one counts as
  /// changed.
  void forget_module_interface(const std::string& uri);

private:
  std::shared_ptr<shared_cell::LspSharedCell<ReactiveShadowDriverV0>> driver_;
};

}  // namespace zavel_lsp_server::reactive_shadow
