/*
 * Turns hyperedge rows, class values and stored keys into the pieces a propagation run works with,
 * and computes the digests over them. Rows become a transfer table and two adjacency maps, and
 * applying a transfer maps the value at a source to the value at its target. A value's text key is
 * the hub: the intern table buckets values by it, a fact key appends it to the node id, and the
 * fact id is a hash of that fact key. Stored keys go the other way, split first and then rebuilt
 * into facts. Apart from the intern table and the SHA-256 context, nothing here holds state
 * between calls.
 */
#include "zavel-streaming-ifds/src/lib.hpp"

#include "base/src/fnv1a.hpp"

#include "zavel-abstract-value/src/automaton.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <stdexcept>

namespace zavel_streaming_ifds {
namespace {

using Value = AbstractClassValueV0;

// The names returned are views of string literals, so transfers can be copied freely without
// owning them. The switch has no default: a new edge kind needs a case here, or it hits the assert
// and, where asserts are off, gets an empty name.
std::string_view transfer_name_for(HypergraphEdgeKindV0 kind) {
  switch (kind) {
  case HypergraphEdgeKindV0::ComposesLocal:
  case HypergraphEdgeKindV0::ComposesGlobal:
  case HypergraphEdgeKindV0::ComposesExternal:
    return "composeClassSet";
  case HypergraphEdgeKindV0::Value:
  case HypergraphEdgeKindV0::Icss:
    return "valueAliasPreserving";
  case HypergraphEdgeKindV0::SassUse:
  case HypergraphEdgeKindV0::SassForward:
  case HypergraphEdgeKindV0::SassImport:
  case HypergraphEdgeKindV0::LessImport:
  case HypergraphEdgeKindV0::LessModuleGraphClosure:
  case HypergraphEdgeKindV0::ForeignReference:
    return "semanticReferencePreserving";
  }
  assert(false && "unhandled HypergraphEdgeKindV0");
  return {};
}

// Must list the same kinds that `transfer_name_for` names "composeClassSet"; otherwise a
// transfer's name and its effect on values disagree.
bool is_composes(HypergraphEdgeKindV0 kind) {
  return kind == HypergraphEdgeKindV0::ComposesLocal ||
         kind == HypergraphEdgeKindV0::ComposesGlobal ||
         kind == HypergraphEdgeKindV0::ComposesExternal;
}

// The class name a composes edge contributes: the last non-empty piece of the
// target id, so "src/card.module.css#title" contributes "title".
std::string_view local_name(std::string_view target) {
  // The scan runs from the right and steps over trailing separators. For "a/b/" the first cut at 3
  // leaves an empty piece, so `end` drops to 3, and the next cut at 1 yields "b".
  constexpr std::string_view SEPARATORS = "/#.:|";
  std::size_t end = target.size();
  while (end > 0) {
    const std::size_t cut = target.find_last_of(SEPARATORS, end - 1);
    const std::size_t begin = cut == std::string_view::npos ? 0 : cut + 1;
    if (begin < end) return target.substr(begin, end - begin);
    if (cut == std::string_view::npos) break;
    end = cut;
  }
  // Reached when the id is empty or holds separators alone, such as "#/"; the id itself then
  // serves as the name.
  return target;
}

std::string_view provenance_top_suffix(
    const std::optional<zavel_abstract_value::AbstractClassValueProvenanceV0>& tag) {
  using zavel_abstract_value::AbstractClassValueProvenanceV0;
  if (tag == AbstractClassValueProvenanceV0::AutomatonLanguageCardinalityLimit) {
    return "top:automatonLanguageCardinalityLimit";
  }
  if (tag == AbstractClassValueProvenanceV0::AutomatonMaterializedByteLimit) {
    return "top:automatonMaterializedByteLimit";
  }
  // An absent tag lands here too, as does every tag other than the two above, so Top values with
  // different provenance can share the key "top".
  return "top";
}

// Takes its own copy to sort, so the caller's list keeps its order, and sets that differ only in
// order yield the same text.
std::string join_sorted(std::vector<std::string> values) {
  std::stable_sort(values.begin(), values.end());
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += values[i];
  }
  return out;
}

std::string optional_text(const std::optional<std::string>& text) { return text ? *text : "-"; }

const char* bool_text(bool flag) { return flag ? "true" : "false"; }

// The beginnings of every value key but the two bare words.
constexpr std::array<std::string_view, 9> VALUE_KEY_PREFIXES{
    "top:",    "exact:",        "finiteSet:",     "automaton:", "prefix:",
    "suffix:", "prefixSuffix:", "charInclusion:", "composite:"};

bool is_value_key(std::string_view text) {
  if (text == "bottom" || text == "top") return true;
  return std::ranges::any_of(VALUE_KEY_PREFIXES,
                             [text](std::string_view prefix) { return text.starts_with(prefix); });
}

// `prefix` must not be empty: every text starts with the empty string, so the loop would not end.
// "exact:exact:a" with "exact:" gives "a".
std::string_view strip_repeated(std::string_view text, std::string_view prefix) {
  while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
  return text;
}

void refuse_overflow(uint64_t size, uint64_t capacity, const char* what) {
  // `size` is the index the next entry would get, so equality is already too many. With a capacity
  // of 2, sizes 0 and 1 pass and size 2 throws.
  if (size >= capacity) {
    throw std::length_error(std::string("fact propagation run needs more ") + what +
                            " than 32-bit indices address");
  }
}

}  // namespace

