#include "zavel-transform-cst/src/stable_ir.hpp"

#include "base/src/fnv1a.hpp"
#include "base/src/sorted.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <functional>
#include <string_view>
#include <utility>

namespace zavel_transform_cst::stable_ir {

namespace facts = zavel_parser::facts;
using Kind = StableTransformIrNodeKindV0;

namespace {

constexpr std::string_view KIND_IDS[] = {
#define ZAVEL_STABLE_IR_NODE_KIND(Name, json, id) id,
#include "zavel-transform-cst/src/stable_ir_node_kinds.def"
};
static_assert(std::size(KIND_IDS) == STABLE_IR_NODE_KIND_COUNT);

// Whether a semantic key (kind id ":" label) splits back into its kind and
// label in one way only: the kind ids are distinct and hold no ":".
constexpr bool kind_ids_split_semantic_keys() {
  for (std::size_t i = 0; i < std::size(KIND_IDS); ++i) {
    if (KIND_IDS[i].find(':') != std::string_view::npos) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (KIND_IDS[i] == KIND_IDS[j]) return false;
    }
  }
  return true;
}
static_assert(kind_ids_split_semantic_keys(),
              "names with equal kinds and labels must be exactly those with equal semantic keys");

// The number keys' own starting state, so that they never coincide with the
// plain FNV-1a hashes of the same texts elsewhere in the engine.
constexpr uint64_t NODE_KEY_FNV_STATE = 0xdf39e52a0a73260a;
constexpr unsigned char NODE_KEY_SEPARATOR = 0xFF;

// The decimal digits of a number, without a heap block.
class Decimal {
public:
  explicit Decimal(uint64_t value) {
    const auto [end, error] = std::to_chars(std::begin(digits_), std::end(digits_), value);
    assert(error == std::errc() && "20 digits hold every 64-bit number");
    size_ = static_cast<std::size_t>(end - digits_);
  }
  std::string_view view() const { return {digits_, size_}; }

private:
  char digits_[20];
  std::size_t size_ = 0;
};

Kind variable_node_kind(facts::ParsedVariableFactKind kind) {
  switch (kind) {
  case facts::ParsedVariableFactKind::ScssDeclaration:
    return Kind::ScssVariableDeclaration;
  case facts::ParsedVariableFactKind::ScssReference:
    return Kind::ScssVariableReference;
  case facts::ParsedVariableFactKind::LessDeclaration:
    return Kind::LessVariableDeclaration;
  case facts::ParsedVariableFactKind::LessReference:
    return Kind::LessVariableReference;
  case facts::ParsedVariableFactKind::CustomDeclaration:
    return Kind::CustomPropertyDeclaration;
  case facts::ParsedVariableFactKind::CustomReference:
    return Kind::CustomPropertyReference;
  }
  assert(false && "unknown variable fact kind");
  return Kind::ScssVariableReference;
}

Kind sass_symbol_node_kind(facts::ParsedSassSymbolFactKind kind) {
  switch (kind) {
  case facts::ParsedSassSymbolFactKind::VariableDeclaration:
  case facts::ParsedSassSymbolFactKind::MixinDeclaration:
  case facts::ParsedSassSymbolFactKind::FunctionDeclaration:
    return Kind::SassSymbolDeclaration;
  case facts::ParsedSassSymbolFactKind::VariableReference:
  case facts::ParsedSassSymbolFactKind::MixinInclude:
  case facts::ParsedSassSymbolFactKind::FunctionCall:
    return Kind::SassSymbolReference;
  }
  assert(false && "unknown Sass symbol fact kind");
  return Kind::SassSymbolReference;
}

Kind css_module_value_node_kind(facts::ParsedCssModuleValueFactKind kind) {
  switch (kind) {
  case facts::ParsedCssModuleValueFactKind::Definition:
    return Kind::CssModuleValueDefinition;
  case facts::ParsedCssModuleValueFactKind::Reference:
    return Kind::CssModuleValueReference;
  case facts::ParsedCssModuleValueFactKind::ImportSource:
    return Kind::CssModuleValueImportSource;
  }
  assert(false && "unknown @value fact kind");
  return Kind::CssModuleValueReference;
}

Kind icss_node_kind(facts::ParsedIcssFactKind kind) {
  switch (kind) {
  case facts::ParsedIcssFactKind::ExportName:
    return Kind::IcssExportName;
  case facts::ParsedIcssFactKind::ImportLocalName:
    return Kind::IcssImportLocalName;
  case facts::ParsedIcssFactKind::ImportRemoteName:
    return Kind::IcssImportRemoteName;
  case facts::ParsedIcssFactKind::ImportSource:
    return Kind::IcssImportSource;
  }
  assert(false && "unknown ICSS fact kind");
  return Kind::IcssExportName;
}

// One name per name fact, not yet numbered. Includes, extend targets,
// placeholder definitions and the edge lists name nothing the other lists do
// not, so they give none. The names move out of the facts into the labels.
std::vector<StableIrNodeEntry> names_of_facts(facts::ParsedStyleFacts& style_facts) {
  std::vector<StableIrNodeEntry> names;
  names.reserve(style_facts.selectors.size() + style_facts.variables.size() +
                style_facts.sass_symbols.size() + style_facts.sass_module_edges.size() +
                style_facts.animations.size() + style_facts.css_module_values.size() +
                style_facts.css_module_composes.size() + style_facts.icss.size() +
                style_facts.at_rules.size());
  // In place, so that each label is moved once, from its fact into its name.
  const auto push = [&names](Kind kind, std::string&& label, const auto& fact) {
    StableIrNodeEntry& name = names.emplace_back();
    name.label = std::move(label);
    name.start = fact.start;
    name.end = fact.end;
    name.kind = kind;
  };
  for (facts::ParsedSelectorFact& fact : style_facts.selectors) {
    const Kind kind = fact.kind == facts::ParsedSelectorFactKind::Class ? Kind::ClassSelector
                      : fact.kind == facts::ParsedSelectorFactKind::Id  ? Kind::IdSelector
                                                                        : Kind::PlaceholderSelector;
    push(kind, std::move(fact.name), fact);
  }
  for (facts::ParsedVariableFact& fact : style_facts.variables) {
    push(variable_node_kind(fact.kind), std::move(fact.name), fact);
  }
  for (facts::ParsedSassSymbolFact& fact : style_facts.sass_symbols) {
    std::string label;
    label.reserve(fact.symbol_kind.size() + 1 + fact.name.size());
    label.append(fact.symbol_kind).append(":").append(fact.name);
    push(sass_symbol_node_kind(fact.kind), std::move(label), fact);
  }
  for (facts::ParsedSassModuleEdgeFact& fact : style_facts.sass_module_edges) {
    push(Kind::SassModuleEdge, std::move(fact.source), fact);
  }
  for (facts::ParsedAnimationFact& fact : style_facts.animations) {
    push(fact.kind == facts::ParsedAnimationFactKind::KeyframesDeclaration
             ? Kind::KeyframesDeclaration
             : Kind::AnimationNameReference,
         std::move(fact.name), fact);
  }
  for (facts::ParsedCssModuleValueFact& fact : style_facts.css_module_values) {
    push(css_module_value_node_kind(fact.kind), std::move(fact.name), fact);
  }
  for (facts::ParsedCssModuleComposesFact& fact : style_facts.css_module_composes) {
    push(fact.kind == facts::ParsedCssModuleComposesFactKind::Target
             ? Kind::CssModuleComposesTarget
             : Kind::CssModuleComposesImportSource,
         std::move(fact.name), fact);
  }
  for (facts::ParsedIcssFact& fact : style_facts.icss) {
    push(icss_node_kind(fact.kind), std::move(fact.name), fact);
  }
  for (facts::ParsedAtRuleFact& fact : style_facts.at_rules) {
    push(Kind::AtRule, std::move(fact.name), fact);
  }
  return names;
}

// The semantic key of a name, read as the kind and label it is made of.
struct NameKey {
  Kind kind = Kind::ClassSelector;
  std::string_view label;
  bool operator==(const NameKey&) const = default;
};

std::size_t hash_of(std::string_view semantic_key) {
  return std::hash<std::string_view>{}(semantic_key);
}

std::size_t hash_of(const NameKey& key) {
  return std::hash<std::string_view>{}(key.label) ^
         (static_cast<std::size_t>(key.kind) * 0x9e3779b97f4a7c15);
}

// How often each semantic key of a node list came so far, reading the key
// of the item at a position from `key_of` (a `NameKey` or the semantic key
// itself). Sized for every item up front, so it never grows; a flat table
// rather than a node per key, since a large sheet names tens of thousands of
// distinct keys. A slot is twelve bytes, part of the key's hash beside the
// item that holds the key, so that a probe reads a key only on equal hashes.
// The table is kept as small as probing short runs allows, since each first
// probe of a key is a miss once it outgrows the cache.
template <class KeyOf> class OccurrenceTable {
public:
  OccurrenceTable(std::size_t count, KeyOf key_of)
      : key_of_(key_of), slots_(std::bit_ceil(std::max<std::size_t>(count + count / 2, 2))) {
    assert(count < UINT32_MAX && "more items than a slot counts");
  }

  struct Seen {
    uint64_t occurrence = 0;  // earlier calls with an item of the same key
    std::size_t first = 0;    // the item of the first of them, or `at` itself
  };

  /// What came before the key of the item at `at`, which the table keeps
  /// reading through `key_of` for as long as it lives.
  Seen next(std::size_t at) {
    const auto key = key_of_(at);
    const std::size_t hash = hash_of(key);
    const auto short_hash = static_cast<uint32_t>(hash >> 32);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t probe = hash & mask;; probe = (probe + 1) & mask) {
      Slot& slot = slots_[probe];
      if (slot.seen == 0) {
        slot = {.hash = short_hash, .seen = 1, .item = static_cast<uint32_t>(at)};
        return {.occurrence = 0, .first = at};
      }
      if (slot.hash == short_hash && key_of_(slot.item) == key) {
        return {.occurrence = slot.seen++, .first = slot.item};
      }
    }
  }

private:
  struct Slot {
    uint32_t hash = 0;  // the hash bits that do not pick the slot
    uint32_t seen = 0;  // 0: a free slot
    uint32_t item = 0;  // the first item with the key
  };
  KeyOf key_of_;
  std::vector<Slot> slots_;  // open addressing, at most two thirds full; the size a power of two
};

