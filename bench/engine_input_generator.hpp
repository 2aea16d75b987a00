// Engine inputs and outputs of a chosen size, as compact JSON text, for the
// readers' benchmarks and for the generated seeds of their fuzz target
// (bench/engine_input_generate.cpp prints them). The shape is the one a
// CSS Modules project hands the engine: sources whose class-name
// expressions each point at a style, styles whose selectors hold canonical
// and other views of their class names, and type facts of every kind for
// the expressions, some with a small control-flow graph. The text is the same
// for the same scale, so figures compare across runs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zavel_bench::engine_input {

struct InputScale {
  std::size_t sources = 0;
  std::size_t expressions_per_source = 0;
  std::size_t styles = 0;
  std::size_t selectors_per_style = 0;
  std::size_t type_facts = 0;  // one per expression while there are expressions
  /// Every selector a canonical view of its own class name, every third
  /// composing the next name of the next style, as a design system whose
  /// modules compose each other's classes; otherwise the mix of views below.
  bool is_composing_design_system = false;
};

/// About 90 MB of compact JSON (a third each for sources, styles and type
/// facts): the input of a large monorepo.
inline constexpr InputScale LARGE_INPUT{.sources = 10'000,
                                        .expressions_per_source = 20,
                                        .styles = 2'000,
                                        .selectors_per_style = 100,
                                        .type_facts = 200'000};

/// About 22 MB with 50,000 type facts, one per expression: the input the
/// producers' benchmarks run over, with fewer type facts for their growth.
inline constexpr InputScale PRODUCER_INPUT{.sources = 2'500,
                                           .expressions_per_source = 20,
                                           .styles = 500,
                                           .selectors_per_style = 100,
                                           .type_facts = 50'000};

/// The large input's shape with its styles a composing design system: 2,000
/// styles of 100 canonical selectors, a third of them composing a class of
/// the next style.
inline constexpr InputScale DESIGN_SYSTEM_INPUT{.sources = 10'000,
                                                .expressions_per_source = 20,
                                                .styles = 2'000,
                                                .selectors_per_style = 100,
                                                .type_facts = 200'000,
                                                .is_composing_design_system = true};

/// A few kilobytes with every form of the large one, for seeds.
inline constexpr InputScale SMALL_INPUT{.sources = 3,
                                        .expressions_per_source = 4,
                                        .styles = 2,
                                        .selectors_per_style = 12,
                                        .type_facts = 20};

struct OutputScale {
  std::size_t query_results = 0;  // the three families in turn
  std::size_t rewrite_plans = 0;
  std::size_t findings = 0;
};

/// About the size of `LARGE_INPUT`.
inline constexpr OutputScale LARGE_OUTPUT{
    .query_results = 120'000, .rewrite_plans = 20'000, .findings = 40'000};

inline constexpr OutputScale SMALL_OUTPUT{.query_results = 6, .rewrite_plans = 2, .findings = 3};

namespace detail {

inline std::string number(std::size_t value) { return std::to_string(value); }

// A range on one line, as a tuple of tuples or as objects.
inline std::string range(std::size_t line, std::size_t start, std::size_t end, bool is_positional) {
  if (is_positional) {
    return "[[" + number(line) + "," + number(start) + "],[" + number(line) + "," + number(end) +
           "]]";
  }
  return R"({"start":{"line":)" + number(line) + R"(,"character":)" + number(start) +
         R"(},"end":{"line":)" + number(line) + R"(,"character":)" + number(end) + "}}";
}

inline std::string source_path(std::size_t source) { return "src/c" + number(source) + ".tsx"; }

inline std::string style_path(std::size_t style) {
  return "src/s" + number(style) + ".module.scss";
}

inline std::string expression_id(std::size_t source, std::size_t expression) {
  return "e" + number(source) + "-" + number(expression);
}

// The class names every style declares: "btn-0", "card-1", … (a prefix
// and suffix that the constrained facts can meet).
inline std::string class_name(std::size_t index) {
  constexpr std::string_view STEMS[] = {"btn", "card", "nav", "list", "item"};
  return std::string(STEMS[index % 5]) + "-" + number(index);
}

inline void append_expression(std::string& out, std::size_t source, std::size_t expression,
                              const InputScale& scale) {
  constexpr std::string_view KINDS[] = {"styleAccess", "symbolRef", "template", "conditional"};
  const std::size_t ordinal = source * scale.expressions_per_source + expression;
  out += R"({"id":")" + expression_id(source, expression) + R"(","kind":")" +
         std::string(KINDS[ordinal % 4]) + R"(","scssModulePath":")" +
         style_path(ordinal % scale.styles) + R"(","range":)" +
         range(expression + 3, 10, 24, ordinal % 2 == 0);
  if (ordinal % 4 == 0) {
    out += R"(,"className":")" + class_name(ordinal % scale.selectors_per_style) + '"';
  }
  if (ordinal % 4 == 1)
    out += R"(,"rootBindingDeclId":"b)" + number(ordinal % 97) + R"(","accessPath":["styles","x"])";
  out += '}';
}

inline void append_source(std::string& out, std::size_t source, const InputScale& scale) {
  out += R"({"filePath":")" + source_path(source) + R"(","document":{"classExpressions":[)";
  for (std::size_t expression = 0; expression < scale.expressions_per_source; ++expression) {
    if (expression > 0) out += ',';
    append_expression(out, source, expression, scale);
  }
  out += "]}";
  if (source % 5 == 0) out += R"(,"bindingGraph":{"nodes":[1,2],"edges":[[1,2]]})";
  out += '}';
}

// Selector `index` of a style: of each four, the canonical views of two
// class names, a BEM view of the first and a camelCase view of the second;
// every tenth selector composes another class.
inline void append_selector(std::string& out, std::size_t index, bool is_positional) {
  const std::size_t name_index = index / 4 * 2 + index % 2;
  const std::string name = class_name(name_index);
  const std::size_t view = index % 4;
  std::string selector_name = name;
  std::string view_kind = "canonical";
  if (view == 2) {
    selector_name = name + "__icon";
    view_kind = "bem";
  } else if (view == 3) {
    selector_name = "camel" + number(name_index);
    view_kind = "camelCase";
  }
  const std::string composes =
      index % 10 == 0 ? R"([{"classNames":["btn-0"],"from":"./base.module.scss"}])" : "null";
  const std::string bem_suffix =
      view == 2 ? R"({"rawTokenRange":)" +
                      range(index + 1, name.size(), selector_name.size(), is_positional) + "}"
                : "null";
  const std::string safety = index % 3 == 0 ? R"("safe")" : "null";
  const std::string selector_range = range(index + 1, 0, selector_name.size() + 1, is_positional);
  if (is_positional) {
    out += R"([")" + selector_name + R"(",")" + view_kind + R"(",")" + name + R"(",)" +
           selector_range + "," + safety + "," + composes + "," + bem_suffix + "]";
    return;
  }
  out += R"({"name":")" + selector_name + R"(","viewKind":")" + view_kind +
         R"(","canonicalName":")" + name + R"(","range":)" + selector_range;
  if (safety != "null") out += R"(,"nestedSafety":)" + safety;
  if (composes != "null") out += R"(,"composes":)" + composes;
  if (bem_suffix != "null") out += R"(,"bemSuffix":)" + bem_suffix;
  out += '}';
}

