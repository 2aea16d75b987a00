/*
 * Decides whether a transform pass kept the cascade winner of the declarations it touched.
 * Mutation spans pick the touched declarations on both sides, and each readable one gives a pair
 * of the element its selector describes and its property. Every pair is ranked on the input and on
 * the output and the two witnesses are compared; where a conditional at-rule guards a match, both
 * winners are also built as functions of the conditions and must share one root. What cannot be
 * decided is recorded as an absence, and one absence or difference is enough to make the tier
 * Absent.
 */
#include "zavel-transform-passes/src/runtime/winner_equality.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-cascade/src/census.hpp"
#include "zavel-cascade/src/first_witness.hpp"
#include "zavel-cascade/src/origin.hpp"
#include "zavel-cascade/src/ranking.hpp"
#include "zavel-cascade/src/selector.hpp"
#include "zavel-semantic/src/layer_tree.hpp"
#include "zavel-semantic/src/lib.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/pass_descriptor.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/byte_ranges.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zavel_transform_passes::runtime::winner_equality {
namespace {

using helpers::ascii::ascii_lowercase;
using helpers::byte_ranges::ByteRangeIndex;
using helpers::byte_ranges::ByteRangeV0;
using model::TransformWinnerEqualityAbsenceReasonV0;
using model::TransformWinnerEqualityAffectedPairV0;
using model::TransformWinnerEqualityObservationV0;
using zavel_cascade::first_witness::GuardedCascadeCandidateV0;
using zavel_cascade::first_witness::GuardedCascadeFragmentV0;
using zavel_cascade::first_witness::GuardedCascadeWinnerAuthorityV0;
using zavel_cascade::first_witness::GuardedCascadeWinnerPlaneAnswerV0;
using zavel_cascade::model::CascadeDeclaration;
using zavel_cascade::model::CascadeKey;
using zavel_cascade::model::CascadeLevel;
using zavel_cascade::model::ElementSignature;
using zavel_cascade::selector::SelectorMatchStatus;
using zavel_syntax::keyword::CssKeywordText;
using Axis = TransformWinnerEqualityAxisV0;
using Absence = TransformWinnerEqualityAbsenceV0;
using Reason = TransformWinnerEqualityAbsenceReasonV0;
using Observation = TransformWinnerEqualityObservationV0;

// The two unlayered ranks meet in the middle of the 32-bit range. Normal layers count up from 0
// below them, important layers count down from 4294967295 above them, so no layered rank equals an
// unlayered one.
constexpr uint32_t UNLAYERED_NORMAL_RANK = 2147483647u;
constexpr uint32_t UNLAYERED_IMPORTANT_RANK = 2147483648u;
// The last ordinal that keeps clear of both unlayered ranks: as a normal rank it is one below
// 2147483647, and as an important one 4294967295 - 2147483646 = 2147483649 is one above
// 2147483648.
constexpr uint32_t LARGEST_LAYER_RANK = 2147483646u;
// The ordinary ranking clamps a sheet order to this value; the guarded one gives up beyond it.
constexpr uint32_t MAX_SOURCE_ORDER = std::numeric_limits<uint32_t>::max();
// The computed table of a guarded winner's manager; shortcuts are on.
constexpr std::size_t GUARDED_CACHE_CAPACITY = 4096;

Absence absence(Axis axis, Reason reason) { return {.axis = axis, .reason = std::move(reason)}; }

// Appends `entry` unless the list holds it: the canonical order keeps one
// of equal absences, and a pair may meet the same one for every candidate.
void push_unique(std::vector<Absence>& absences, Absence entry) {
  if (std::ranges::find(absences, entry) == absences.end()) absences.push_back(std::move(entry));
}

// Without a level the axis as a whole has no driver, as when no environment is given; with one,
// the absence concerns that cascade level.
Absence driver_unavailable(Axis axis, std::optional<CascadeLevel> level = std::nullopt) {
  return absence(axis, {Reason::DriverUnavailable{level}});
}

Absence winner_not_definite(Axis axis) { return absence(axis, {Reason::WinnerNotDefinite{}}); }

Absence specificity_inexact() { return absence(Axis::Specificity, {Reason::SpecificityInexact{}}); }

zavel_cascade::model::LayerRank stored_layer_rank(uint32_t rank) {
  return static_cast<zavel_cascade::model::LayerRank>(rank);
}

// The text is part of the key that pairs are merged by and the element signature of the guarded
// candidates, so equal elements must give equal text.
std::string element_text(const ElementSignature& element) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  zavel_cascade::model::write_json(writer, element);
  return writer.take_text();
}

// The id ("#"), classes (".") and type ("<") that `signature` names: an
// exact element lacking any of them is not matched. The prefixes keep the
// three kinds apart in one index.
std::vector<std::string>
required_keys(const zavel_cascade::selector::SelectorSignature& signature) {
  // Attributes and pseudo-classes give no key. A selector that names nothing else ends up unkeyed
  // and is visited for every pair of its property.
  std::vector<std::string> keys;
  if (signature.id) keys.push_back("#" + *signature.id);
  for (const std::string& name : signature.classes) keys.push_back("." + name);
  if (signature.tag) keys.push_back("<" + *signature.tag);
  return keys;
}

// A selector as one evaluation reads it, parsed once.
struct ReadSelector {
  std::optional<zavel_cascade::selector::SelectorSignature> signature{};
  // Constraints that make any match against an element only possible.
  bool lossy_co_match = false;
  // A list, which the matcher reads branch by branch.
  bool has_comma = false;
  // No branch reads as a compound selector: against any element the match
  // is possible and inexact, and nothing else.
  bool undecidable = false;
  // The keys an exact element needs for the selector to match it at all;
  // empty when it could match without any, or only the matcher can tell.
  std::vector<std::string> keys{};
};

// Parses each selector text once for the whole evaluation. `Side` keeps pointers to the entries
// while more selectors are added, which works because an unordered map does not move its elements
// when it grows; a container that does would leave those pointers dangling.
class SignatureCache {
public:
  const ReadSelector& read(const std::string& selector) {
    auto found = selectors_.find(selector);
    if (found == selectors_.end()) {
      // Any comma sets the flag, also one inside parentheses, so in doubt the selector goes to the
      // matcher instead of the shortcuts.
      ReadSelector read{.signature =
                            zavel_cascade::selector::parse_simple_selector_signature(selector),
                        .has_comma = selector.find(',') != std::string::npos};
      read.lossy_co_match =
          read.signature &&
          zavel_cascade::selector::selector_signature_has_lossy_co_match_constraints(
              *read.signature);
      if (!read.signature) {
        // The matcher reads a list (a comma inside parentheses makes one)
        // branch by branch, and a branch it cannot read as possible.
        read.undecidable =
            !read.has_comma ||
            std::ranges::none_of(zavel_cascade::selector::split_selector_list(selector),
                                 [](const std::string& branch) {
                                   return zavel_cascade::selector::parse_simple_selector_signature(
                                              branch)
                                       .has_value();
                                 });
      } else if (!read.has_comma && !read.lossy_co_match) {
        // Only in this case does a missing key prove that there is no match. For a list or a
        // selector with lossy constraints the keys stay empty, so the index never hides it from a
        // pair.
        read.keys = required_keys(*read.signature);
      }
      found = selectors_.emplace(selector, std::move(read)).first;
    }
    return found->second;
  }