// Where an item stands and what orders it: span, kind, then its label,
// which only ties on all three read.
struct SortKey {
  uint64_t start = 0;
  uint64_t end = 0;
  std::size_t position = 0;
  Kind kind = Kind::ClassSelector;
};

// Sorts `keys` into node order, reading the label of the item at a position
// from `label_of`; whether they were out of order. The order is total but
// for items equal in all four parts, which are interchangeable; the
// position, compared last, keeps even those as given, as a stable sort
// would. Facts come in one sorted list per family, which the sort merges.
template <class LabelOf> bool sort_into_node_order(std::vector<SortKey>& keys, LabelOf label_of) {
  const auto comes_before = [&label_of](const SortKey& a, const SortKey& b) {
    if (a.start != b.start) return a.start < b.start;
    if (a.end != b.end) return a.end < b.end;
    if (a.kind != b.kind) return a.kind < b.kind;
    const std::string_view a_label = label_of(a.position);
    const std::string_view b_label = label_of(b.position);
    if (a_label != b_label) return a_label < b_label;
    return a.position < b.position;
  };
  if (std::ranges::is_sorted(keys, comes_before)) return false;
  base::sort_by_runs(keys, comes_before);
  return true;
}

// Gives `node`, at position i of its list, the id "ir:" i, anchor index i
// and the seed of `occurrence`, and appends its anchor.
void number_node(StableTransformIrNodeV0& node, std::size_t i, uint64_t occurrence,
                 std::vector<TransformCstProvenanceAnchorV0>& anchors) {
  node.node_id.assign("ir:").append(Decimal(i).view());
  node.set_additive_node_key_seed(occurrence);
  node.provenance_anchor_index = i;
  anchors.push_back({.node_id = node.node_id,
                     .semantic_key = node.semantic_key,
                     .anchor_index = i,
                     .source_span_start = node.source_span_start,
                     .source_span_end = node.source_span_end});
}