DemandSlicedMonotoneFactPropagationEventInputV0
node_fact_event(std::string event_id, uint64_t revision, std::string node_id, Value value) {
  DemandSlicedMonotoneFactPropagationEventInputV0 event{
      .event_id = std::move(event_id), .revision = revision, .node_id = std::move(node_id)};
  // The payload copies the id from the event because the `node_id` parameter has already been
  // moved from.
  event.event_kind.payload =
      DemandSlicedMonotoneFactPropagationEventKindV0::NodeFact{event.node_id};
  event.abstract_value = std::move(value);
  return event;
}

void DemandSlicedMonotoneFactPropagationRunInternTableV0::reserve(std::size_t node_count,
                                                                  std::size_t value_count) {
  node_ids_.reserve(node_count);
  node_index_.reserve(node_count);
  values_.reserve(value_count);
  values_by_key_.reserve(value_count);
}

uint32_t
DemandSlicedMonotoneFactPropagationRunInternTableV0::intern_node_id(std::string_view node_id) {
  const auto found = node_index_.find(std::string(node_id));
  if (found != node_index_.end()) return found->second;
  // Checked before anything is appended, so a refused id leaves the list and the index in step.
  // Ids already held are still found when the table is full.
  refuse_overflow(node_ids_.size(), capacity_, "node ids");
  const auto index = static_cast<uint32_t>(node_ids_.size());
  node_ids_.emplace_back(node_id);
  node_index_.emplace(node_ids_.back(), index);
  return index;
}

// The key only narrows the search; equality decides. Unequal values can share a key, for example
// finite sets with the same members in another order, and each of them gets its own index in the
// bucket.
uint32_t DemandSlicedMonotoneFactPropagationRunInternTableV0::intern_value(const Value& value) {
  std::vector<uint32_t>& bucket = values_by_key_[abstract_class_value_key(value)];
  for (const uint32_t candidate : bucket) {
    if (values_[candidate] == value) return candidate;
  }
  refuse_overflow(values_.size(), capacity_, "class values");
  const auto value_index = static_cast<uint32_t>(values_.size());
  values_.push_back(value);
  bucket.push_back(value_index);
  return value_index;
}

// The node goes in first, so it stays interned even when the value is then refused.
std::pair<uint32_t, uint32_t>
DemandSlicedMonotoneFactPropagationRunInternTableV0::intern_fact_key(std::string_view node_id,
                                                                     const Value& value) {
  const uint32_t node_index = intern_node_id(node_id);
  return {node_index, intern_value(value)};
}

DemandSlicedMonotoneFactPropagationFactV0
DemandSlicedMonotoneFactPropagationRunInternTableV0::materialize_fact(
    const DemandSlicedMonotoneFactPropagationInternedFactV0& fact) const {
  // The bounds are checked by this assert alone; builds without asserts index the lists directly.
  assert(fact.node_index < node_ids_.size() && fact.value_index < values_.size() &&
         "interned fact from another table");
  const std::string& node_id = node_ids_[fact.node_index];
  const Value& value = values_[fact.value_index];
  return {.value = value,
          .fact_id = fact_id_for_key(fact_key(node_id, value)),
          .node_id = node_id,
          .derivation = fact.derivation};
}

NodeAdjacency demand_sliced_monotone_fact_propagation_node_adjacency(
    std::span<const UnifiedHypergraphHyperedgeV0> rows) {
  NodeAdjacency adjacency;
  for (const UnifiedHypergraphHyperedgeV0& row : rows) {
    // Gives a target without successors its own empty entry. A row from a and b to c yields a:{c},
    // b:{c} and c:{}.
    adjacency[row.target_node_id];
    for (const std::string& source : row.source_node_ids) {
      adjacency[source].insert(row.target_node_id);
    }
  }
  return adjacency;
}

NodeAdjacency demand_sliced_monotone_fact_propagation_reverse_adjacency(
    std::span<const UnifiedHypergraphHyperedgeV0> rows) {
  NodeAdjacency adjacency;
  for (const UnifiedHypergraphHyperedgeV0& row : rows) {
    std::set<std::string>& predecessors = adjacency[row.target_node_id];
    for (const std::string& source : row.source_node_ids) predecessors.insert(source);
    // A separate loop, so that `predecessors` is no longer in use once new entries are added to
    // the map. A source that already has predecessors keeps them.
    for (const std::string& source : row.source_node_ids) adjacency[source];
  }
  return adjacency;
}

