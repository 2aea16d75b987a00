/*
 * Decides whether a diagnostics publication still needs writing, by comparing the digest of its
 * text with those of earlier deliveries. The registry builds receipts that share its digest state,
 * so a delivery recorded through one receipt is seen by the others. The state's lock is released
 * between `should_deliver` and `record_delivered`, so the caller has to keep other writers out
 * from the question until the delivery is recorded.
 */
#include "zavel-lsp-server/src/publish_digests.hpp"

#include "zavel-lsp-server/src/services/workspace_configuration.hpp"

#include "zavel-syntax/src/utf8.hpp"

namespace zavel_lsp_server::publish_digests {

namespace {

// The digest of the compact JSON text, keys in their order in the value, so
// that the same diagnostics with their keys reordered count as changed; none
// for a text that is not UTF-8, which cannot be sent.
std::optional<std::string> diagnostics_digest(std::string_view diagnostics_text) {
  if (zavel_syntax::utf8::find_ill_formed(diagnostics_text)) return std::nullopt;
  return services::workspace_configuration::compute_zavel_sif_leaf_hash_v1(diagnostics_text);
}

}  // namespace

DiagnosticsPublishReceiptV0::DiagnosticsPublishReceiptV0(DiagnosticsPublishReceiptActionV0 action,
                                                         DiagnosticsPublishDigestStateHandle state)
    : action_(std::move(action)), state_(std::move(state)) {}

bool DiagnosticsPublishReceiptV0::should_deliver() const {
  const auto* publish = std::get_if<DiagnosticsPublishActionV0>(&action_);
  // Only a clear holds the other alternative, so it is answered without taking the state's lock.
  if (publish == nullptr) return true;
  // A holder that failed half-way left at worst a stale digest, which costs
  // one publication more or less; the state is used as it stands.
  const auto held = state_->lock();
  const DiagnosticsPublishDigestStateV0& state = held.value();
  const auto tier_digest = state.tier_digests.find({publish->document_uri, publish->tier});
  if (tier_digest == state.tier_digests.end() || tier_digest->second != publish->digest) {
    return true;
  }
  // Here the tier already delivered this digest. Example: Immediate delivered A, then Deferred
  // delivered B. Publishing A again as Immediate is skipped when not optimizing, but an optimizing
  // one goes on to compare A with the document's last digest, B, and is written.
  if (!publish->optimizing) return false;
  const auto document_digest = state.document_digests.find(publish->document_uri);
  return document_digest == state.document_digests.end() ||
         document_digest->second != publish->digest;
}

void DiagnosticsPublishReceiptV0::record_delivered() {
  const auto held = state_->lock();
  DiagnosticsPublishDigestStateV0& state = held.value();
  if (const auto* publish = std::get_if<DiagnosticsPublishActionV0>(&action_)) {
    // Both maps change under one hold of the lock, so no other receipt can see the new tier digest
    // beside the old document digest.
    state.tier_digests.insert_or_assign({publish->document_uri, publish->tier}, publish->digest);
    state.document_digests.insert_or_assign(publish->document_uri, publish->digest);
    return;
  }
  const std::string& uri = std::get<DiagnosticsClearActionV0>(action_).document_uri;
  // The key is a (uri, tier) pair, so a document may have an entry for each tier and all of them
  // must go. With no digest left, the next publication for the document is delivered even if its
  // text equals the last one.
  std::erase_if(state.tier_digests, [&uri](const auto& entry) { return entry.first.first == uri; });
  state.document_digests.erase(uri);
}

std::shared_ptr<DiagnosticsPublishReceiptV0>
DiagnosticsPublishDigestRegistryV0::tier_receipt_for_shadow_flush(const std::string& document_uri,
                                                                  DiagnosticsPublishTierV0 tier,
                                                                  std::string_view diagnostics_text,
                                                                  bool optimizing,
                                                                  std::optional<uint64_t>) const {
  std::optional<std::string> digest = diagnostics_digest(diagnostics_text);
  if (!digest) return nullptr;
  // The digest is fixed now, but it is compared only when the writer asks, so deliveries made in
  // between count. The receipt keeps no view of `diagnostics_text`, which may be released after
  // this call.
  return std::make_shared<DiagnosticsPublishReceiptV0>(
      DiagnosticsPublishActionV0{.document_uri = document_uri,
                                 .digest = std::move(*digest),
                                 .tier = tier,
                                 .optimizing = optimizing},
      state);
}

std::shared_ptr<DiagnosticsPublishReceiptV0>
DiagnosticsPublishDigestRegistryV0::clear_document_receipt(const std::string& document_uri) const {
  return std::make_shared<DiagnosticsPublishReceiptV0>(
      DiagnosticsClearActionV0{.document_uri = document_uri}, state);
}

void DiagnosticsPublishDigestRegistryV0::complete_reactive_shadow_flush(
    const reactive_shadow::ReactiveShadowFlushV0& flush) {
  if (observer && flush.flush_id) observer->complete_flush(flush);
}

std::optional<bool> DiagnosticsPublishDigestRegistryV0::reactive_shadow_module_interface_changed(
    const std::string& document_uri,
    const std::optional<reactive_shadow::ZavelQueryModuleInterfaceChangeProjectionV0>& projection) {
  if (!observer) return std::nullopt;
  // Without a projection the observer is not asked at all.
  return !projection || observer->module_interface_changed(document_uri, *projection);
}

}  // namespace zavel_lsp_server::publish_digests
