/*
 * Reads the `:export` and `:import` blocks of a sheet and derives four results from them: distinct
 * name and source facts, import edges, export edges, and the plain text of exported values. Every
 * collector takes the same path: block nodes give flat token lists, those give headers, and a
 * header's block gives entries of a name and a colon. The callback for an entry returns the index
 * where the scan goes on. Facts are deduplicated through a key set, while edges and values are
 * appended as they are met.
 */
#include "zavel-parser/src/facts/icss.hpp"

#include "zavel-parser/src/facts/scan.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>

namespace zavel_parser::facts::icss {
namespace {

using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;

// One `:export` or `:import` header of a token list.
struct IcssHeader {
  bool is_import = false;
  std::size_t word = 0;  // the `export` or `import` identifier
  // The opener and closer of its block; none when the block is missing or
  // not closed.
  std::optional<std::pair<std::size_t, std::size_t>> block;
};

// Calls `visit` with every header of `tokens`: a colon followed by the word
// `export` or `import`. The whole list is scanned, so a header nested in
// another's block is found too.
template <class Visit>
void for_each_icss_header(std::span<const lex::Token> tokens, Visit&& visit) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != SyntaxKind::Colon) continue;
    const std::size_t word = scan::next_significant(tokens, i + 1);
    // `next_significant` gives the list length when nothing significant is left, so that test has
    // to come before the token is read.
    if (word == tokens.size() || tokens[word].kind != SyntaxKind::Ident) continue;
    const CssKeywordText text(tokens[word].text());
    const bool is_import = text.equals("import");
    // Other words after a colon, such as `hover` in `:hover`, end here.
    if (!is_import && !text.equals("export")) continue;
    visit(IcssHeader{
        .is_import = is_import,
        .word = word,
        .block = syntax_helpers::find_block_after_header(tokens, word + 1, tokens.size()),
    });
  }
}

// Calls `visit(name, colon)` with every entry of the block (open, close): a
// name token followed by a colon. `visit` returns the index at which the
// scan goes on, past the entry's colon.
template <class Visit>
void for_each_icss_entry(std::span<const lex::Token> tokens,
                         std::pair<std::size_t, std::size_t> block, Visit&& visit) {
  const auto [open, close] = block;
  // Both braces are left out of the range. The step is one token unless an entry is found, so in
  // `a b: c` the name `a` is passed over, because `b` and not a colon follows it, and `b` becomes
  // the entry.
  for (std::size_t i = open + 1; i < close;) {
    if (!css_modules::is_css_module_name_token(tokens[i])) {
      ++i;
      continue;
    }
    const std::size_t colon = scan::next_significant(tokens, i + 1);
    // Comparing with `close` also covers the list length that `next_significant` returns at the
    // end, so the token is read only at an index inside the block.
    if (colon >= close || tokens[colon].kind != SyntaxKind::Colon) {
      ++i;
      continue;
    }
    const std::size_t resume = visit(i, colon);
    // An index at or before the colon could make the loop meet the same entry again without end.
    // Stopping on the `;` itself is fine, since that is no name token and the next round steps
    // over it.
    assert(resume > colon && "an entry's scan resumes after its colon");
    i = resume;
  }
}

// Where the scan resumes after an import entry, or after the name of an
// export entry whose value is not read.
std::size_t entry_statement_end(std::span<const lex::Token> tokens, std::size_t colon) {
  // The result is at least `colon + 1`, which keeps the entry scan moving even for an empty value.
  return css_modules::css_module_value_statement_end(tokens, colon + 1);
}

// The end of the value of the export entry with its colon at `colon`: the
// value never reaches past its block.
std::size_t export_value_end(std::span<const lex::Token> tokens, std::size_t colon,
                             std::size_t close) {
  // A parenthesis left open in the value can hide the closing brace from the statement scan, which
  // then runs on past the block; the minimum cuts it back to `close`. As the colon lies before
  // `close`, the result is still greater than `colon`.
  return std::min(close, entry_statement_end(tokens, colon));
}

// The imported name of the import entry with its colon at `colon`.
std::optional<std::size_t> import_remote_name_index(std::span<const lex::Token> tokens,
                                                    std::size_t colon, std::size_t close) {
  const std::size_t remote = scan::next_significant(tokens, colon + 1);
  // Only the first significant token of the value counts: `a: b` gives `b`, while `a: "b"` gives
  // none. With an empty value before the brace, `remote` is `close` itself and the bound rejects
  // it.
  if (remote < close && css_modules::is_css_module_name_token(tokens[remote])) return remote;
  return std::nullopt;
}