DemandSlicedMonotoneFactPropagationTransferTableV0
demand_sliced_monotone_fact_propagation_transfer_table_v0(
    std::span<const UnifiedHypergraphHyperedgeV0> rows) {
  DemandSlicedMonotoneFactPropagationTransferTableV0 table;
  table.reserve(rows.size());
  for (const UnifiedHypergraphHyperedgeV0& row : rows) {
    table.push_back({.hyperedge_id = row.hyperedge_id,
                     .source_node_ids = row.source_node_ids,
                     .target_node_id = row.target_node_id,
                     .transfer_name = transfer_name_for(row.edge_kind),
                     .edge_kind = row.edge_kind});
  }
  return table;
}

// An exact "btn" crossing a composes edge to "src/card.module.css#title" becomes the finite set
// {"btn", "title"}. An exact "title" on the same edge becomes the one-member set {"title"}, no
// longer an exact value.
Value apply_demand_sliced_monotone_fact_propagation_transfer(
    const DemandSlicedMonotoneFactPropagationTransferFunctionV0& transfer, const Value& value) {
  if (!is_composes(transfer.edge_kind)) return value;
  std::vector<std::string> values;
  if (const auto* exact = std::get_if<Value::Exact>(&value.shape)) {
    values.push_back(exact->value);
  } else if (const auto* set = std::get_if<Value::FiniteSet>(&value.shape)) {
    values = set->values;
  } else {
    return value;
  }
  values.emplace_back(local_name(transfer.target_node_id));
  // `std::unique` drops only neighbouring repeats, hence the sort. Without both, a cycle of
  // composes edges would add the same name on every pass, each longer list would have a new key,
  // and propagation would find new facts without end.
  std::stable_sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return Value{Value::FiniteSet{std::move(values)}};
}

// Parts are joined without escaping, so a key does not identify a value: {"a,b"} and {"a", "b"}
// both give "finiteSet:a,b". Code that needs identity must compare the values, as `intern_value`
// does. The visitor has one overload per shape, and a shape without one does not compile.
std::string abstract_class_value_key(const Value& value) {
  struct Keyer {
    std::string operator()(const Value::Bottom&) const { return "bottom"; }
    std::string operator()(const Value::Exact& exact) const { return "exact:" + exact.value; }
    std::string operator()(const Value::FiniteSet& set) const {
      return "finiteSet:" + join_sorted(set.values);
    }
    std::string operator()(const Value::Automaton& automaton) const {
      return zavel_abstract_value::automaton::automaton_key(automaton.automaton);
    }
    std::string operator()(const Value::Prefix& prefix) const { return "prefix:" + prefix.prefix; }
    std::string operator()(const Value::Suffix& suffix) const { return "suffix:" + suffix.suffix; }
    std::string operator()(const Value::PrefixSuffix& both) const {
      // Prefix "btn-", suffix "-lg" and minimum length 7 give "prefixSuffix:btn-:-lg:7".
      return "prefixSuffix:" + both.prefix + ":" + both.suffix + ":" +
             std::to_string(both.min_length);
    }
    std::string operator()(const Value::CharInclusion& chars) const {
      return "charInclusion:" + chars.must_chars + ":" + chars.may_chars + ":" +
             bool_text(chars.may_include_other_chars);
    }
    std::string operator()(const Value::Composite& composite) const {
      const std::string min_length =
          composite.min_length ? std::to_string(*composite.min_length) : "-";
      return "composite:" + optional_text(composite.prefix) + ":" +
             optional_text(composite.suffix) + ":" + min_length + ":" + composite.must_chars + ":" +
             composite.may_chars + ":" + bool_text(composite.may_include_other_chars);
    }
    std::string operator()(const Value::Top& top) const {
      return std::string(provenance_top_suffix(top.provenance));
    }
  };
  return std::visit(Keyer{}, value.shape);
}

std::string fact_key(std::string_view node_id, const Value& value) {
  std::string key(node_id);
  key += '|';
  key += abstract_class_value_key(value);
  return key;
}

// For "a|b|exact:x|y" the first bar leaves "b|exact:x|y", which is no value key, so the second bar
// splits it into "a|b" and "exact:x|y". The bare words must match the whole rest: in
// "a|top|exact:x" the node is "a|top". The result views `key`, which must outlive it.
SplitFactKey split_fact_key(std::string_view key) {
  for (std::size_t bar = key.find('|'); bar != std::string_view::npos;
       bar = key.find('|', bar + 1)) {
    const std::string_view rest = key.substr(bar + 1);
    if (is_value_key(rest)) return {key.substr(0, bar), rest};
  }
  return {key, std::nullopt};
}

