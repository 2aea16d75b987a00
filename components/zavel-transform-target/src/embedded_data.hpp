// The target planning data built into the library, as committed in the
// component's data/ folder: the texts only. `thresholds` and `coverage` parse
// them, each once per process.
#pragma once

#include <string_view>

namespace zavel_transform_target::embedded_data {

/// The browser threshold table, line-based TOML (static storage).
extern const std::string_view EMBEDDED_BROWSER_THRESHOLDS_TOML;

/// The pass-feature bindings, line-based TOML (static storage).
extern const std::string_view EMBEDDED_PASS_FEATURE_BINDINGS_TOML;

/// The native stage-2 coverage catalogue, JSON (static storage).
extern const std::string_view EMBEDDED_NATIVE_STAGE2_COVERAGE_JSON;

}  // namespace zavel_transform_target::embedded_data
