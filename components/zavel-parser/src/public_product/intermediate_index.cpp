#include "zavel-parser/src/public_product/intermediate_index.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product.hpp"
#include "zavel-parser/src/public_product/formatted_text.hpp"
#include "zavel-parser/src/public_product/index_record_fields.hpp"
#include "zavel-parser/src/public_product/intermediate_lookups.hpp"
#include "zavel-parser/src/public_product/intermediate_members.hpp"
#include "zavel-parser/src/public_product/intermediate_sass.hpp"
#include "zavel-parser/src/public_product/nested_selectors.hpp"
#include "zavel-parser/src/public_product/source_text.hpp"
#include "zavel-parser/src/public_product/style_blocks.hpp"
#include "zavel-parser/src/public_product/syntax_index.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zavel_parser::public_product {
namespace {

using spans::ParserByteSpanV0;
using syntax_index::ProductSyntaxIndexV0;

constexpr std::string_view FLAT = NESTED_SAFETY_FLAT;
constexpr std::string_view BEM_SUFFIX_SAFE = NESTED_SAFETY_BEM_SUFFIX_SAFE;

// One metadata block, by the class it names: the name is a view into its
// rule block.
struct MetaEntry {
  std::string_view name;
  uint32_t meta = 0;  // an index into the metadata blocks, which are in list order
};

// Every metadata block by the class it names, then in list order. A flat
// sorted list rather than a map by name: a selector list of n classes gives n
// metadata blocks, and a list entry costs a fraction of a hash node with its
// own list of blocks. Ordered by ranking the distinct names, not by sorting
// the entries: a class is named by many blocks, and a sort would compare its
// name with itself again and again.
std::vector<MetaEntry> meta_entries_by_name(const StyleBlockIndex& blocks) {
  const std::span<const SelectorMetaBlock> metas = blocks.metas();
  std::vector<std::string_view> names(metas.size());
  for (std::size_t at = 0; at < metas.size(); ++at) {
    const SelectorMetaBlock& meta = metas[at];
    names[at] = blocks.blocks()[meta.rule].selector_names[meta.branch];
  }
  std::vector<MetaEntry> entries;
  entries.reserve(metas.size());
  for (const std::size_t at : stable_name_order(names)) {
    entries.push_back({.name = names[at], .meta = static_cast<uint32_t>(at)});
  }
  return entries;
}

// The members of a record are produced in its table's order and handed to one
// of two consumers: `RecordFiller` sets them on a record, `MemberWriter`
// writes each to a sink under its table's key as soon as it comes, so that a
// member is released before the next is computed. A producer offers a member
// whole (`put`; an optional member that its table omits when absent is
// offered as an optional), as a list whose items it makes one at a time
// (`put_list`), as a record whose members it produces in turn (`put_object`),
// or as a list of records, each produced member by member (`put_object_list`):
// the writer then takes the members as views and never builds the record.

template <class Record> class RecordFiller {
public:
  explicit RecordFiller(Record& record) : record_(record) {}

  template <auto Member, class Value> void put(Value&& value) {
    record_.*Member = std::forward<Value>(value);
  }

  template <auto Member, class Produce> void put_list(std::size_t count, Produce produce) {
    auto& list = record_.*Member;
    list.reserve(count);
    produce([&](auto&& item) { list.emplace_back(std::forward<decltype(item)>(item)); });
  }

  template <auto Member, const auto& Table, class Produce> void put_object(Produce produce) {
    RecordFiller<std::remove_cvref_t<decltype(record_.*Member)>> member(record_.*Member);
    produce(member);
  }

  template <auto Member, const auto& ItemTable, class Produce>
  void put_object_list(std::size_t count, Produce produce) {
    auto& list = record_.*Member;
    list.reserve(count);
    produce([&](auto fill) {
      RecordFiller<typename std::remove_cvref_t<decltype(list)>::value_type> item(
          list.emplace_back());
      fill(item);
    });
  }

private:
  Record& record_;
};

// Whether a table's field leaves its key out when the optional member is
// absent.
template <class Field> constexpr bool IS_OMITTED_WHEN_ABSENT = false;
template <class Record, class Value>
constexpr bool IS_OMITTED_WHEN_ABSENT<json_record::MemberField<
    Record, Value, json_record::Presence::OmittedWhenAbsent, json_record::ValueCodec>> = true;

// The fields of a record's table, handed out for its members in table order.
template <class Record, const auto& Table> class TableKeys {
  template <auto Member>
  using Field =
      std::remove_cvref_t<decltype(std::get<fields::index_of_member<Member>(Table)>(Table.fields))>;

public:
  // The position of `Member`'s field in the table.
  template <auto Member>
  static constexpr std::size_t INDEX = fields::index_of_member<Member>(Table);
  // Whether the table leaves `Member`'s key out when it is absent.
  template <auto Member>
  static constexpr bool IS_OMITTED_WHEN_ABSENT_MEMBER = IS_OMITTED_WHEN_ABSENT<Field<Member>>;

  // Takes the field of `Member`, which must be a plain field of the table
  // (written in the JSON form of its type, always or when present) and come
  // after the members written before it.
  template <auto Member> void claim() {
    constexpr std::size_t at = INDEX<Member>;
    static_assert(at < std::tuple_size_v<decltype(Table.fields)>, "the table lists the member");
    using Value = std::remove_cvref_t<decltype(std::declval<Record&>().*Member)>;
    static_assert(
        std::is_same_v<Field<Member>,
                       json_record::MemberField<Record, Value, json_record::Presence::Always,
                                                json_record::ValueCodec>> ||
            IS_OMITTED_WHEN_ABSENT<Field<Member>>,
        "a streamed member is written in the form of its type");
    assert(at == next_ && "members come in table order");
    next_ = at + 1;
  }

  // `claim`, then the field's key.
  template <auto Member> json_writer::PlainKey key_of() {
    claim<Member>();
    return std::get<INDEX<Member>>(Table.fields).key;
  }

private:
  std::size_t next_ = 0;
};

// Writes the members of one fact of a list straight into its text, as
// `MemberWriter` would send them to a text sink.
template <class Record, const auto& Table> class FormattedMemberWriter {
public:
  explicit FormattedMemberWriter(FormattedText& text) : text_(text) {}

  template <auto Member, class Value> void put(const Value& value) {
    keys_.template claim<Member>();
    if constexpr (Keys::template IS_OMITTED_WHEN_ABSENT_MEMBER<Member>) {
      if (!value) return;
      text_.key<Table, Keys::template INDEX<Member>>();
      text_.value(*value);
    } else {
      text_.key<Table, Keys::template INDEX<Member>>();
      text_.value(value);
    }
  }

private:
  using Keys = TableKeys<Record, Table>;
  FormattedText& text_;
  Keys keys_;
};

// The text of the facts handed to a text sink at once. A stream writer
// passes it straight to its output, and the system takes a write of a
// megabyte into a file's cache in large pieces: a report of tens of
// megabytes written in runs of 64 KB spent a tenth more time in all.
constexpr std::size_t FORMATTED_RUN_BYTES = std::size_t{1} << 20;

template <class Record, const auto& Table> class MemberWriter {
public:
  explicit MemberWriter(json_writer::JsonSink& sink) : sink_(sink) {}

  template <auto Member, class Value> void put(const Value& value) {
    const json_writer::PlainKey key = keys_.template key_of<Member>();
    if constexpr (Keys::template IS_OMITTED_WHEN_ABSENT_MEMBER<Member>) {
      if (value) json_record::write_member(sink_, key, *value);
    } else {
      json_record::write_member(sink_, key, value);
    }
  }

  template <auto Member, class Produce> void put_list(std::size_t, Produce produce) {
    sink_.key(keys_.template key_of<Member>());
    sink_.begin_array();
    produce([&](const auto& item) { json_record::write_value(sink_, item); });
    sink_.end_array();
  }

  template <auto Member, const auto& MemberTable, class Produce> void put_object(Produce produce) {
    sink_.key(keys_.template key_of<Member>());
    sink_.begin_object();
    MemberWriter<std::remove_cvref_t<decltype(std::declval<Record&>().*Member)>, MemberTable>
        member(sink_);
    produce(member);
    sink_.end_object();
  }

  // A text sink is given the facts as their text, formatted here, a run of
  // facts at a time: the fact lists are most of a report, and as events each
  // member of a fact costs several calls of the sink. A list nested too deep
  // for the formatted text's indentation goes as events.
  template <auto Member, const auto& ItemTable, class Produce>
  void put_object_list(std::size_t, Produce produce) {
    using Item =
        typename std::remove_cvref_t<decltype(std::declval<Record&>().*Member)>::value_type;
    sink_.key(keys_.template key_of<Member>());
    sink_.begin_array();
    auto* const formatter = dynamic_cast<json_writer::TextFormatter*>(&sink_);
    if (formatter != nullptr && formatter->depth() <= FormattedText::MAX_START_DEPTH) {
      FormattedText text;
      bool is_run_open = false;
      produce([&](auto fill) {
        if (is_run_open) {
          text.begin_next_value();
        } else {
          formatter->begin_formatted_value();
          text.start(formatter->layout(), formatter->depth());
          is_run_open = true;
        }
        text.begin_object();
        FormattedMemberWriter<Item, ItemTable> item(text);
        fill(item);
        text.end_object();
        if (text.text().size() >= FORMATTED_RUN_BYTES) {
          formatter->append_formatted(text.text());
          is_run_open = false;
        }
      });
      if (is_run_open) formatter->append_formatted(text.text());
    } else {
      produce([&](auto fill) {
        sink_.begin_object();
        MemberWriter<Item, ItemTable> item(sink_);
        fill(item);
        sink_.end_object();
      });
    }
    sink_.end_array();
  }

private:
  using Keys = TableKeys<Record, Table>;
  json_writer::JsonSink& sink_;
  Keys keys_;
};

// Offers the name list `Member` from views.
template <auto Member, class Out>
void put_texts(Out& out, std::span<const std::string_view> texts) {
  out.template put_list<Member>(texts.size(), [&](auto add) {
    for (const std::string_view text : texts) add(text);
  });
}

// What the index reads from the parse. The style blocks are read as an
// outline, several times smaller than the blocks, which are made only once
// the parse is gone.
struct ParseReadings {
  facts::ProductFacts facts;
  style_blocks::BlockOutline block_outline;
  ProductSyntaxIndexV0 syntax_index;
};

// Every step reads the token views, so they are taken from the lexer as the
// parse goes rather than from a walk over the finished tree. The facts read
// them first; the outline and the spans index take what they read of them
// when made, and the views, the largest part of the parse after the tree,
// are released before either walks the tree. The spans index lists only
// the declarations that the members look up, a small part of them, and the
// parse is dropped before it makes their facts.
ParseReadings read_parse(std::string_view source, const SourceLineIndex& line_index,
                         zavel_syntax::StyleDialect dialect) {
  std::optional<parse::ParseResult> parse(parse::parse_with_token_views(source, dialect));
  facts::ProductFacts facts = facts::ProductFacts::from(facts::facts_from_cst(source, *parse));
  style_blocks::BlockOutlineReader outline(source, line_index, *parse);
  const std::vector<uint64_t> declaration_offsets = declaration_lookup_offsets(facts);
  syntax_index::SpansIndexReader spans(source, *parse, declaration_offsets);
  parse->release_token_views();
  outline.read();
  spans.read();
  parse.reset();
  return ParseReadings{
      .facts = std::move(facts),
      .block_outline = std::move(outline).take(),
      .syntax_index = std::move(spans).take(),
  };
}

// What every member of the index reads, built once from one parse of the
// source. The parse itself is dropped once what is read from it is built: no
// member reads the tree.
struct IndexInputs {
  IndexInputs(std::string_view source, zavel_syntax::StyleDialect dialect)
      : IndexInputs(source, dialect, SourceLineIndex(source)) {}

