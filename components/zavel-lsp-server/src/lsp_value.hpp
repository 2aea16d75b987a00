// A JSON value of the protocol (a message from the editor, or a part of one)
// held out of line: the dispatches and results that carry one need only the
// JSON library's declarations, while the files that build or read its members
// include the library itself. Messages to the editor go as their text
// (`framing::LspMessageText`).
#pragma once

#include <concepts>
#include <memory>
#include <type_traits>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace zavel_lsp_server::lsp_value {

/// One JSON value, owned, copied deeply. Reached through `*` and `->`; a
/// moved-from one may only be assigned or dropped.
class LspValue {
public:
  /// The null value.
  LspValue();
  /// Takes `value`; implicit, since the box stands for the value. A template
  /// so that a braced list, which the JSON library would read as an array or
  /// an object depending on its elements, cannot be taken for one: build the
  /// value first.
  template <class Value>
  requires std::same_as<std::remove_cvref_t<Value>, nlohmann::ordered_json> LspValue(Value&& value)
      : value_(std::make_unique<nlohmann::ordered_json>(std::forward<Value>(value))) {}
  LspValue(const LspValue& other);
  LspValue(LspValue&& other) noexcept;
  LspValue& operator=(const LspValue& other);
  LspValue& operator=(LspValue&& other) noexcept;
  ~LspValue();

  const nlohmann::ordered_json& operator*() const { return *value_; }
  nlohmann::ordered_json& operator*() { return *value_; }
  const nlohmann::ordered_json* operator->() const { return value_.get(); }
  nlohmann::ordered_json* operator->() { return value_.get(); }

  bool operator==(const LspValue& other) const;

private:
  std::unique_ptr<nlohmann::ordered_json> value_;
};

}  // namespace zavel_lsp_server::lsp_value
