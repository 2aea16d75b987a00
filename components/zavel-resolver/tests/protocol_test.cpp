/*
 * Pins the boundary state record for a resolved path, for error kinds and for references that
 * cannot be resolved. Each expected record is a designated initialiser compared whole, so a field
 * left out, such as resolved_path on failures, must hold its default value.
 */
#include "zavel-resolver/src/protocol.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zavel_resolver::protocol;

TEST(BoundaryState, ResolvedIsOpaqueAndNotAFailure) {
  EXPECT_EQ(ZavelResolverBoundaryStateV0::resolved("/w/a.d.css"),
            (ZavelResolverBoundaryStateV0{.message = "resolved local or SIF-backed interface",
                                          .resolved_path = "/w/a.d.css",
                                          .state_name = "resolved",
                                          .abstract_value_label = "topOpaque",
                                          .is_failure = false,
                                          .state_ordinal = 0}));
}

TEST(BoundaryState, ErrorKindsMapToStates) {
  struct Case {
    uint8_t kind;
    std::string state;
    uint8_t ordinal;
  };
  // Only kinds 1 and 4 get states of their own here. The value 200 shows that a kind far past the
  // others still maps to a state, the same unresolved with ordinal 4 that 0 gives.
  const Case cases[] = {{0, "unresolved", 4}, {1, "partial", 1}, {2, "unresolved", 4},
                        {3, "unresolved", 4}, {4, "missing", 3}, {200, "unresolved", 4}};
  for (const Case& c : cases) {
    // A uint8_t would be streamed as a character, so the cast makes the trace show the number.
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(zavel_resolver_boundary_state_from_error_v0({.message = "m", .error_kind = c.kind}),
              (ZavelResolverBoundaryStateV0{.message = "m",
                                            .state_name = c.state,
                                            .abstract_value_label = "topAny",
                                            .is_failure = true,
                                            .state_ordinal = c.ordinal}));
  }
}

TEST(BoundaryState, UnresolvedReferencesNameTheReference) {
  // The reference goes into the message verbatim: an empty one leaves two adjacent backticks, and
  // the backtick in the last one is not escaped.
  for (const std::string reference :
       {"../missing.scss", "https://cdn.example/x.css", "http://h/y.css", "", "a`b"}) {
    SCOPED_TRACE(reference);
    EXPECT_EQ(
        zavel_resolver_boundary_state_for_unresolved_reference_v0(reference),
        (ZavelResolverBoundaryStateV0{.message = "external reference `" + reference +
                                                 "` is not canonicalizable by the zavel resolver",
                                      .state_name = "unresolved",
                                      .abstract_value_label = "topAny",
                                      .is_failure = true,
                                      .state_ordinal = 4}));
  }
}

}  // namespace