  const std::optional<zavel_cascade::selector::SelectorSignature>& of(const std::string& selector) {
    return read(selector).signature;
  }

private:
  std::unordered_map<std::string, ReadSelector> selectors_;
};

// Whether `signature` asks for something the exact `element` lacks; the
// matcher then answers no match for a selector without lossy constraints,
// and otherwise a match.
bool lacks_some_part(const zavel_cascade::selector::SelectorSignature& signature,
                     const ElementSignature& element) {
  const auto all_in = [](const std::set<std::string>& wanted,
                         const std::set<std::string>& present) {
    return std::ranges::all_of(wanted,
                               [&](const std::string& name) { return present.contains(name); });
  };
  // Only what the selector asks for counts. Against an element with type `a` and class `x`, the
  // selector `a.x.y` lacks `y`, while `.x` lacks nothing although it does not name the type.
  return (signature.tag && element.tag != signature.tag) ||
         (signature.id && element.id != signature.id) ||
         !all_in(signature.classes, element.classes) ||
         !all_in(signature.attributes, element.attributes) ||
         !all_in(signature.pseudo_classes, element.pseudo_states);
}

// An element and a property whose winner is compared on both sides. The element is built from the
// selector of a touched declaration, not taken from a document, and the property keeps the
// spelling of that declaration.
struct Pair {
  ElementSignature element{};
  std::string element_text{};
  std::string property{};
  // The element's id, classes and type as `required_keys` writes them.
  std::vector<std::string> keys{};
};

// The candidates a pair weighs on one side: those that may match its
// element, in candidate order, and whether some candidate's match is
// undecidable whatever the element.
struct PairCandidates {
  // Views either the side's own index or the caller's scratch buffer, so the next lookup with the
  // same buffer makes it invalid.
  std::span<const std::size_t> indices{};
  bool undecidable = false;
};

// One side as the pairs read it: its candidates by folded property, and its
// layer order, read once when a declaration first needs it.
class Side {
public:
  // Holds `side` by reference, so the caller's side, and the candidates and IR it points to, must
  // outlive this object.
  Side(const WinnerEqualitySideV0& side, StyleDialect dialect) : side_(side), dialect_(dialect) {}

  /// Indexes the candidates of `properties` (ASCII case folded), the ones
  /// that the pairs name, in one pass over the side; each candidate is
  /// filed under the rarest key its selector names, so that a pair visits
  /// only candidates that name something its element has.
  void index_properties(const std::set<std::string>& properties, SignatureCache& cache,
                        WinnerCandidateSearchV0 search) {
    for (const std::string& property : properties) {
      // The entries are made first, so that the pass over the candidates below files only
      // properties that some pair names. Names that differ in ASCII case share one entry.
      by_property_.try_emplace(ascii_lowercase(property));
    }
    for (std::size_t at = 0; at < side_.candidates.size(); ++at) {
      const auto found = by_property_.find(ascii_lowercase(side_.candidates[at].key.property));
      if (found != by_property_.end()) found->second.all.push_back(at);
    }
    // The buckets and the undecidable flag stay unset in this mode, which is why lookups must use
    // the same `search` as the indexing.
    if (search == WinnerCandidateSearchV0::EveryCandidate) return;
    std::unordered_map<std::string_view, std::size_t> counts;
    for (auto& [property, index] : by_property_) {
      counts.clear();
      // The counts must be complete before a bucket is chosen. Given `.btn`, `.btn.red` and
      // `.btn.blue`, `.btn` counts 3 and the other two classes 1 each, so `.btn.red` is filed
      // under `.red`, and an element with only `.btn` never visits it.
      for (const std::size_t at : index.all) {
        for (const std::string& key : selector_of(at, cache).keys) ++counts[key];
      }
      for (const std::size_t at : index.all) {
        const ReadSelector& read = selector_of(at, cache);
        if (read.undecidable) {
          // A flag is enough, since such a candidate leads to the same absences for whichever pair
          // looks the property up.
          index.undecidable = true;
        } else if (read.keys.empty()) {
          index.unkeyed.push_back(at);
        } else {
          const auto rarest = std::ranges::min_element(
              read.keys, {}, [&](const std::string& key) { return counts[key]; });
          index.keyed[*rarest].push_back(at);
        }
      }
    }
  }

  std::span<const SemanticDeclarationCandidateV0> candidates() const { return side_.candidates; }
  const TransformIrV0* ir() const { return side_.ir; }

  /// The selector of candidate `at`, read through `cache` on first use:
  /// the pairs of one property visit the same candidates again and again.
  const ReadSelector& selector_of(std::size_t at, SignatureCache& cache) {
    // Sized on first use; a null entry means that the candidate's selector has not been read yet.
    if (reads_.empty()) reads_.assign(side_.candidates.size(), nullptr);
    if (!reads_[at]) reads_[at] = &cache.read(side_.candidates[at].key.selector);
    return *reads_[at];
  }

  /// The candidates of the pair's property (ASCII case folded) that may
  /// match its element, gathered in `scratch`; every candidate of the
  /// property when `search` asks for every one (the side was then indexed
  /// with the same `search`).
  PairCandidates candidates_for(const Pair& pair, WinnerCandidateSearchV0 search,
                                std::vector<std::size_t>& scratch) const {
    const auto found = by_property_.find(ascii_lowercase(pair.property));
    if (found == by_property_.end()) return {};
    const PropertyCandidates& index = found->second;
    if (search == WinnerCandidateSearchV0::EveryCandidate) return {index.all};
    // Starts the gathering with the candidates that no key can rule out. The order restored below
    // matters for the result: `winner_for_pair` and `seeds_for_pair` number the source order by
    // position in this list.
    scratch.assign(index.unkeyed.begin(), index.unkeyed.end());
    for (const std::string& key : pair.keys) {
      if (const auto bucket = index.keyed.find(key); bucket != index.keyed.end())
        scratch.insert(scratch.end(), bucket->second.begin(), bucket->second.end());
    }
    // Each candidate is in one bucket, and the element's keys name each
    // bucket once: no repeats, only the candidate order to restore.
    std::ranges::sort(scratch);
    return {scratch, index.undecidable};
  }

  /// The ordinal of the layer that holds `candidate`; none unlayered; an
  /// error when the sheet's layers cannot be told.
  tl::expected<std::optional<int32_t>, zavel_semantic::layer_tree::UnresolvedLayerTopology>
  layer_ordinal(const SemanticDeclarationCandidateV0& candidate) {
    if (!layers_) {
      // A layer order handed in by the caller spares the summary of the source. Without one it is
      // worked out here, and on an empty text when the side has no IR either.
      if (side_.layer_order) {
        layers_.emplace(*side_.layer_order);
      } else {
        layers_.emplace(zavel_semantic::summarize_style_layer_order_from_source(
            side_.ir ? std::string_view(side_.ir->source) : std::string_view(), dialect_));
      }
    }
    return layers_->ordinal_for_byte_span(candidate.start, candidate.end);
  }

private:
  const WinnerEqualitySideV0& side_;
  StyleDialect dialect_;
  struct PropertyCandidates {
    std::vector<std::size_t> all{};  // in candidate order
    // Left out of the buckets: their match is undecidable for every element.
    bool undecidable = false;
    std::vector<std::size_t> unkeyed{};  // may match any element
    std::unordered_map<std::string, std::vector<std::size_t>> keyed{};
  };
  // By folded property: the pairs' properties only.
  std::unordered_map<std::string, PropertyCandidates> by_property_;
  std::vector<const ReadSelector*> reads_{};
  std::optional<zavel_semantic::layer_tree::LayerOrdinalLocator> layers_{};
};

