/*
 * Turns the raw engine input into its validated form, then answers questions about single type
 * facts against it. Validation reads the embedded document texts, places their errors within the
 * whole input and rejects type facts whose control-flow graphs clash. The certainty mappings
 * convert a fact to the abstract value domain's form and let that library decide, apart from the
 * flow hedge applied here. Selector resolution goes through a `StyleSelectorIndex`, which numbers
 * a style's distinct texts once so that later calls drop duplicates by number. Neither the index
 * nor the `SelectorText` values own text, so the style must stay alive and unchanged while they
 * are used.
 */
#include "zavel-engine-input-producers/src/validation.hpp"

#include "zavel-abstract-value/src/domain.hpp"
#include "zavel-abstract-value/src/facts.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace engine_input_producers {

namespace abstract_value = zavel_abstract_value;
using json_reader::JsonReadError;

// -- Validation ---------------------------------------------------------------------

tl::expected<SourceAnalysisInputV2, JsonReadError>
SourceAnalysisInputV2::try_from(SourceAnalysisInputV2Json source) {
  SourceAnalysisInputV2 validated;
  // The document arrives as unread JSON text and is parsed straight into the result. On failure
  // the partly filled result is dropped and only the error is returned.
  auto read = json_record::read_json_text_within(
      source.document, "document",
      [&validated](json_reader::JsonReader& reader) { read_json(reader, validated.document); });
  if (!read) return tl::make_unexpected(std::move(read.error()));
  return validated;
}

tl::expected<StyleAnalysisInputV2, JsonReadError>
StyleAnalysisInputV2::try_from(StyleAnalysisInputV2Json style) {
  // Only the path and source are moved out; `style.document` must stay intact, because its text is
  // read next and its place is needed for the composes entries.
  StyleAnalysisInputV2 validated{.file_path = std::move(style.file_path),
                                 .source = std::move(style.source)};
  auto read = json_record::read_json_text_within(
      style.document, "document",
      [&validated](json_reader::JsonReader& reader) { read_json(reader, validated.document); });
  if (!read) return tl::make_unexpected(std::move(read.error()));
  // The composes entries were placed within the document's text; a later
  // read of one reports its failures within the whole input.
  for (StyleSelectorV2& selector : validated.document.selectors) {
    if (!selector.composes) continue;
    for (json_record::JsonText& entry : *selector.composes) {
      // Combines two offsets: the entry's place within the document and the document's place
      // within the input. Each entry must pass here just once, or the document's place would be
      // applied twice.
      entry.place = json_reader::place_within(entry.place, style.document.place);
    }
  }
  return validated;
}

namespace {

// A document's failure, whose path starts at its item, as the whole input's
// read gives it: "sources[1].document…".
std::string describe_item_failure(JsonReadError error, std::string_view list, std::size_t index) {
  // With list "styles", index 2 and path "document.selectors", the path becomes
  // "styles[2].document.selectors".
  error.path = std::string(list) + '[' + std::to_string(index) + "]." + error.path;
  return json_reader::describe(error);
}

// The flow analysis of a type fact's control-flow graph is kept by the
// fact's file path and expression id, so two graphs under one key would
// leave one of them without its analysis; and a block's flow node is named by
// the expression and the block id, so a block id given twice would name two
// nodes alike, which no flow analysis can take. The first such fault of the
// type facts, in input order.
std::optional<std::string>
control_flow_graph_fault(const std::vector<TypeFactEntryV2Json>& type_facts) {
  // Both sets hold views into `type_facts`, which is not changed during the scan.
  std::set<std::pair<std::string_view, std::string_view>> keys;
  std::set<std::string_view> block_ids;
  for (const TypeFactEntryV2Json& type_fact : type_facts) {
    // Facts without a graph never enter `keys`, so they may share a file path and expression id
    // with each other or with one fact that has a graph.
    if (!type_fact.control_flow_graph) continue;
    const std::string where = "file_path=\"" + type_fact.file_path + "\" expression_id=\"" +
                              type_fact.expression_id + "\"";
    // The key is tested before the blocks, so a fact with both faults is reported for its key.
    if (!keys.emplace(type_fact.file_path, type_fact.expression_id).second) {
      return "selector-certainty flow hedge duplicate type-fact key: " + where;
    }
    // Block ids need to be unique within one graph only; without clearing, "b0" in two facts'
    // graphs would be reported as a duplicate.
    block_ids.clear();
    for (const auto& block : type_fact.control_flow_graph->blocks) {
      if (block_ids.insert(block.id).second) continue;
      return "type-fact control-flow graph duplicate block id: " + where + " block_id=\"" +
             block.id + "\"";
    }
  }
  return std::nullopt;
}

}  // namespace