// Numbers the nodes of `nodes`, which are in node order, and answers the
// anchors.
std::vector<TransformCstProvenanceAnchorV0>
number_ordered_nodes(std::vector<StableTransformIrNodeV0>& nodes) {
  std::vector<TransformCstProvenanceAnchorV0> anchors;
  anchors.reserve(nodes.size());
  // The occurrence counts only earlier nodes with the same semantic key,
  // which is what keeps the additive keys of a name when unrelated names
  // come and go. The table reads the nodes' own semantic keys, which stay
  // put while the walk only sets other fields.
  OccurrenceTable occurrences(
      nodes.size(), [&nodes](std::size_t i) -> std::string_view { return nodes[i].semantic_key; });
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    number_node(nodes[i], i, occurrences.next(i).occurrence, anchors);
  }
  return anchors;
}

}  // namespace

std::vector<TransformCstProvenanceAnchorV0>
number_stable_ir_nodes(std::vector<StableTransformIrNodeV0>& nodes) {
  std::vector<SortKey> keys;
  keys.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    keys.push_back({.start = nodes[i].source_span_start,
                    .end = nodes[i].source_span_end,
                    .position = i,
                    .kind = nodes[i].kind});
  }
  if (sort_into_node_order(
          keys, [&nodes](std::size_t i) -> std::string_view { return nodes[i].label; })) {
    std::vector<StableTransformIrNodeV0> sorted;
    sorted.reserve(nodes.size());
    for (const SortKey& key : keys) sorted.push_back(std::move(nodes[key.position]));
    nodes = std::move(sorted);
  }
  return number_ordered_nodes(nodes);
}