// The path token of the import header whose word is at `word`: the name or
// string in the parenthesis after it.
std::optional<std::size_t> import_source_index(std::span<const lex::Token> tokens,
                                               std::size_t word) {
  // Only the first significant token inside the parenthesis is looked at; neither the tokens after
  // it nor the closing parenthesis are checked.
  const std::size_t paren = scan::next_significant(tokens, word + 1);
  if (paren == tokens.size() || tokens[paren].kind != SyntaxKind::LeftParen) return std::nullopt;
  const std::size_t source = scan::next_significant(tokens, paren + 1);
  if (source == tokens.size()) return std::nullopt;
  const SyntaxKind kind = tokens[source].kind;
  if (kind == SyntaxKind::Ident || kind == SyntaxKind::String || kind == SyntaxKind::Url) {
    return source;
  }
  return std::nullopt;
}

// Calls `visit` with the token list of every ICSS block node of the sheet, in
// document order.
template <class Visit>
void for_each_icss_block(std::string_view source, const parse::ParseResult& result,
                         const scan::TokenCensus& census, Visit&& visit) {
  // A block holds the word of its header.
  const std::vector<uint32_t>& words = census.icss_words;
  // A sheet without either word is done here, before the tree is walked or a token list is built.
  if (words.empty()) return;
  const std::vector<parse::SyntaxTokenView>& views = result.token_views();
  // One buffer serves all the blocks, so the span passed to `visit` holds only during that call,
  // and whatever a collector keeps must be copied out of it.
  std::vector<lex::Token> tokens;
  scan::walk_nodes_holding(result, words, [&](const scan::WalkedNode& node) {
    if (node.is(SyntaxKind::CssModuleExportBlock) || node.is(SyntaxKind::CssModuleImportBlock)) {
      scan::tokens_in_range(source, views, node.range, tokens);
      visit(std::span<const lex::Token>(tokens));
    }
    return true;
  });
}

// Calls `visit(tokens, name, colon, value_end)` with every export entry of the
// sheet.
template <class Visit>
void for_each_export_entry(std::string_view source, const parse::ParseResult& result,
                           const scan::TokenCensus& census, Visit&& visit) {
  for_each_icss_block(source, result, census, [&](std::span<const lex::Token> tokens) {
    for_each_icss_header(tokens, [&](const IcssHeader& header) {
      // Entries need both braces, so a header whose block is missing or not closed gives none.
      if (header.is_import || !header.block) return;
      const std::size_t close = header.block->second;
      for_each_icss_entry(tokens, *header.block, [&](std::size_t name, std::size_t colon) {
        const std::size_t value_end = export_value_end(tokens, colon, close);
        visit(tokens, name, colon, value_end);
        // Going on at the end of the value keeps names inside the value from being taken for
        // entries of their own.
        return value_end;
      });
    });
  });
}

void push_token_fact(std::vector<ParsedIcssFact>& facts, IcssFactKeySet& seen,
                     ParsedIcssFactKind kind, const lex::Token& token) {
  push_icss_fact(facts, seen, kind, std::string(token.text()), token.range.start, token.range.end);
}

constexpr std::string_view WHITE_SPACE = " \t\n\r\f";

std::string_view trim_white_space(std::string_view text) {
  const std::size_t first = text.find_first_not_of(WHITE_SPACE);
  // Text that is empty or all white space must leave here, because `substr` throws when its start
  // is `npos`. For " red " the line below has `first` 1 and a last index of 3, so it takes 3 + 1 -
  // 1 = 3 characters.
  if (first == std::string_view::npos) return text.substr(text.size());
  return text.substr(first, text.find_last_not_of(WHITE_SPACE) + 1 - first);
}

}  // namespace

// The span is part of the key, so one name written at two places gives two facts, and only a
// repeat at the same place with the same kind is dropped.
void push_icss_fact(std::vector<ParsedIcssFact>& facts, IcssFactKeySet& seen,
                    ParsedIcssFactKind kind, std::string name, uint32_t start, uint32_t end) {
  css_modules::push_unique_fact(facts, seen, kind, std::move(name), start, end);
}

// Takes a census for this one call; a caller that runs several collectors on the same parse can
// take it once and use the overloads that accept it.
std::vector<ParsedIcssFact> collect_icss_facts_from_cst(std::string_view source,
                                                        const parse::ParseResult& result) {
  return collect_icss_facts_from_cst(source, result, scan::take_census(source, result));
}