  std::string_view source;
  SourceLineIndex line_index;
  facts::ProductFacts facts;
  StyleBlockList block_list;
  ProductSyntaxIndexV0 syntax_index;
  StyleBlockIndex blocks;  // borrows `block_list`

private:
  IndexInputs(std::string_view source, zavel_syntax::StyleDialect dialect,
              SourceLineIndex&& line_index)
      : IndexInputs(source, std::move(line_index), read_parse(source, line_index, dialect)) {}

  IndexInputs(std::string_view source, SourceLineIndex&& line_index, ParseReadings&& readings)
      : source(source), line_index(std::move(line_index)), facts(std::move(readings.facts)),
        block_list(
            style_blocks::style_blocks_from_outline(source, std::move(readings.block_outline))),
        syntax_index(std::move(readings.syntax_index)),
        blocks(block_list.blocks, block_list.metas, block_list.links) {}
};

// The class selector facts and what each one's definition fact is made from.
// Built whole before any of it is listed: the facts are listed in name order
// over the whole source, and the name lists are sorted. The texts are views
// into the facts.
struct SelectorDefinitions {
  explicit SelectorDefinitions(const IndexInputs& in) {
    std::vector<std::string_view> names;
    for (const facts::ParsedSelectorFact& selector : in.facts.facts.selectors) {
      if (selector.kind != facts::ParsedSelectorFactKind::Class) continue;
      class_facts.push_back(&selector);
      names.push_back(selector.name);
    }
    // The facts are made in source order, so their order is that of their
    // names, with equal names in source order.
    name_order = stable_name_order(names);
    const std::vector<MetaEntry> meta_entries = meta_entries_by_name(in.blocks);
    auto meta = meta_entries.begin();
    definitions.resize(class_facts.size(), nullptr);
    kinds.resize(class_facts.size());
    std::vector<uint64_t> starts;
    std::vector<PlacedBlock> candidates;
    const auto rule_of = [&](uint32_t meta) -> const StyleBlock& {
      return in.blocks.blocks()[in.blocks.metas()[meta].rule];
    };
    // A class's facts and metadata blocks are met once per name, both in name
    // order, and the name lists, sorted and never deduplicated, are made in
    // that order too.
    for_each_name_run(name_order, names, [&](std::span<const std::size_t> facts_of_name) {
      const std::string_view name = names[facts_of_name.front()];
      const std::size_t count = facts_of_name.size();
      while (meta != meta_entries.end() && meta->name < name) ++meta;
      const auto meta_end = std::find_if(
          meta, meta_entries.end(), [&](const MetaEntry& entry) { return entry.name != name; });
      // The first metadata block, in list order, that names the class gives
      // its nested-safety class: its rule's.
      const std::string_view kind = meta == meta_end ? FLAT : rule_of(meta->meta).nested_safety;
      for (const std::size_t at : facts_of_name) kinds[at] = kind;
      if (meta != meta_end) {
        // The defining block: of the blocks naming the class whose target
        // holds the fact's start, the one whose block starts last.
        candidates.clear();
        for (auto entry = meta; entry != meta_end; ++entry) {
          candidates.push_back(in.blocks.placed_meta(entry->meta));
        }
        starts.clear();
        for (const std::size_t at : facts_of_name) starts.push_back(class_facts[at]->start);
        const std::vector<const StyleBlock*> found =
            blocks_starting_last_holding(candidates, starts);
        for (std::size_t i = 0; i < count; ++i) definitions[facts_of_name[i]] = found[i];
      }
      meta = meta_end;
      if (kind == FLAT) {
        counts.flat += count;
      } else if (kind == BEM_SUFFIX_SAFE) {
        counts.bem_suffix_safe += count;
        bem_suffix_safe_names.insert(bem_suffix_safe_names.end(), count, name);
        if (const std::optional<std::string_view> parent = bem_suffix_parent_name(name)) {
          bem_suffix_parent_names.insert(bem_suffix_parent_names.end(), count, *parent);
        }
      } else {
        counts.nested_unsafe += count;
        nested_unsafe_names.insert(nested_unsafe_names.end(), count, name);
      }
    });
    std::ranges::sort(bem_suffix_parent_names);
  }