// Selector `index` of style `style` of a composing design system: canonical,
// and every third composes the next class name from the next style.
inline void append_composing_selector(std::string& out, std::size_t style, std::size_t index,
                                      const InputScale& scale) {
  const std::string name = class_name(index);
  out += R"({"name":")" + name + R"(","viewKind":"canonical","canonicalName":")" + name +
         R"(","range":)" + range(index + 1, 0, name.size() + 1, false);
  if (index % 3 == 0) {
    out += R"(,"composes":[{"classNames":[")" +
           class_name((index + 1) % scale.selectors_per_style) + R"("],"from":"./s)" +
           number((style + 1) % scale.styles) + R"(.module.scss"}])";
  }
  out += '}';
}

// Every other style document is written positionally, as callers that keep
// records as tuples hand them over.
inline void append_style(std::string& out, std::size_t style, const InputScale& scale) {
  const bool is_positional = style % 2 == 1;
  out += R"({"filePath":")" + style_path(style) + '"';
  if (style % 3 == 0) out += R"(,"source":".btn-0 { color: red; }")";
  out += is_positional ? R"(,"document":[[)" : R"(,"document":{"selectors":[)";
  for (std::size_t index = 0; index < scale.selectors_per_style; ++index) {
    if (index > 0) out += ',';
    if (scale.is_composing_design_system) {
      append_composing_selector(out, style, index, scale);
    } else {
      append_selector(out, index, is_positional);
    }
  }
  out += is_positional ? "]]}" : "]}}";
}

