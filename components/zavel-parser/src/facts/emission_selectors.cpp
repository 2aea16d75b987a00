/*
 * Turns the simple selector nodes of a syntax tree into a sorted list of facts. The tree is walked
 * once in preorder; a kind test decides which nodes count, and each accepted node gives its range,
 * its kind and a copy of the source text under that range. The walk order does not survive,
 * because the list is sorted before it is returned.
 */
#include "zavel-parser/src/facts/emission_selectors.hpp"

#include "zavel-parser/src/facts/records.hpp"
#include "zavel-parser/src/facts/scan.hpp"
#include "zavel-parser/src/facts/tokens.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <algorithm>
#include <optional>
#include <tuple>

namespace zavel_parser::facts::emission_selectors {
namespace {

using zavel_syntax::SyntaxKind;

std::optional<ParsedEmissionSelectorKind> emission_selector_kind(const scan::WalkedNode& node) {
  if (node.is(SyntaxKind::TypeSelector)) return ParsedEmissionSelectorKind::Type;
  if (node.is(SyntaxKind::UniversalSelector)) return ParsedEmissionSelectorKind::Universal;
  if (node.is(SyntaxKind::AttributeSelector)) return ParsedEmissionSelectorKind::Attribute;
  if (node.is(SyntaxKind::PseudoClassSelector)) return ParsedEmissionSelectorKind::PseudoClass;
  if (node.is(SyntaxKind::PseudoElementSelector)) return ParsedEmissionSelectorKind::PseudoElement;
  return std::nullopt;
}

}  // namespace

ParsedEmissionSelectorFactsV0
collect_emission_selector_facts_from_cst(std::string_view source,
                                         const parse::ParseResult& result) {
  ParsedEmissionSelectorFactsV0 facts;
  scan::for_each_node_preorder(result, [&](const scan::WalkedNode& node) {
    const std::optional<ParsedEmissionSelectorKind> kind = emission_selector_kind(node);
    // Skipping a node here does not end the walk, so selectors nested below a skipped one are
    // still tested.
    if (!kind) return;
    // A node's range is sliced like a token's, empty when it cuts a character.
    const parse::SyntaxTokenView range{
        .kind = SyntaxKind::Unknown, .start = node.range.start, .end = node.range.end};
    facts.selectors.push_back({.text = std::string(token_from_view(source, range).text()),
                               .start = node.range.start,
                               .end = node.range.end,
                               .kind = *kind});
  });
  // The key covers all four fields, so facts that tie are equal and the unstable sort still gives
  // one fixed order.
  std::ranges::sort(facts.selectors, {}, [](const ParsedEmissionSelectorFactV0& fact) {
    return std::tie(fact.start, fact.end, fact.kind, fact.text);
  });
  return facts;
}

}  // namespace zavel_parser::facts::emission_selectors
