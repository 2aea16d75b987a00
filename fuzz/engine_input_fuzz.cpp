// Fuzz target for the engine input and output readers. The input, any bytes,
// is read both as an engine input (read and validated) and as an engine
// output: the two readers share the pull reader and the record tables, and
// seeds of either kind mutate into near-misses of the other, so every input
// is worth both reads and no selector byte keeps the seeds from being plain
// JSON documents. Besides crashes, hangs and sanitizer reports, a finding is:
//   - an error text that is not "<path>: <reason> at line L column C" (no
//     path at the root) with a reason of the readers' forms and a place
//     inside the input: L at most its number of lines, C at most the number
//     of characters on line L (a byte that starts no well-formed UTF-8
//     sequence counted as one); or a control-flow graph message that is
//     not the first fault of the input's graphs (a repeated key, a repeated
//     block id);
//   - the same bytes read twice giving another answer;
//   - for an input that validates: wire records other than its type facts;
//     selector names resolved for some facts that are no canonical or
//     selector name of the style, or repeat; a selector certainty outside
//     its three texts, or not lowered by an unsettled flow hedge; a value
//     certainty or shape kind that does not follow from the kind; query and
//     type-fact summaries whose counts are not those of the input, in their
//     records or in their JSON texts; a producer signal (source resolution,
//     expression domain, expression semantics, selector usage, source side,
//     semantic) whose bundle or evaluator candidates are not the records
//     their own entry points give, rows not one per class expression, type
//     fact or canonical selector, or a hedge missing for a type fact with a
//     control-flow graph; a selector projection without one entry per flow
//     node or with a list not ascending once; a fragment bundle that is not
//     the three families' query fragments; a flow runtime kept across the
//     run whose revision does not rise by one per input, that answers other
//     than one analysis per type fact or holds a graph id the input lacks;
//   - module-evaluation native edits derived from the bytes, laid onto the
//     bytes themselves: a text whose length is not the source's plus the
//     replacements' minus the replaced bytes, or a text for no edits. Every entry point of every
//     family is written, so that no writer crashes on any record; composes walks of any shape
//     (cycles, self-references, ".." paths, "from" of any type) end.
//
// Build and run:
//   make fuzz-configure && ninja -C build-fuzz engine-input-fuzz
//   build-fuzz/fuzz/engine-input-fuzz build-fuzz/fuzz/engine-input-corpus \
//     fuzz/seeds/engine_input -max_len=131072 -timeout=10 -max_total_time=60 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "json_writer/src/json_writer.hpp"
#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/engine_output.hpp"
#include "zavel-engine-input-producers/src/expression_domain.hpp"
#include "zavel-engine-input-producers/src/expression_semantics.hpp"
#include "zavel-engine-input-producers/src/query_plan.hpp"
#include "zavel-engine-input-producers/src/selector_usage.hpp"
#include "zavel-engine-input-producers/src/semantic.hpp"
#include "zavel-engine-input-producers/src/source_resolution.hpp"
#include "zavel-engine-input-producers/src/source_side.hpp"
#include "zavel-engine-input-producers/src/type_facts.hpp"
#include "zavel-engine-input-producers/src/validation.hpp"
#include "zavel-query-core/src/entry_points.hpp"
#include "zavel-query-transform-runner/src/native_edits.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace producers = engine_input_producers;
namespace wire = engine_input_producers::engine_contract_v2_idl_generated;

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "engine-input-fuzz: %s: %.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

// -- Error texts ----------------------------------------------------------------------

// The pull reader's syntax reasons, which carry nothing of the input.
constexpr std::array<std::string_view, 19> SYNTAX_REASONS = {
    "expected value",
    "expected `:`",
    "expected `,` or `}`",
    "expected `,` or `]`",
    "trailing comma",
    "key must be a string",
    "trailing characters",
    "recursion limit exceeded",
    "invalid escape",
    "invalid number",
    "invalid literal",
    "invalid unicode code point",
    "control character found while parsing a string",
    "lone trailing surrogate in hex escape",
    "lone leading surrogate in hex escape",
    "EOF while parsing a string",
    "EOF while parsing an object",
    "EOF while parsing an array",
    "EOF while parsing a value",
};

