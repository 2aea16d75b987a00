// The republish lanes: republication demand collected while the editor is busy
// and handed to the republish worker in batches, and the ledger of the inputs
// whose changes create that demand. The shell state holds two lanes, one for
// the external interface refresh and one for the workspace republish.
#pragma once

#include "zavel-lsp-server/src/file_identity.hpp"

#include "base/src/saturating.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

/// Merges `more` into `demand`: all absorbs everything, two cones give the
/// union of their seeds, nothing changes nothing.
inline void join_demand(TideRepublishDemandV0& demand, const TideRepublishDemandV0& more) {
  using Cone = TideRepublishDemandV0::Cone;
  using All = TideRepublishDemandV0::All;
  if (std::holds_alternative<std::monostate>(more.demand) ||
      std::holds_alternative<All>(demand.demand)) {
    return;
  }
  const Cone* more_cone = std::get_if<Cone>(&more.demand);
  Cone* cone = std::get_if<Cone>(&demand.demand);
  if (more_cone != nullptr && cone != nullptr) {
    cone->seeds.insert(more_cone->seeds.begin(), more_cone->seeds.end());
  } else {
    demand = more;
  }
}

/// The external interface lane's demand is one flag: a refresh is wanted.
inline void join_demand(bool& demand, bool more) { demand = demand || more; }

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

  /// Joins `demand` into the pending demand at tick `tick`, opening a window
  /// there when none is open; nothing deposited opens none. Whether the
  /// pending demand changed.
  bool deposit(const Demand& demand, uint64_t tick) {
    if (demand == Demand{}) return false;
    if (!window_start) window_start = tick;
    const Demand before = pending;
    join_demand(pending, demand);
    return pending != before;
  }

  bool operator==(const TideLaneV0&) const = default;
};

/// The epoch of the tracked inputs and, per input kind, the epoch of its last
/// change.
struct TideLedgerV0 {
  uint64_t epoch = 0;
  TideInputKindCounts stamps{};

  /// Raises the epoch by one (saturating) and stamps `kind` with it.
  uint64_t advance(TideInputKind kind) {
    epoch = base::saturating_increment(epoch);
    stamps[static_cast<size_t>(kind)] = epoch;
    return epoch;
  }

  bool operator==(const TideLedgerV0&) const = default;
};

/// One batch of style documents for the republish worker, moved to it.
struct TideWorkspaceRepublishJobV0 {
  std::vector<std::string> target_uris{};
  uint64_t generation = 0;  // the republish lane's generation that flushed the batch
};

/// One message from the republish worker. Every job ends with exactly one
/// final message, which carries the targets left unanswered, in target order.
struct TideWorkspaceRepublishResultV0 {
  std::vector<std::string> leftover_uris{};  // final message only
  uint64_t generation = 0;                   // the job's
  bool is_final = false;
};

}  // namespace zavel_lsp_server::tide