// Facts whose values share a key collapse into one entry, so the list can be shorter than `facts`.
std::vector<std::string>
fact_keys(std::span<const DemandSlicedMonotoneFactPropagationFactV0> facts) {
  std::vector<std::string> keys;
  keys.reserve(facts.size());
  for (const auto& fact : facts) keys.push_back(fact_key(fact.node_id, fact.value));
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

uint64_t fnv1a64_of_parts(std::span<const std::string_view> parts) {
  base::Fnv1a64 hash;
  for (const std::string_view part : parts) {
    hash.add(part);
    // Marks where a part ends, so {"ab", "c"} and {"a", "bc"} feed different bytes. The byte 0xFF
    // does not occur in UTF-8 text, and an empty part still changes the hash.
    hash.add_byte(0xFF);
  }
  return hash.state;
}

std::string fact_id_for_key(std::string_view key) {
  const std::array<std::string_view, 1> parts{key};
  return "fact:" + base::hex16(fnv1a64_of_parts(parts));
}

std::optional<DemandSlicedMonotoneFactPropagationFactV0>
legacy_fact_from_key(std::string_view key) {
  const SplitFactKey split = split_fact_key(key);
  if (!split.value_key) return std::nullopt;
  const std::string_view text = *split.value_key;
  Value value;
  // Compares the whole text, so a tagged key such as "top:automatonLanguageCardinalityLimit"
  // matches no branch and gives no fact.
  if (text == "top") {
    value.shape = Value::Top{};
  } else if (text == "bottom") {
    value.shape = Value::Bottom{};
  } else if (text.starts_with("finiteSet:")) {
    const std::string_view rest = strip_repeated(text, "finiteSet:");
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    for (std::size_t comma = rest.find(','); comma != std::string_view::npos;
         comma = rest.find(',', begin)) {
      pieces.emplace_back(rest.substr(begin, comma - begin));
      begin = comma + 1;
    }
    // The text after the last comma is a piece even when empty: "a,,b" gives "a", "" and "b", and
    // a text without commas gives exactly one piece.
    pieces.emplace_back(rest.substr(begin));
    value.shape = Value::FiniteSet{std::move(pieces)};
  } else if (text.starts_with("exact:")) {
    value.shape = Value::Exact{std::string(strip_repeated(text, "exact:"))};
  } else {
    return std::nullopt;
  }
  // Id and derivation use the key as stored. For "n|exact:exact:a" the value is exact "a", yet the
  // id is the digest of the longer key and differs from the id of "n|exact:a".
  return DemandSlicedMonotoneFactPropagationFactV0{.value = std::move(value),
                                                   .fact_id = fact_id_for_key(key),
                                                   .node_id = std::string(split.node_id),
                                                   .derivation = {"reused:" + std::string(key)}};
}

FramedSha256::FramedSha256() : context_(EVP_MD_CTX_new()) {
  // A failed allocation and a failed setup both end as a null context, so the other methods need
  // only one check.
  if (context_ != nullptr && EVP_DigestInit_ex(context_, EVP_sha256(), nullptr) != 1) {
    EVP_MD_CTX_free(context_);
    context_ = nullptr;
  }
}

// `EVP_MD_CTX_free` accepts null, so a failed setup needs no branch here.
FramedSha256::~FramedSha256() { EVP_MD_CTX_free(context_); }

void FramedSha256::update_digest_part(std::string_view part) {
  // Parts are dropped silently after a failed setup; the caller learns of it from `finish`.
  if (context_ == nullptr) return;
  const std::string length = std::to_string(part.size()) + ":";
  EVP_DigestUpdate(context_, length.data(), length.size());
  EVP_DigestUpdate(context_, part.data(), part.size());
  EVP_DigestUpdate(context_, ";", 1);
}

base::Result<std::string> FramedSha256::finish() {
  if (context_ == nullptr) return tl::make_unexpected("SHA-256 is not available from libcrypto");
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_DigestFinal_ex(context_, digest.data(), &size);
  constexpr std::string_view DIGITS = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  // The high half of each byte comes first, so 0x0A is written "0a". SHA-256 sets `size` to 32,
  // which gives 64 digits.
  for (unsigned int i = 0; i < size; ++i) {
    out += DIGITS[digest[i] >> 4];
    out += DIGITS[digest[i] & 0xF];
  }
  return out;
}

// The same keys in another order give another digest. An empty list does not fail: it gives the
// SHA-256 of no input.
base::Result<std::string>
demand_sliced_monotone_fact_propagation_fact_key_set_digest(std::span<const std::string> keys) {
  FramedSha256 digest;
  for (const std::string& key : keys) digest.update_digest_part(key);
  return digest.finish();
}

}  // namespace zavel_streaming_ifds
