// Test support: one Less source with everything the Less resolvers read
// (tokens, scopes, detached rulesets, variable and property declarations),
// and the scope of a marked position in it.
#pragma once

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/less/less_detached_rulesets.hpp"
#include "zavel-scss-eval/src/less/less_evaluation.hpp"
#include "zavel-scss-eval/src/less/less_mixin_values.hpp"
#include "zavel-scss-eval/src/less/less_mixins.hpp"
#include "zavel-scss-eval/src/less/less_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::testing {

/// A Less source and its lookup data; `ok` is false when a collector refused
/// it. Not copyable: the context borrows the members.
struct LessModule {
  explicit LessModule(std::string text) : source(std::move(text)) {
    using zavel_syntax::StyleDialect;
    tokens = zavel_parser::parse::tokenize(source, StyleDialect::Less).tokens;
    const auto facts = zavel_parser::parse::collect_style_facts(source, StyleDialect::Less);
    auto collected =
        static_stylesheet::scopes::collect_static_stylesheet_scopes(source, StyleDialect::Less);
    if (!collected) return;
    scopes = std::move(*collected);
    auto declared = static_stylesheet::less_detached_rulesets::
        collect_static_less_detached_ruleset_declarations(source, tokens, scopes);
    if (!declared) return;
    rulesets = std::move(*declared);
    const auto ruleset_ranges = static_stylesheet::less_detached_rulesets::
        static_less_detached_ruleset_ranges_from_declarations(rulesets);
    auto vars = static_stylesheet::declarations::collect_static_less_variable_declarations(
        source, facts.variables, scopes, ruleset_ranges,
        static_stylesheet::less_evaluation::StaticLessDynamicValues());
    auto props =
        static_stylesheet::declarations::collect_static_less_property_declarations_with_body_start(
            source, tokens, scopes, false);
    if (!vars || !props) return;
    variables = std::move(*vars);
    properties = std::move(*props);
    mixins = static_stylesheet::less_mixins::collect_static_less_mixin_declarations(source, tokens);
    ok = true;
  }
  LessModule(const LessModule&) = delete;
  LessModule& operator=(const LessModule&) = delete;

  static_stylesheet::less_variables::StaticLessLookupContext context() const {
    return {.scopes = scopes,
            .variables = variables,
            .properties = properties,
            .detached_rulesets = rulesets,
            .source = source};
  }
  /// The render context of the whole module; its mixin declarations must
  /// have collected.
  static_stylesheet::less_mixin_values::StaticLessMixinRenderContext render_context() const {
    EXPECT_TRUE(mixins.has_value());
    return static_stylesheet::less_mixin_values::make_static_less_mixin_render_context(
        source, mixins ? std::span<const Mixin>(*mixins) : std::span<const Mixin>(), context(), {});
  }
  /// The ranges of the module's mixin declarations (none when they do not
  /// collect) and of its detached ruleset declarations.
  static_stylesheet::declarations::StaticStylesheetByteRangeSet mixin_declaration_ranges() const {
    std::vector<static_stylesheet::declarations::StaticStylesheetByteRange> ranges;
    for (const Mixin& mixin : mixins.value_or(std::vector<Mixin>{})) {
      ranges.push_back({.start = mixin.start, .end = mixin.end});
    }
    return static_stylesheet::declarations::StaticStylesheetByteRangeSet(std::move(ranges));
  }
  static_stylesheet::declarations::StaticStylesheetByteRangeSet ruleset_declaration_ranges() const {
    return static_stylesheet::declarations::StaticStylesheetByteRangeSet(
        static_stylesheet::less_detached_rulesets::
            static_less_detached_ruleset_ranges_from_declarations(rulesets));
  }
  /// The innermost scope at the first occurrence of `marker` from `from` on.
  std::size_t scope_at(std::string_view marker, std::size_t from = 0) const {
    const std::size_t at = source.find(marker, from);
    EXPECT_NE(at, std::string::npos) << marker;
    return static_stylesheet::scopes::static_stylesheet_innermost_scope(scopes, at).value_or(0);
  }

  std::string source;
  std::vector<zavel_parser::lex::Token> tokens;
  std::vector<static_stylesheet::scopes::StaticStylesheetScope> scopes;
  static_stylesheet::declarations::StaticLessVariableDeclarationMap variables;
  static_stylesheet::declarations::StaticLessPropertyDeclarationMap properties;
  std::vector<static_stylesheet::model::StaticLessDetachedRulesetDeclaration> rulesets;
  using Mixin = static_stylesheet::model::StaticLessMixinDeclaration;
  std::optional<std::vector<Mixin>> mixins;  // none when they do not collect
  bool ok = false;
};

}  // namespace zavel_scss_eval::testing
