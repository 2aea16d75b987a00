// Fuzz target for whole-module Less evaluation and the Less steps it runs:
// the detached ruleset collectors, interpolation, the ruleset, mixin-call
// and accessor edit builders, the removal of used-up mixins and the step
// that keeps the declarations staying text still names. The input, any
// bytes, is one Less source, evaluated whole and also collected step by
// step as the evaluation collects it. Besides crashes, hangs and sanitizer
// reports, a finding is: a record whose native edit output is not its
// evaluated CSS, or whose native edits, applied to the source, do not give
// it; a ruleset call or accessor whose range does not start at its name, or
// a call whose "(" does not follow the name at once; an edit outside the
// source or ending before it starts; a kept-declaration step that adds,
// reorders or changes an edit, or drops one that replaces text; work past
// the input's output budget, counted as the bytes a record and the steps
// write (a doubling chain must be declined, not written out); and a record
// whose text parses with a diagnostic where the source parsed clean.
//
// Build and run:
//   make fuzz-configure && ninja -C build-fuzz less-module-fuzz
//   build-fuzz/fuzz/less-module-fuzz build-fuzz/fuzz/less-module-corpus fuzz/seeds/less_module \
//     -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/less/less_detached_ruleset_edits.hpp"
#include "zavel-scss-eval/src/less/less_detached_rulesets.hpp"
#include "zavel-scss-eval/src/less/less_evaluation.hpp"
#include "zavel-scss-eval/src/less/less_interpolation.hpp"
#include "zavel-scss-eval/src/less/less_mixin_edits.hpp"
#include "zavel-scss-eval/src/less/less_mixins.hpp"
#include "zavel-scss-eval/src/module_evaluation.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/output_budget.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace ss = zavel_scss_eval::static_stylesheet;
using ss::declarations::StaticStylesheetByteRange;
using ss::declarations::StaticStylesheetByteRangeSet;
using ss::edits::StaticStylesheetEvaluationEdit;
using zavel_syntax::StyleDialect;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "less-module-fuzz: %s\n", what);
  std::abort();
}

// The bytes `edits` write, which the evaluation's budget bounds.
std::size_t written(const std::vector<StaticStylesheetEvaluationEdit>& edits) {
  std::size_t bytes = 0;
  for (const auto& edit : edits) bytes += edit.replacement.size();
  return bytes;
}

void check_edits(std::string_view source,
                 const std::vector<StaticStylesheetEvaluationEdit>& edits) {
  for (const auto& edit : edits) {
    if (edit.start > edit.end || edit.end > source.size()) fail("an edit lies outside the source");
  }
}

template <class Record> void check_named_ranges(std::string_view source, const Record& record) {
  if (record.start > record.end || record.end > source.size() ||
      source.substr(record.start, record.name.size()) != record.name) {
    fail("a ruleset call or accessor does not start at its name");
  }
}