bool is_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Splits `text` at the last `separator`: what stands before and after it.
std::optional<std::pair<std::string_view, std::string_view>>
split_last(std::string_view text, std::string_view separator) {
  const std::size_t at = text.rfind(separator);
  if (at == std::string_view::npos) return std::nullopt;
  return std::pair{text.substr(0, at), text.substr(at + separator.size())};
}

// "`k`" for a table's key, which needs no escape and holds no backtick.
bool is_quoted_key(std::string_view text) {
  return text.size() >= 3 && text.front() == '`' && text.back() == '`' &&
         text.substr(1, text.size() - 2).find('`') == std::string_view::npos;
}

// "integer `-12`": the number as written, sign apart.
bool is_quoted_integer(std::string_view text) {
  if (text.size() < 3 || text.front() != '`' || text.back() != '`') return false;
  std::string_view digits = text.substr(1, text.size() - 2);
  if (digits.starts_with('-')) digits.remove_prefix(1);
  return is_digits(digits);
}

// What "invalid type" says was found instead.
bool is_found_value(std::string_view found) {
  if (found == "null" || found == "array" || found == "object" || found == "boolean `true`" ||
      found == "boolean `false`") {
    return true;
  }
  if (found.starts_with("integer ")) return is_quoted_integer(found.substr(8));
  if (found.starts_with("floating point `")) return found.size() > 17 && found.back() == '`';
  return found.starts_with("string \"") && found.size() >= 9 && found.back() == '"';
}

// "`a`" or "one of `a`, `b`, …": the variants a text may take.
bool is_variant_list(std::string_view list) {
  if (list.starts_with("one of ")) list.remove_prefix(7);
  while (true) {
    if (!list.starts_with('`')) return false;
    const std::size_t close = list.find('`', 1);
    if (close == std::string_view::npos || close == 1) return false;
    list.remove_prefix(close + 1);
    if (list.empty()) return true;
    if (!list.starts_with(", ")) return false;
    list.remove_prefix(2);
  }
}

// "invalid length N, expected struct X with M element(s)".
bool is_invalid_length(std::string_view reason) {
  const auto parts = split_last(reason.substr(15), ", expected struct ");
  if (!parts || !is_digits(parts->first)) return false;
  const auto count = split_last(parts->second, " with ");
  if (!count || count->first.empty()) return false;
  const auto number = split_last(count->second, " element");
  return number && is_digits(number->first) && (number->second.empty() || number->second == "s");
}

bool is_reason(std::string_view reason) {
  if (std::ranges::find(SYNTAX_REASONS, reason) != SYNTAX_REASONS.end()) return true;
  if (reason.starts_with("missing field ")) return is_quoted_key(reason.substr(14));
  if (reason.starts_with("duplicate field ")) return is_quoted_key(reason.substr(16));
  if (reason.starts_with("invalid type: ")) {
    const auto parts = split_last(reason.substr(14), ", expected ");
    return parts && is_found_value(parts->first) && !parts->second.empty();
  }
  if (reason.starts_with("invalid value: integer ")) {
    const auto parts = split_last(reason.substr(23), ", expected ");
    return parts && is_quoted_integer(parts->first) && !parts->second.empty();
  }
  if (reason.starts_with("unknown variant `")) {
    const auto parts = split_last(reason.substr(17), "`, expected ");
    return parts && is_variant_list(parts->second);
  }
  return reason.starts_with("invalid length ") && is_invalid_length(reason);
}

// The characters of `line`, a byte that starts no well-formed UTF-8 sequence
// counted as one.
uint64_t character_count(std::string_view line) {
  uint64_t count = 0;
  for (std::size_t at = 0; at < line.size(); ++count) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(line[at + i]); };
    const auto is_continuation = [&](std::size_t i) {
      return at + i < line.size() && (byte(i) & 0xC0) == 0x80;
    };
    const unsigned char lead = byte(0);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
    }
    bool is_whole = true;
    for (std::size_t i = 1; i < length; ++i) is_whole = is_whole && is_continuation(i);
    // The second byte's range excludes overlong forms, surrogates and code
    // points past U+10FFFF.
    if (is_whole && length > 2) {
      const unsigned char second = byte(1);
      is_whole = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second > 0x9F) &&
                 !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second > 0x8F);
    }
    at += is_whole ? length : 1;
  }
  return count;
}