  // Offers the members of the definition fact of the class fact at `at` in
  // fact order, which is also its source order. Its texts are views into the
  // facts, the blocks and the source.
  template <class Out>
  void put_definition_fact(const IndexInputs& in, std::size_t at, Out& out) const {
    using Fact = ParserIndexSelectorDefinitionFactV0;
    const facts::ParsedSelectorFact& selector = *class_facts[at];
    const std::string_view name = selector.name;
    const ParserByteSpanV0 span{.start = selector.start, .end = selector.end};
    const StyleBlock* definition = definitions[at];
    const ParserByteSpanV0 rule_span = definition != nullptr ? definition->block_span : span;
    out.template put<&Fact::name>(name);
    out.template put<&Fact::source_order>(uint64_t{at});
    out.template put<&Fact::byte_span>(span);
    out.template put<&Fact::range>(range_of_span(in.source, in.line_index, span));
    out.template put<&Fact::rule_byte_span>(rule_span);
    out.template put<&Fact::rule_range>(range_of_span(in.source, in.line_index, rule_span));
    if (definition != nullptr && definition->header_text) {
      out.template put<&Fact::full_selector>(*definition->header_text);
    } else {
      out.template put<&Fact::full_selector>("." + selector.name);
    }
    out.template put<&Fact::declarations>(
        definition == nullptr
            ? std::string_view()
            : trimmed_source_slice(in.source, definition->body_span).value_or(""));
    out.template put<&Fact::nested_safety_kind>(kinds[at]);
    out.template put<&Fact::bem_suffix_parent_name>(
        kinds[at] == BEM_SUFFIX_SAFE ? bem_suffix_parent_name(name) : std::nullopt);
    const StyleBlock* innermost = in.blocks.innermost_block(selector.start);
    out.template put<&Fact::under_media>(innermost != nullptr && innermost->under_media);
    out.template put<&Fact::under_supports>(innermost != nullptr && innermost->under_supports);
    out.template put<&Fact::under_layer>(innermost != nullptr && innermost->under_layer);
  }

