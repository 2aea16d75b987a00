// The head every ensemble record opens its JSON object with: schema "0", the
// record's product, and the replica-ensemble layer marker and feature gate.
// Kept apart from the modules' headers, which stay free of the JSON layer.
#pragma once

#include "zavel-ensemble/src/overlap.hpp"

#include "json_record/src/record.hpp"

#include <string_view>

namespace zavel_ensemble {

/// The four head fields of a field table whose record's product is `product`.
constexpr auto record_head(std::string_view product) {
  return json_record::group(json_record::constant("schemaVersion", overlap::SCHEMA_VERSION),
                            json_record::constant("product", product),
                            json_record::constant("layerMarker", overlap::LAYER_MARKER),
                            json_record::constant("featureGate", overlap::FEATURE_GATE));
}

}  // namespace zavel_ensemble