// Line `number` (from 1) of `text`, none past its last.
std::optional<std::string_view> line_of(std::string_view text, uint64_t number) {
  std::size_t start = 0;
  for (uint64_t line = 1; line < number; ++line) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) return std::nullopt;
    start = feed + 1;
  }
  const std::size_t end = text.find('\n', start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::optional<uint64_t> to_number(std::string_view digits) {
  if (!is_digits(digits) || digits.size() > 19) return std::nullopt;
  return std::stoull(std::string(digits));
}

void check_place(std::string_view input, uint64_t line, uint64_t column, std::string_view error) {
  const std::optional<std::string_view> text = line == 0 ? std::nullopt : line_of(input, line);
  if (!text) fail("an error's line lies outside the input", error);
  if (column > character_count(*text)) fail("an error's column lies past its line", error);
}

// "<path>: <reason> at line L column C", the path left out at the root.
void check_described_error(std::string_view input, std::string_view error) {
  const auto at_line = split_last(error, " at line ");
  if (!at_line) fail("an error has no line", error);
  const auto at_column = split_last(at_line->second, " column ");
  const std::optional<uint64_t> line = at_column ? to_number(at_column->first) : std::nullopt;
  const std::optional<uint64_t> column = at_column ? to_number(at_column->second) : std::nullopt;
  if (!line || !column) fail("an error's place is not two numbers", error);
  check_place(input, *line, *column, error);
  const std::string_view described = at_line->first;
  if (is_reason(described)) return;
  // The path's keys and the reason may both hold ": ", so every split is
  // tried; one must give a path and a reason.
  for (std::size_t at = described.find(": "); at != std::string_view::npos;
       at = described.find(": ", at + 1)) {
    if (at > 0 && is_reason(described.substr(at + 2))) return;
  }
  fail("an error has no reason of the readers' forms", error);
}

// The message the first fault of the graphs of `input`'s type facts gives, if
// any: a repeated (file path, expression id) key, or a block id a graph gives
// twice.
std::optional<std::string> first_graph_fault(std::string_view input) {
  const auto wire_input = wire::read_engine_input_json(input);
  if (!wire_input) return std::nullopt;
  std::set<std::pair<std::string, std::string>> keys;
  for (const wire::TypeFactEntryV2Json& type_fact : wire_input->type_facts) {
    if (!type_fact.control_flow_graph) continue;
    const std::string where = "file_path=\"" + type_fact.file_path + "\" expression_id=\"" +
                              type_fact.expression_id + "\"";
    if (!keys.emplace(type_fact.file_path, type_fact.expression_id).second) {
      return "selector-certainty flow hedge duplicate type-fact key: " + where;
    }
    std::set<std::string> block_ids;
    for (const wire::TypeFactControlFlowBlockV2Json& block : type_fact.control_flow_graph->blocks) {
      if (!block_ids.insert(block.id).second) {
        return "type-fact control-flow graph duplicate block id: " + where + " block_id=\"" +
               block.id + "\"";
      }
    }
  }
  return std::nullopt;
}

// A graph fault carries no place; any other error must be a described one
// (a path in the input may hold a fault's words, so the text alone cannot
// tell them apart).
void check_input_error(std::string_view input, const std::string& error) {
  if (first_graph_fault(input) == error) return;
  check_described_error(input, error);
}

// -- Validated inputs -----------------------------------------------------------------

void check_resolved_names(const producers::StyleAnalysisInputV2& style,
                          const std::vector<std::string>& names) {
  std::set<std::string_view> seen;
  for (const std::string& name : names) {
    if (!seen.insert(name).second) fail("a resolved selector name repeats", name);
    const bool is_known = std::ranges::any_of(
        style.document.selectors, [&](const producers::StyleSelectorV2& selector) {
          return selector.name == name || selector.canonical_name == name;
        });
    if (!is_known) fail("a resolved name is no name of the style", name);
  }
}

void check_canonical_names(const producers::StyleAnalysisInputV2& style) {
  const std::vector<std::string> names =
      producers::canonical_selector_names(style.document.selectors);
  std::set<std::string_view> seen;
  for (const std::string& name : names) {
    if (!seen.insert(name).second) fail("a canonical name repeats", name);
    const bool is_canonical = std::ranges::any_of(
        style.document.selectors, [&](const producers::StyleSelectorV2& selector) {
          return selector.is_canonical() && selector.canonical_name == name;
        });
    if (!is_canonical) fail("a canonical name of no canonical selector", name);
  }
  for (const producers::StyleSelectorV2& selector : style.document.selectors) {
    const std::optional<std::string> canonical =
        producers::canonical_name_for_view_name(style.document.selectors, selector.name);
    if (!canonical) fail("a selector's own name finds no selector", selector.name);
  }
}

// What each kind's value certainty and shape are.
struct KindCertainty {
  std::string_view kind;
  std::string_view certainty;
  std::string_view shape_kind;
};
constexpr std::array<KindCertainty, 5> KIND_CERTAINTIES = {{
    {"exact", "exact", "exact"},
    {"finiteSet", "inferred", "boundedFinite"},
    {"constrained", "inferred", "constrained"},
    {"top", "possible", "unknown"},
    {"unknown", "possible", "unknown"},
}};

void check_value_certainty(const producers::StringTypeFactsV2Json& facts) {
  const auto known = std::ranges::find(KIND_CERTAINTIES, facts.kind, &KindCertainty::kind);
  const std::optional<std::string> certainty = producers::map_value_certainty(facts);
  const std::string shape_kind = producers::map_value_certainty_shape_kind(facts);
  if (known == KIND_CERTAINTIES.end()) {
    if (certainty || shape_kind != "unknown") fail("an unknown kind has a certainty", facts.kind);
    return;
  }
  if (certainty != known->certainty || shape_kind != known->shape_kind) {
    fail("a value certainty that does not follow from the kind", facts.kind);
  }
}

void check_selector_certainty(const producers::StringTypeFactsV2Json& facts,
                              uint64_t resolved_count) {
  const producers::SelectorCertaintyProjection plain =
      producers::map_selector_certainty_projection(facts, resolved_count, std::nullopt);
  if (plain.certainty != "exact" && plain.certainty != "inferred" &&
      plain.certainty != "possible") {
    fail("a selector certainty of no known text", plain.certainty);
  }
  const producers::SelectorCertaintyProjection settled =
      producers::map_selector_certainty_projection(
          facts, resolved_count, producers::SelectorCertaintyFlowHedge{.converged = true});
  if (settled != plain) fail("a settled flow hedge changes the certainty", facts.kind);
  const producers::SelectorCertaintyProjection lowered =
      plain.certainty == "possible"
          ? plain
          : producers::SelectorCertaintyProjection{"possible", "unknown", "unknown"};
  for (const producers::SelectorCertaintyFlowHedge unsettled :
       {producers::SelectorCertaintyFlowHedge{},
        producers::SelectorCertaintyFlowHedge{.converged = true,
        .iteration_limit_reached = true}}) {
    if (producers::map_selector_certainty_projection(facts, resolved_count, unsettled) != lowered) {
      fail("an unsettled flow hedge does not lower the certainty", facts.kind);
    }
  }
}

void check_type_fact(const producers::EngineInputV2& input,
                     const producers::StringTypeFactsV2Json& facts) {
  if (producers::abstract_value_facts(facts).kind != facts.kind) {
    fail("the abstract facts lose the kind", facts.kind);
  }
  check_value_certainty(facts);
  if (producers::map_reduced_expression_value_domain_kind(facts).empty()) {
    fail("an empty reduced kind", facts.kind);
  }
  const auto tree = producers::map_reduced_expression_value_domain_provenance_tree(facts);
  if (tree.product.empty()) fail("a provenance tree without its product", facts.kind);
  // With no style at all, the certainty of no resolved name is checked too.
  check_selector_certainty(facts, 0);
  for (const producers::StyleAnalysisInputV2& style : input.styles) {
    const std::vector<std::string> names = producers::resolve_selector_names(style, facts);
    check_resolved_names(style, names);
    check_selector_certainty(facts, names.size());
  }
}

template <class Summary> std::string compact(const Summary& summary) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, summary);
  return writer.take_text();
}