  std::vector<const facts::ParsedSelectorFact*> class_facts;
  // Parallel to `class_facts`: the defining block (or null) and the
  // nested-safety class.
  std::vector<const StyleBlock*> definitions;
  std::vector<std::string_view> kinds;
  // Positions in `class_facts`, in the order the facts are listed.
  std::vector<std::size_t> name_order;
  std::vector<std::string_view> bem_suffix_parent_names;
  std::vector<std::string_view> bem_suffix_safe_names;
  std::vector<std::string_view> nested_unsafe_names;
  NestedSafetyCountsV0 counts;
};

// The selector family, member by member. Its three lists of the selectors
// that reference values and keyframes are those of the values and keyframes
// families.
template <class Out>
void produce_selector_facts(const IndexInputs& in, const ParserIndexValueFactsV0& values,
                            const ParserIndexKeyframesFactsV0& keyframes, Out& out) {
  using Selectors = ParserIndexSelectorFactsV0;
  const SelectorDefinitions selectors(in);
  const std::size_t count = selectors.name_order.size();
  out.template put_list<&Selectors::names>(count, [&](auto add) {
    for (const std::size_t at : selectors.name_order) add(selectors.class_facts[at]->name);
  });
  out.template put_object_list<&Selectors::definition_facts, fields::SELECTOR_DEFINITION_FACT>(
      count, [&](auto add) {
        for (const std::size_t at : selectors.name_order) {
          add([&](auto& fact) { selectors.put_definition_fact(in, at, fact); });
        }
      });
  put_texts<&Selectors::bem_suffix_parent_names>(out, selectors.bem_suffix_parent_names);
  put_texts<&Selectors::bem_suffix_safe_names>(out, selectors.bem_suffix_safe_names);
  put_texts<&Selectors::nested_unsafe_names>(out, selectors.nested_unsafe_names);
  out.template put<&Selectors::selectors_with_value_refs_names>(values.selectors_with_refs_names);
  out.template put<&Selectors::selectors_with_animation_ref_names>(
      keyframes.selectors_with_animation_ref_names);
  out.template put<&Selectors::selectors_with_animation_name_ref_names>(
      keyframes.selectors_with_animation_name_ref_names);
  out.template put<&Selectors::bem_suffix_count>(uint64_t{selectors.bem_suffix_safe_names.size()});
  out.template put<&Selectors::nested_safety_counts>(selectors.counts);
}

// The source of every name in `names` that `import_sources` maps, in order.
std::vector<std::string>
imported_sources_of(const std::vector<std::string>& names,
                    const std::unordered_map<std::string_view, std::string_view>& import_sources) {
  std::vector<std::string> sources;
  for (const std::string& name : names) {
    const auto found = import_sources.find(name);
    if (found != import_sources.end()) sources.emplace_back(found->second);
  }
  std::ranges::sort(sources);
  return sources;
}

// The entries of `names` that `set` holds, duplicates kept, sorted.
std::vector<std::string> names_in(const std::vector<std::string>& names,
                                  const std::set<std::string_view>& set) {
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    if (set.contains(name)) kept.push_back(name);
  }
  std::ranges::sort(kept);
  return kept;
}