// Checks sources, then styles, then type facts, and returns the first failure as text. Items keep
// their positions, so the index in an error message is the index in the input.
tl::expected<EngineInputV2, std::string> EngineInputV2::try_from(EngineInputV2Json input) {
  EngineInputV2 validated{.version = std::move(input.version)};
  validated.sources.reserve(input.sources.size());
  for (std::size_t i = 0; i < input.sources.size(); ++i) {
    auto source = SourceAnalysisInputV2::try_from(std::move(input.sources[i]));
    if (!source) return tl::make_unexpected(describe_item_failure(source.error(), "sources", i));
    validated.sources.push_back(std::move(*source));
  }
  validated.styles.reserve(input.styles.size());
  for (std::size_t i = 0; i < input.styles.size(); ++i) {
    auto style = StyleAnalysisInputV2::try_from(std::move(input.styles[i]));
    if (!style) return tl::make_unexpected(describe_item_failure(style.error(), "styles", i));
    validated.styles.push_back(std::move(*style));
  }
  // Must run before the type facts are moved into the result, since afterwards there would be
  // nothing left in `input` to check.
  if (auto fault = control_flow_graph_fault(input.type_facts)) {
    return tl::make_unexpected(std::move(*fault));
  }
  validated.type_facts = std::move(input.type_facts);
  return validated;
}

// -- Certainty mappings -------------------------------------------------------------

abstract_value::ExternalStringTypeFactsV0 abstract_value_facts(const StringTypeFactsV2Json& facts) {
  // Designated initialisers must follow the declaration order of the target struct, so a new field
  // belongs at its declared position.
  return {
      .kind = facts.kind,
      .constraint_kind = facts.constraint_kind,
      .values = facts.values,
      .prefix = facts.prefix,
      .suffix = facts.suffix,
      .min_len = facts.min_len,
      .max_len = facts.max_len,
      .char_must = facts.char_must,
      .char_may = facts.char_may,
      .may_include_other_chars = facts.may_include_other_chars,
  };
}

// An unknown kind gives no certainty here but "unknown" in `map_value_certainty_shape_kind`; "top"
// gives "possible" here and "unknown" there.
std::optional<std::string> map_value_certainty(const StringTypeFactsV2Json& facts) {
  if (facts.kind == "exact") return "exact";
  if (facts.kind == "finiteSet" || facts.kind == "constrained") return "inferred";
  if (facts.kind == "top" || facts.kind == "unknown") return "possible";
  return std::nullopt;
}

std::string map_value_certainty_shape_kind(const StringTypeFactsV2Json& facts) {
  if (facts.kind == "exact") return "exact";
  if (facts.kind == "finiteSet") return "boundedFinite";
  if (facts.kind == "constrained") return "constrained";
  return "unknown";
}

SelectorCertaintyProjection
map_selector_certainty_projection(const StringTypeFactsV2Json& facts, uint64_t resolved_count,
                                  std::optional<SelectorCertaintyFlowHedge> hedge) {
  const abstract_value::ExternalStringTypeFactsV0 abstract = abstract_value_facts(facts);
  const std::string_view certainty =
      abstract_value::facts::selector_certainty_from_facts(abstract, resolved_count);
  // An absent hedge lowers nothing. Reaching the iteration limit counts even when `converged` is
  // true, so {true, true} hedges and only {true, false} does not.
  const bool is_hedged = hedge && (!hedge->converged || hedge->iteration_limit_reached);
  // "possible" is already the lowest certainty, so a hedge leaves such facts the shape kind and
  // label derived from them instead of replacing both with "unknown".
  if (certainty == "possible" || !is_hedged) {
    return {
        .certainty = std::string(certainty),
        .shape_kind = std::string(abstract_value::facts::selector_certainty_shape_kind_from_facts(
            abstract, resolved_count)),
        .shape_label = abstract_value::facts::selector_certainty_shape_label_from_facts(
            abstract, resolved_count),
    };
  }
  return {.certainty = "possible", .shape_kind = "unknown", .shape_label = "unknown"};
}

std::string map_reduced_expression_value_domain_kind(const StringTypeFactsV2Json& facts) {
  return std::string(
      abstract_value::facts::reduced_value_domain_kind_from_facts(abstract_value_facts(facts)));
}