std::size_t expression_count(const producers::EngineInputV2& input) {
  std::size_t expressions = 0;
  for (const producers::SourceAnalysisInputV2& source : input.sources) {
    expressions += source.document.class_expressions.size();
  }
  return expressions;
}

void check_summaries(const producers::EngineInputV2& input) {
  const std::size_t expressions = expression_count(input);
  std::size_t canonical_selectors = 0;
  for (const producers::StyleAnalysisInputV2& style : input.styles) {
    canonical_selectors += static_cast<std::size_t>(
        std::ranges::count_if(style.document.selectors, &producers::StyleSelectorV2::is_canonical));
  }
  const producers::QueryPlanSummaryV0 plan =
      producers::query_plan::summarize_query_plan_input(input);
  if (plan.expression_semantics_ids.size() != expressions ||
      plan.source_expression_resolution_ids != plan.expression_semantics_ids ||
      plan.selector_usage_ids.size() != canonical_selectors ||
      plan.total_query_count != 2 * expressions + canonical_selectors) {
    fail("the query plan does not count the input's queries", input.version);
  }
  const std::string plan_json = compact(plan);
  if (plan_json.find("\"totalQueryCount\":" + std::to_string(plan.total_query_count)) ==
      std::string::npos) {
    fail("the query plan's JSON lacks its count", plan_json);
  }

  const producers::TypeFactInputSummaryV0 facts =
      producers::type_facts::summarize_type_fact_input(input);
  uint64_t by_kind = 0;
  for (const auto& [kind, count] : facts.by_kind) by_kind += count;
  std::set<std::string_view> files;
  for (const producers::TypeFactEntryV2Json& type_fact : input.type_facts) {
    files.insert(type_fact.file_path);
  }
  if (facts.type_fact_count != input.type_facts.size() || by_kind != facts.type_fact_count ||
      facts.distinct_fact_files != files.size()) {
    fail("the type-fact summary does not count the input's facts", input.version);
  }
  const std::string facts_json = compact(facts);
  if (facts_json.find("\"typeFactCount\":" + std::to_string(facts.type_fact_count)) ==
      std::string::npos) {
    fail("the type-fact summary's JSON lacks its count", facts_json);
  }
}