ParserIndexValueFactsV0 summarize_value_index_facts(std::string_view source,
                                                    const SourceLineIndex& line_index,
                                                    const facts::ProductFacts& facts,
                                                    const StyleBlockIndex& blocks,
                                                    const ProductSyntaxIndexV0& syntax_index) {
  using facts::ParsedCssModuleValueFactKind;
  const facts::ParsedStyleFacts& all = facts.facts;

  // A later import of the same local name replaces the source.
  std::unordered_map<std::string_view, std::string_view> import_sources;
  std::set<std::string_view> imported;
  for (const facts::ParsedCssModuleValueImportEdgeFact& edge : all.css_module_value_import_edges) {
    import_sources[edge.local_name] = edge.import_source;
    imported.insert(edge.local_name);
  }
  std::set<std::string_view> declared;
  for (const facts::ParsedCssModuleValueFact& value : all.css_module_values) {
    if (value.kind == ParsedCssModuleValueFactKind::Definition && !imported.contains(value.name)) {
      declared.insert(value.name);
    }
  }
  std::vector<ParserByteSpanV0> value_rule_spans;
  value_rule_spans.reserve(syntax_index.css_module_values.size());
  for (const syntax_index::CssModuleValueEntryV0& entry : syntax_index.css_module_values) {
    value_rule_spans.push_back(entry.rule_span);
  }
  const auto rule_span_at = [&](uint64_t offset, ParserByteSpanV0 fallback) {
    return shortest_containing_span(value_rule_spans, offset).value_or(fallback);
  };

  ParserIndexValueFactsV0 result;
  for (const facts::ParsedCssModuleValueFact& value : all.css_module_values) {
    if (value.kind != ParsedCssModuleValueFactKind::Definition || !declared.contains(value.name)) {
      continue;
    }
    const ParserByteSpanV0 span{.start = value.start, .end = value.end};
    const ParserByteSpanV0 rule_span = rule_span_at(value.start, span);
    result.decl_facts.push_back({
        .name = value.name,
        .value = syntax_index.css_module_value_text(source, value.start).value_or(""),
        .source_order = result.decl_facts.size(),
        .byte_span = span,
        .range = range_of_span(source, line_index, span),
        .rule_byte_span = rule_span,
        .rule_range = range_of_span(source, line_index, rule_span),
    });
  }

  for (const facts::ParsedCssModuleValueImportEdgeFact& edge : all.css_module_value_import_edges) {
    const ParserByteSpanV0 span{.start = edge.local_start, .end = edge.local_end};
    const ParserByteSpanV0 rule_span = rule_span_at(edge.local_start, span);
    std::optional<ParserByteSpanV0> imported_span;
    std::optional<spans::ParserRangeV0> imported_range;
    if (edge.imported_name != edge.local_name) {
      ++result.import_alias_count;
      imported_span = ParserByteSpanV0{.start = edge.imported_start, .end = edge.imported_end};
      imported_range = range_of_span(source, line_index, *imported_span);
    }
    result.import_sources.push_back(edge.import_source);
    result.import_facts.push_back({
        .name = edge.local_name,
        .imported_name = edge.imported_name,
        .from = edge.import_source,
        .source_order = result.import_facts.size(),
        .byte_span = span,
        .range = range_of_span(source, line_index, span),
        .imported_name_byte_span = imported_span,
        .imported_name_range = imported_range,
        .rule_byte_span = rule_span,
        .rule_range = range_of_span(source, line_index, rule_span),
    });
  }

  // A reference inside a rule with selector names is a "declaration"
  // reference; anywhere else it sits in another `@value`.
  WrapperNameLists selectors_with_refs{result.selectors_with_refs_names,
                                       result.selectors_with_refs_under_media_names,
                                       result.selectors_with_refs_under_supports_names,
                                       result.selectors_with_refs_under_layer_names};
  WrapperNameLists selectors_with_local_refs{result.selectors_with_local_refs_names,
                                             result.selectors_with_local_refs_under_media_names,
                                             result.selectors_with_local_refs_under_supports_names,
                                             result.selectors_with_local_refs_under_layer_names};
  WrapperNameLists selectors_with_imported_refs{
      result.selectors_with_imported_refs_names,
      result.selectors_with_imported_refs_under_media_names,
      result.selectors_with_imported_refs_under_supports_names,
      result.selectors_with_imported_refs_under_layer_names};
  // Whether each named place met has selector names; they are listed only
  // the first time a place is met with given flags and kind of value.
  std::unordered_map<std::size_t, bool> place_has_selectors;
  ListedPlaces listed;
  for (const facts::ParsedCssModuleValueFact& value : all.css_module_values) {
    if (value.kind != ParsedCssModuleValueFactKind::Reference) continue;
    const bool is_local = declared.contains(value.name);
    const bool is_imported = imported.contains(value.name);
    if (!is_local && !is_imported) continue;
    const StyleBlockIndex::NamedPlace place = blocks.named_place_of(value.start);
    const auto [known, is_new_place] = place_has_selectors.try_emplace(place.run_end, false);
    std::vector<std::string> selectors;
    if (is_new_place) {
      selectors = blocks.selector_names(place);
      known->second = !selectors.empty();
    }
    const bool has_selectors = known->second;
    if (has_selectors) {
      result.declaration_ref_names.push_back(value.name);
      const WrapperContext context = blocks.wrapper_context_for_offset(value.start);
      if (listed.is_first_listing(place, context, (is_local ? 1U : 0U) | (is_imported ? 2U : 0U))) {
        if (selectors.empty()) selectors = blocks.selector_names(place);
        for (const std::string& selector : selectors) {
          selectors_with_refs.add(selector, context);
          if (is_local) selectors_with_local_refs.add(selector, context);
          if (is_imported) selectors_with_imported_refs.add(selector, context);
        }
      }
    }
    const ParserByteSpanV0 span{.start = value.start, .end = value.end};
    result.ref_facts.push_back({
        .name = value.name,
        .source = has_selectors ? "declaration" : "valueDecl",
        .source_order = result.ref_facts.size(),
        .byte_span = span,
        .range = range_of_span(source, line_index, span),
    });
  }

  for (const facts::ParsedCssModuleValueDefinitionEdgeFact& edge :
       all.css_module_value_definition_edges) {
    for (const std::string& name : edge.reference_names) {
      result.value_decl_ref_names.push_back(name);
      if (declared.contains(name))
        result.decl_names_with_local_refs.push_back(edge.definition_name);
      if (imported.contains(name)) {
        result.decl_names_with_imported_refs.push_back(edge.definition_name);
      }
    }
  }

  result.decl_names.assign(declared.begin(), declared.end());
  result.import_names.assign(imported.begin(), imported.end());
  result.ref_names = result.declaration_ref_names;
  result.ref_names.insert(result.ref_names.end(), result.value_decl_ref_names.begin(),
                          result.value_decl_ref_names.end());
  result.local_ref_names = names_in(result.ref_names, declared);
  result.imported_ref_names = names_in(result.ref_names, imported);
  result.imported_ref_sources = imported_sources_of(result.ref_names, import_sources);
  result.declaration_imported_ref_sources =
      imported_sources_of(result.declaration_ref_names, import_sources);
  result.value_decl_imported_ref_sources =
      imported_sources_of(result.value_decl_ref_names, import_sources);

  sort_and_deduplicate(result.decl_facts);
  sort_and_deduplicate(result.import_facts);
  sort_and_deduplicate(result.ref_facts);
  sort_and_deduplicate(result.decl_names_with_local_refs);
  sort_and_deduplicate(result.decl_names_with_imported_refs);
  for (std::vector<std::string>* names :
       {&result.import_sources, &result.ref_names, &result.declaration_ref_names,
        &result.value_decl_ref_names}) {
    std::ranges::sort(*names);
  }
  for (std::vector<std::string>* names :
       {&result.selectors_with_refs_names, &result.selectors_with_local_refs_names,
        &result.selectors_with_imported_refs_names, &result.selectors_with_refs_under_media_names,
        &result.selectors_with_refs_under_supports_names,
        &result.selectors_with_refs_under_layer_names,
        &result.selectors_with_local_refs_under_media_names,
        &result.selectors_with_local_refs_under_supports_names,
        &result.selectors_with_local_refs_under_layer_names,
        &result.selectors_with_imported_refs_under_media_names,
        &result.selectors_with_imported_refs_under_supports_names,
        &result.selectors_with_imported_refs_under_layer_names}) {
    sort_and_deduplicate(*names);
  }
  return result;
}

