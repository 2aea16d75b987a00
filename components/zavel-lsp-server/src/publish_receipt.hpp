// What the write path asks of the receipt of a diagnostics publication. Apart
// from the scheduled outputs, so that the state, which makes receipts, needs
// no JSON library to name them.
#pragma once

namespace zavel_lsp_server::publish_receipt {

/// Both calls are made with the output lock held, so that the check and the
/// write of one publication are atomic with respect to other writers.
class LspPublishReceipt {
public:
  virtual ~LspPublishReceipt() = default;
  /// Whether the publication is still to be written (it may have been
  /// delivered already).
  virtual bool should_deliver() const = 0;
  /// Told once the publication was written successfully.
  virtual void record_delivered() = 0;
};

}  // namespace zavel_lsp_server::publish_receipt
