// What the language server keeps of every open style document besides its
// text: a summary of the names it declares and the modules it uses, computed
// from the document's own parse alone (no other file, no memoized database),
// and the records of its hover candidates.
#pragma once

#include "zavel-parser/src/spans.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_parser::facts {
struct ParsedStyleFacts;
}

namespace zavel_syntax {
enum class StyleDialect : uint8_t;
}

namespace zavel_query::style::document_summary {

/// The summary of one style document. Name lists keep the fact order and
/// repeats; the module source lists are sorted byte-wise and distinct.
struct ZavelQueryStyleDocumentSummaryV0 {
  std::string_view language = "css";  // "css", "scss", "sass" or "less", of the path's dialect
  std::vector<std::string> selector_names{};  // class selectors only
  std::vector<std::string> custom_property_decl_names{};
  std::vector<std::string> custom_property_ref_names{};
  std::vector<std::string> sass_module_use_sources{};  // "@use" and "@import"
  std::vector<std::string> sass_module_forward_sources{};
  uint64_t diagnostic_count = 0;  // the parse's errors
  bool operator==(const ZavelQueryStyleDocumentSummaryV0&) const = default;
};

/// One place of a style document that hover, definition and completion
/// answer for.
struct ZavelQueryStyleHoverCandidateV0 {
  std::string_view kind{};  // "selector", "customPropertyDeclaration", ...
  std::string name{};
  zavel_parser::spans::ParserRangeV0 range{};
  std::string_view source{};  // the fact family it came from
  std::optional<std::string> namespace_name{};
  bool operator==(const ZavelQueryStyleHoverCandidateV0&) const = default;
};

/// Every hover candidate of one document, in the order they were found.
struct ZavelQueryStyleHoverCandidatesV0 {
  std::string_view language = "css";
  std::vector<ZavelQueryStyleHoverCandidateV0> candidates{};
  bool operator==(const ZavelQueryStyleHoverCandidatesV0&) const = default;
};

/// The summary of `text`, read in the dialect of `path`'s ending (see
/// `zavel_syntax::dialect_for_path`). Never fails: a text that does not parse
/// counts its errors and lists what the recovered tree still shows.
ZavelQueryStyleDocumentSummaryV0 summarize_zavel_query_style_document(std::string_view path,
                                                                      std::string_view text);

/// The same summary from the facts of a text already read in `dialect`, for
/// a caller that parsed it once for more than the summary; takes the names
/// out of `facts`.
ZavelQueryStyleDocumentSummaryV0
summarize_zavel_query_style_document_from_facts(zavel_syntax::StyleDialect dialect,
                                                zavel_parser::facts::ParsedStyleFacts facts);

/// The records' JSON objects, each opening with "schemaVersion" and
/// "product".
void write_json(json_writer::JsonSink& sink, const ZavelQueryStyleDocumentSummaryV0& summary);
void write_json(json_writer::JsonSink& sink, const ZavelQueryStyleHoverCandidateV0& candidate);
void write_json(json_writer::JsonSink& sink, const ZavelQueryStyleHoverCandidatesV0& candidates);

/// The summary's object without its two header keys, as the language
/// server's state record nests it in a document.
void write_json_without_header(json_writer::JsonSink& sink,
                               const ZavelQueryStyleDocumentSummaryV0& summary);

}  // namespace zavel_query::style::document_summary
