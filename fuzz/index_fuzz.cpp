// Fuzz target for the products built on the parse of a whole style sheet: the
// style facts and their summary, the declaration syntax index with its value
// lookups, the style blocks, and the CSS Modules intermediate index with its
// JSON form. The first input byte, modulo 4, picks the dialect (Css, Scss,
// Sass, Less; the parse seeds' "P" to "S" and the lex seeds' "0" to "3" both
// read that way); the rest is the source, any bytes at all. Besides crashes,
// sanitizer reports and exceptions (nothing here catches one, so it stops the
// run at the throw), a finding is any break of what readers of the products
// rely on:
//   - every byte span a record carries lies inside the source
//     (start <= end <= size);
//   - a value lookup answers with a text of the source, and answers nothing
//     at the end of the source, which no span holds;
//   - the declarations without the nested ones are the full index's
//     declarations with those left out;
//   - when the source is well-formed UTF-8, the text JSON of the intermediate
//     index reads back as the value `to_json` gives.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz index-fuzz
//   build-fuzz/fuzz/index-fuzz build-fuzz/fuzz/index-corpus fuzz/seeds/index fuzz/seeds/parse \
//     -max_len=8192 -timeout=10 -max_total_time=600 -artifact_prefix=build-fuzz/fuzz/
// New inputs go to the first directory (build-fuzz/fuzz/index-corpus, made by the build),
// crashing inputs next to the binary; the seed directories are only read.
#include "invariants.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product.hpp"
#include "zavel-parser/src/public_product/index_records.hpp"
#include "zavel-parser/src/public_product/intermediate_index.hpp"
#include "zavel-parser/src/public_product/style_blocks.hpp"
#include "zavel-parser/src/public_product/syntax_index.hpp"
#include "zavel-parser/src/summaries.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using zavel_parser::public_product::ParserIndexSummaryV0;
using zavel_parser::public_product::StyleBlock;
using zavel_parser::public_product::syntax_index::ParserDeclarationSyntaxFactV0;
using zavel_parser::public_product::syntax_index::ProductSyntaxIndexV0;
using zavel_parser::spans::ParserByteSpanV0;

constexpr const char* TARGET = "index-fuzz";

void check_span(std::string_view what, std::string_view source, uint64_t start, uint64_t end) {
  if (start <= end && end <= source.size()) return;
  std::fprintf(stderr, "%s: %.*s span %llu..%llu lies outside the source (%zu bytes)\n", TARGET,
               static_cast<int>(what.size()), what.data(), static_cast<unsigned long long>(start),
               static_cast<unsigned long long>(end), source.size());
  std::abort();
}

void check_span(std::string_view what, std::string_view source, ParserByteSpanV0 span) {
  check_span(what, source, span.start, span.end);
}

void check_facts(std::string_view source, const zavel_parser::facts::ParsedStyleFacts& facts) {
  zavel_parser::facts::for_each_fact_list(facts, [&](std::size_t, std::string_view name,
                                                     const auto& list) {
    for (const auto& fact : list) {
      // The @value import edges carry three spans; every other fact one,
      // as `start` and `end`.
      if constexpr (requires { fact.start; }) {
        check_span(name, source, fact.start, fact.end);
      } else {
        check_span("@value import local name", source, fact.local_start, fact.local_end);
        check_span("@value import imported name", source, fact.imported_start, fact.imported_end);
        check_span("@value import binding", source, fact.binding_start, fact.binding_end);
      }
    }
  });
}

// A lookup trims a slice of the source, so whatever it answers is source text.
void check_lookup_answer(const char* what, std::string_view source,
                         const std::optional<std::string>& answer) {
  if (answer && source.find(*answer) == std::string_view::npos) {
    std::fprintf(stderr, "%s: %s answered \"%s\", which is not in the source\n", TARGET, what,
                 answer->c_str());
    std::abort();
  }
}

bool equal_but_for_source_order(ParserDeclarationSyntaxFactV0 fact,
                                const ParserDeclarationSyntaxFactV0& other) {
  fact.source_order = other.source_order;
  return fact == other;
}

