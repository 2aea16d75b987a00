// The Sass member of the CSS Modules intermediate index: which variables,
// mixins and functions a file declares and uses, which unqualified references
// resolve within the file, which selectors hold those references, and the
// file's `@use`, `@forward` and `@import` edges.
//
// Invariant: resolution looks at one file only. A reference with a namespace
// (`ns.$x`, `ns.m()`) points into another module and is never resolved here.
// Invariant: a variable declared in a rule is visible to references in any
// rule that shares one of its selector names, not only to its own block; one
// declared outside every rule (or a callable's parameter) is visible
// everywhere.
#pragma once

#include "zavel-parser/src/public_product/index_records.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::facts {
struct ProductFacts;
}

namespace zavel_parser::public_product::syntax_index {
struct ProductSyntaxIndexV0;
}

namespace zavel_parser::public_product {

class SourceLineIndex;
class StyleBlockIndex;

/// A variable declared outside the parameter lists of mixins and functions,
/// with the selector names that stand at its declaration (a sorted set; empty
/// outside every rule).
struct SassVariableDeclScope {
  std::string name;
  std::vector<std::string> selector_names;

  bool operator==(const SassVariableDeclScope&) const = default;
};

/// The Sass member of the intermediate index (empty for CSS and Less, whose fact conversion drops
/// the Sass lists).
ParserIndexSassFactsV0
summarize_sass_index_facts(std::string_view source, const SourceLineIndex& line_index,
                           const facts::ProductFacts& facts, const StyleBlockIndex& blocks,
                           const syntax_index::ProductSyntaxIndexV0& syntax_index);

/// Whether an unqualified reference to variable `name` at byte `start`
/// resolves in its file: `name` is a root variable or a parameter, or one of
/// `scopes` declares it under a selector name that also stands at `start`.
bool is_sass_variable_reference_resolved(std::string_view name, uint64_t start,
                                         const StyleBlockIndex& blocks,
                                         const std::set<std::string>& root_variables,
                                         const std::set<std::string>& parameters,
                                         std::span<const SassVariableDeclScope> scopes);

/// "variable" when the text of `source` from `start` to `end` (a `@forward`
/// rule) contains "$" + `member_name`; none otherwise, and none when the
/// range is reversed, runs past the source or cuts a code point.
std::optional<std::string_view>
sass_module_forward_member_symbol_kind(std::string_view source, uint64_t start, uint64_t end,
                                       std::string_view member_name);

}  // namespace zavel_parser::public_product