// Offers the members that custom property declarations and references share:
// the selectors and wrapping at-rules around them. The contexts name their
// chains, which are listed only as each fact is.
template <class Fact, class Out>
void put_custom_property_context(const IndexInputs& in, const CustomPropertyFacts::Context& context,
                                 Out& out) {
  out.template put<&Fact::selector_contexts>(context.selector_contexts);
  out.template put<&Fact::wrapper_at_rules>(in.blocks.wrapper_at_rules(context.wrapper));
  out.template put<&Fact::under_media>(context.wrapper.under_media);
  out.template put<&Fact::under_supports>(context.wrapper.under_supports);
  out.template put<&Fact::under_layer>(context.wrapper.under_layer);
}

// Offers the members of the custom property declaration at `at` in source
// order, and of the reference; their texts and lists are views into the
// facts.
template <class Out>
void put_custom_property_decl_fact(const IndexInputs& in, const CustomPropertyFacts& properties,
                                   std::size_t at, Out& out) {
  using Fact = ParserIndexCustomPropertyDeclFactV0;
  const CustomPropertyFacts::Declaration& declaration = properties.declarations[at];
  const facts::ParsedVariableFact& variable = *declaration.variable;
  const ParserByteSpanV0 span{.start = variable.start, .end = variable.end};
  out.template put<&Fact::name>(std::string_view(variable.name));
  out.template put<&Fact::value>(declaration.value);
  out.template put<&Fact::source_order>(uint64_t{at});
  out.template put<&Fact::byte_span>(span);
  out.template put<&Fact::range>(range_of_span(in.source, in.line_index, span));
  out.template put<&Fact::rule_byte_span>(declaration.rule_span);
  out.template put<&Fact::rule_range>(
      range_of_span(in.source, in.line_index, declaration.rule_span));
  put_custom_property_context<Fact>(in, properties.contexts[declaration.context], out);
}