void check_syntax_index(std::string_view source, const zavel_parser::parse::ParseResult& result) {
  const ProductSyntaxIndexV0 index = ProductSyntaxIndexV0::from_parse(source, result);
  for (const auto& entry : index.css_module_values) {
    check_span("@value rule", source, entry.rule_span);
    if (entry.value_span) check_span("@value value", source, *entry.value_span);
    check_lookup_answer("css_module_value_text", source,
                        index.css_module_value_text(source, entry.rule_span.start));
  }
  for (ParserByteSpanV0 span : index.sass_forward_rule_spans) check_span("@forward", source, span);
  for (ParserByteSpanV0 span : index.keyframes_rule_spans) check_span("keyframes", source, span);
  for (ParserByteSpanV0 span : index.sass_callable_parameter_spans)
    check_span("parameter list", source, span);
  for (const ParserDeclarationSyntaxFactV0& declaration : index.declarations) {
    check_span("declaration", source, declaration.byte_span);
    check_span("declaration value", source, declaration.value_byte_span);
    check_lookup_answer("declaration_value_text", source,
                        index.declaration_value_text(source, declaration.byte_span.start));
  }
  if (index.css_module_value_text(source, source.size()) ||
      index.declaration_value_text(source, source.size())) {
    zavel_fuzz::fail(TARGET, "a value lookup answered at the end of the source");
  }

  // Leaving out the nested declarations must not change the others, except
  // for their position in the list.
  const std::vector<ParserDeclarationSyntaxFactV0> outer =
      ProductSyntaxIndexV0::declarations_from_parse(source, result);
  auto next = index.declarations.begin();
  for (const ParserDeclarationSyntaxFactV0& declaration : outer) {
    while (next != index.declarations.end() && !equal_but_for_source_order(declaration, *next))
      ++next;
    if (next == index.declarations.end())
      zavel_fuzz::fail(TARGET, "declarations_from_parse gave a declaration from_parse lacks");
    ++next;
  }
}

void check_style_blocks(std::string_view source, const zavel_parser::parse::ParseResult& result) {
  const zavel_parser::public_product::SourceLineIndex line_index(source);
  const zavel_parser::public_product::StyleBlockList list =
      zavel_parser::public_product::style_blocks::collect_style_blocks_from_cst(source, line_index,
                                                                                result);
  for (const StyleBlock& block : list.blocks) {
    check_span("style block target", source, block.target_span);
    check_span("style block", source, block.block_span);
    check_span("style block body", source, block.body_span);
    if (block.wrapper_chain > list.links.size())
      zavel_fuzz::fail(TARGET, "a style block names a wrapper chain its list lacks");
  }
  for (const auto& meta : list.metas) {
    check_span("metadata block target", source, meta.target_span);
    if (meta.rule >= list.blocks.size() ||
        meta.branch >= list.blocks[meta.rule].selector_names.size())
      zavel_fuzz::fail(TARGET, "a metadata block names a branch its list lacks");
  }
  for (const auto& link : list.links) {
    check_span("style block wrapper", source, link.at_rule.byte_span);
    if (link.parent > list.links.size())
      zavel_fuzz::fail(TARGET, "a wrapper chain names an entry its list lacks");
  }
}

// The records nest their spans at many depths; every one of them is written
// under a key that ends in "yteSpan" ("byteSpan", "ruleByteSpan", ...).
void check_json_spans(std::string_view source, const nlohmann::ordered_json& value) {
  if (value.is_array()) {
    for (const nlohmann::ordered_json& element : value) check_json_spans(source, element);
    return;
  }
  if (!value.is_object()) return;
  for (const auto& [key, member] : value.items()) {
    if (std::string_view(key).ends_with("yteSpan")) {
      check_span(key.c_str(), source, member.at("start").get<uint64_t>(),
                 member.at("end").get<uint64_t>());
    } else {
      check_json_spans(source, member);
    }
  }
}

void check_intermediate_index(std::string_view source, zavel_syntax::StyleDialect dialect) {
  const ParserIndexSummaryV0 summary =
      zavel_parser::public_product::summarize_css_modules_intermediate(source, dialect);
  const nlohmann::ordered_json tree = zavel_parser::public_product::to_json(summary);
  check_json_spans(source, tree);

  // The index only slices the source, so its texts are as well-formed as the
  // source is; from a malformed source the text may well not read back.
  if (zavel_syntax::utf8::find_ill_formed(source)) return;
  json_writer::TextWriter text(json_writer::Layout::Pretty);
  zavel_parser::public_product::write_json(text, summary);
  const nlohmann::ordered_json read_back =
      nlohmann::ordered_json::parse(text.text(), nullptr, /*allow_exceptions=*/false);
  if (read_back.is_discarded()) zavel_fuzz::fail(TARGET, "the index's JSON text does not parse");
  if (read_back != tree) zavel_fuzz::fail(TARGET, "the index's JSON text differs from to_json");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto dialect = static_cast<zavel_syntax::StyleDialect>(data[0] % 4);
  const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);

  zavel_parser::facts::ParsedStyleFacts facts =
      zavel_parser::parse::collect_style_facts(source, dialect);
  check_facts(source, facts);
  zavel_parser::summaries::summarize_zavel_parser_style_facts_from_facts(std::move(facts));

  const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(source, dialect);
  check_syntax_index(source, result);
  check_style_blocks(source, result);
  check_intermediate_index(source, dialect);
  return 0;
}