// Goes from the facts to the abstract domain's form, then to the reduced value, then to that
// value's provenance tree.
abstract_value::provenance::AbstractClassValueProvenanceTreeV0
map_reduced_expression_value_domain_provenance_tree(const StringTypeFactsV2Json& facts) {
  return abstract_value::provenance::summarize_abstract_class_value_provenance_tree(
      abstract_value::facts::reduced_abstract_class_value_from_facts(abstract_value_facts(facts)));
}

// -- Selector names -----------------------------------------------------------------

namespace {

// Canonical names in the order first found, each once. The names seen are
// views of the selectors' own texts, which outlive the list.
class FirstSeenNames {
public:
  void add(const std::string& name) {
    // The set views the caller's string, not the copy in `names_`: growth of that vector can move
    // short strings and leave views of them dangling.
    if (seen_.insert(name).second) names_.push_back(name);
  }
  // Callable only on an rvalue, because the list is spent once its names have been moved out.
  std::vector<std::string> take() && { return std::move(names_); }

private:
  std::vector<std::string> names_;
  std::unordered_set<std::string_view> seen_;
};

// The text `canonical_name_for_view_name` answers with, inside `selectors`.
const std::string* canonical_text_for_view_name(std::span<const StyleSelectorV2> selectors,
                                                std::string_view name) {
  // A linear scan that stops at the first match, so a later selector with the same name is never
  // consulted, even if only that one has a canonical name.
  const auto found = std::ranges::find(selectors, name, &StyleSelectorV2::name);
  if (found == selectors.end()) return nullptr;
  return found->canonical_name ? &*found->canonical_name : &found->name;
}

// Both bounds are inclusive and an absent one admits any length: with 3 and 5, "btn" passes and
// "button", of length 6, does not.
bool is_within_length_bounds(const StringTypeFactsV2Json& facts, std::string_view text) {
  const uint64_t length = abstract_value::facts::external_utf16_code_unit_length(text);
  return (!facts.min_len || *facts.min_len <= length) &&
         (!facts.max_len || *facts.max_len >= length);
}

// The two ends are tested independently and may overlap: prefix "ab" and suffix "bc" accept "abc".
bool has_affixes(const StringTypeFactsV2Json& facts, std::string_view name) {
  return (!facts.prefix || name.starts_with(*facts.prefix)) &&
         (!facts.suffix || name.ends_with(*facts.suffix));
}

// Every character of "charMust" occurs in the name and, unless others may,
// every character of the name occurs in "charMay".
bool has_characters(const StringTypeFactsV2Json& facts, std::string_view name) {
  using abstract_value::domain::char_set_is_subset;
  // An absent "charMust" demands nothing, while an absent "charMay" without other characters
  // allowed admits only the empty name. With "charMust" "a" and "charMay" "ab", "aab" passes and
  // "abc" fails.
  return char_set_is_subset(facts.char_must.value_or(""), name) &&
         (facts.may_include_other_chars.value_or(false) ||
          char_set_is_subset(name, facts.char_may.value_or("")));
}

// The "prefix" and "suffix" kinds match nothing when their own affix is absent, and ignore the
// other one. The combined kinds treat an absent affix as no restriction. Length bounds are left to
// the caller.
bool meets_constraint(const StringTypeFactsV2Json& facts, std::string_view constraint_kind,
                      std::string_view name) {
  if (constraint_kind == "prefix") return facts.prefix && name.starts_with(*facts.prefix);
  if (constraint_kind == "suffix") return facts.suffix && name.ends_with(*facts.suffix);
  if (constraint_kind == "prefixSuffix") return has_affixes(facts, name);
  if (constraint_kind == "composite")
    return has_affixes(facts, name) && has_characters(facts, name);
  if (constraint_kind == "charInclusion") return has_characters(facts, name);
  return false;
}

}  // namespace

std::vector<std::string> canonical_selector_names(std::span<const StyleSelectorV2> selectors) {
  FirstSeenNames names;
  for (const StyleSelectorV2& selector : selectors) {
    // Dereferencing the name relies on `is_canonical()` being true only for selectors that have a
    // canonical name.
    if (selector.is_canonical()) names.add(*selector.canonical_name);
  }
  return std::move(names).take();
}

// Scans the selectors on each call and returns a copy; `StyleSelectorIndex::canonical_text` gives
// the same answer by hash look-up.
std::optional<std::string> canonical_name_for_view_name(std::span<const StyleSelectorV2> selectors,
                                                        std::string_view name) {
  const std::string* canonical = canonical_text_for_view_name(selectors, name);
  if (!canonical) return std::nullopt;
  return *canonical;
}