// The facts of kind number `kind`: exact, finite set, constrained (five
// constraint kinds in turn), top and unknown.
inline std::string facts(std::size_t fact, std::size_t kind, const InputScale& scale) {
  const std::size_t names = scale.selectors_per_style;
  switch (kind) {
  case 0:
  case 1:
    return R"({"kind":"exact","values":[")" + class_name(fact % names) + R"("]})";
  case 2:
  case 3:
    return R"({"kind":"finiteSet","values":[")" + class_name(fact % names) + R"(",")" +
           class_name((fact + 1) % names) + R"(",")" + class_name((fact + 7) % names) +
           R"("],"provenance":"union"})";
  case 4:
  case 5:
  case 6: {
    constexpr std::string_view CONSTRAINTS[] = {
        R"("constraintKind":"prefix","prefix":"btn-")",
        R"("constraintKind":"suffix","suffix":"-1","minLen":3)",
        R"("constraintKind":"prefixSuffix","prefix":"card-","suffix":"1","maxLen":12)",
        R"("constraintKind":"charInclusion","charMust":"-","charMay":"abcdilmnorstv-0123456789",)"
        R"("mayIncludeOtherChars":false)",
        R"("constraintKind":"composite","prefix":"nav","charMust":"-",)"
        R"("mayIncludeOtherChars":true)"};
    return R"({"kind":"constrained",)" + std::string(CONSTRAINTS[fact / 10 % 5]) + "}";
  }
  case 7:
  case 8:
    return R"({"kind":"top"})";
  default:
    return R"({"kind":"unknown","provenance":"import"})";
  }
}

// A graph of three blocks: entry, a branch assigning facts, and the exit
// that concatenates them.
inline std::string control_flow_graph(std::size_t fact, const InputScale& scale) {
  return R"({"entryBlockId":"b0","blocks":[)"
         R"({"id":"b0","kind":"entry","transferKind":"assignFacts",)"
         R"("successorBlockIds":["b1","b2"],)"
         R"("boundaryEffect":"none"},)"
         R"({"id":"b1","kind":"assign","transferKind":"assignFacts","successorBlockIds":["b2"],)"
         R"("symbolOrdinal":)" +
         number(fact % 13) +
         R"(,"variableName":"cls","expressionKind":"literal","boundaryEffect":"none","facts":)" +
         facts(fact, 0, scale) +
         R"(},{"id":"b2","kind":"exit","transferKind":"concatFacts","successorBlockIds":[],)"
         R"("boundaryEffect":"concatInsideToken"}]})";
}

inline void append_type_fact(std::string& out, std::size_t fact, const InputScale& scale) {
  const std::size_t expressions = scale.sources * scale.expressions_per_source;
  const std::size_t expression = expressions == 0 ? fact : fact % expressions;
  const std::size_t source = expression / scale.expressions_per_source;
  out += R"({"filePath":")" + source_path(source) + R"(","expressionId":")" +
         expression_id(source, expression % scale.expressions_per_source) + R"(","facts":)" +
         facts(fact, fact % 10, scale);
  // A tenth of the facts, spread over every kind, carry a graph; the keys
  // stay distinct while facts do not outnumber expressions.
  if (fact / 10 % 10 == fact % 10)
    out += R"(,"controlFlowGraph":)" + control_flow_graph(fact, scale);
  out += '}';
}

}  // namespace detail

/// An engine input of `scale`, compact, with a type fact for each expression
/// in turn and control-flow graphs under distinct keys.
inline std::string generate_engine_input(const InputScale& scale) {
  std::string out =
      R"({"version":"bench-1","workspace":{"root":"/repo","classnameTransform":"camelCase",)"
      R"("settingsKey":"cssModules"},"sources":[)";
  for (std::size_t source = 0; source < scale.sources; ++source) {
    if (source > 0) out += ',';
    detail::append_source(out, source, scale);
  }
  out += R"(],"styles":[)";
  for (std::size_t style = 0; style < scale.styles; ++style) {
    if (style > 0) out += ',';
    detail::append_style(out, style, scale);
  }
  out += R"(],"typeFacts":[)";
  for (std::size_t fact = 0; fact < scale.type_facts; ++fact) {
    if (fact > 0) out += ',';
    detail::append_type_fact(out, fact, scale);
  }
  out += "]}";
  return out;
}

