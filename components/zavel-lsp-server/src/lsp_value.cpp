/*
 * Defines the box's special members here, where the JSON type is complete, as copying, comparing
 * and deleting it require.
 */
#include "zavel-lsp-server/src/lsp_value.hpp"

#include <nlohmann/json.hpp>

namespace zavel_lsp_server::lsp_value {

LspValue::LspValue() : value_(std::make_unique<nlohmann::ordered_json>()) {}

LspValue::LspValue(const LspValue& other)
    : value_(std::make_unique<nlohmann::ordered_json>(*other.value_)) {}

LspValue::LspValue(LspValue&& other) noexcept = default;

LspValue& LspValue::operator=(const LspValue& other) {
  // The copy is built before the old value is released, so a throwing copy leaves this box
  // unchanged.
  if (this != &other) value_ = std::make_unique<nlohmann::ordered_json>(*other.value_);
  return *this;
}

LspValue& LspValue::operator=(LspValue&& other) noexcept = default;

LspValue::~LspValue() = default;

bool LspValue::operator==(const LspValue& other) const { return *value_ == *other.value_; }

}  // namespace zavel_lsp_server::lsp_value
