// The reactive shadow observer, which runs beside diagnostics publication when
// switched on at start-up and answers whether a style document's module
// interface changed since it was last seen.
//
// Its flushes are not recorded yet: no flush begins, so the scheduler's
// brackets around a schedule and the publish receipts carry no flush.
#pragma once

#include "zavel-lsp-server/src/services/editor_features.hpp"
#include "zavel-lsp-server/src/shared_cell.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace zavel_lsp_server::reactive_shadow {

using services::editor_features::ZavelQueryModuleInterfaceChangeProjectionV0;

/// What the observer remembers between flushes.
struct ReactiveShadowDriverV0 {
  std::map<std::string, ZavelQueryModuleInterfaceChangeProjectionV0> module_interfaces{};
};

/// The counters a flush is stamped with when it begins and when it completes.
struct ReactiveShadowGenerationV0 {
  uint64_t ledger_epoch = 0;            // of the republish ledger
  uint64_t snapshot_revision_hint = 0;  // the style workspace's, at least 1
  uint64_t republish_generation = 0;    // of the republish lane
  bool operator==(const ReactiveShadowGenerationV0&) const = default;
};

/// What one diagnostics schedule did, handed over when it ends.
struct ReactiveShadowFlushV0 {
  std::optional<uint64_t> flush_id{};        // none: no flush began
  std::set<std::string> output_documents{};  // published or deferred
  std::set<std::string> affected_targets{};  // empty when no flush began
  ReactiveShadowGenerationV0 generation{};   // read again at the end
  bool operator==(const ReactiveShadowFlushV0&) const = default;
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

  /// Starts the flush of one diagnostics schedule stamped with
  /// `generation`, and names it; none when no flush began, which is always
  /// the case for now.
  std::optional<uint64_t> begin_flush(const ReactiveShadowGenerationV0& generation);

  /// The flush under way, that publish receipts belong to; none for now.
  std::optional<uint64_t> current_flush_id() const;

  /// Takes the outcome of a flush that began; records nothing for now.
  void complete_flush(const ReactiveShadowFlushV0& flush);

  /// Forgets the module interface of `uri`, so that its next one counts as
  /// changed.
  void forget_module_interface(const std::string& uri);

private:
  std::shared_ptr<shared_cell::LspSharedCell<ReactiveShadowDriverV0>> driver_;
};

}  // namespace zavel_lsp_server::reactive_shadow