namespace detail {

inline void append_expression_semantics(std::string& out, std::size_t result) {
  const std::string name = class_name(result % 100);
  out += R"({"kind":"expression-semantics","filePath":")" + source_path(result / 20) +
         R"(","queryId":"q)" + number(result) + R"(","payload":{"expressionId":"e)" +
         number(result) + R"(","expressionKind":"conditional","styleFilePath":")" +
         style_path(result % 2000) + R"(","selectorNames":[")" + name +
         R"("],"candidateNames":[")" + name + R"(","card-1"])";
  if (result % 2 == 0) {
    out += R"(,"finiteValues":[")" + name + R"(","card-1"],"valueDomainKind":"finiteSet")";
  } else {
    out +=
        R"(,"valueDomainKind":"constrained","valueConstraintKind":"prefix","valuePrefix":"btn-",)"
        R"("valueMinLen":4,"valueMayIncludeOtherChars":true)";
  }
  if (result % 3 == 0) {
    out += R"(,"valueDomainDerivation":{"schemaVersion":"0","product":"value-domain-derivation",)"
           R"("inputFactKind":"finiteSet","inputValueCount":2,"reducedKind":"finiteSet",)"
           R"("steps":[{"operation":"join","inputKind":"exact","resultKind":"finiteSet",)"
           R"("reason":"two branches"}]})";
    out +=
        R"(,"valueDomainProvenanceTree":{"schemaVersion":"0","product":"value-domain-provenance",)"
        R"("valueKind":"finiteSet","value":{"values":[")" +
        name +
        R"("]},"root":{"operation":"join","resultKind":"finiteSet","reason":"conditional",)"
        R"("children":[{"operation":"literal","resultKind":"exact","detail":")" +
        name + R"(","reason":"string literal","children":[]}]}})";
  }
  out += R"(,"selectorCertainty":"exact","selectorCertaintyShapeKind":"boundedFinite",)"
         R"("selectorCertaintyShapeLabel":"finite of 2","valueCertainty":"inferred",)"
         R"("valueCertaintyShapeKind":"boundedFinite","reason":null}})";
}

inline void append_source_expression_resolution(std::string& out, std::size_t result) {
  out +=
      R"({"kind":"source-expression-resolution","filePath":")" + source_path(result / 20) +
      R"(","queryId":"q)" + number(result) + R"(","payload":{"expressionId":"e)" + number(result) +
      R"(","styleFilePath":")" + style_path(result % 2000) + R"(","selectorNames":[")" +
      class_name(result % 100) +
      R"("],"selectorCertainty":"inferred","selectorConstraintKind":"suffix",)"
      R"("valueCertainty":"inferred","valueCertaintyConstraintKind":"suffix","valueSuffix":"-1",)"
      R"("valueMaxLen":)" +
      number(result % 40 + 3) + R"(,"valueCertaintyReason":"suffix kept"}})";
}

inline void append_selector_usage(std::string& out, std::size_t result) {
  out += R"({"kind":"selector-usage","filePath":")" + style_path(result % 2000) +
         R"(","queryId":"q)" + number(result) + R"(","payload":{"canonicalName":")" +
         class_name(result % 100) + R"(","totalReferences":)" + number(result % 9) +
         R"(,"directReferenceCount":)" + number(result % 5) +
         R"(,"editableDirectReferenceCount":)" + number(result % 3) +
         R"(,"exactReferenceCount":1,"inferredOrBetterReferenceCount":2,"hasExpandedReferences":)" +
         (result % 2 == 0 ? "true" : "false") +
         R"(,"hasStyleDependencyReferences":false,"hasAnyReferences":true}})";
}

inline void append_rewrite_plan(std::string& out, std::size_t plan) {
  const std::string name = class_name(plan % 100);
  out += R"({"target":{"kind":"rename","name":")" + name + R"("},"edits":[)";
  for (std::size_t edit = 0; edit < 2; ++edit) {
    if (edit > 0) out += ',';
    out += R"({"uri":"file:///repo/)" + (edit == 0 ? style_path(plan % 2000) : source_path(plan)) +
           R"(","range":)" + range(plan % 300, 1, 1 + name.size(), false) +
           R"(,"newText":"renamed-)" + name + R"("})";
  }
  out += "]}";
}

}  // namespace detail

/// An engine output of `scale`, compact: query results of the three
/// families in turn, with and without their optional keys, rewrite plans of
/// two edits and a checker report.
inline std::string generate_engine_output(const OutputScale& scale) {
  std::string out = R"({"version":"bench-1","queryResults":[)";
  for (std::size_t result = 0; result < scale.query_results; ++result) {
    if (result > 0) out += ',';
    switch (result % 3) {
    case 0:
      detail::append_expression_semantics(out, result);
      break;
    case 1:
      detail::append_source_expression_resolution(out, result);
      break;
    default:
      detail::append_selector_usage(out, result);
      break;
    }
  }
  out += R"(],"rewritePlans":[)";
  for (std::size_t plan = 0; plan < scale.rewrite_plans; ++plan) {
    if (plan > 0) out += ',';
    detail::append_rewrite_plan(out, plan);
  }
  out += R"(],"checkerReport":{"version":"1","findings":[)";
  for (std::size_t finding = 0; finding < scale.findings; ++finding) {
    if (finding > 0) out += ',';
    out += R"({"code":"unused-selector","file":")" + detail::style_path(finding % 2000) +
           R"(","at":[)" + detail::number(finding % 300) + R"(,2],"message":"the selector )" +
           detail::class_name(finding % 100) + R"( is never used"})";
  }
  out += R"(],"summary":{"errors":0,"warnings":)" + detail::number(scale.findings) + "}}}";
  return out;
}

}  // namespace zavel_bench::engine_input