template <class Out>
void put_custom_property_ref_fact(const IndexInputs& in, const CustomPropertyFacts& properties,
                                  std::size_t at, Out& out) {
  using Fact = ParserIndexCustomPropertyRefFactV0;
  const CustomPropertyFacts::Reference& reference = properties.references[at];
  const facts::ParsedVariableFact& variable = *reference.variable;
  const ParserByteSpanV0 span{.start = variable.start, .end = variable.end};
  out.template put<&Fact::name>(std::string_view(variable.name));
  out.template put<&Fact::source_order>(uint64_t{at});
  out.template put<&Fact::byte_span>(span);
  out.template put<&Fact::range>(range_of_span(in.source, in.line_index, span));
  put_custom_property_context<Fact>(in, properties.contexts[reference.context], out);
}

// The custom property family, member by member, each fact offered member by
// member as it is listed.
template <class Out>
void produce_custom_property_facts(const IndexInputs& in, CustomPropertyFacts facts, Out& out) {
  using Family = ParserIndexCustomPropertyFactsV0;
  Family& family = facts.family;
  out.template put<&Family::decl_names>(std::move(family.decl_names));
  out.template put_object_list<&Family::decl_facts, fields::CUSTOM_PROPERTY_DECL_FACT>(
      facts.decl_order.size(), [&](auto add) {
        for (const std::size_t at : facts.decl_order) {
          add([&](auto& fact) { put_custom_property_decl_fact(in, facts, at, fact); });
        }
      });
  out.template put<&Family::decl_context_selectors>(std::move(family.decl_context_selectors));
  out.template put<&Family::decl_names_under_media>(std::move(family.decl_names_under_media));
  out.template put<&Family::decl_names_under_supports>(std::move(family.decl_names_under_supports));
  out.template put<&Family::decl_names_under_layer>(std::move(family.decl_names_under_layer));
  out.template put<&Family::ref_names>(std::move(family.ref_names));
  out.template put_object_list<&Family::ref_facts, fields::CUSTOM_PROPERTY_REF_FACT>(
      facts.ref_order.size(), [&](auto add) {
        for (const std::size_t at : facts.ref_order) {
          add([&](auto& fact) { put_custom_property_ref_fact(in, facts, at, fact); });
        }
      });
  out.template put<&Family::selectors_with_refs_names>(std::move(family.selectors_with_refs_names));
  out.template put<&Family::selectors_with_refs_under_media_names>(
      std::move(family.selectors_with_refs_under_media_names));
  out.template put<&Family::selectors_with_refs_under_supports_names>(
      std::move(family.selectors_with_refs_under_supports_names));
  out.template put<&Family::selectors_with_refs_under_layer_names>(
      std::move(family.selectors_with_refs_under_layer_names));
}

