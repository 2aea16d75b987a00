// How sensitive a sheet's cascade is to a change of its custom-property
// coupling: two coupling spaces, one before and one after the change, give a
// 4 x 4 finite-difference Jacobian of relative changes, its eigenvalues and
// its spectral radius (above 1: the change grows; at most 1: it settles).
//
// The Jacobian is block diagonal: the environment and declaration couplings
// (rows and columns 0-1) move together, and so do the cycle and dirty ones
// (2-3). Its diagonal holds the relative change of each count, keeping its
// sign; its off-diagonal entries hold the share of the other count's change
// in the pair's total, never negative, and 0 for a change of at most 1e-9.
// A count of 0 in the space before the change divides by 1.
//
// The result is an opt-in deep-analysis hint, never a default product
// decision. Every function is pure and may be called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace json_writer {
class JsonSink;
}

namespace zavel_product_hints {

inline constexpr std::string_view COUPLING_SPACE_PRODUCT = "zavel-rg-flow.coupling-space";
inline constexpr std::string_view COUPLING_JACOBIAN_SPECTRUM_PRODUCT =
    "zavel-rg-flow.coupling-jacobian-spectrum";

/// The markers the multiscale-complexity estimate writes.
inline constexpr std::string_view MULTISCALE_COMPLEXITY_LAYER_MARKER =
    "multiscale-complexity-heuristic-statistical";
inline constexpr std::string_view MULTISCALE_COMPLEXITY_FEATURE_GATE =
    "multiscale-complexity-heuristic";

/// The four coupling counts of one workspace (product `COUPLING_SPACE_PRODUCT`).
struct CouplingSpaceV0 {
  std::string layer_marker{};
  std::string feature_gate{};
  uint64_t k_env = 0;
  uint64_t k_decl = 0;
  uint64_t k_cycle = 0;
  uint64_t k_dirty = 0;
  bool operator==(const CouplingSpaceV0&) const = default;
};

/// The Jacobian of two coupling spaces with its eigenvalues, the first
/// block's two then the second's, the larger of each pair first (product
/// `COUPLING_JACOBIAN_SPECTRUM_PRODUCT`).
struct CouplingJacobianSpectrumV0 {
  std::array<std::array<double, 4>, 4> jacobian{};
  std::array<double, 4> eigenvalues{};
  std::string layer_marker{};
  std::string feature_gate{};
  double spectral_radius = 0;  // the largest absolute eigenvalue, NaN passed over
  bool operator==(const CouplingJacobianSpectrumV0&) const = default;
};

/// The spectrum of the change from `before` to `after`, carrying the given
/// markers. Only the four counts of each space are read.
CouplingJacobianSpectrumV0 coupling_jacobian_spectrum_with_markers_v0(
    const CouplingSpaceV0& before, const CouplingSpaceV0& after, std::string_view layer_marker,
    std::string_view feature_gate);

/// The spectrum with the multiscale-complexity markers.
CouplingJacobianSpectrumV0 estimate_multiscale_complexity_heuristic_coupling_jacobian_spectrum_v0(
    const CouplingSpaceV0& before, const CouplingSpaceV0& after);

/// Both records write every key in declaration order, doubles in their
/// shortest round-trip form.
void write_json(json_writer::JsonSink& sink, const CouplingSpaceV0& space);
void write_json(json_writer::JsonSink& sink, const CouplingJacobianSpectrumV0& spectrum);

}  // namespace zavel_product_hints