std::vector<ParsedIcssFact> collect_icss_facts_from_cst(std::string_view source,
                                                        const parse::ParseResult& result,
                                                        const scan::TokenCensus& census) {
  std::vector<ParsedIcssFact> facts;
  // The same entry can be met twice: in `:export { :export { a: b } }` the flat scan of the outer
  // block reaches `a`, and the inner header then reaches it again. The key set keeps one fact.
  IcssFactKeySet seen;
  for_each_icss_block(source, result, census, [&](std::span<const lex::Token> tokens) {
    for_each_icss_header(tokens, [&](const IcssHeader& header) {
      if (header.is_import) {
        // The path is read before the block is tested, so an import header without a closed block
        // still gives its source.
        if (const std::optional<std::size_t> path = import_source_index(tokens, header.word)) {
          const lex::Token& token = tokens[*path];
          // The name loses its quotes but the range stays that of the whole token: `"./a.css"`
          // gives a name of 7 characters and a range of 9 bytes.
          push_icss_fact(facts, seen, ParsedIcssFactKind::ImportSource,
                         std::string(css_modules::trim_css_module_source_quotes(token.text())),
                         token.range.start, token.range.end);
        }
      }
      if (!header.block) return;
      const std::size_t close = header.block->second;
      for_each_icss_entry(tokens, *header.block, [&](std::size_t name, std::size_t colon) {
        if (!header.is_import) {
          push_token_fact(facts, seen, ParsedIcssFactKind::ExportName, tokens[name]);
        } else {
          // The local name is recorded even when no remote name follows, as in `a: ;`, whereas an
          // import edge needs both.
          push_token_fact(facts, seen, ParsedIcssFactKind::ImportLocalName, tokens[name]);
          if (const auto remote = import_remote_name_index(tokens, colon, close)) {
            push_token_fact(facts, seen, ParsedIcssFactKind::ImportRemoteName, tokens[*remote]);
          }
        }
        return entry_statement_end(tokens, colon);
      });
    });
  });
  return facts;
}

std::vector<ParsedIcssImportEdgeFact>
collect_icss_import_edge_facts_from_cst(std::string_view source, const parse::ParseResult& result) {
  return collect_icss_import_edge_facts_from_cst(source, result, scan::take_census(source, result));
}

// An edge needs a closed block, a path, a local name and a remote name; if one is missing, nothing
// is pushed. `:import("./a.css") { x: y }` gives local name `x`, remote name `y` and source
// `./a.css`, with the range of `x`.
std::vector<ParsedIcssImportEdgeFact>
collect_icss_import_edge_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                        const scan::TokenCensus& census) {
  std::vector<ParsedIcssImportEdgeFact> edges;
  for_each_icss_block(source, result, census, [&](std::span<const lex::Token> tokens) {
    for_each_icss_header(tokens, [&](const IcssHeader& header) {
      if (!header.is_import || !header.block) return;
      const std::optional<std::size_t> path = import_source_index(tokens, header.word);
      if (!path) return;
      const std::string_view import_path =
          css_modules::trim_css_module_source_quotes(tokens[*path].text());
      const std::size_t close = header.block->second;
      for_each_icss_entry(tokens, *header.block, [&](std::size_t name, std::size_t colon) {
        if (const auto remote = import_remote_name_index(tokens, colon, close)) {
          edges.push_back({.local_name = std::string(tokens[name].text()),
                           .remote_name = std::string(tokens[*remote].text()),
                           .source = std::string(import_path),
                           .start = tokens[name].range.start,
                           .end = tokens[name].range.end});
        }
        return entry_statement_end(tokens, colon);
      });
    });
  });
  return edges;
}

std::vector<ParsedIcssExportEdgeFact>
collect_icss_export_edge_facts_from_cst(std::string_view source, const parse::ParseResult& result) {
  return collect_icss_export_edge_facts_from_cst(source, result, scan::take_census(source, result));
}

std::vector<ParsedIcssExportEdgeFact>
collect_icss_export_edge_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                        const scan::TokenCensus& census) {
  std::vector<ParsedIcssExportEdgeFact> edges;
  for_each_export_entry(source, result, census,
                        [&](std::span<const lex::Token> tokens, std::size_t name, std::size_t colon,
                            std::size_t value_end) {
                          std::vector<std::string> references =
                              css_modules::collect_css_module_value_definition_edge_names(
                                  tokens, colon + 1, value_end);
                          // Values that use no names, such as `1px` or the keyword `red`, leave
                          // the list empty and give no edge.
                          if (references.empty()) return;
                          // The edge runs from the name to the last token of the value. In `a:b;`
                          // the colon is token 1 and `value_end` is 3, so the end comes from token
                          // 2, the `b`. For an empty value the index would fall on the colon,
                          // which is still inside the list.
                          edges.push_back({.name = std::string(tokens[name].text()),
                                           .references = std::move(references),
                                           .start = tokens[name].range.start,
                                           .end = tokens[value_end - 1].range.end});
                        });
  return edges;
}

// Unlike the export edges, each entry gives a value here, with empty text when nothing stands
// after the colon. A name exported twice appears twice, in the order met.
std::vector<IcssExportValue> collect_icss_export_values_from_cst(std::string_view source,
                                                                 const parse::ParseResult& result) {
  std::vector<IcssExportValue> values;
  for_each_export_entry(source, result, scan::take_census(source, result),
                        [&](std::span<const lex::Token> tokens, std::size_t name, std::size_t colon,
                            std::size_t value_end) {
                          std::string text;
                          // All tokens are joined, not just the significant ones, so spacing
                          // within the value is kept and only its two ends are trimmed.
                          for (std::size_t i = colon + 1; i < value_end; ++i) {
                            text += tokens[i].text();
                          }
                          values.push_back({.name = std::string(tokens[name].text()),
                                            .value = std::string(trim_white_space(text))});
                        });
  return values;
}

}  // namespace zavel_parser::facts::icss