// The whole index, member by member. The values and keyframes families are
// kept whole from before the selector family until they are offered: the
// selector family lists some of their selectors.
template <class Out>
void produce_index(std::string_view source, zavel_syntax::StyleDialect dialect, Out& out) {
  using Summary = ParserIndexSummaryV0;
  out.template put<&Summary::schema_version>(PARSER_INDEX_SCHEMA_VERSION);
  out.template put<&Summary::language>(zavel_syntax::dialect_name(dialect));
  const IndexInputs in(source, dialect);
  ParserIndexValueFactsV0 values =
      summarize_value_index_facts(source, in.line_index, in.facts, in.blocks, in.syntax_index);
  ParserIndexKeyframesFactsV0 keyframes =
      summarize_keyframes_index_facts(source, in.line_index, in.facts, in.blocks, in.syntax_index);
  out.template put_object<&Summary::selectors, fields::SELECTOR_FACTS<ParserIndexSelectorFactsV0>>(
      [&](auto& selectors) { produce_selector_facts(in, values, keyframes, selectors); });
  out.template put<&Summary::values>(std::exchange(values, {}));
  out.template put_object<&Summary::custom_properties,
                          fields::CUSTOM_PROPERTY_FACTS<ParserIndexCustomPropertyFactsV0>>(
      [&](auto& custom_properties) {
        produce_custom_property_facts(
            in, summarize_custom_property_index_facts(source, in.facts, in.blocks, in.syntax_index),
            custom_properties);
      });
  out.template put<&Summary::sass>(
      summarize_sass_index_facts(source, in.line_index, in.facts, in.blocks, in.syntax_index));
  out.template put<&Summary::keyframes>(std::exchange(keyframes, {}));
  out.template put<&Summary::composes>(
      summarize_composes_index_facts(source, in.line_index, in.facts, in.blocks));
  out.template put<&Summary::wrappers>(summarize_wrapper_index_facts(in.blocks));
}

}  // namespace

ParserIndexSummaryV0 summarize_css_modules_intermediate(std::string_view source,
                                                        zavel_syntax::StyleDialect dialect) {
  ParserIndexSummaryV0 summary;
  RecordFiller<ParserIndexSummaryV0> out(summary);
  produce_index(source, dialect, out);
  return summary;
}

void write_css_modules_intermediate(json_writer::JsonSink& sink, std::string_view source,
                                    zavel_syntax::StyleDialect dialect) {
  sink.begin_object();
  MemberWriter<ParserIndexSummaryV0, fields::SUMMARY> out(sink);
  produce_index(source, dialect, out);
  sink.end_object();
}

}  // namespace zavel_parser::public_product
