// The boundary state the external-interface diagnostics attach to a
// reference that leaves the workspace: resolved to an interface, or failed
// with why. Not written as JSON here; its consumer turns it into diagnostics.
//
// Invariant: every failure reads as the top abstract value ("topAny") and a
// resolved interface as an opaque one ("topOpaque"). Nothing fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_resolver::protocol {

/// Why resolving a reference failed. Kinds: 1 partial, 4 missing; 0, 2, 3
/// (and any kind beyond 4) unresolved.
struct ZavelResolverBoundaryErrorV0 {
  std::string message{};
  uint8_t error_kind = 0;
  bool operator==(const ZavelResolverBoundaryErrorV0&) const = default;
};

struct ZavelResolverBoundaryStateV0 {
  std::string message{};
  std::optional<std::string> resolved_path{};
  std::string state_name{};            // "resolved", "partial", "missing" or "unresolved"
  std::string abstract_value_label{};  // "topOpaque" resolved, "topAny" failed
  bool is_failure = false;
  /// 0 resolved, 1 partial, 3 missing, 4 unresolved; 2 is the stale state
  /// that only the diagnostics create.
  uint8_t state_ordinal = 0;
  bool operator==(const ZavelResolverBoundaryStateV0&) const = default;

  /// A reference resolved to the interface at `path`.
  static ZavelResolverBoundaryStateV0 resolved(std::string path);
};

/// The failed state for `error`, its message kept.
ZavelResolverBoundaryStateV0
zavel_resolver_boundary_state_from_error_v0(const ZavelResolverBoundaryErrorV0& error);

/// The state of a reference the resolver cannot canonicalise: "unresolved",
/// with the reference in backquotes inside the message; a URL reference
/// ("http://", "https://") is told apart only by its error kind.
ZavelResolverBoundaryStateV0
zavel_resolver_boundary_state_for_unresolved_reference_v0(std::string_view reference);

}  // namespace zavel_resolver::protocol