std::string_view stable_ir_node_kind_id(StableTransformIrNodeKindV0 kind) {
  const auto index = static_cast<std::size_t>(kind);
  assert(index < std::size(KIND_IDS) && "unknown stable IR node kind");
  return KIND_IDS[index];
}

namespace {

std::string node_key_text(std::string_view semantic_key, uint64_t occurrence) {
  const Decimal decimal(occurrence);
  std::string text;
  text.reserve(semantic_key.size() + 1 + decimal.view().size());
  text.append(semantic_key).append("#").append(decimal.view());
  return text;
}

uint64_t node_key_u64(std::string_view semantic_key, uint64_t occurrence) {
  base::Fnv1a64 hash{.state = NODE_KEY_FNV_STATE};
  hash.add(semantic_key);
  hash.add_byte(NODE_KEY_SEPARATOR);
  hash.add_byte('#');
  hash.add_byte(NODE_KEY_SEPARATOR);
  hash.add(Decimal(occurrence).view());
  hash.add_byte(NODE_KEY_SEPARATOR);
  return hash.state;
}

}  // namespace

std::string StableNodeKeySeedV0::materialize_text() const {
  return node_key_text(semantic_key, occurrence);
}

uint64_t StableNodeKeySeedV0::materialize_u64() const {
  return node_key_u64(semantic_key, occurrence);
}

void StableTransformIrNodeV0::set_additive_node_key_seed(uint64_t occurrence) {
  assert(occurrence != NO_SEED && "an occurrence counts nodes, fewer than 2^64 - 1");
  occurrence_ = occurrence;
  node_key_.reset();
}

std::optional<StableNodeKeySeedV0> StableTransformIrNodeV0::seed() const {
  if (occurrence_ == NO_SEED) return std::nullopt;
  return StableNodeKeySeedV0{.semantic_key = semantic_key, .occurrence = occurrence_};
}