void check_source_resolution(const producers::EngineInputV2& input) {
  namespace resolution = producers::source_resolution;
  const auto signal =
      resolution::summarize_source_resolution_canonical_producer_signal_input(input);
  if (signal.canonical_bundle !=
      resolution::summarize_source_resolution_canonical_candidate_bundle_input(input)) {
    fail("the source-resolution signal's bundle is not the bundle", input.version);
  }
  if (signal.evaluator_candidates !=
      resolution::summarize_source_resolution_evaluator_candidates_input(input)) {
    fail("the source-resolution signal's candidates are not the candidates", input.version);
  }
  const auto& bundle = signal.canonical_bundle;
  const std::size_t joined = bundle.candidates.size();
  if (bundle.query_fragments.size() != expression_count(input) ||
      joined > input.type_facts.size() || bundle.fragments.size() != joined ||
      bundle.match_fragments.size() != joined ||
      signal.evaluator_candidates.results.size() != joined) {
    fail("source-resolution rows that are not one per expression or joined fact", input.version);
  }
  compact(signal);
  compact(resolution::summarize_source_resolution_plan_input(input));
  compact(resolution::summarize_source_resolution_query_fragments_input(input));
  compact(resolution::summarize_source_resolution_fragments_input(input));
  compact(resolution::summarize_source_resolution_match_fragments_input(input));
  compact(resolution::summarize_source_resolution_candidates_input(input));
}