// What the cascade model says it drives, read once per evaluation. A declaration on a level
// outside this list is still ranked, but the pair gets an absence for it.
struct Driven {
  std::vector<Axis> axes{};
  std::vector<CascadeLevel> levels{};

  bool drives(CascadeLevel level) const { return std::ranges::find(levels, level) != levels.end(); }
};

CascadeLevel environment_level(zavel_cascade::origin::CascadeOriginV0 origin, bool important) {
  using zavel_cascade::origin::CascadeOriginV0;
  switch (origin) {
  case CascadeOriginV0::UserAgent:
    return important ? CascadeLevel::UserAgentImportant : CascadeLevel::UserAgentNormal;
  case CascadeOriginV0::User:
    return important ? CascadeLevel::UserImportant : CascadeLevel::UserNormal;
  case CascadeOriginV0::Author:
    return important ? CascadeLevel::AuthorImportant : CascadeLevel::AuthorNormal;
  // Whatever origin is not named above ranks as inline, so a new origin needs a case of its own if
  // it is to rank elsewhere.
  default:
    return important ? CascadeLevel::InlineImportant : CascadeLevel::InlineNormal;
  }
}

// Names a declaration by content, as in `.a|color|red|false`, and not by offset, so it is
// recognised on the other side after the text has moved. Two equal declarations on one side share
// an id, and a pass that rewrites the value changes it.
std::string sheet_declaration_id(const SemanticDeclarationCandidateV0& candidate) {
  return candidate.key.selector + "|" + candidate.key.property + "|" + candidate.value.value + "|" +
         (candidate.value.important ? "true" : "false");
}

// Searches the entire context, so one conditional at-rule at whatever depth is enough. `@layer`
// and `@scope` do not count as conditions here.
bool is_conditional(std::string_view context) {
  const CssKeywordText text(context);
  return text.contains("@media") || text.contains("@supports") || text.contains("@container");
}

// The winner of a pair on one side, and whether a conditional at-rule
// guards some declaration that matched.
struct SideWinner {
  std::optional<TransformWinnerEqualityWitnessV0> witness{};
  bool conditional = false;
};

// One evaluation of one pass, meant to be run once. Both sides read selectors through the same
// cache, so a selector that stands on both is parsed once, and they share one scratch buffer,
// which holds a single lookup at a time.
class Evaluation {
public:
  Evaluation(TransformPassKind kind, const WinnerEqualitySideV0& input,
             const WinnerEqualitySideV0& output,
             std::span<const TransformProvenanceMutationSpanV0> spans, StyleDialect dialect,
             const TransformCascadeEnvironmentV0* environment, WinnerCandidateSearchV0 search)
      : kind_(kind), input_(input, dialect), output_(output, dialect), spans_(spans),
        environment_(environment), search_(search) {
    driven_.axes = driven_winner_equality_axes();
    driven_.levels = zavel_cascade::origin::cascade_driven_levels_v0();
  }

  TransformWinnerEqualityEvaluationV0 run() && {
    // The order is fixed: the pairs name the properties, the index covers only those properties,
    // and the observations below look candidates up in that index.
    collect_pairs();
    std::set<std::string> properties;
    for (const auto& entry : pairs_) properties.insert(entry.second.property);
    input_.index_properties(properties, signatures_, search_);
    output_.index_properties(properties, signatures_, search_);
    TransformWinnerEqualityEvaluationV0 evaluation;
    // With no pair there is nothing to compare, which is no evidence of equal winners: the tier is
    // Absent, with this as its reason.
    if (pairs_.empty()) {
      const Absence unavailable = absence(Axis::Specificity, {Reason::AffectedPairUnavailable{}});
      evaluation.tier = {TransformSemanticGuaranteeTierV0::Absent{{unavailable}}};
      evaluation.absences = {unavailable};
      return evaluation;
    }
    std::vector<Absence> tier_reasons;
    bool all_equal = true;
    for (const auto& [key, pair] : pairs_) {
      Observation observation = observe(key, pair);
      if (const auto* absent = std::get_if<Observation::Absent>(&observation.shape)) {
        tier_reasons.insert(tier_reasons.end(), absent->reasons.begin(), absent->reasons.end());
        evaluation.absences.insert(evaluation.absences.end(), absent->reasons.begin(),
                                   absent->reasons.end());
        all_equal = false;
      } else if (const auto* different =
                     std::get_if<Observation::ObservedDifferent>(&observation.shape)) {
        // A difference counts against the tier but is not listed in `evaluation.absences`, which
        // holds only what could not be observed. The two witnesses stay in the obligation.
        std::ranges::move(
            winner_difference_absences(different->input, different->output, driven_.axes),
            std::back_inserter(tier_reasons));
        all_equal = false;
      }
      evaluation.obligations.push_back(
          {.pass_id = std::string(zavel_transform_cst::transform_pass_id(kind_)),
           .affected_pair = {pair.element, pair.property},
           .observation = std::move(observation)});
    }
    canonicalize_winner_absences(tier_reasons);
    // Both tests are needed. When the cascade drives no axis, a changed winner can come without a
    // single reason, and then only `all_equal` keeps it from passing as equal.
    if (tier_reasons.empty() && all_equal) {
      evaluation.tier = {TransformSemanticGuaranteeTierV0::WinnerEqualityObserved{driven_.axes}};
    } else {
      evaluation.tier = {TransformSemanticGuaranteeTierV0::Absent{std::move(tier_reasons)}};
    }
    return evaluation;
  }

private:
  // The pairs of the candidates that a mutation span touched: input
  // candidates against the spans' source ranges, output ones against their
  // generated ranges.
  void collect_pairs() {
    std::vector<ByteRangeV0> source;
    std::vector<ByteRangeV0> generated;
    for (const TransformProvenanceMutationSpanV0& span : spans_) {
      source.push_back({span.source_span_start, span.source_span_end});
      generated.push_back({span.generated_span_start, span.generated_span_end});
    }
    // Both sides contribute pairs, as a declaration that the pass removed exists only in the input
    // and one it added only in the output. A pair found on both is kept once.
    add_touched_pairs(input_, std::move(source));
    add_touched_pairs(output_, std::move(generated));
  }