std::optional<std::string_view> StableTransformIrNodeV0::additive_node_key() const& {
  if (occurrence_ == NO_SEED) return std::nullopt;
  return std::string_view(*node_key_.get_or_init([this] {
    return std::make_shared<const std::string>(node_key_text(semantic_key, occurrence_));
  }));
}

std::optional<uint64_t> StableTransformIrNodeV0::additive_node_key_u64() const {
  if (occurrence_ == NO_SEED) return std::nullopt;
  return node_key_u64(semantic_key, occurrence_);
}

void append_semantic_key(std::string& out, StableTransformIrNodeKindV0 kind,
                         std::string_view label) {
  out.append(stable_ir_node_kind_id(kind)).append(":").append(label);
}

std::size_t semantic_key_size(StableTransformIrNodeKindV0 kind, std::string_view label) {
  return stable_ir_node_kind_id(kind).size() + 1 + label.size();
}

void push_ir_node(std::vector<StableTransformIrNodeV0>& nodes, StableTransformIrNodeKindV0 kind,
                  std::string label, uint64_t start, uint64_t end) {
  StableTransformIrNodeV0& node = nodes.emplace_back();
  node.semantic_key.reserve(semantic_key_size(kind, label));
  append_semantic_key(node.semantic_key, kind, label);
  node.label = std::move(label);
  node.source_span_start = start;
  node.source_span_end = end;
  node.kind = kind;
}

namespace {

// Hands the names of `style_facts` to `sink` as numbered nodes, in node
// order; the names move out of the facts into the labels.
void hand_on_stable_ir_nodes(facts::ParsedStyleFacts style_facts, StableIrNodeSink& sink) {
  StableIrNodeTotals totals{.parser_error_count = style_facts.parse_error_count};
  std::vector<StableIrNodeEntry> names = names_of_facts(style_facts);
  // What the names leave of the facts goes before anything else is made.
  style_facts = {};
  std::vector<SortKey> keys;
  keys.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    keys.push_back(
        {.start = names[i].start, .end = names[i].end, .position = i, .kind = names[i].kind});
  }
  sort_into_node_order(keys,
                       [&names](std::size_t i) -> std::string_view { return names[i].label; });
  totals.node_count = names.size();
  {
    // Counted before the first node is handed on, since a sink may take the
    // labels that the table reads.
    OccurrenceTable occurrences(keys.size(), [&](std::size_t i) {
      const StableIrNodeEntry& name = names[keys[i].position];
      return NameKey{.kind = name.kind, .label = name.label};
    });
    for (std::size_t i = 0; i < keys.size(); ++i) {
      StableIrNodeEntry& name = names[keys[i].position];
      const auto seen = occurrences.next(i);
      name.occurrence = seen.occurrence;
      name.first_with_key = seen.first;
      if (seen.occurrence == 0) {
        ++totals.distinct_key_count;
        totals.distinct_key_bytes += semantic_key_size(name.kind, name.label);
      }
    }
  }
  sink.begin(totals);
  for (const SortKey& key : keys) sink.add(std::move(names[key.position]));
}

// Makes the nodes of a build, numbered and anchored as they come.
class StableNodeList final : public StableIrNodeSink {
public:
  void begin(const StableIrNodeTotals& totals) override {
    parser_error_count_ = totals.parser_error_count;
    nodes_.reserve(totals.node_count);
    anchors_.reserve(totals.node_count);
  }

  void add(StableIrNodeEntry&& node) override {
    push_ir_node(nodes_, node.kind, std::move(node.label), node.start, node.end);
    number_node(nodes_.back(), nodes_.size() - 1, node.occurrence, anchors_);
  }

