/*
 * Measures a fact set's lists in roster order and compares Sass symbols by value, signatures
 * included.
 */
#include "zavel-parser/src/facts/records.hpp"

namespace zavel_parser::facts {

std::array<std::size_t, FACT_LIST_COUNT> fact_list_lengths(const ParsedStyleFacts& facts) {
  std::array<std::size_t, FACT_LIST_COUNT> lengths{};
  for_each_fact_list(facts, [&](std::size_t index, std::string_view, const auto& list) {
    // The roster has exactly `FACT_LIST_COUNT` entries, so `index` stays in bounds.
    lengths[index] = list.size();
  });
  return lengths;
}

bool ParsedSassSymbolFact::operator==(const ParsedSassSymbolFact& other) const {
  // A defaulted comparison would compare signature addresses, so equal sets from two parses would
  // differ. Two nulls match; one null does not.
  const bool same_signature = signature == other.signature ||
                              (signature && other.signature && *signature == *other.signature);
  return same_signature && name == other.name && namespace_name == other.namespace_name &&
         symbol_kind == other.symbol_kind && role == other.role && start == other.start &&
         end == other.end && kind == other.kind && is_top_level == other.is_top_level;
}

}  // namespace zavel_parser::facts