  // A candidate is touched when a span overlaps it, or overlaps the prelude
  // of a block that holds it: a new condition, layer name or parent
  // selector changes what everything inside means.
  void add_touched_pairs(const Side& side, std::vector<ByteRangeV0> spans) {
    std::vector<ByteRangeV0> reprefaced;
    if (const TransformIrV0* ir = side.ir()) {
      // Blocks of one tree come by start with their preludes in the same
      // order, so the preludes a span overlaps are one run of them.
      const auto& blocks = ir->block_spans;
      for (const ByteRangeV0& span : spans) {
        // Skips the blocks whose prelude ends at or before the start of the span; the loop then
        // takes blocks until one starts at or after its end. With preludes at 0 to 4 and 20 to 25,
        // a span of 22 to 23 skips the first, as 4 is not past 22, and takes the second, as 20 is
        // before 23.
        auto block = std::ranges::partition_point(
            blocks, [&](const auto& b) { return b.open_start <= span.start; });
        for (; block != blocks.end() && block->start < span.end; ++block) {
          // The range runs from the prelude to the closing end, so that each declaration inside
          // the block counts as touched.
          reprefaced.push_back({block->start, block->close_end});
        }
      }
    }
    const ByteRangeIndex touched(std::move(spans));
    const ByteRangeIndex holders(std::move(reprefaced));
    for (const SemanticDeclarationCandidateV0& candidate : side.candidates()) {
      if (!touched.overlaps(candidate.start, candidate.end) &&
          !holders.contains(candidate.start, candidate.end)) {
        continue;
      }
      const auto& signature = signatures_.of(candidate.key.selector);
      if (!signature) {
        // The element behind an unreadable selector cannot be named, so there is no single pair to
        // blame. The flag adds an absence to every pair of the evaluation, which rules out an
        // observed equality for all of them.
        pair_unavailable_ = true;
        continue;
      }
      // The element the selector describes, and no more.
      ElementSignature element = zavel_cascade::selector::exact_element_of(*signature);
      std::string text = element_text(element);
      std::string key = text + "|" + candidate.key.property;
      // Noted for each candidate and not just for the one that creates the pair, since a lossy
      // selector can describe the same element as an exact one. It must come before the key is
      // moved below.
      if (signature->lossy) inexact_keys_.insert(key);
      // The first candidate of a key stays. The key holds the property as written, so `Color` and
      // `color` make two pairs, although both look up the same folded index entry.
      pairs_.try_emplace(std::move(key), Pair{std::move(element), std::move(text),
                                              candidate.key.property, required_keys(*signature)});
    }
  }

  Observation observe(const std::string& key, const Pair& pair) {
    // Reasons from every source are gathered before anything is decided, so that the result names
    // them all. A single one outweighs two equal winners.
    std::vector<Absence> absences;
    // This alone keeps a pair from being observed: without an environment every pair ends as an
    // absence.
    if (!environment_) push_unique(absences, driver_unavailable(Axis::CascadeLevel));
    if (pair_unavailable_)
      push_unique(absences, absence(Axis::Specificity, {Reason::AffectedPairUnavailable{}}));
    if (inexact_keys_.contains(key)) push_unique(absences, specificity_inexact());
    const SideWinner input = winner_for_pair(pair, input_, absences);
    const SideWinner output = winner_for_pair(pair, output_, absences);
    std::optional<GuardedEqualPlanes> planes;
    // One conditional side is enough, as when a pass wraps a declaration in `@media` and only the
    // output has the condition. A refused analysis leaves its reason in `absences`, so the code
    // below sees missing planes only when no condition was involved.
    if (input.conditional || output.conditional) planes = guarded_analysis(pair, absences);
    canonicalize_winner_absences(absences);
    if (!absences.empty()) return {Observation::Absent{std::move(absences)}};
    // Covers a side whose ranking gave no witness although no reason was recorded. Two missing
    // winners are not taken as equal either.
    if (!input.witness || !output.witness) {
      return {Observation::Absent{{winner_not_definite(Axis::CascadeLevel)}}};
    }
    const bool equal = winner_witnesses_are_observationally_equal(*input.witness, *output.witness);
    if (!planes) {
      if (equal) return {Observation::ObservedEqual{driven_.axes, *input.witness, *output.witness}};
      return {Observation::ObservedDifferent{driven_.axes, *input.witness, *output.witness}};
    }
    std::vector<Absence> disagreements;
    // A cross-check of two methods. The ordinary ranking ignores conditions, which amounts to all
    // of them holding, so its winner must be the declaration that the guarded function gives when
    // every condition is on. A winner that is not among the terminals cannot be checked.
    const auto sweep_in = planes->answer_for(*input.witness);
    const auto sweep_out = planes->answer_for(*output.witness);
    if (!sweep_in || !sweep_out)
      return {Observation::Absent{{winner_not_definite(Axis::CascadeLevel)}}};
    if (*sweep_in != planes->canonical_input) {
      disagreements.push_back(absence(
          Axis::CascadeLevel,
          {Reason::GuardedWinnerPlaneDisagreement{"input", planes->canonical_input, *sweep_in}}));
    }
    if (*sweep_out != planes->canonical_output) {
      disagreements.push_back(
          absence(Axis::CascadeLevel, {Reason::GuardedWinnerPlaneDisagreement{
                                          "output", planes->canonical_output, *sweep_out}}));
    }
    if (!disagreements.empty()) return {Observation::Absent{std::move(disagreements)}};
    if (!equal)
      return {Observation::ObservedDifferent{driven_.axes, *input.witness, *output.witness}};
    return {Observation::ObservedGuardedEqual{driven_.axes, *input.witness, *output.witness,
                                              planes->authority}};
  }

