// The members of the CSS Modules intermediate index that each read one kind
// of fact: custom properties, keyframes and animation references, composes
// edges and the selectors under wrapping at-rules; and the small helpers that
// every member of the index shares.
//
// Invariant: every function here reads its inputs only and returns a record
// that owns its texts, but for the custom property facts, which borrow the
// facts and the source; the facts, blocks and syntax index must all come from
// one parse of `source`.
// Invariant: record lists come out sorted by the records' natural order and
// deduplicated; name lists come out sorted, as each member says.
#pragma once

#include "zavel-parser/src/public_product/index_records.hpp"
#include "zavel-parser/src/public_product/intermediate_lookups.hpp"
#include "zavel-parser/src/public_product/style_blocks.hpp"
#include "zavel-parser/src/spans.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::facts {
struct ParsedVariableFact;
struct ProductFacts;
}  // namespace zavel_parser::facts

namespace zavel_parser::public_product::syntax_index {
struct ProductSyntaxIndexV0;
}

namespace zavel_parser::public_product {

class SourceLineIndex;
class StyleBlockIndex;

/// A name list and the three lists of the names met under `@media`,
/// `@supports` and `@layer`. Borrows the lists.
struct WrapperNameLists {
  std::vector<std::string>& all;
  std::vector<std::string>& under_media;
  std::vector<std::string>& under_supports;
  std::vector<std::string>& under_layer;

  /// Appends `name` to `all` and to each list whose flag `context` has set.
  void add(std::string_view name, const WrapperContext& context);
};

/// The positions of the ends of `span` in `source`, the text `line_index` was
/// built from.
spans::ParserRangeV0 range_of_span(std::string_view source, const SourceLineIndex& line_index,
                                   spans::ParserByteSpanV0 span);

/// Sorts `items` by their natural order and drops every item equal to the
/// one before it.
template <class T> void sort_and_deduplicate(std::vector<T>& items) {
  std::ranges::sort(items);
  items.erase(std::unique(items.begin(), items.end()), items.end());
}

/// The same for a name list. Name lists repeat a few names many times, so the
/// repeats are dropped through a hash set first and only distinct names are
/// sorted.
void sort_and_deduplicate(std::vector<std::string>& names);
void sort_and_deduplicate(std::vector<std::string_view>& names);

/// For each of `offsets` (in any order), the candidate (blocks of one list,
/// in any order) whose target span holds it (start <= offset < end) and whose
/// block's span starts last, the later in the list among equal starts; null
/// where no candidate holds it. The result runs parallel to `offsets` and
/// gives the candidates' blocks (for a metadata block, its rule's). One sweep
/// over the offsets in increasing order, so a lookup never costs a pass over
/// every block; candidates by target start and offsets in increasing order
/// are taken without sorting.
std::vector<const StyleBlock*> blocks_starting_last_holding(std::span<const PlacedBlock> candidates,
                                                            std::span<const uint64_t> offsets);

/// The positions of `names` in name order, equal names in list order.
std::vector<std::size_t> stable_name_order(std::span<const std::string_view> names);

/// Calls `visit` with each run of `order` (positions in `names`, as
/// `stable_name_order` gives them) whose names are equal, in turn.
template <class Visit>
void for_each_name_run(std::span<std::size_t> order, std::span<const std::string_view> names,
                       Visit visit) {
  for (auto run = order.begin(); run != order.end();) {
    const std::string_view name = names[*run];
    const auto run_end =
        std::find_if(run, order.end(), [&](std::size_t at) { return names[at] != name; });
    visit(std::span<std::size_t>(run, run_end));
    run = run_end;
  }
}

/// The custom property family as it is held until listed: the name lists
/// whole, and of each fact only what its record is made from. The records
/// themselves, several times larger, are made (or written) one at a time as
/// they are listed. Borrows the facts and the source it was made from.
struct CustomPropertyFacts {
  /// What the facts at one place among the blocks share.
  struct Context {
    std::vector<std::string> selector_contexts;
    WrapperContext wrapper;
  };
  struct Declaration {
    const facts::ParsedVariableFact* variable;
    std::string_view value;  // into the source; empty when none was found
    spans::ParserByteSpanV0 rule_span;
    std::size_t context;  // in `contexts`
  };
  struct Reference {
    const facts::ParsedVariableFact* variable;
    std::size_t context;  // in `contexts`
  };

  /// The name lists, sorted and deduplicated; the fact lists empty.
  ParserIndexCustomPropertyFactsV0 family;
  std::vector<Context> contexts;
  /// In source order, which is each fact's source order.
  std::vector<Declaration> declarations;
  std::vector<Reference> references;
  /// Positions in `declarations` and `references`, in the records' natural
  /// order, which no two facts share.
  std::vector<std::size_t> decl_order;
  std::vector<std::size_t> ref_order;
};

/// Custom property declarations (`--x: ...`) and `var()` references with their
/// selector contexts and wrapping at-rules.
CustomPropertyFacts
summarize_custom_property_index_facts(std::string_view source, const facts::ProductFacts& facts,
                                      const StyleBlockIndex& blocks,
                                      const syntax_index::ProductSyntaxIndexV0& syntax_index);

/// The offsets, sorted, at which the two summaries below ask their syntax
/// index for the innermost declaration: the start of each custom property
/// declaration and of each animation reference. An index that lists only
/// the declarations holding one of them gives both the same answers.
std::vector<uint64_t> declaration_lookup_offsets(const facts::ProductFacts& facts);

/// `@keyframes` declarations and the animation references to them. A
/// reference counts as "animation-name" only when its innermost declaration
/// has exactly that property; the name lists hold only names declared in the
/// file, whereas every reference gets a reference fact.
ParserIndexKeyframesFactsV0
summarize_keyframes_index_facts(std::string_view source, const SourceLineIndex& line_index,
                                const facts::ProductFacts& facts, const StyleBlockIndex& blocks,
                                const syntax_index::ProductSyntaxIndexV0& syntax_index);

/// One edge per `composes` declaration with the class tokens inside it, and
/// the owner selectors and counts per edge kind ("local", "global",
/// "external"). A count adds owners times targets per edge.
ParserIndexComposesFactsV0 summarize_composes_index_facts(std::string_view source,
                                                          const SourceLineIndex& line_index,
                                                          const facts::ProductFacts& facts,
                                                          const StyleBlockIndex& blocks);

/// The selector names of the blocks under `@media`, `@supports` and `@layer`,
/// metadata entries left out, as sorted sets.
ParserIndexWrapperFactsV0 summarize_wrapper_index_facts(const StyleBlockIndex& blocks);

}  // namespace zavel_parser::public_product
