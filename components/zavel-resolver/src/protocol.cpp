/*
 * Builds the boundary state for a reference, either resolved with a path or failed with a message.
 * An unresolved reference is first put into an error record and then mapped like any other error,
 * so the failure names and ordinals are chosen in one function.
 */
#include "zavel-resolver/src/protocol.hpp"

#include <utility>

namespace zavel_resolver::protocol {

ZavelResolverBoundaryStateV0 ZavelResolverBoundaryStateV0::resolved(std::string path) {
  return {.message = "resolved local or SIF-backed interface",
          .resolved_path = std::move(path),
          .state_name = "resolved",
          .abstract_value_label = "topOpaque",
          .is_failure = false,
          .state_ordinal = 0};
}

ZavelResolverBoundaryStateV0
zavel_resolver_boundary_state_from_error_v0(const ZavelResolverBoundaryErrorV0& error) {
  // Starts as "unresolved", so a kind without a branch below needs no handling. Error kinds and
  // state ordinals are separate scales: kind 4 becomes ordinal 3, while ordinal 4 is the
  // unresolved default. The resolved path stays unset for every failure.
  ZavelResolverBoundaryStateV0 state{.message = error.message,
                                     .state_name = "unresolved",
                                     .abstract_value_label = "topAny",
                                     .is_failure = true,
                                     .state_ordinal = 4};
  if (error.error_kind == 1) {
    state.state_name = "partial";
    state.state_ordinal = 1;
  } else if (error.error_kind == 4) {
    state.state_name = "missing";
    state.state_ordinal = 3;
  }
  return state;
}

ZavelResolverBoundaryStateV0
zavel_resolver_boundary_state_for_unresolved_reference_v0(std::string_view reference) {
  // The prefix test is case-sensitive. Kinds 2 and 0 both end in the unresolved default, ordinal
  // 4.
  const bool is_url = reference.starts_with("http://") || reference.starts_with("https://");
  return zavel_resolver_boundary_state_from_error_v0(
      {.message = "external reference `" + std::string(reference) +
                  "` is not canonicalizable by the zavel resolver",
       .error_kind = static_cast<uint8_t>(is_url ? 2 : 0)});
}

}  // namespace zavel_resolver::protocol