  // The ordinary winner of `pair` on `side`, conditions ignored.
  SideWinner winner_for_pair(const Pair& pair, Side& side, std::vector<Absence>& absences) {
    SideWinner result;
    std::vector<CascadeDeclaration> declarations;
    // Sheet declarations are numbered from this base, which places them among the environment's
    // own source orders. With a base of 100 the third declaration collected gets 102; candidates
    // that do not match leave no gap.
    const uint32_t base = environment_ ? environment_->stylesheet_source_order_base : 0;
    uint32_t collected = 0;
    const PairCandidates found = side.candidates_for(pair, search_, scratch_);
    if (found.undecidable) {
      push_unique(absences, specificity_inexact());
      push_unique(absences, winner_not_definite(Axis::Specificity));
    }
    for (const std::size_t at : found.indices) {
      const SemanticDeclarationCandidateV0& candidate = side.candidates()[at];
      const ReadSelector& selector = side.selector_of(at, signatures_);
      if (!matches(selector, candidate.key.selector, pair, absences)) continue;
      // Set only after the match, so a condition around a rule that does not concern this element
      // does not call for the guarded analysis.
      if (is_conditional(candidate.key.context)) result.conditional = true;
      // No proximity is worked out for sheet declarations and their key below holds 0, so a scoped
      // one is reported as not driven.
      if (CssKeywordText(candidate.key.context).contains("@scope")) {
        push_unique(absences, driver_unavailable(Axis::ScopeProximity));
      }
      const bool important = candidate.value.important;
      const CascadeLevel level =
          important ? CascadeLevel::AuthorImportant : CascadeLevel::AuthorNormal;
      if (!driven_.drives(level))
        push_unique(absences, driver_unavailable(Axis::CascadeLevel, level));
      std::optional<uint32_t> ordinal;
      // When the layers cannot be told, the ordinal stays empty and the declaration is ranked as
      // unlayered; the absence keeps that ranking from counting as an observation.
      if (const auto layer = side.layer_ordinal(candidate); !layer) {
        push_unique(absences, driver_unavailable(Axis::LayerRank));
      } else if (*layer) {
        ordinal = static_cast<uint32_t>(**layer);
      }
      const auto& signature = selector.signature;
      if (!signature) {
        // A selector list can match through one of its branches and still have no signature of its
        // own, which leaves no specificity to rank by.
        push_unique(absences, winner_not_definite(Axis::Specificity));
        continue;
      }
      if (signature->lossy) push_unique(absences, specificity_inexact());
      // Added in 64 bits and clamped below. With a base of 4294967295 the second declaration stays
      // at that value, where a 32-bit sum would wrap to 0 and turn a late declaration into the
      // earliest.
      const uint64_t order = uint64_t{base} + collected;
      ++collected;
      // Takes the pair's spelling of the property and not the candidate's, so that all entries
      // carry the very name the ranking is asked for below.
      declarations.push_back(
          {.id = sheet_declaration_id(candidate),
           .property = pair.property,
           .value = zavel_cascade::model::CascadeValue::literal(candidate.value.value),
           .key = {.level = level,
                   .layer_rank = stored_layer_rank(winner_layer_rank(ordinal, important)),
                   .scope_proximity = 0,
                   .specificity = signature->specificity,
                   .source_order =
                       static_cast<uint32_t>(std::min<uint64_t>(order, MAX_SOURCE_ORDER))},
           .specificity_exactness = signature->lossy
                                        ? zavel_cascade::model::SpecificityExactness::Inexact
                                        : zavel_cascade::model::SpecificityExactness::Exact});
    }
    if (environment_) {
      for (const model::TransformCascadeEnvironmentDeclarationV0& declaration :
           environment_->declarations) {
        if (!CssKeywordText(declaration.property).equals(pair.property)) continue;
        const ReadSelector& selector = signatures_.read(declaration.selector);
        if (!matches(selector, declaration.selector, pair, absences)) continue;
        const CascadeLevel level = environment_level(declaration.origin, declaration.important);
        if (!driven_.drives(level))
          push_unique(absences, driver_unavailable(Axis::CascadeLevel, level));
        const auto& signature = selector.signature;
        if (!signature) {
          push_unique(absences, winner_not_definite(Axis::Specificity));
          continue;
        }
        if (signature->lossy) push_unique(absences, specificity_inexact());
        // A greater rank would run into the unlayered ones: 2147483647 would pass for an unlayered
        // normal declaration. The declaration is left out and the absence says so.
        if (declaration.layer_rank && *declaration.layer_rank > LARGEST_LAYER_RANK) {
          push_unique(absences, driver_unavailable(Axis::LayerRank));
          continue;
        }
        declarations.push_back(
            {.id = declaration.declaration_id,
             .property = pair.property,
             .value = zavel_cascade::model::CascadeValue::literal(declaration.value),
             .key = {.level = level,
                     .layer_rank = stored_layer_rank(
                         winner_layer_rank(declaration.layer_rank, declaration.important)),
                     .scope_proximity = declaration.scope_proximity.value_or(0),
                     .specificity = signature->specificity,
                     .source_order = declaration.source_order},
             .specificity_exactness = signature->lossy
                                          ? zavel_cascade::model::SpecificityExactness::Inexact
                                          : zavel_cascade::model::SpecificityExactness::Exact});
      }
    }
    const zavel_cascade::model::CascadeOutcome outcome =
        zavel_cascade::ranking::cascade_property(std::move(declarations), pair.property);
    zavel_cascade::census::observe_cascade_outcome(
        0, zavel_cascade::census::CascadeRankingSite::TransformWinnerEqualityFromCascadeOutcome,
        outcome);
    result.witness = TransformWinnerEqualityWitnessV0::from_cascade_outcome(outcome);
    return result;
  }

  // Whether `selector` matches the pair's element for sure; an undecidable
  // match is recorded and counts as none.
  bool matches(const ReadSelector& read, const std::string& selector, const Pair& pair,
               std::vector<Absence>& absences) {
    const auto [status, lossy] = match_status(read, selector, pair);
    if (status == SelectorMatchStatus::NoMatch) return false;
    // The candidate is left out of the ranking, so the winner found without it is only
    // provisional; the absences recorded here keep it from being used.
    if (status == SelectorMatchStatus::Possible) {
      if (lossy) push_unique(absences, specificity_inexact());
      push_unique(absences, winner_not_definite(Axis::Specificity));
      return false;
    }
    return true;
  }

  // The cascade model's match of `selector` against the pair's element and
  // whether the witness is lossy. A selector the model cannot read is only
  // possible, and one without a list or lossy constraints matches the exact
  // element exactly when the element has every part it asks for; these are
  // told from the selector parsed once, the rest asks the matcher (and all
  // of it when every candidate is searched, to check these shortcuts too).
  std::pair<SelectorMatchStatus, bool> match_status(const ReadSelector& read,
                                                    const std::string& selector, const Pair& pair) {
    if (!read.has_comma && search_ == WinnerCandidateSearchV0::Indexed) {
      if (!read.signature) return {SelectorMatchStatus::Possible, true};
      if (!read.lossy_co_match) {
        return {lacks_some_part(*read.signature, pair.element) ? SelectorMatchStatus::NoMatch
                                                               : SelectorMatchStatus::Match,
                read.signature->lossy};
      }
    }
    const zavel_cascade::selector::SelectorMatchWitness witness =
        zavel_cascade::selector::selector_match_witness(selector, pair.element);
    return {witness.status, witness.lossy};
  }

  // -- Guarded winners --------------------------------------------------------------

  struct Seed {
    // Unlike `cascade_id`, this tells equal sheet declarations apart by a repeat number, and it
    // carries a prefix that keeps sheet and environment declarations separate.
    std::string id{};
    std::string cascade_id{};  // the id the ordinary ranking gives it
    std::string property{};
    CascadeKey key{};
    // The parts of the candidate's context between its bars; empty for environment declarations,
    // which hold under every condition.
    std::vector<std::string> conditions{};
  };

  // What the guarded analysis hands back when both sides have the same winner function: the
  // grounds for the equality, the answers with every condition on, and the table that turns an
  // ordinary winner into its terminal.
  struct GuardedEqualPlanes {
    GuardedCascadeWinnerAuthorityV0 authority{};
    // (ordinary declaration id, cascade key) -> terminal declaration.
    std::vector<std::pair<std::pair<std::string, CascadeKey>, uint32_t>> terminals{};
    GuardedCascadeWinnerPlaneAnswerV0 canonical_input{};
    GuardedCascadeWinnerPlaneAnswerV0 canonical_output{};

    std::optional<GuardedCascadeWinnerPlaneAnswerV0>
    answer_for(const TransformWinnerEqualityWitnessV0& witness) const {
      for (const auto& [identity, terminal] : terminals) {
        // The id alone is not enough, as equal declarations share it; the cascade key, with its
        // source order, tells them apart.
        if (identity.first == witness.winner.id && identity.second == witness.winner.key) {
          return GuardedCascadeWinnerPlaneAnswerV0{
              GuardedCascadeWinnerPlaneAnswerV0::Declaration{terminal}};
        }
      }
      return std::nullopt;
    }
  };

