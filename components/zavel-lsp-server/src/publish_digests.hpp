// The digests of the diagnostics publications already delivered, so that an
// unchanged publication is not written again, and the optional reactive
// shadow observer that the diagnostics scheduler reaches through them.
//
// Every diagnostics publication carries a receipt made here. The writer asks
// it, under the output lock, whether to write, and tells it after a
// successful write; so the recorded digests are exactly those delivered.
//
// Lock order: the digest state's lock is taken inside the output lock and
// never held together with the observer's.
#pragma once

#include "zavel-lsp-server/src/publish_receipt.hpp"
#include "zavel-lsp-server/src/reactive_shadow.hpp"
#include "zavel-lsp-server/src/shared_cell.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zavel_lsp_server::publish_digests {

/// The tier of the diagnostics schedule a publication belongs to: published
/// at once, or later with the complete list.
enum class DiagnosticsPublishTierV0 : uint8_t { Immediate, Deferred };

/// What was delivered: per document and tier, and per document in any tier.
struct DiagnosticsPublishDigestStateV0 {
  std::map<std::pair<std::string, DiagnosticsPublishTierV0>, std::string> tier_digests{};
  std::map<std::string, std::string> document_digests{};
  bool operator==(const DiagnosticsPublishDigestStateV0&) const = default;
};

using DiagnosticsPublishDigestStateHandle =
    std::shared_ptr<shared_cell::LspSharedCell<DiagnosticsPublishDigestStateV0>>;

/// A publication of one document's diagnostics array in one tier.
struct DiagnosticsPublishActionV0 {
  std::string document_uri{};
  std::string digest{};  // of the array's compact JSON text
  DiagnosticsPublishTierV0 tier = DiagnosticsPublishTierV0::Immediate;
  // An optimizing publication is written again when the document's last
  // delivery, in any tier, was another array.
  bool optimizing = false;
  bool operator==(const DiagnosticsPublishActionV0&) const = default;
};

/// The empty list that clears a closed document in the editor.
struct DiagnosticsClearActionV0 {
  std::string document_uri{};
  bool operator==(const DiagnosticsClearActionV0&) const = default;
};

using DiagnosticsPublishReceiptActionV0 =
    std::variant<DiagnosticsPublishActionV0, DiagnosticsClearActionV0>;

/// The receipt of one publication. Made on the main loop or the diagnostics
/// worker; asked and told by whichever writer holds the output lock.
/// Thread-safe.
class DiagnosticsPublishReceiptV0 final : public publish_receipt::LspPublishReceipt {
public:
  DiagnosticsPublishReceiptV0(DiagnosticsPublishReceiptActionV0 action,
                              DiagnosticsPublishDigestStateHandle state);

  const DiagnosticsPublishReceiptActionV0& action() const { return action_; }

  /// A clear always delivers. A publication delivers unless its tier last
  /// delivered the same digest for the document; an optimizing one then
  /// still delivers when the document's last delivery was another digest.
  bool should_deliver() const override;

  /// A publication becomes the document's last delivery, in its tier and in
  /// any tier; a clear forgets every delivery of the document.
  void record_delivered() override;

private:
  DiagnosticsPublishReceiptActionV0 action_;
  DiagnosticsPublishDigestStateHandle state_;
};

/// Makes publish receipts and owns the delivered digests. Copies share the
/// digests and the observer. Thread-safe.
struct DiagnosticsPublishDigestRegistryV0 {
  DiagnosticsPublishDigestStateHandle state =
      std::make_shared<shared_cell::LspSharedCell<DiagnosticsPublishDigestStateV0>>();
  std::optional<reactive_shadow::ReactiveShadowObserverV0> observer{};

  /// The receipt of publishing the diagnostics array whose compact JSON text
  /// is `diagnostics_text` for `document_uri` in `tier`, as part of the
  /// shadow flush `flush_id` (the observer records no tier digests yet, so
  /// the flush is not used). Null when the text is not UTF-8, which cannot be
  /// sent: the publication then goes out without a receipt.
  std::shared_ptr<DiagnosticsPublishReceiptV0>
  tier_receipt_for_shadow_flush(const std::string& document_uri, DiagnosticsPublishTierV0 tier,
                                std::string_view diagnostics_text, bool optimizing,
                                std::optional<uint64_t> flush_id) const;

  /// The receipt of clearing `document_uri`.
  std::shared_ptr<DiagnosticsPublishReceiptV0>
  clear_document_receipt(const std::string& document_uri) const;

  /// Hands a flush that began to the observer; drops the rest.
  void complete_reactive_shadow_flush(const reactive_shadow::ReactiveShadowFlushV0& flush);

  /// Whether the module interface of `document_uri` changed since the
  /// observer last saw it (a missing projection counts as changed); none
  /// without an observer, which the scheduler takes as changed.
  std::optional<bool> reactive_shadow_module_interface_changed(
      const std::string& document_uri,
      const std::optional<reactive_shadow::ZavelQueryModuleInterfaceChangeProjectionV0>&
          projection);
};

}  // namespace zavel_lsp_server::publish_digests