  StableTransformIrV0 finish(std::string_view source, zavel_syntax::StyleDialect dialect,
                             std::string_view semantic_signature) && {
    const uint64_t node_count = nodes_.size();
    return {.semantic_signature = std::string(semantic_signature),
            .nodes = std::move(nodes_),
            .provenance_anchors = std::move(anchors_),
            .source_byte_len = source.size(),
            .node_count = node_count,
            .parser_error_count = parser_error_count_,
            .dialect = dialect};
  }

private:
  std::vector<StableTransformIrNodeV0> nodes_;
  std::vector<TransformCstProvenanceAnchorV0> anchors_;
  uint64_t parser_error_count_ = 0;
};

// The facts the names of `source` are read from, and its parse's tokens into
// `parsed_tokens` when given. The parse goes before the names are made.
facts::ParsedStyleFacts
read_name_facts(std::string_view source, zavel_syntax::StyleDialect dialect,
                std::vector<zavel_parser::parse::SyntaxTokenView>* parsed_tokens) {
  zavel_parser::parse::ParseResult parse =
      zavel_parser::facts::parse_style_fact_source(source, dialect);
  facts::ParsedStyleFacts style_facts =
      zavel_parser::facts::facts_from_cst(source, parse, facts::FactReading::Names);
  if (parsed_tokens != nullptr) *parsed_tokens = parse.take_token_views();
  return style_facts;
}

}  // namespace

void collect_stable_ir_nodes(std::string_view source, zavel_syntax::StyleDialect dialect,
                             StableIrNodeSink& sink,
                             std::vector<zavel_parser::parse::SyntaxTokenView>* parsed_tokens) {
  hand_on_stable_ir_nodes(read_name_facts(source, dialect, parsed_tokens), sink);
}

transform_ir::TransformIrV0
lower_transform_ir_collecting_stable_ir_nodes(std::string_view source,
                                              zavel_syntax::StyleDialect dialect,
                                              std::string_view label, StableIrNodeSink& sink) {
  zavel_parser::parse::ParseResult parse =
      zavel_parser::facts::parse_style_fact_source(source, dialect);
  facts::ParsedStyleFacts style_facts = zavel_parser::facts::facts_from_cst(source, parse);
  // Lowering reads the facts before the nodes take their names, and lets the
  // parse go before it makes its own nodes, so that the tree, the IR and the
  // nodes handed on are never held at once.
  transform_ir::TransformIrV0 lowered = transform_ir::lowering::lower_transform_ir_from_parse(
      source, dialect, label, std::move(parse), &style_facts);
  hand_on_stable_ir_nodes(std::move(style_facts), sink);
  return lowered;
}

StableTransformIrV0 build_stable_transform_ir_from_source(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::string_view semantic_signature,
    std::vector<zavel_parser::parse::SyntaxTokenView>* parsed_tokens) {
  StableNodeList nodes;
  collect_stable_ir_nodes(source, dialect, nodes, parsed_tokens);
  return std::move(nodes).finish(source, dialect, semantic_signature);
}

StableAndLoweredTransformIrV0 build_stable_and_lowered_transform_ir_from_source(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::string_view semantic_signature, std::string_view label) {
  StableNodeList nodes;
  transform_ir::TransformIrV0 lowered =
      lower_transform_ir_collecting_stable_ir_nodes(source, dialect, label, nodes);
  return {.stable = std::move(nodes).finish(source, dialect, semantic_signature),
          .lowered = std::move(lowered)};
}

bool stable_ir_has_consistent_provenance(const StableTransformIrV0& ir) {
  if (ir.node_count != ir.nodes.size() || ir.node_count != ir.provenance_anchors.size()) {
    return false;
  }
  for (std::size_t i = 0; i < ir.nodes.size(); ++i) {
    const StableTransformIrNodeV0& node = ir.nodes[i];
    const TransformCstProvenanceAnchorV0& anchor = ir.provenance_anchors[i];
    if (node.provenance_anchor_index != i || anchor.anchor_index != i ||
        node.node_id != anchor.node_id || node.semantic_key != anchor.semantic_key ||
        node.source_span_start != anchor.source_span_start ||
        node.source_span_end != anchor.source_span_end) {
      return false;
    }
  }
  return true;
}

}  // namespace zavel_transform_cst::stable_ir