  // Collects the declarations that `winner_for_pair` ranks, but more strictly: a doubtful sheet
  // candidate ends the collection with no result, since a function built on it would prove
  // nothing. Levels, layer ranks and source orders must be worked out exactly as they are there,
  // because `answer_for` compares whole keys.
  std::optional<std::vector<Seed>> seeds_for_pair(const Pair& pair, Side& side) {
    std::vector<Seed> seeds;
    const uint32_t base = environment_ ? environment_->stylesheet_source_order_base : 0;
    std::map<std::string, uint32_t> repeats;
    const PairCandidates found = side.candidates_for(pair, search_, scratch_);
    if (found.undecidable) return std::nullopt;
    for (const std::size_t at : found.indices) {
      const SemanticDeclarationCandidateV0& candidate = side.candidates()[at];
      const ReadSelector& selector = side.selector_of(at, signatures_);
      const SelectorMatchStatus status = match_status(selector, candidate.key.selector, pair).first;
      if (status == SelectorMatchStatus::Possible) return std::nullopt;
      if (status == SelectorMatchStatus::NoMatch) continue;
      const auto& signature = selector.signature;
      if (!signature || signature->lossy) return std::nullopt;
      const auto layer = side.layer_ordinal(candidate);
      if (!layer) return std::nullopt;
      // The seeds so far are all sheet declarations, as the environment's come after this loop, so
      // their number plays the part of `collected` in `winner_for_pair`.
      const uint64_t order = uint64_t{base} + seeds.size();
      if (order > MAX_SOURCE_ORDER) return std::nullopt;
      const bool important = candidate.value.important;
      std::optional<uint32_t> ordinal;
      if (*layer) ordinal = static_cast<uint32_t>(**layer);
      Seed seed{
          .cascade_id = sheet_declaration_id(candidate),
          .property = candidate.key.property,
          .key = {.level = important ? CascadeLevel::AuthorImportant : CascadeLevel::AuthorNormal,
                  .layer_rank = stored_layer_rank(winner_layer_rank(ordinal, important)),
                  .scope_proximity = 0,
                  .specificity = signature->specificity,
                  .source_order = static_cast<uint32_t>(order)}};
      const std::string text = "source|" + seed.cascade_id;
      // The repeat number counts equal declarations in candidate order: two copies of
      // `.a|color|red|false` end in `|0` and `|1`, and the first copy on one side meets the first
      // copy on the other.
      seed.id = text + "|" + std::to_string(repeats[text]++);
      const std::string_view context = zavel_syntax::utf8::trim_white_space(candidate.key.context);
      std::size_t from = 0;
      // `@media print|@supports (gap: 1px)` gives two conditions. The emptiness test is needed, as
      // the loop would otherwise make one empty condition out of an empty context.
      while (!context.empty() && from <= context.size()) {
        const std::size_t bar = std::min(context.find('|', from), context.size());
        seed.conditions.emplace_back(
            zavel_syntax::utf8::trim_white_space(context.substr(from, bar - from)));
        from = bar + 1;
      }
      seeds.push_back(std::move(seed));
    }
    // Tested before the environment is read: a side on which no sheet declaration matches is
    // refused, even if an environment declaration would win there.
    if (seeds.empty()) return std::nullopt;
    if (environment_) {
      for (const model::TransformCascadeEnvironmentDeclarationV0& declaration :
           environment_->declarations) {
        if (!CssKeywordText(declaration.property).equals(pair.property)) continue;
        const ReadSelector& selector = signatures_.read(declaration.selector);
        if (match_status(selector, declaration.selector, pair).first !=
            SelectorMatchStatus::Match) {
          continue;
        }
        const auto& signature = selector.signature;
        // Leaving out an environment declaration does not end the collection. Should it win the
        // ordinary ranking, `answer_for` finds no terminal for its key and the pair stays
        // undecided.
        if (!signature || signature->lossy || declaration.scope_proximity.value_or(0) != 0)
          continue;
        if (declaration.layer_rank && *declaration.layer_rank > LARGEST_LAYER_RANK) continue;
        seeds.push_back(
            {.id = "environment|" + declaration.declaration_id,
             .cascade_id = declaration.declaration_id,
             .property = declaration.property,
             .key = {.level = environment_level(declaration.origin, declaration.important),
                     .layer_rank = stored_layer_rank(
                         winner_layer_rank(declaration.layer_rank, declaration.important)),
                     .scope_proximity = 0,
                     .specificity = signature->specificity,
                     .source_order = declaration.source_order}});
      }
    }
    return seeds;
  }

