// The republish lanes: republication demand collected while the editor is busy
// and handed to the republish worker in batches, and the ledger of the inputs
// whose changes create that demand. The shell state holds two lanes, one for
// the external interface refresh and one for the workspace republish.
#pragma once

#include "zavel-lsp-server/src/file_identity.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <variant>

namespace zavel_lsp_server::tide {

/// The inputs whose changes the ledger tracks and that disown a running
/// batch.
enum class TideInputKind : uint8_t {
  DocumentText,
  DocumentSet,
  LockfileFingerprint,
  PackageManifest,
  ResolutionSettings,
  DiagnosticSettings,
  WorkspaceFolders,
};

constexpr std::array<std::string_view, 7> enum_texts(TideInputKind) {
  return {"documentText",       "documentSet",        "lockfileFingerprint", "packageManifest",
          "resolutionSettings", "diagnosticSettings", "workspaceFolders"};
}

/// One unsigned 64-bit count per input kind, indexed by the kind.
using TideInputKindCounts = std::array<uint64_t, 7>;

/// What must be republished: nothing, the dependents of a non-empty set of
/// seed files (a cone), or every style document.
struct TideRepublishDemandV0 {
  struct Cone {
    std::set<file_identity::LspFileId> seeds{};
    bool operator==(const Cone&) const = default;
  };
  struct All {
    bool operator==(const All&) const = default;
  };
  std::variant<std::monostate, Cone, All> demand{};
  bool operator==(const TideRepublishDemandV0&) const = default;
};

/// The batch a lane handed out last.
template <class Demand> struct TideInFlightV0 {
  std::optional<uint64_t> window_start{};
  Demand demand{};
  bool operator==(const TideInFlightV0&) const = default;
};

/// A lane of demand. `Demand{}` is "nothing pending". Main loop only.
template <class Demand> struct TideLaneV0 {
  std::optional<uint64_t> window_start{};  // tick of the first deposit since the last flush
  Demand pending{};
  std::optional<TideInFlightV0<Demand>> in_flight{};
  uint64_t generation = 0;  // raised by every flush and every disowning
  uint64_t starvation_alarm_count = 0;
  bool is_alarm_counted = false;  // for the current window

  bool has_demand() const { return pending != Demand{}; }

  bool operator==(const TideLaneV0&) const = default;
};

/// The epoch of the tracked inputs and, per input kind, the epoch of its last
/// change.
struct TideLedgerV0 {
  uint64_t epoch = 0;
  TideInputKindCounts stamps{};
  bool operator==(const TideLedgerV0&) const = default;
};

}  // namespace zavel_lsp_server::tide
