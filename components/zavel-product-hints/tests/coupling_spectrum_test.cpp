/*
 * Checks the matrix of relative changes between two sets of coupling counts, its eigenvalues and
 * its radius, then the JSON text. The counts form two independent pairs, environment with
 * declarations and cycle with dirty, so the matrix consists of two 2x2 blocks on the diagonal. A
 * count's change sits on the diagonal, divided by its old value; the same change divided by the
 * pair's old total, without its sign, is the share in the other row. A divisor of 0 is replaced by
 * 1.
 */
#include "zavel-product-hints/src/coupling_spectrum.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zavel_product_hints::coupling_spectrum_test {

using Matrix = std::array<std::array<double, 4>, 4>;
using Counts = std::array<uint64_t, 4>;  // kEnv, kDecl, kCycle, kDirty

CouplingSpaceV0 space(const Counts& counts) {
  return {.k_env = counts[0], .k_decl = counts[1], .k_cycle = counts[2], .k_dirty = counts[3]};
}

template <class Record> std::string json_text(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// Environment going from 4 to 6 beside 4 declarations puts 2 / 4 = 0.5 on the diagonal and a share
// of 2 / (4 + 4) = 0.25 below it. A block's eigenvalues come larger first, so where the
// environment vanishes -1 stands behind 0; the radius is the largest magnitude, there 1.
TEST(CouplingJacobianSpectrum, GivesTheMatrixEigenvaluesAndRadiusOfAChange) {
  struct Case {
    std::string name;
    Counts before;
    Counts after;
    Matrix jacobian;
    std::array<double, 4> eigenvalues;
    double spectral_radius;
  };
  const std::vector<Case> cases = {
      {"equal spaces", {3, 5, 7, 9}, {3, 5, 7, 9}, {}, {0, 0, 0, 0}, 0},
      {"one environment coupling from nothing: radius 1 is not above 1",
       {0, 0, 0, 0},
       {1, 0, 0, 0},
       {{{1, 0, 0, 0}, {1, 0, 0, 0}, {}, {}}},
       {1, 0, 0, 0},
       1},
      {"three environment couplings from nothing",
       {0, 0, 0, 0},
       {3, 0, 0, 0},
       {{{3, 0, 0, 0}, {3, 0, 0, 0}, {}, {}}},
       {3, 0, 0, 0},
       3},
      {"environment grows by half",
       {4, 4, 2, 2},
       {6, 4, 2, 2},
       {{{0.5, 0, 0, 0}, {0.25, 0, 0, 0}, {}, {}}},
       {0.5, 0, 0, 0},
       0.5},
      {"declarations triple",
       {2, 2, 0, 0},
       {2, 6, 0, 0},
       {{{0, 1, 0, 0}, {0, 2, 0, 0}, {}, {}}},
       {2, 0, 0, 0},
       2},
      {"environment vanishes: the diagonal keeps its sign, the share does not",
       {4, 4, 0, 0},
       {0, 4, 0, 0},
       {{{-1, 0, 0, 0}, {0.5, 0, 0, 0}, {}, {}}},
       {0, -1, 0, 0},
       1},
      {"the cycle block on its own, a count of 0 dividing by 1",
       {0, 0, 0, 2},
       {0, 0, 2, 2},
       {{{}, {}, {0, 0, 2, 0}, {0, 0, 1, 0}}},
       {0, 0, 2, 0},
       2},
      {"both blocks at once, the second block's eigenvalues after the first's",
       {1, 1, 1, 1},
       {2, 1, 1, 3},
       {{{1, 0, 0, 0}, {0.5, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 2}}},
       {1, 0, 2, 0},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CouplingJacobianSpectrumV0 spectrum =
        coupling_jacobian_spectrum_with_markers_v0(space(c.before), space(c.after), "l", "g");
    // Exact equality on doubles works here because the expected values are small integers, halves
    // and quarters, which a double holds exactly.
    EXPECT_EQ(spectrum.jacobian, c.jacobian);
    EXPECT_EQ(spectrum.eigenvalues, c.eigenvalues);
    EXPECT_EQ(spectrum.spectral_radius, c.spectral_radius);
  }
}

TEST(CouplingJacobianSpectrum, GivesNoShareToAChangeTheConvertedCountsLose) {
  // 2^60 + 1 converts to the same double as 2^60, so the change is 0.
  const uint64_t huge = uint64_t{1} << 60;
  const CouplingJacobianSpectrumV0 spectrum = coupling_jacobian_spectrum_with_markers_v0(
      space({huge, 0, 0, 0}), space({huge + 1, 0, 0, 0}), "l", "g");
  // The share is 0 as well: a difference taken on the integers would be 1 and leave a share of
  // 2^-60 in the second row.
  EXPECT_EQ(spectrum.jacobian, Matrix{});
  EXPECT_EQ(spectrum.spectral_radius, 0.0);
}

TEST(CouplingJacobianSpectrum, SaturatesAPairsTotalInsteadOfWrappingIt) {
  // A wrapped total of max + 1 would be 0, divide by 1 and give a share of
  // 2^64; the saturated one gives 1.
  const uint64_t max = std::numeric_limits<uint64_t>::max();
  const CouplingJacobianSpectrumV0 spectrum = coupling_jacobian_spectrum_with_markers_v0(
      space({max, 1, 0, 0}), space({0, 1, 0, 0}), "l", "g");
  // As a double, max is 2^64, so the diagonal is -2^64 / 2^64 = -1. The block {-1, 0}, {1, 0} is
  // triangular, so its eigenvalues are its diagonal entries.
  EXPECT_EQ(spectrum.jacobian[0][0], -1.0);
  EXPECT_EQ(spectrum.jacobian[1][0], 1.0);
  EXPECT_EQ(spectrum.eigenvalues, (std::array<double, 4>{0, -1, 0, 0}));
  EXPECT_EQ(spectrum.spectral_radius, 1.0);
}

TEST(CouplingJacobianSpectrum, WritesEveryKeyInOrder) {
  // This entry point fills in the two markers itself, where the tests above pass "l" and "g".
  const CouplingJacobianSpectrumV0 spectrum =
      estimate_multiscale_complexity_heuristic_coupling_jacobian_spectrum_v0(space({4, 4, 0, 0}),
                                                                             space({0, 4, 0, 0}));
  // Whole doubles are written without a fraction, so the radius reads 1, not 1.0.
  EXPECT_EQ(json_text(spectrum),
            R"({"jacobian":[[-1,0,0,0],[0.5,0,0,0],[0,0,0,0],[0,0,0,0]],)"
            R"("eigenvalues":[0,-1,0,0],)"
            R"("schemaVersion":"0","product":"zavel-rg-flow.coupling-jacobian-spectrum",)"
            R"("layerMarker":"multiscale-complexity-heuristic-statistical",)"
            R"("featureGate":"multiscale-complexity-heuristic",)"
            R"("mechanismScope":"optInDeepAnalysisJacobianSpectrumHintSubstrate",)"
            R"("productSurface":"deepAnalysisCascadeSensitivityHint",)"
            R"("linearization":"finite-difference-linearization-v0",)"
            R"("spectralRadius":1,"defaultProductDecisionMechanism":false})");
}

TEST(CouplingSpace, WritesTheHeadThenTheFourCounts) {
  // `space` leaves both markers at their defaults, so they are set here before writing. The last
  // count is the largest uint64_t; a writer that passed it through a double would print 2^64, one
  // too many.
  CouplingSpaceV0 coupling = space({1, 2, 3, 18446744073709551615u});
  coupling.layer_marker = std::string(MULTISCALE_COMPLEXITY_LAYER_MARKER);
  coupling.feature_gate = std::string(MULTISCALE_COMPLEXITY_FEATURE_GATE);
  EXPECT_EQ(json_text(coupling), R"({"schemaVersion":"0","product":"zavel-rg-flow.coupling-space",)"
                                 R"("layerMarker":"multiscale-complexity-heuristic-statistical",)"
                                 R"("featureGate":"multiscale-complexity-heuristic",)"
                                 R"("kEnv":1,"kDecl":2,"kCycle":3,"kDirty":18446744073709551615})");
}

}  // namespace zavel_product_hints::coupling_spectrum_test