void check_expression_domain(const producers::EngineInputV2& input) {
  namespace domain = producers::expression_domain;
  const auto signal = domain::summarize_expression_domain_canonical_producer_signal_input(input);
  if (signal.canonical_bundle !=
      domain::summarize_expression_domain_canonical_candidate_bundle_input(input)) {
    fail("the expression-domain signal's bundle is not the bundle", input.version);
  }
  if (signal.evaluator_candidates !=
      domain::summarize_expression_domain_evaluator_candidates_input(input)) {
    fail("the expression-domain signal's candidates are not the candidates", input.version);
  }
  const std::size_t facts = input.type_facts.size();
  const std::size_t graphs = static_cast<std::size_t>(
      std::ranges::count_if(input.type_facts, [](const producers::TypeFactEntryV2Json& fact) {
        return fact.control_flow_graph.has_value();
      }));
  const auto flow = domain::summarize_expression_domain_flow_analysis_input(input);
  const auto control_flow = domain::summarize_expression_domain_control_flow_analysis_input(input);
  const auto explanations =
      domain::summarize_expression_domain_provenance_explanations_input(input);
  const auto iterations =
      domain::summarize_expression_domain_reduced_product_iteration_input(input);
  if (signal.canonical_bundle.fragments.size() != facts ||
      signal.canonical_bundle.candidates.size() != facts ||
      signal.evaluator_candidates.results.size() != facts || flow.analyses.size() != facts ||
      control_flow.analyses.size() != graphs || explanations.explanations.size() != facts ||
      iterations.iterations.size() > facts) {
    fail("expression-domain rows or analyses that are not one per type fact", input.version);
  }
  const auto hedges = domain::collect_expression_domain_selector_certainty_flow_hedges(input);
  for (const producers::TypeFactEntryV2Json& fact : input.type_facts) {
    if (fact.control_flow_graph && !hedges.contains({fact.file_path, fact.expression_id})) {
      fail("a control-flow graph without its hedge", fact.expression_id);
    }
  }
  compact(signal);
  compact(flow);
  compact(control_flow);
  compact(explanations);
  compact(iterations);
  compact(domain::summarize_expression_domain_call_site_flow_analysis_input(input));
  compact(domain::summarize_expression_domain_plan_input(input));
  compact(domain::summarize_expression_domain_fragments_input(input));
  compact(domain::summarize_expression_domain_candidates_input(input));
}

void check_expression_semantics(const producers::EngineInputV2& input) {
  namespace semantics = producers::expression_semantics;
  const auto signal =
      semantics::summarize_expression_semantics_canonical_producer_signal_input(input);
  if (signal.canonical_bundle !=
          semantics::summarize_expression_semantics_canonical_candidate_bundle_input(input) ||
      signal.evaluator_candidates !=
          semantics::summarize_expression_semantics_evaluator_candidates_input(input)) {
    fail("the expression-semantics signal is not its bundle and candidates", input.version);
  }
  const auto& bundle = signal.canonical_bundle;
  const std::size_t joined = bundle.candidates.size();
  if (bundle.query_fragments.size() != expression_count(input) ||
      bundle.fragments.size() != joined || bundle.match_fragments.size() != joined ||
      signal.evaluator_candidates.results.size() != joined) {
    fail("expression-semantics rows that are not one per expression or joined fact", input.version);
  }
  compact(signal);
  compact(semantics::summarize_expression_semantics_query_fragments_input(input));
  compact(semantics::summarize_expression_semantics_fragments_input(input));
  compact(semantics::summarize_expression_semantics_match_fragments_input(input));
  compact(semantics::summarize_expression_semantics_candidates_input(input));
}

