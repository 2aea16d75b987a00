// The digests of the diagnostics publications already delivered, so that an
// unchanged publication is not written again, and the optional reactive
// shadow observer that the diagnostics scheduler reaches through them.
#pragma once

#include "zavel-lsp-server/src/reactive_shadow.hpp"
#include "zavel-lsp-server/src/shared_cell.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace zavel_lsp_server::publish_digests {

enum class DiagnosticsPublishTierV0 : uint8_t { Immediate, Deferred };

/// What was delivered: per document and tier, and per document in any tier.
struct DiagnosticsPublishDigestStateV0 {
  std::map<std::pair<std::string, DiagnosticsPublishTierV0>, std::string> tier_digests{};
  std::map<std::string, std::string> document_digests{};
  bool operator==(const DiagnosticsPublishDigestStateV0&) const = default;
};

/// Makes publish receipts and owns the delivered digests. Copies share the
/// digests and the observer. Thread-safe.
struct DiagnosticsPublishDigestRegistryV0 {
  std::shared_ptr<shared_cell::LspSharedCell<DiagnosticsPublishDigestStateV0>> state =
      std::make_shared<shared_cell::LspSharedCell<DiagnosticsPublishDigestStateV0>>();
  std::optional<reactive_shadow::ReactiveShadowObserverV0> observer{};
};

}  // namespace zavel_lsp_server::publish_digests
