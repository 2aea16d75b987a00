// The catalogue of the front end's diagnostics: every message the tokenizer
// and the parser record, each with its code, defined once in
// `diagnostics.def`. A recording site names an entry and never spells a
// message or a code.
//
// Invariant: an entry's message and code never change; callers print them.
#pragma once

#include <cstdint>
#include <string_view>

namespace zavel_parser::diagnostics {

/// One kind of diagnostic: the fixed message and the code that goes with it.
/// The message is a static text.
struct Entry {
  std::string_view message;
  uint8_t code = 0;
  bool operator==(const Entry&) const = default;
};

#define ZAVEL_DIAGNOSTIC(NAME, code, message) inline constexpr Entry NAME{message, code};
#include "zavel-parser/src/diagnostics.def"

/// Every entry, in the order of the catalogue.
inline constexpr Entry ALL[] = {
#define ZAVEL_DIAGNOSTIC(NAME, code, message) NAME,
#include "zavel-parser/src/diagnostics.def"
};

}  // namespace zavel_parser::diagnostics
