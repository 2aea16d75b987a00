// The head every categorical record opens its JSON object with, shared by
// the modules that write such records: schema "0", the product, the layer
// marker and the feature gate.
#pragma once

#include "zavel-product-hints/src/categorical.hpp"

#include "json_record/src/record.hpp"

namespace zavel_product_hints {

/// The head of a categorical record's field table around `product`, a field
/// of the table's record or a constant.
template <class ProductField> constexpr auto categorical_head(ProductField product) {
  return json_record::group(json_record::constant("schemaVersion", CATEGORICAL_SCHEMA_VERSION),
                            product, json_record::constant("layerMarker", CATEGORICAL_LAYER_MARKER),
                            json_record::constant("featureGate", CATEGORICAL_FEATURE_GATE));
}

/// The head of a categorical record whose product is `product` for every
/// record.
constexpr auto categorical_head(std::string_view product) {
  return categorical_head(json_record::constant("product", product));
}

}  // namespace zavel_product_hints