void check_record(std::string_view source) {
  const auto record =
      ss::module_evaluation::derive_static_stylesheet_module_evaluation(source, StyleDialect::Less);
  if (!record) return;
  if (record->native_edit_output != record->evaluated_css) {
    fail("a record's native edit output is not its evaluated CSS");
  }
  std::vector<StaticStylesheetEvaluationEdit> edits;
  for (const auto& edit : record->native_edits) {
    edits.push_back({.replacement = edit.replacement,
                     .start = static_cast<std::size_t>(edit.start),
                     .end = static_cast<std::size_t>(edit.end)});
  }
  check_edits(source, edits);
  // Every byte an edit writes was charged against the budget when it was
  // produced (the blanks joining a call's candidates aside, hence twice).
  if (written(edits) > 2 * ss::output_budget::evaluation_output_budget(source.size())) {
    fail("a record writes more than its output budget");
  }
  if (ss::edits::apply_static_stylesheet_evaluation_edits(source, edits) !=
      record->native_edit_output) {
    fail("a record's native edits do not give its output");
  }
  zavel_fuzz::check_no_new_diagnostics("less-module-fuzz", source, record->evaluated_css, StyleDialect::Less);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  check_record(source);
  const auto tokens = zavel_parser::parse::tokenize(source, StyleDialect::Less).tokens;
  (void)ss::less_interpolation::static_less_position_is_inside_quoted_string(source, size / 2);
  const auto scopes = ss::scopes::collect_static_stylesheet_scopes(source, StyleDialect::Less);
  const auto mixins = ss::less_mixins::collect_static_less_mixin_declarations(source, tokens);
  if (!scopes || !mixins) return 0;
  const auto rulesets =
      ss::less_detached_rulesets::collect_static_less_detached_ruleset_declarations(source, tokens,
                                                                                    *scopes);
  const auto calls =
      ss::less_detached_rulesets::collect_static_less_detached_ruleset_calls(source, tokens);
  const auto accessors =
      ss::less_detached_rulesets::collect_static_less_detached_ruleset_accessors(source, tokens);
  for (const auto& call : calls) {
    check_named_ranges(source, call);
    if (source[call.start + call.name.size()] != '(') fail("a ruleset call's \"(\" is not next");
  }
  for (const auto& accessor : accessors.value_or(decltype(accessors)::value_type{})) {
    check_named_ranges(source, accessor);
  }
  const auto mixin_accessors = ss::less_mixins::collect_static_less_mixin_accessors(source, tokens);
  if (!rulesets || !accessors || !mixin_accessors) return 0;

  std::vector<StaticStylesheetByteRange> mixin_ranges;
  for (const auto& mixin : *mixins) mixin_ranges.push_back({mixin.start, mixin.end});
  const auto ruleset_ranges =
      ss::less_detached_rulesets::static_less_detached_ruleset_ranges_from_declarations(*rulesets);
  std::vector<StaticStylesheetByteRange> excluded = mixin_ranges;
  excluded.insert(excluded.end(), ruleset_ranges.begin(), ruleset_ranges.end());
  for (const auto& range :
       ss::less_detached_rulesets::static_less_detached_ruleset_ranges_from_accessors(*accessors)) {
    excluded.push_back(range);
  }
  for (const auto& accessor : *mixin_accessors) excluded.push_back({accessor.start, accessor.end});
  const auto facts = zavel_parser::parse::collect_style_facts(source, StyleDialect::Less);
  const auto variables = ss::declarations::collect_static_less_variable_declarations(
      source, facts.variables, *scopes, excluded, ss::less_evaluation::StaticLessDynamicValues());
  const auto properties =
      ss::declarations::collect_static_less_property_declarations_with_body_start(source, tokens,
                                                                                  *scopes, false);
  if (!variables || !properties) return 0;
  // One memo for the steps, as the evaluation gives its module one, so that
  // a doubling chain costs its budget here too.
  ss::less_variables::StaticLessEvaluationMemo memo(source.size());
  const ss::less_variables::StaticLessLookupContext module{.scopes = *scopes,
                                                           .variables = *variables,
                                                           .properties = *properties,
                                                           .detached_rulesets = *rulesets,
                                                           .source = source,
                                                           .memo = &memo};
  const StaticStylesheetByteRangeSet mixin_set(mixin_ranges);
  const StaticStylesheetByteRangeSet ruleset_set(ruleset_ranges);

  std::vector<StaticStylesheetEvaluationEdit> all;
  for (const auto& [key, declaration] : *variables) {
    for (const auto& range : declaration.ranges) all.push_back({"", range.start, range.end});
  }
  if (auto interpolated = ss::less_interpolation::collect_static_less_interpolation_edits(
          source, tokens, module, mixin_set, ruleset_set)) {
    check_edits(source, *interpolated);
    all.insert(all.end(), interpolated->begin(), interpolated->end());
  }
  const auto context =
      ss::less_mixin_values::make_static_less_mixin_render_context(source, *mixins, module, {});
  const auto read = ss::less_detached_ruleset_edits::
      collect_static_less_detached_ruleset_accessor_evaluation_edits(*accessors, mixin_set,
                                                                     context);
  if (read) {
    check_edits(source, read->edits);
    if (const auto called =
            ss::less_detached_ruleset_edits::collect_static_less_detached_ruleset_evaluation_edits(
                calls, mixin_set, read->referenced, context)) {
      check_edits(source, called->edits);
      all.insert(all.end(), called->edits.begin(), called->edits.end());
    }
    all.insert(all.end(), read->edits.begin(), read->edits.end());
  }
  const ss::less_mixin_edits::StaticLessMixinSkippedRanges skipped{
      .mixin_declarations = mixin_set, .detached_ruleset_declarations = ruleset_set};
  std::set<std::string> resolved;
  std::set<std::string> unresolved;
  for (auto step : {ss::less_mixin_edits::collect_static_less_mixin_accessor_evaluation_edits(
                        tokens, skipped, context),
                    ss::less_mixin_edits::collect_static_less_mixin_evaluation_edits(
                        tokens, skipped, context)}) {
    if (!step) continue;
    check_edits(source, step->edits);
    all.insert(all.end(), step->edits.begin(), step->edits.end());
    resolved.merge(step->resolved_mixin_names);
    unresolved.merge(step->unresolved_mixin_names);
  }
  for (auto& removal : ss::less_mixin_edits::collect_static_less_mixin_declaration_removal_edits(
           *mixins, resolved, unresolved)) {
    all.push_back(std::move(removal));
  }

  const auto kept =
      ss::less_evaluation::keep_static_less_declarations_still_named(tokens, all, module, *mixins);
  // What the step keeps is `all` with some removals left out, in order.
  std::size_t next = 0;
  for (const auto& edit : kept) {
    while (next < all.size() && !(all[next] == edit)) {
      if (!all[next].replacement.empty()) fail("an edit that replaces text was dropped");
      ++next;
    }
    if (next == all.size()) fail("the kept edits are no subsequence of the planned ones");
    ++next;
  }
  (void)ss::edits::apply_static_stylesheet_evaluation_edits(source, kept);
  return 0;
}
