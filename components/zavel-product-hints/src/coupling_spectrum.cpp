/*
 * Works out the spectrum in one pass: signed changes and pair totals come first, then the matrix
 * entries, the eigenvalues and the radius. Each 2 x 2 block is solved by the closed quadratic
 * formula, which holds only while nothing is written outside the two blocks. The estimate entry
 * point merely supplies fixed markers to the general one. The tables further down fix the JSON
 * form and take no part in the arithmetic.
 */
#include "zavel-product-hints/src/coupling_spectrum.hpp"

#include "json_record/src/record.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zavel_product_hints {

using json_record::constant;
using json_record::field;
using namespace std::string_view_literals;

namespace {

// Counts are whole numbers, so a change is either 0 or at least 1 in size and this limit just
// tells the two apart.
constexpr double NEGLIGIBLE_CHANGE = 1e-9;

double as_double(uint64_t count) { return static_cast<double>(count); }

// The denominator of a relative change: a count of 0 divides by 1.
double at_least_one(uint64_t count) { return as_double(std::max<uint64_t>(count, 1)); }

// Comparing with the maximum less `y` cannot itself overflow. A wrapped sum would be a tiny
// denominator and make the shares huge.
uint64_t saturating_sum(uint64_t x, uint64_t y) {
  return x > std::numeric_limits<uint64_t>::max() - y ? std::numeric_limits<uint64_t>::max()
                                                      : x + y;
}

// The share of a change in a pair's total, 0 for a negligible change.
double share(double change, uint64_t total) {
  // The total is taken before the change, so a share can exceed 1: a change of -3 in a total of 12
  // gives 0.25, but 5 in a total of 0 gives 5.
  const double size = std::fabs(change);
  return size > NEGLIGIBLE_CHANGE ? size / at_least_one(total) : 0.0;
}

// The two eigenvalues of the block ((a, b), (c, d)), the larger first; a
// negative discriminant, which rounding alone can give here, is taken as 0.
std::array<double, 2> block_eigenvalues(double a, double b, double c, double d) {
  // For ((1, 0.5), (0.5, 1)) the root is sqrt(1 + 0) = 1, giving 1.5 and 0.5.
  const double root = std::sqrt(std::max((4.0 * b) * c + (a - d) * (a - d), 0.0));
  return {((a + d) + root) * 0.5, ((a + d) - root) * 0.5};
}

}  // namespace

CouplingJacobianSpectrumV0 coupling_jacobian_spectrum_with_markers_v0(
    const CouplingSpaceV0& before, const CouplingSpaceV0& after, std::string_view layer_marker,
    std::string_view feature_gate) {
  // Converted before subtracting, since an unsigned difference would wrap when a count falls.
  const double env_change = as_double(after.k_env) - as_double(before.k_env);
  const double decl_change = as_double(after.k_decl) - as_double(before.k_decl);
  const double cycle_change = as_double(after.k_cycle) - as_double(before.k_cycle);
  const double dirty_change = as_double(after.k_dirty) - as_double(before.k_dirty);
  const uint64_t env_decl_total = saturating_sum(before.k_env, before.k_decl);
  const uint64_t cycle_dirty_total = saturating_sum(before.k_cycle, before.k_dirty);

  CouplingJacobianSpectrumV0 spectrum{.layer_marker = std::string(layer_marker),
                                      .feature_gate = std::string(feature_gate)};
  // Only the entries of the two blocks are assigned; the others keep the zeros they were
  // initialised with.
  auto& j = spectrum.jacobian;
  j[0][0] = env_change / at_least_one(before.k_env);
  // The row names the count affected and the column the pair's weight: environment and declaration
  // both going from 2 to 4 give 1 on the diagonal and 2 / 4 = 0.5 beside it.
  j[0][1] = share(decl_change, env_decl_total);
  j[1][0] = share(env_change, env_decl_total);
  j[1][1] = decl_change / at_least_one(before.k_decl);
  j[2][2] = cycle_change / at_least_one(before.k_cycle);
  j[2][3] = share(dirty_change, cycle_dirty_total);
  j[3][2] = share(cycle_change, cycle_dirty_total);
  j[3][3] = dirty_change / at_least_one(before.k_dirty);

  const auto first = block_eigenvalues(j[0][0], j[0][1], j[1][0], j[1][1]);
  const auto second = block_eigenvalues(j[2][2], j[2][3], j[3][2], j[3][3]);
  spectrum.eigenvalues = {first[0], first[1], second[0], second[1]};
  for (const double eigenvalue : spectrum.eigenvalues) {
    if (!std::isnan(eigenvalue)) {
      // The absolute value matters when counts fall: both going from 2 to 0 give -0.5 and -1.5, so
      // the radius is 1.5, from the smaller eigenvalue.
      spectrum.spectral_radius = std::max(spectrum.spectral_radius, std::fabs(eigenvalue));
    }
  }
  return spectrum;
}

CouplingJacobianSpectrumV0 estimate_multiscale_complexity_heuristic_coupling_jacobian_spectrum_v0(
    const CouplingSpaceV0& before, const CouplingSpaceV0& after) {
  return coupling_jacobian_spectrum_with_markers_v0(
      before, after, MULTISCALE_COMPLEXITY_LAYER_MARKER, MULTISCALE_COMPLEXITY_FEATURE_GATE);
}

using Space = CouplingSpaceV0;
static constexpr auto COUPLING_SPACE = json_record::table<Space>(
    json_record::product_header("0", COUPLING_SPACE_PRODUCT),
    field("layerMarker", &Space::layer_marker), field("featureGate", &Space::feature_gate),
    field("kEnv", &Space::k_env), field("kDecl", &Space::k_decl), field("kCycle", &Space::k_cycle),
    field("kDirty", &Space::k_dirty));

using Spectrum = CouplingJacobianSpectrumV0;
// Row order is key order, so the matrix and eigenvalues come ahead of the product header here,
// unlike in the coupling space.
static constexpr auto COUPLING_JACOBIAN_SPECTRUM = json_record::table<Spectrum>(
    field("jacobian", &Spectrum::jacobian), field("eigenvalues", &Spectrum::eigenvalues),
    json_record::product_header("0", COUPLING_JACOBIAN_SPECTRUM_PRODUCT),
    field("layerMarker", &Spectrum::layer_marker), field("featureGate", &Spectrum::feature_gate),
    constant("mechanismScope", "optInDeepAnalysisJacobianSpectrumHintSubstrate"sv),
    constant("productSurface", "deepAnalysisCascadeSensitivityHint"sv),
    constant("linearization", "finite-difference-linearization-v0"sv),
    field("spectralRadius", &Spectrum::spectral_radius),
    constant("defaultProductDecisionMechanism", false));

void write_json(json_writer::JsonSink& sink, const CouplingSpaceV0& space) {
  json_record::write_object(sink, space, COUPLING_SPACE);
}

void write_json(json_writer::JsonSink& sink, const CouplingJacobianSpectrumV0& spectrum) {
  json_record::write_object(sink, spectrum, COUPLING_JACOBIAN_SPECTRUM);
}

}  // namespace zavel_product_hints