  // The guarded winners of both sides over one variable order: equal
  // functions give the planes, anything else an absence.
  std::optional<GuardedEqualPlanes> guarded_analysis(const Pair& pair,
                                                     std::vector<Absence>& absences) {
    const auto refused = [&]() -> std::optional<GuardedEqualPlanes> {
      push_unique(absences, winner_not_definite(Axis::CascadeLevel));
      return std::nullopt;
    };
    const std::optional<std::vector<Seed>> input = seeds_for_pair(pair, input_);
    const std::optional<std::vector<Seed>> output = seeds_for_pair(pair, output_);
    if (!input || !output) return refused();
    const auto alphabet = [](const std::vector<Seed>& seeds) {
      std::set<std::string> conditions;
      for (const Seed& seed : seeds)
        conditions.insert(seed.conditions.begin(), seed.conditions.end());
      return conditions;
    };
    // The two functions can only be compared over the same variables, so a pass that adds, drops
    // or rewords a condition is refused here. Conditions are compared as text, trimmed at the
    // ends.
    const std::set<std::string> conditions = alphabet(*input);
    if (conditions != alphabet(*output)) return refused();
    // The set hands the names out sorted, so the variable order does not depend on where the
    // conditions stand in the sheet.
    const std::vector<std::string> names(conditions.begin(), conditions.end());
    auto registration =
        zavel_cascade::first_witness::VariableOrderRegistrationV0::from_ordered(1, names);
    if (!registration) return refused();

    // One number per seed id over both sides, so that the same declaration
    // is the same terminal on either side.
    std::map<std::string, uint32_t> numbers;
    GuardedEqualPlanes planes;
    // Besides returning the fragment, this fills `numbers` and `planes.terminals`, so it has to
    // run for both sides before the terminals are registered.
    const auto fragment =
        [&](const std::vector<Seed>& seeds) -> std::optional<GuardedCascadeFragmentV0> {
      std::vector<std::vector<std::string>> chains;
      for (const Seed& seed : seeds) chains.push_back(seed.conditions);
      const auto paths = zavel_cascade::first_witness::at_rule_nesting_dfs_paths_v0(chains);
      // The loops below index the paths by seed and by condition, so there must be one path for
      // each seed and, as tested inside the loop, one step for each of its conditions.
      if (!paths || paths->size() != seeds.size()) return std::nullopt;
      std::vector<GuardedCascadeCandidateV0> candidates;
      for (std::size_t at = 0; at < seeds.size(); ++at) {
        const Seed& seed = seeds[at];
        if ((*paths)[at].size() != seed.conditions.size()) return std::nullopt;
        // The size is read before the insertion, so the first id gets 0 and the next new one 1. An
        // id already met on the input keeps its number on the output.
        const auto [number, added] =
            numbers.try_emplace(seed.id, static_cast<uint32_t>(numbers.size()));
        // The key stored is that of the first seed with this id, mostly from the input. An output
        // winner whose key has changed therefore finds no terminal and is left undecided.
        if (added) planes.terminals.push_back({{seed.cascade_id, seed.key}, number->second});
        GuardedCascadeCandidateV0 candidate{.element_signature = pair.element_text,
                                            .property = seed.property,
                                            .key = seed.key,
                                            .declaration_id = number->second};
        for (std::size_t condition = 0; condition < seed.conditions.size(); ++condition) {
          candidate.atoms.push_back(zavel_cascade::first_witness::guarded_cascade_condition_atom_v0(
              seed.conditions[condition], (*paths)[at][condition]));
        }
        candidates.push_back(std::move(candidate));
      }
      auto admitted = GuardedCascadeFragmentV0::admit(names, std::move(candidates));
      if (!admitted) return std::nullopt;
      return std::move(*admitted);
    };
    const std::optional<GuardedCascadeFragmentV0> input_fragment = fragment(*input);
    const std::optional<GuardedCascadeFragmentV0> output_fragment = fragment(*output);
    if (!input_fragment || !output_fragment) return refused();

    // Both roots must come from this one manager: root numbers can stand for the functions
    // themselves only within one table and one variable order.
    zavel_cascade::first_witness::FirstWitnessManagerV0 manager(
        std::move(*registration), {.cache_capacity = GUARDED_CACHE_CAPACITY, .shortcuts = true});
    std::vector<uint32_t> terminals;
    // The map runs in id order and not in number order. If `source|b` was met before `source|a`,
    // it yields 1 and then 0, hence the sort.
    for (const auto& entry : numbers) terminals.push_back(entry.second);
    std::ranges::sort(terminals);
    if (!manager.register_declaration_terminals(terminals)) return refused();
    const auto input_root = zavel_cascade::first_witness::build_guarded_cascade_winner_v0(
        manager, input_fragment->candidates);
    const auto output_root = zavel_cascade::first_witness::build_guarded_cascade_winner_v0(
        manager, output_fragment->candidates);
    if (!input_root || !output_root) return refused();
    // One entry for each condition, all of them on: the case that the ordinary ranking, which
    // ignores conditions, corresponds to.
    const std::vector<uint8_t> every_condition(names.size(), 1);
    const auto canonical = [&](uint32_t root) -> std::optional<GuardedCascadeWinnerPlaneAnswerV0> {
      const auto answer = zavel_cascade::first_witness::evaluate_guarded_cascade_winner_v0(
          manager, root, every_condition);
      // Two kinds of nothing are kept apart: a failed evaluation refuses the pair, while an
      // evaluation without a winner is a valid answer, written as the default value.
      if (!answer) return std::nullopt;
      if (!*answer) return GuardedCascadeWinnerPlaneAnswerV0{};
      return GuardedCascadeWinnerPlaneAnswerV0{
          GuardedCascadeWinnerPlaneAnswerV0::Declaration{**answer}};
    };
    const auto canonical_input = canonical(*input_root);
    const auto canonical_output = canonical(*output_root);
    const auto input_total =
        zavel_cascade::first_witness::guarded_cascade_winner_is_total_v0(manager, *input_root);
    if (!canonical_input || !canonical_output || !input_total) return refused();
    bool total = *input_total;
    // The output is asked only when the input is total, since the flag reported below needs both.
    if (total) {
      const auto output_total =
          zavel_cascade::first_witness::guarded_cascade_winner_is_total_v0(manager, *output_root);
      if (!output_total) return refused();
      total = *output_total;
    }
    // The winners with every condition on may still agree here, as when a pass changes the outcome
    // only while `@media print` does not hold. The pair then counts as an absence with both roots,
    // not as an observed difference.
    if (*input_root != *output_root) {
      absences.push_back(absence(
          Axis::CascadeLevel, {Reason::GuardedWinnerFunctionsDiffer{*input_root, *output_root}}));
      return std::nullopt;
    }
    planes.authority = {.rule = {zavel_cascade::first_witness::GuardedCascadeWinnerAuthorityRuleV0::
                                     CanonicalMtbddInsideFragment{input_fragment->predicate()}},
                        .root = *input_root,
                        .winner_defined_for_all_assignments = total};
    planes.canonical_input = *canonical_input;
    planes.canonical_output = *canonical_output;
    return planes;
  }

  TransformPassKind kind_;
  Side input_;
  Side output_;
  std::span<const TransformProvenanceMutationSpanV0> spans_;
  const TransformCascadeEnvironmentV0* environment_;
  WinnerCandidateSearchV0 search_;
  Driven driven_{};
  SignatureCache signatures_{};
  // The candidates one side's pair is weighing; reused from pair to pair.
  std::vector<std::size_t> scratch_{};
  // By element text and property. The map is ordered, so the obligations come out in the same
  // order whichever side or candidate added a pair first.
  std::map<std::string, Pair> pairs_{};
  std::set<std::string> inexact_keys_{};
  bool pair_unavailable_ = false;
};

// -- Canonical absence order ----------------------------------------------------------

std::string_view axis_sort_name(Axis axis) {
  // Absences are sorted by these names as text, which puts SourceOrder before Specificity, so
  // changing a string here changes the order of the reasons in the result.
  switch (axis) {
  case Axis::CascadeLevel:
    return "CascadeLevel";
  case Axis::LayerRank:
    return "LayerRank";
  case Axis::ScopeProximity:
    return "ScopeProximity";
  case Axis::Specificity:
    return "Specificity";
  case Axis::SourceOrder:
    return "SourceOrder";
  }
  return "";
}

std::string answer_text(const GuardedCascadeWinnerPlaneAnswerV0& answer) {
  if (const auto* declaration =
          std::get_if<GuardedCascadeWinnerPlaneAnswerV0::Declaration>(&answer.variant)) {
    // Compared as text, so Declaration10 comes before Declaration2. The sort needs a repeatable
    // order, not a numeric one.
    return "Declaration" + std::to_string(declaration->declaration_id);
  }
  return "NoWinner";
}

// The sort key: axis name, reason name, then the reason's fields as text.
std::string absence_sort_key(const Absence& entry) {
  std::string key(axis_sort_name(entry.axis));
  std::visit(
      [&](const auto& reason) {
        using R = std::decay_t<decltype(reason)>;
        if constexpr (std::is_same_v<R, Reason::WinnerNotDefinite>) {
          key += "WinnerNotDefinite";
        } else if constexpr (std::is_same_v<R, Reason::AffectedPairUnavailable>) {
          key += "AffectedPairUnavailable";
        } else if constexpr (std::is_same_v<R, Reason::GuardedWinnerFunctionsDiffer>) {
          key += "GuardedWinnerFunctionsDiffer" + std::to_string(reason.input_root) + "," +
                 std::to_string(reason.output_root);
        } else if constexpr (std::is_same_v<R, Reason::DriverUnavailable>) {
          key += "DriverUnavailable";
          if (reason.level) {
            // The level's name with a capital initial; no level sorts first.
            std::string name(zavel_cascade::model::cascade_level_name(*reason.level));
            // Expects a name that begins with a lower-case ASCII letter; the arithmetic would turn
            // another character into something unrelated.
            if (!name.empty()) name[0] = static_cast<char>(name[0] - 'a' + 'A');
            key += name;
          }
        } else if constexpr (std::is_same_v<R, Reason::SpecificityInexact>) {
          key += "SpecificityInexact";
        } else if constexpr (std::is_same_v<R, Reason::WinnerChanged>) {
          key += "WinnerChanged";
        } else {
          // Takes the one reason type left and reads its fields. A new reason type needs a branch
          // of its own above this one.
          key += "GuardedWinnerPlaneDisagreement" + reason.side +
                 answer_text(reason.canonical_mtbdd) + answer_text(reason.scenario_sweep);
        }
      },
      entry.reason.shape);
  return key;
}

}  // namespace