void check_selector_usage(const producers::EngineInputV2& input) {
  namespace usage = producers::selector_usage;
  const auto signal = usage::summarize_selector_usage_canonical_producer_signal_input(input);
  if (signal.canonical_bundle !=
          usage::summarize_selector_usage_canonical_candidate_bundle_input(input) ||
      signal.evaluator_candidates !=
          usage::summarize_selector_usage_evaluator_candidates_input(input)) {
    fail("the selector-usage signal is not its bundle and candidates", input.version);
  }
  std::size_t selectors = 0;
  std::size_t canonical = 0;
  for (const producers::StyleAnalysisInputV2& style : input.styles) {
    selectors += style.document.selectors.size();
    canonical += static_cast<std::size_t>(
        std::ranges::count_if(style.document.selectors, &producers::StyleSelectorV2::is_canonical));
  }
  const auto& bundle = signal.canonical_bundle;
  if (bundle.fragments.size() != selectors || bundle.query_fragments.size() != canonical ||
      bundle.candidates.size() != canonical ||
      signal.evaluator_candidates.results.size() != canonical) {
    fail("selector-usage rows that are not one per selector or canonical selector", input.version);
  }
  compact(signal);
  compact(usage::summarize_selector_usage_plan_input(input));
  compact(usage::summarize_selector_usage_fragments_input(input));
  compact(usage::summarize_selector_usage_query_fragments_input(input));
  compact(usage::summarize_selector_usage_candidates_input(input));
}

void check_bundles(const producers::EngineInputV2& input) {
  namespace side = producers::source_side;
  namespace semantic = producers::semantic;
  const auto side_signal = side::summarize_source_side_canonical_producer_signal_input(input);
  if (side_signal.canonical_bundle !=
          side::summarize_source_side_canonical_candidate_bundle_input(input) ||
      side_signal.evaluator_candidates !=
          side::summarize_source_side_evaluator_candidates_input(input)) {
    fail("the source-side signal is not its bundle and candidates", input.version);
  }
  const auto signal = semantic::summarize_semantic_canonical_producer_signal_input(input);
  if (signal.canonical_bundle !=
          semantic::summarize_semantic_canonical_candidate_bundle_input(input) ||
      signal.evaluator_candidates !=
          semantic::summarize_semantic_evaluator_candidates_input(input) ||
      signal.canonical_bundle.source_side != side_signal.canonical_bundle) {
    fail("the semantic signal is not its bundle and candidates", input.version);
  }
  compact(side_signal);
  compact(signal);
}

// -- Query core -----------------------------------------------------------------------

bool is_ascending_once(const std::vector<std::string>& texts) {
  return std::ranges::adjacent_find(texts, std::ranges::greater_equal{}) == texts.end();
}

// One runtime across every input of the run, as the runner's daemon keeps
// one across its requests.
zavel_query_core::ZavelQueryExpressionDomainFlowRuntimeV0& kept_flow_runtime() {
  static zavel_query_core::ZavelQueryExpressionDomainFlowRuntimeV0 runtime;
  return runtime;
}

void check_flow_runtime(const producers::EngineInputV2& input) {
  auto& runtime = kept_flow_runtime();
  const uint64_t before = runtime.revision();
  const auto analysis =
      zavel_query_core::summarize_zavel_query_expression_domain_incremental_flow_analysis(input,
                                                                                          runtime);
  if (analysis.revision != before + 1 || runtime.revision() != before + 1)
    fail("the flow runtime's revision did not rise by one", input.version);
  if (analysis.graph_count != input.type_facts.size() ||
      analysis.analyses.size() != input.type_facts.size())
    fail("the flow runtime has not one analysis per type fact", input.version);
  std::set<std::string_view> graph_ids;
  for (const auto& entry : analysis.analyses) graph_ids.insert(entry.graph_id);
  if (!std::ranges::equal(runtime.held_graph_ids(), graph_ids))
    fail("the flow runtime holds graphs the input lacks", input.version);
  compact(analysis);
}