// Take selectors a (canonical x), b (none) and a again (canonical y). The first loop numbers x as
// 0 and b as 1, and the second a reuses x, so `text_at_` holds 0, 1, 0. If both a's are canonical,
// the second loop lists x, then gives y the new number 2 and lists it.
StyleSelectorIndex::StyleSelectorIndex(const StyleAnalysisInputV2& style)
    : selectors_(style.document.selectors) {
  std::unordered_map<std::string_view, uint32_t> numbers;
  const auto numbered = [&](std::string_view text) -> SelectorText {
    // The next number is the current size of `texts_`, so a text's number is also its position
    // there.
    const auto [found, fresh] = numbers.try_emplace(text, static_cast<uint32_t>(texts_.size()));
    if (fresh) texts_.push_back(text);
    return {text, found->second};
  };
  text_at_.reserve(selectors_.size());
  text_by_name_.reserve(selectors_.size());
  for (const StyleSelectorV2& selector : selectors_) {
    // The first selector with a name gives the name's text.
    const auto [found, fresh] = text_by_name_.try_emplace(selector.name);
    // Both arms are strings inside the style, so the view taken of the result stays valid after
    // this statement.
    if (fresh)
      found->second = numbered(selector.canonical_name ? *selector.canonical_name : selector.name);
    // One entry is pushed per selector, repeated names included, to keep positions aligned with
    // `selectors_`.
    text_at_.push_back(found->second);
  }
  std::vector<bool> listed;
  for (const StyleSelectorV2& selector : selectors_) {
    if (!selector.is_canonical()) continue;
    const SelectorText name = numbered(*selector.canonical_name);
    // This loop can still number new texts, namely canonical names of selectors whose name was
    // taken by an earlier one, so the marks grow on demand.
    if (name.number >= listed.size()) listed.resize(name.number + 1);
    if (listed[name.number]) continue;
    listed[name.number] = true;
    canonical_names_.push_back(name);
  }
}

std::optional<SelectorText> StyleSelectorIndex::canonical_text(std::string_view name) const {
  const auto found = text_by_name_.find(name);
  if (found == text_by_name_.end()) return std::nullopt;
  return found->second;
}

std::vector<SelectorText> resolve_selector_texts(const StyleSelectorIndex& index,
                                                 const StringTypeFactsV2Json& facts) {
  // Top facts skip the length bounds and any constraint.
  if (facts.kind == "top") return index.canonical_names();
  std::vector<SelectorText> names;
  // Sized after the index is complete, so each number it hands out is a valid position.
  std::vector<bool> seen(index.texts().size());
  const auto add = [&](SelectorText name) {
    if (seen[name.number]) return;
    seen[name.number] = true;
    names.push_back(name);
  };
  if ((facts.kind == "exact" || facts.kind == "finiteSet") && facts.values) {
    for (const std::string& value : *facts.values) {
      if (!is_within_length_bounds(facts, value)) continue;
      // Names follow the order of the values, and a value naming no selector is skipped. If "btn"
      // and "link" both resolve to x, x is listed once.
      if (const std::optional<SelectorText> name = index.canonical_text(value)) add(*name);
    }
  } else if (facts.kind == "constrained" && facts.constraint_kind) {
    const std::span<const StyleSelectorV2> selectors = index.selectors();
    for (std::size_t position = 0; position < selectors.size(); ++position) {
      const std::string& name = selectors[position].name;
      // Bounds and constraint are tested on the selector's own name, but its canonical text is
      // what gets added, which itself need not meet them.
      if (is_within_length_bounds(facts, name) &&
          meets_constraint(facts, *facts.constraint_kind, name)) {
        add(index.canonical_text_at(position));
      }
    }
  }
  return names;
}

// Copies the texts, so the result does not depend on the style or the index staying alive.
std::vector<std::string> resolve_selector_names(const StyleSelectorIndex& index,
                                                const StringTypeFactsV2Json& facts) {
  std::vector<std::string> names;
  for (const SelectorText& name : resolve_selector_texts(index, facts))
    names.emplace_back(name.text);
  return names;
}

std::vector<std::string> resolve_selector_names(const StyleAnalysisInputV2& style,
                                                const StringTypeFactsV2Json& facts) {
  // The temporary index lives until the call returns owned strings. For many facts against one
  // style, build the index once and use the other overload.
  return resolve_selector_names(StyleSelectorIndex(style), facts);
}

}  // namespace engine_input_producers