// Importance turns the order of layers round, as CSS asks. Ordinals 0 and 1 give the normal ranks
// 0 and 1, but the important ranks 4294967295 and 4294967294. An ordinal must not exceed
// `LARGEST_LAYER_RANK`, or it meets the unlayered ranks.
uint32_t winner_layer_rank(std::optional<uint32_t> ordinal, bool important) {
  if (!ordinal) return important ? UNLAYERED_IMPORTANT_RANK : UNLAYERED_NORMAL_RANK;
  return important ? std::numeric_limits<uint32_t>::max() - *ordinal : *ordinal;
}

// The source order is left out on purpose. Orders count the collected declarations, so when a pass
// removes an earlier loser, a winner at order 2 moves to 1 and is still the same winner.
bool winner_witnesses_are_observationally_equal(const TransformWinnerEqualityWitnessV0& a,
                                                const TransformWinnerEqualityWitnessV0& b) {
  return a.winner.id == b.winner.id && a.winner.property == b.winner.property &&
         a.winner.value == b.winner.value && a.proof.level == b.proof.level &&
         a.proof.layer_rank == b.proof.layer_rank &&
         a.proof.scope_proximity == b.proof.scope_proximity &&
         a.proof.specificity == b.proof.specificity && a.proof.module_rank == b.proof.module_rank;
}

// Says on which axes a winner changed. If both sides have the same declaration and value, the axes
// whose proofs differ are named; if the winner itself is another one, the blame goes to all of
// `axes`.
std::vector<Absence> winner_difference_absences(const TransformWinnerEqualityWitnessV0& a,
                                                const TransformWinnerEqualityWitnessV0& b,
                                                std::span<const Axis> axes) {
  const Reason changed{Reason::WinnerChanged{}};
  std::vector<Absence> absences;
  if (a.winner.id == b.winner.id && a.winner.property == b.winner.property &&
      a.winner.value == b.winner.value) {
    const std::pair<Axis, bool> differing[] = {
        {Axis::CascadeLevel, a.proof.level != b.proof.level},
        {Axis::LayerRank, a.proof.layer_rank != b.proof.layer_rank},
        {Axis::ScopeProximity, a.proof.scope_proximity != b.proof.scope_proximity},
        {Axis::Specificity, a.proof.specificity != b.proof.specificity},
        {Axis::SourceOrder, a.proof.source_order != b.proof.source_order},
    };
    for (const auto& [axis, differs] : differing) {
      if (differs) absences.push_back(absence(axis, changed));
    }
    // An empty list here means that the difference lies outside the five axes, for instance in the
    // module rank, so the code falls through and names every axis given.
    if (!absences.empty()) return absences;
  }
  for (const Axis axis : axes) absences.push_back(absence(axis, changed));
  return absences;
}

// Brings the absences into one order that does not depend on how they were found, and drops
// repeats, which several pairs may well produce. Equal absences have equal sort keys, so repeats
// end up next to each other.
void canonicalize_winner_absences(std::vector<Absence>& absences) {
  std::vector<std::pair<std::string, Absence>> keyed;
  keyed.reserve(absences.size());
  // Both arguments may name `entry`: `std::move` is only a cast, and the entry is moved inside the
  // call, after the key has been computed.
  for (Absence& entry : absences) keyed.emplace_back(absence_sort_key(entry), std::move(entry));
  std::ranges::stable_sort(keyed, {}, &std::pair<std::string, Absence>::first);
  absences.clear();
  for (auto& [key, entry] : keyed) {
    if (absences.empty() || absences.back() != entry) absences.push_back(std::move(entry));
  }
}

std::vector<Axis> driven_winner_equality_axes() {
  std::vector<Axis> axes;
  // Keeps the order in which the cascade model lists its axes; one without a case below would be
  // left out.
  for (const zavel_cascade::origin::CascadeWinnerAxisV0 axis :
       zavel_cascade::origin::cascade_driven_winner_axes_v0()) {
    switch (axis) {
    case zavel_cascade::origin::CascadeWinnerAxisV0::CascadeLevel:
      axes.push_back(Axis::CascadeLevel);
      break;
    case zavel_cascade::origin::CascadeWinnerAxisV0::LayerRank:
      axes.push_back(Axis::LayerRank);
      break;
    case zavel_cascade::origin::CascadeWinnerAxisV0::ScopeProximity:
      axes.push_back(Axis::ScopeProximity);
      break;
    case zavel_cascade::origin::CascadeWinnerAxisV0::Specificity:
      axes.push_back(Axis::Specificity);
      break;
    case zavel_cascade::origin::CascadeWinnerAxisV0::SourceOrder:
      axes.push_back(Axis::SourceOrder);
      break;
    }
  }
  return axes;
}

std::vector<Axis> strict_required_winner_axes(TransformPassKind kind) {
  const zavel_transform_cst::pass_descriptor::PassSemanticContractV0 contract =
      zavel_transform_cst::pass_descriptor::pass_observation_contract(kind);
  // An axis that the pass claims to preserve is required just like one it touches, since that
  // claim needs evidence as well.
  const auto touches = [&](uint8_t code) {
    return std::ranges::find(contract.touched_axes, code) != contract.touched_axes.end() ||
           std::ranges::find(contract.preserved_axes, code) != contract.preserved_axes.end();
  };
  std::vector<Axis> axes;
  if (touches(1)) axes.push_back(Axis::CascadeLevel);
  if (touches(7)) axes.push_back(Axis::LayerRank);
  // Scope proximity is the exception: it is asked for through a witness kind, not through the
  // touched or preserved axes.
  if (std::ranges::find(contract.witness_kinds, uint8_t{9}) != contract.witness_kinds.end()) {
    axes.push_back(Axis::ScopeProximity);
  }
  if (touches(8)) axes.push_back(Axis::Specificity);
  if (touches(10)) axes.push_back(Axis::SourceOrder);
  return axes;
}

TransformWinnerEqualityEvaluationV0 evaluate_transform_winner_equality_of_sides(
    TransformPassKind kind, const WinnerEqualitySideV0& input, const WinnerEqualitySideV0& output,
    std::span<const TransformProvenanceMutationSpanV0> spans, StyleDialect dialect,
    const TransformCascadeEnvironmentV0* environment, WinnerCandidateSearchV0 search) {
  return Evaluation(kind, input, output, spans, dialect, environment, search).run();
}

TransformWinnerEqualityEvaluationV0 evaluate_transform_winner_equality(
    TransformPassKind kind, const TransformIrV0& input, const TransformIrV0& output,
    std::span<const TransformProvenanceMutationSpanV0> spans, StyleDialect dialect,
    const TransformWinnerEqualityContextV0& context,
    const semantic_preservation::TransformPassCollectorsV0& collectors) {
  const std::vector<SemanticDeclarationCandidateV0> input_candidates =
      semantic_preservation::semantic_declaration_candidates(input, context.input_scope,
                                                             collectors);
  const std::vector<SemanticDeclarationCandidateV0> output_candidates =
      semantic_preservation::semantic_declaration_candidates(output, context.output_scope,
                                                             collectors);
  // The sides only view the two candidate lists, which therefore live in locals until the
  // evaluation is done. No layer order is handed over, so each side works out its own from the
  // source of its IR when a declaration first needs it.
  return evaluate_transform_winner_equality_of_sides(
      kind, {.ir = &input, .candidates = input_candidates},
      {.ir = &output, .candidates = output_candidates}, spans, dialect, context.environment);
}

}  // namespace zavel_transform_passes::runtime::winner_equality