void check_query_core(const producers::EngineInputV2& input) {
  check_flow_runtime(input);
  const auto projection =
      zavel_query_core::summarize_zavel_query_expression_domain_selector_projection(input);
  if (projection.projections.size() != input.type_facts.size())
    fail("the projection has not one entry per flow node", input.version);
  for (const auto& entry : projection.projections) {
    if (!is_ascending_once(entry.target_style_paths) || !is_ascending_once(entry.selector_names))
      fail("a projection list is not ascending once", entry.node_id);
  }
  compact(projection);
  const auto bundle = zavel_query_core::summarize_zavel_query_fragment_bundle(input);
  if (bundle.input_version != input.version ||
      bundle.source_resolution_query_fragments !=
          producers::source_resolution::summarize_source_resolution_query_fragments_input(input) ||
      bundle.expression_semantics_query_fragments !=
          producers::expression_semantics::summarize_expression_semantics_query_fragments_input(
              input) ||
      bundle.selector_usage_query_fragments !=
          producers::selector_usage::summarize_selector_usage_query_fragments_input(input)) {
    fail("the fragment bundle is not the families' query fragments", input.version);
  }
}

// Edits derived from the bytes themselves, three bytes each: most follow
// the one before, so that whole lists apply; an odd first byte puts the edit
// anywhere near the text's size instead (past its end, inside a character,
// over another edit). The replacement is cut from the text.
std::vector<zavel_query_transform_runner::TransformModuleEvaluationNativeEditV0>
native_edits_of(std::string_view text) {
  std::vector<zavel_query_transform_runner::TransformModuleEvaluationNativeEditV0> edits;
  uint64_t cursor = 0;
  for (std::size_t at = 0; at + 3 <= text.size() && edits.size() < 16; at += 3) {
    const auto byte = [&](std::size_t offset) { return static_cast<uint8_t>(text[at + offset]); };
    const uint64_t start =
        byte(0) % 2 == 1 ? byte(0) * (text.size() + 2) / 256 : cursor + byte(0) % 4;
    cursor = start + byte(1) % 8;
    const std::size_t from = std::min<std::size_t>(byte(2), text.size());
    edits.push_back({.start = start,
                     .end = cursor,
                     .replacement = std::string(text.substr(from, byte(2) % 5))});
  }
  return edits;
}

void check_native_edits(std::string_view source) {
  const auto edits = native_edits_of(source);
  const std::optional<std::string> rewritten =
      zavel_query_transform_runner::materialize_transform_module_evaluation_native_edits(source,
                                                                                         edits);
  if (!rewritten) return;
  if (edits.empty()) fail("an empty edit list gave a text", source);
  uint64_t length = source.size();
  for (const auto& edit : edits) length += edit.replacement.size() - (edit.end - edit.start);
  if (rewritten->size() != length) fail("a rewritten text of another length", *rewritten);
}

void check_input(std::string_view text) {
  const auto input = producers::read_engine_input(text);
  if (input != producers::read_engine_input(text)) fail("a second read answers otherwise", text);
  if (!input) {
    check_input_error(text, input.error());
    return;
  }
  const auto wire_input = wire::read_engine_input_json(text);
  if (!wire_input || wire_input->version != input->version ||
      wire_input->type_facts != input->type_facts) {
    fail("a validated input that is not its wire records", text);
  }
  for (const producers::StyleAnalysisInputV2& style : input->styles) check_canonical_names(style);
  for (const producers::TypeFactEntryV2Json& type_fact : input->type_facts) {
    check_type_fact(*input, type_fact.facts);
  }
  check_summaries(*input);
  check_source_resolution(*input);
  check_expression_domain(*input);
  check_expression_semantics(*input);
  check_selector_usage(*input);
  check_bundles(*input);
  check_query_core(*input);
}

// -- Outputs --------------------------------------------------------------------------

void check_output(std::string_view text) {
  const auto output = wire::read_engine_output_json(text);
  if (output != wire::read_engine_output_json(text)) fail("a second read answers otherwise", text);
  if (!output) {
    check_described_error(text, json_reader::describe(output.error()));
    return;
  }
  // Values kept as text are single checked values, as a later reader needs.
  const auto check_text = [](const json_record::JsonText& value) {
    if (!json_reader::check_json_document(value.text)) fail("a kept value is no JSON", value.text);
  };
  for (const wire::TextRewritePlanJsonV2Json& plan : output->rewrite_plans) check_text(plan.target);
  for (const json_record::JsonText& finding : output->checker_report.findings) check_text(finding);
  check_text(output->checker_report.summary);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_input(text);
  check_output(text);
  check_native_edits(text);
  return 0;
}
