/*
 * Keeps the last projection seen for each URI in one locked cell and reports whether a new one
 * differs from it. The flush calls neither read nor change that cell.
 */
#include "zavel-lsp-server/src/reactive_shadow.hpp"

namespace zavel_lsp_server::reactive_shadow {

ReactiveShadowObserverV0::ReactiveShadowObserverV0()
    : driver_(std::make_shared<shared_cell::LspSharedCell<ReactiveShadowDriverV0>>()) {}

bool ReactiveShadowObserverV0::module_interface_changed(
    const std::string& uri, const ZavelQueryModuleInterfaceChangeProjectionV0& projection) {
  const auto driver = driver_->lock();
  auto& interfaces = driver.value().module_interfaces;
  const auto known = interfaces.find(uri);
  // The comparison and the store below happen under one lock, so when two threads bring the same
  // new projection, only the first gets true.
  if (known != interfaces.end() && known->second == projection) return false;
  interfaces.insert_or_assign(uri, projection);
  return true;
}

std::optional<uint64_t> ReactiveShadowObserverV0::begin_flush(const ReactiveShadowGenerationV0&) {
  return std::nullopt;
}

std::optional<uint64_t> ReactiveShadowObserverV0::current_flush_id() const { return std::nullopt; }

void ReactiveShadowObserverV0::complete_flush(const ReactiveShadowFlushV0&) {}

void ReactiveShadowObserverV0::forget_module_interface(const std::string& uri) {
  // The temporary lock lasts until the end of this statement, so the erase runs under it; an
  // unknown URI changes nothing.
  driver_->lock().value().module_interfaces.erase(uri);
}

}  // namespace zavel_lsp_server::reactive_shadow
