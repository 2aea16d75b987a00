// The CSS Modules intermediate index of one style source: which class
// selectors it defines and how they nest, which `@value` names it declares,
// imports and uses under which selectors, its custom properties, Sass symbols
// and module edges, keyframes, composes edges and the selectors under
// `@media`, `@supports` and `@layer`.
//
// Invariant: the summarizer parses the source itself, keeps nothing after the
// call and never fails; a source it cannot read yields the facts found.
#pragma once

#include "zavel-parser/src/public_product/index_records.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <string_view>

namespace json_writer {
class JsonSink;
}

namespace zavel_parser::public_product {

/// The intermediate index of `source` read as a whole style sheet in
/// `dialect`. Thread-safe: every call owns all it builds.
ParserIndexSummaryV0 summarize_css_modules_intermediate(std::string_view source,
                                                        zavel_syntax::StyleDialect dialect);

/// Writes the intermediate index of `source` to `sink`: the same events as
/// `write_json(sink, summarize_css_modules_intermediate(source, dialect))`,
/// but each member is computed, written and released before the next, so the
/// whole index is never held at once. Thread-safe as the summarizer is.
void write_css_modules_intermediate(json_writer::JsonSink& sink, std::string_view source,
                                    zavel_syntax::StyleDialect dialect);

}  // namespace zavel_parser::public_product
