/*
 * Turns one style source into a summary of its dependencies, asset references, chunks and
 * transform passes. The source is read twice: parsed facts give the edges and the required passes,
 * and the lowered transform IR gives the asset URLs. The chunk plan is built from both lists, so
 * it comes after them. The passes are then sorted and handed to the caller's planner, and the
 * summary's flags are read from that same pass list. The path helpers at the top work on text
 * alone and serve both asset resolution and callers that look for imported files. Results own
 * their strings, so none of them depends on the input text staying alive.
 */
#include "zavel-bundler/src/source_summary.hpp"

#include "base/src/enum_text.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace zavel_bundler::source_summary {

namespace facts = zavel_parser::facts;
namespace keyword = zavel_syntax::keyword;
namespace utf8 = zavel_syntax::utf8;
using zavel_syntax::StyleDialect;

std::string_view transform_bundle_edge_kind_name(TransformBundleEdgeKind kind) {
  return base::enum_text(kind);
}

std::string_view transform_bundle_chunk_kind_name(TransformBundleChunkKind kind) {
  return base::enum_text(kind);
}

std::string_view transform_bundle_asset_url_kind_name(TransformBundleAssetUrlKind kind) {
  return base::enum_text(kind);
}

// -- Paths ---------------------------------------------------------------------

namespace {

// The directory part of `path`: everything before its last component, "/"
// for a component right under the root, empty when there is none.
std::string_view parent_directory(std::string_view path) {
  // Trailing slashes are not a component of their own: "a/b/" is cut to "a/b" and gives "a". The
  // loop stops at one character so that the root "/" keeps its slash and is its own parent.
  std::size_t end = path.size();
  while (end > 1 && path[end - 1] == '/') --end;
  const std::size_t slash = path.substr(0, end).rfind('/');
  if (slash == std::string_view::npos) return {};
  // Returning an empty text for "/a.css" would lose the root, and a name joined onto it would turn
  // into a relative path.
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

// `rest` joined onto `directory`; an absolute `rest` replaces it.
std::string join_path(std::string_view directory, std::string_view rest) {
  // The empty-directory case also protects the call to back() below, which needs a non-empty
  // string.
  if (directory.empty() || (!rest.empty() && rest.front() == '/')) return std::string(rest);
  std::string joined(directory);
  // The root already ends in a slash, so "/" and "img" join to "/img" rather than "//img".
  if (joined.back() != '/') joined.push_back('/');
  joined.append(rest);
  return joined;
}

// The last component of a normalised path, or none for an empty path, the
// root and "..".
std::optional<std::string_view> file_name(std::string_view path) {
  // Unlike in parent_directory, the trimming may reach zero here. The root "/" then leaves an
  // empty name, which is reported as none.
  std::size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  const std::size_t slash = path.substr(0, end).rfind('/');
  const std::string_view name =
      path.substr(slash == std::string_view::npos ? 0 : slash + 1,
                  end - (slash == std::string_view::npos ? 0 : slash + 1));
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

// The text after the last "." of the file name; none when the name has no
// ".", or begins with its only one (".scss" names a hidden file).
std::optional<std::string_view> extension(std::string_view path) {
  const std::optional<std::string_view> name = file_name(path);
  if (!name) return std::nullopt;
  // Only the last dot counts, so "card.module.css" gives "css". A name that ends in its dot, such
  // as "card.", gives an empty extension, which is not the same as none: import_path_candidates
  // adds no suffixes to it.
  const std::size_t dot = name->rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

}  // namespace

// Works as a stack of components, each a view into `path`. For "a/../../b", "a" is pushed and
// popped, the second ".." finds nothing to remove and is kept, and the result is "../b". For
// "/a/../../b" that second ".." is dropped, and the result is "/b". A relative path whose
// components all cancel out, such as "a/..", becomes the empty string.
std::string normalize_bundle_path(std::string_view path) {
  const bool rooted = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t at = 0;
  // The bound includes path.size() so that an empty tail after a final slash is still a valid
  // substr call. Once the last component is read, `at` becomes size() + 1 and the loop ends.
  while (at <= path.size()) {
    std::size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(at, slash - at);
    // Advances before the `continue` statements below; a skipped component would otherwise be read
    // again forever.
    at = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A kept ".." must not be removed by the next one, or "../../x" would shrink to "x".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        // Nothing to climb out of: a relative path keeps its leading "..",
        // while "/.." is the root itself.
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string normalised = rooted ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) normalised.push_back('/');
    normalised.append(parts[i]);
  }
  // Repair comes last, on the joined text. The splitting above compares only ASCII bytes, which
  // never occur inside a multi-byte UTF-8 sequence, so it does not need repaired input.
  return utf8::replace_ill_formed(std::move(normalised));
}

std::string normalize_zavel_transform_bundle_path(std::string_view path) {
  std::string unified(path);
  // Must run before normalising, which treats a backslash as an ordinary character of a name. With
  // the replacement, "a\..\b.css" becomes "a/../b.css" and then "b.css".
  std::replace(unified.begin(), unified.end(), '\\', '/');
  // Normalising brings no backslash back, so one replacement suffices.
  return normalize_bundle_path(unified);
}

// For a source "src/css/main.css" and the url "../img/x.png", the joined text is
// "src/css/../img/x.png" and the result is "src/img/x.png".
std::string resolve_relative_bundle_asset_path(std::string_view source_path, std::string_view url) {
  return normalize_bundle_path(join_path(parent_directory(source_path), url));
}

// From "src/main.scss", the specifier "theme" has the base "src/theme" and gives seven candidates:
// "src/_theme.sass", "src/_theme.scss", "src/theme", then "src/theme" with ".css", ".less",
// ".sass" and ".scss". With an extension, as in "theme.css", the base is the only candidate.
std::vector<std::string> import_path_candidates(std::string_view importer_path,
                                                std::string_view specifier) {
  const bool absolute = !specifier.empty() && specifier.front() == '/';
  const std::string base = normalize_bundle_path(
      absolute ? std::string(specifier) : join_path(parent_directory(importer_path), specifier));
  std::vector<std::string> candidates{base};
  if (!extension(base)) {
    for (std::string_view suffix : {".css", ".scss", ".sass", ".less"}) {
      candidates.push_back(base + std::string(suffix));
    }
    // A base that is empty, the root or ends in ".." has no file name to put the underscore in
    // front of, so it gets no partial forms.
    if (const std::optional<std::string_view> name = file_name(base)) {
      const std::string partial =
          normalize_bundle_path(join_path(parent_directory(base), "_" + std::string(*name)));
      candidates.push_back(partial + ".scss");
      candidates.push_back(partial + ".sass");
    }
  }
  // std::unique removes only equal neighbours, so the sort has to come first.
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  return candidates;
}

StyleDialect dialect_for_bundle_source_path(std::string_view path) {
  const std::optional<std::string_view> ext = extension(path);
  if (!ext) return StyleDialect::Css;
  // A style sheet's extension is the name of its dialect.
  for (const StyleDialect dialect : {StyleDialect::Scss, StyleDialect::Sass, StyleDialect::Less}) {
    // CSS is missing from the list because the final return already covers it along with every
    // unknown extension.
    if (keyword::CssKeywordText(*ext).equals(zavel_syntax::dialect_name(dialect))) return dialect;
  }
  return StyleDialect::Css;
}

// -- Edges -----------------------------------------------------------------------

namespace {

// Use and forward mean the same in any dialect and return at once. Only an import falls through to
// the second switch, where the dialect decides its kind. Neither switch has a default, which lets
// compiler warnings point out an enumerator added later.
TransformBundleEdgeKind sass_module_edge_kind(facts::ParsedSassModuleEdgeKind kind,
                                              StyleDialect dialect) {
  switch (kind) {
  case facts::ParsedSassModuleEdgeKind::Use:
    return TransformBundleEdgeKind::SassUse;
  case facts::ParsedSassModuleEdgeKind::Forward:
    return TransformBundleEdgeKind::SassForward;
  case facts::ParsedSassModuleEdgeKind::Import:
    break;
  }
  switch (dialect) {
  case StyleDialect::Css:
    return TransformBundleEdgeKind::CssImport;
  case StyleDialect::Less:
    return TransformBundleEdgeKind::LessImport;
  case StyleDialect::Scss:
  case StyleDialect::Sass:
    break;
  }
  return TransformBundleEdgeKind::SassImport;
}

// Numbers the edges that have an import source by their place in the
// source; the list itself keeps collection order.
void assign_import_ordinals(std::vector<TransformBundleEdgeV0>& edges) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (edges[i].import_source) positions.push_back(i);
  }
  // The list index is the last key, so two edges with the same range still have a defined order
  // and are numbered as they were collected.
  std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(edges[a].range_start, edges[a].range_end, a) <
           std::tie(edges[b].range_start, edges[b].range_end, b);
  });
  for (std::size_t place = 0; place < positions.size(); ++place) {
    edges[positions[place]].import_ordinal = static_cast<uint32_t>(place);
  }
}

}  // namespace

std::vector<TransformBundleEdgeV0>
collect_bundle_edges_from_facts(std::string_view source_path, StyleDialect dialect,
                                const facts::ParsedStyleFacts& facts) {
  std::vector<TransformBundleEdgeV0> edges;
  // The returned reference points into `edges` and is valid only until the next call, since
  // emplace_back may reallocate. Each loop below finishes filling its edge before it makes another
  // one.
  const auto edge = [&](TransformBundleEdgeKind kind, std::optional<std::string> import_source,
                        uint32_t start, uint32_t end) -> TransformBundleEdgeV0& {
    return edges.emplace_back(TransformBundleEdgeV0{.kind = kind,
                                                    .source_path = std::string(source_path),
                                                    .import_source = std::move(import_source),
                                                    .range_start = start,
                                                    .range_end = end});
  };
  for (const facts::ParsedSassModuleEdgeFact& fact : facts.sass_module_edges) {
    edge(sass_module_edge_kind(fact.kind, dialect), fact.source, fact.start, fact.end)
        .namespace_name = fact.namespace_name;
  }
  for (const facts::ParsedCssModuleValueImportEdgeFact& fact :
       facts.css_module_value_import_edges) {
    // The range is that of the one binding, and each fact makes its own edge, so names bound at
    // different places are numbered separately.
    TransformBundleEdgeV0& made = edge(TransformBundleEdgeKind::CssModuleValueImport,
                                       fact.import_source, fact.binding_start, fact.binding_end);
    made.local_names = {fact.local_name};
    made.remote_names = {fact.imported_name};
  }
  for (const facts::ParsedCssModuleComposesEdgeFact& fact : facts.css_module_composes_edges) {
    const bool external = fact.kind == facts::ParsedCssModuleComposesEdgeKind::External;
    TransformBundleEdgeV0& made = edge(external ? TransformBundleEdgeKind::CssModuleComposesExternal
                                                : TransformBundleEdgeKind::CssModuleComposesLocal,
                                       fact.import_source, fact.start, fact.end);
    // Composes facts carry whole lists of names, whereas the value and ICSS edges hold exactly one
    // local and one remote name.
    made.local_names = fact.owner_names;
    made.remote_names = fact.target_names;
  }
  for (const facts::ParsedIcssImportEdgeFact& fact : facts.icss_import_edges) {
    TransformBundleEdgeV0& made =
        edge(TransformBundleEdgeKind::IcssImport, fact.source, fact.start, fact.end);
    made.local_names = {fact.local_name};
    made.remote_names = {fact.remote_name};
  }
  // Ordinals rank the edges of all four families against each other, so they can be assigned only
  // after the last loop.
  assign_import_ordinals(edges);
  return edges;
}

// -- Asset URLs ------------------------------------------------------------------

namespace {

// Only the length of this text is used, to step over the opening. That a node starts with it is
// taken from the node's kind and not compared here.
constexpr std::string_view URL_OPENING = "url(";

// The offset of the parenthesis that closes the `url(` whose argument
// starts at `from`, skipping quoted runs with their escapes; none when the
// text ends first.
std::optional<std::size_t> find_url_closing_parenthesis(std::string_view text, std::size_t from) {
  // Holds the quote character that is currently open, or zero outside quotes. In `url("a)b")`,
  // scanning from 4, the parenthesis at 6 lies inside the quotes and is passed over, and the one
  // at 9 is returned.
  char quote = 0;
  for (std::size_t at = from; at < text.size(); ++at) {
    const char c = text[at];
    if (quote != 0) {
      // Steps over the escaped character too, so an escaped quote does not end the run. If the
      // backslash is the last byte, `at` moves past the end and the result is none.
      if (c == '\\') {
        ++at;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ')') {
      return at;
    }
  }
  return std::nullopt;
}

TransformBundleAssetUrlKind classify_asset_url(std::string_view url) {
  const keyword::AsciiLowerCased folded(url);
  const std::string_view lower = folded.view();
  if (lower.starts_with("data:")) return TransformBundleAssetUrlKind::Data;
  if (lower.starts_with("#")) return TransformBundleAssetUrlKind::Fragment;
  if (lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("//")) {
    return TransformBundleAssetUrlKind::External;
  }
  if (lower.starts_with("/")) return TransformBundleAssetUrlKind::AbsolutePath;
  return TransformBundleAssetUrlKind::Relative;
}

std::optional<TransformBundleAssetUrlV0> read_asset_url(std::string_view source_path,
                                                        std::string_view source, uint64_t start,
                                                        uint64_t end) {
  // The order matters: the first two tests place both offsets inside the text before the boundary
  // checks look at them.
  if (start >= end || end > source.size() || !utf8::is_boundary(source, start) ||
      !utf8::is_boundary(source, end)) {
    return std::nullopt;
  }
  // This may lie beyond the node or even beyond the text when the span is shorter than the
  // opening. The search then finds nothing, or a parenthesis past `end`, and the node is rejected
  // before any substr call uses the offset.
  const std::size_t argument_start = std::size_t{start} + URL_OPENING.size();
  const std::optional<std::size_t> closing = find_url_closing_parenthesis(source, argument_start);
  // A parenthesis inside the argument, or one beyond the node, means the
  // node is not the whole `url()` it claims to be.
  if (!closing || *closing + 1 != end) return std::nullopt;
  const std::string_view argument =
      utf8::trim_white_space(source.substr(argument_start, *closing - argument_start));
  if (argument.empty()) return std::nullopt;
  std::string_view url = argument;
  // The length test keeps size() - 2 from wrapping around on a one-character argument. Only the
  // outer pair of quotes goes: `url( "a b.png" )` gives `a b.png`, and escapes inside stay as
  // written.
  if (url.size() >= 2 && (url.front() == '"' || url.front() == '\'') && url.back() == url.front()) {
    url = url.substr(1, url.size() - 2);
  }
  TransformBundleAssetUrlV0 asset{.source_path = std::string(source_path),
                                  .raw_url = std::string(source.substr(start, end - start)),
                                  .normalized_url = std::string(url),
                                  .kind = classify_asset_url(url),
                                  // Within the text, which the parser's spans keep below 4 GiB.
                                  .range_start = static_cast<uint32_t>(start),
                                  .range_end = static_cast<uint32_t>(end)};
  // An absolute path is kept exactly as the URL has it, while a relative one is joined to the
  // source's directory and normalised.
  if (asset.kind == TransformBundleAssetUrlKind::AbsolutePath) {
    asset.resolved_path = asset.normalized_url;
  } else if (asset.kind == TransformBundleAssetUrlKind::Relative) {
    asset.resolved_path = resolve_relative_bundle_asset_path(source_path, url);
  }
  // plan_bundle_code_split_chunks reads this flag to choose the URLs that get a chunk, so
  // external, data and fragment URLs get none.
  asset.bundler_resolution_required = asset.resolved_path.has_value();
  return asset;
}

}  // namespace

std::vector<TransformBundleAssetUrlV0>
collect_transform_ir_bundle_asset_urls(std::string_view source_path,
                                       const zavel_transform_cst::transform_ir::TransformIrV0& ir) {
  using zavel_transform_cst::transform_ir::IrNodeKindV0;
  std::vector<TransformBundleAssetUrlV0> urls;
  for (const zavel_transform_cst::transform_ir::IrNodeV0& node : ir.nodes) {
    if (node.deleted || node.kind != IrNodeKindV0::UrlValue) continue;
    // A URL used twice gives two records, each with its own range; repeats are merged only when
    // the chunks are planned.
    if (std::optional<TransformBundleAssetUrlV0> url =
            read_asset_url(source_path, ir.source, node.start, node.end)) {
      urls.push_back(std::move(*url));
    }
  }
  return urls;
}

// -- Chunks ------------------------------------------------------------------------

std::string sanitize_bundle_chunk_id_part(std::string_view part) {
  // Each decoded character adds exactly one byte, so the reserved size is an upper bound. Runs of
  // "-" are not collapsed: "/src/a  b.css" first becomes "-src-a--b.css" and, after trimming,
  // "src-a--b.css".
  std::string sanitised;
  sanitised.reserve(part.size());
  for (std::size_t at = 0; at < part.size();) {
    const utf8::CodePoint point = utf8::decode(part, at);
    const uint32_t c = point.value;
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_';
    sanitised.push_back(kept ? static_cast<char>(c) : '-');
    at += point.length;
  }
  const std::size_t first = sanitised.find_first_not_of('-');
  // With nothing but "-" there is no first position, and substr would throw on npos.
  if (first == std::string::npos) return {};
  return sanitised.substr(first, sanitised.find_last_not_of('-') + 1 - first);
}

std::string bundle_chunk_id(std::string_view prefix, std::string_view first,
                            std::string_view second) {
  std::string id(prefix);
  // Sanitised parts cannot contain ":", so the separators always mark where each part begins.
  id.push_back(':');
  id.append(sanitize_bundle_chunk_id_part(first));
  id.push_back(':');
  id.append(sanitize_bundle_chunk_id_part(second));
  return id;
}

std::vector<TransformBundleChunkV0>
plan_bundle_code_split_chunks(std::string_view source_path,
                              const std::vector<TransformBundleEdgeV0>& edges,
                              const std::vector<TransformBundleAssetUrlV0>& asset_urls) {
  // `add` fills both lists together, so the entry chunk depends on exactly the chunks that follow
  // it. Whether a chunk is already known is judged by its id alone, and the first one added is
  // kept.
  std::vector<std::string> depends_on;
  std::vector<TransformBundleChunkV0> chunks;
  // Linear searches: a source names few distinct imports and assets.
  const auto add = [&](TransformBundleChunkV0 chunk) {
    // The id is copied here before the chunk may be moved away below.
    if (std::find(depends_on.begin(), depends_on.end(), chunk.chunk_id) == depends_on.end()) {
      depends_on.push_back(chunk.chunk_id);
    }
    const bool known = std::any_of(chunks.begin(), chunks.end(), [&](const auto& existing) {
      return existing.chunk_id == chunk.chunk_id;
    });
    if (!known) chunks.push_back(std::move(chunk));
  };
  for (const TransformBundleEdgeV0& edge : edges) {
    // A composes edge that stays within the file has no import source and so needs no chunk.
    if (!edge.import_source) continue;
    add({.chunk_id = bundle_chunk_id("style", source_path, *edge.import_source),
         .kind = TransformBundleChunkKind::StyleImport,
         .source_path = std::string(source_path),
         .import_source = edge.import_source});
  }
  for (const TransformBundleAssetUrlV0& url : asset_urls) {
    if (!url.bundler_resolution_required) continue;
    add({.chunk_id = bundle_chunk_id("asset", source_path, url.normalized_url),
         .kind = TransformBundleChunkKind::Asset,
         .source_path = std::string(source_path),
         .asset_url = url.normalized_url,
         .resolved_path = url.resolved_path});
  }
  std::stable_sort(depends_on.begin(), depends_on.end());
  std::stable_sort(chunks.begin(), chunks.end(),
                   [](const auto& a, const auto& b) { return a.chunk_id < b.chunk_id; });
  std::vector<TransformBundleChunkV0> planned;
  planned.reserve(chunks.size() + 1);
  // The entry is put in front after sorting, because by id it would land between the others:
  // "asset:" sorts before "entry:" and "style:" after it. For "src/main.css" its id is
  // "entry:src-main.css:src-main.css". The dependency list must already be sorted when it is moved
  // in here.
  planned.push_back({.chunk_id = bundle_chunk_id("entry", source_path, source_path),
                     .kind = TransformBundleChunkKind::Entry,
                     .source_path = std::string(source_path),
                     .resolved_path = std::string(source_path),
                     .depends_on = std::move(depends_on)});
  std::move(chunks.begin(), chunks.end(), std::back_inserter(planned));
  return planned;
}

// -- Passes ------------------------------------------------------------------------

namespace {

// A CSS Module's file name ends in ".module" and a style extension, in any
// letter case; both separators count, whatever the platform.
bool is_css_module_file_name(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  const keyword::AsciiLowerCased name(
      separator == std::string_view::npos ? path : path.substr(separator + 1));
  constexpr std::array<std::string_view, 4> CSS_MODULE_ENDINGS = {".module.css", ".module.scss",
                                                                  ".module.sass", ".module.less"};
  return std::any_of(CSS_MODULE_ENDINGS.begin(), CSS_MODULE_ENDINGS.end(),
                     [&](std::string_view ending) { return name.view().ends_with(ending); });
}

// Sass use and forward and local composition are resolved by evaluation,
// not by inlining another file's text.
bool needs_import_inlining(TransformBundleEdgeKind kind) {
  switch (kind) {
  case TransformBundleEdgeKind::SassUse:
  case TransformBundleEdgeKind::SassForward:
  case TransformBundleEdgeKind::CssModuleComposesLocal:
    return false;
  case TransformBundleEdgeKind::SassImport:
  case TransformBundleEdgeKind::CssImport:
  case TransformBundleEdgeKind::LessImport:
  case TransformBundleEdgeKind::CssModuleValueImport:
  case TransformBundleEdgeKind::CssModuleComposesExternal:
  case TransformBundleEdgeKind::IcssImport:
    return true;
  }
  // Reached only by a value outside the enumerators. Where assertions are disabled, such an edge
  // counts as needing inlining.
  assert(false && "unknown bundle edge kind");
  return true;
}

}  // namespace

std::vector<TransformPassKind>
required_passes_for_source(std::string_view source_path, StyleDialect dialect,
                           const facts::ParsedStyleFacts& facts,
                           const std::vector<TransformBundleEdgeV0>& edges) {
  std::vector<TransformPassKind> passes;
  // The only step that looks at the edges; the others use the dialect, the path and the facts.
  // Each pass is added at most once, however many edges or facts ask for it.
  if (std::any_of(edges.begin(), edges.end(),
                  [](const auto& edge) { return needs_import_inlining(edge.kind); })) {
    passes.push_back(TransformPassKind::ImportInline);
  }
  // Evaluation depends on the dialect alone: an SCSS, Sass or Less source gets it even without any
  // module edge.
  switch (dialect) {
  case StyleDialect::Scss:
  case StyleDialect::Sass:
    passes.push_back(TransformPassKind::ScssModuleEvaluate);
    break;
  case StyleDialect::Less:
    passes.push_back(TransformPassKind::LessModuleEvaluate);
    break;
  case StyleDialect::Css:
    break;
  }
  // Both conditions are needed: a module file without selectors has no class names to hash, and
  // selectors in an ordinary style sheet keep their names.
  if (is_css_module_file_name(source_path) && !facts.selectors.empty()) {
    passes.push_back(TransformPassKind::HashCssModuleClassNames);
  }
  // Counts local and external composition alike. An external one has also asked for import
  // inlining above, so it brings in two passes.
  if (!facts.css_module_composes_edges.empty()) {
    passes.push_back(TransformPassKind::ResolveCssModulesComposes);
  }
  if (!facts.css_module_values.empty() || !facts.css_module_value_import_edges.empty()) {
    passes.push_back(TransformPassKind::ValueResolution);
  }
  return passes;
}

// -- The summary -------------------------------------------------------------------

TransformBundleSourceSummaryV0
summarize_zavel_transform_bundle_from_source(std::string_view source_path, std::string_view source,
                                             StyleDialect dialect,
                                             const TransformPassRuntime& runtime) {
  TransformBundleSourceSummaryV0 summary{.source_path = std::string(source_path),
                                         .dialect = dialect};
  std::vector<TransformPassKind> passes;
  {
    // The facts live only inside this block. The edges hold their own strings, so the facts can be
    // released before the source is lowered to IR.
    const facts::ParsedStyleFacts facts = zavel_parser::parse::collect_style_facts(source, dialect);
    summary.bundle_edges = collect_bundle_edges_from_facts(source_path, dialect, facts);
    // Reads the edges stored on the previous line, so the two calls cannot change places.
    passes = required_passes_for_source(source_path, dialect, facts, summary.bundle_edges);
  }
  // The IR is a temporary that lasts until the end of this statement, which is enough because the
  // records copy the text they need.
  summary.asset_urls = collect_transform_ir_bundle_asset_urls(
      source_path, zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
                       source, dialect, source_path));
  summary.code_split_chunks =
      plan_bundle_code_split_chunks(source_path, summary.bundle_edges, summary.asset_urls);

  // Replaces the order of required_passes_for_source with the pass ordinals; passes with equal
  // ordinals keep their earlier order. This has to happen before the ids are listed and the
  // planner is called, as both take the order from `passes`.
  std::stable_sort(passes.begin(), passes.end(), [](TransformPassKind a, TransformPassKind b) {
    return zavel_transform_cst::transform_pass_sort_ordinal(a) <
           zavel_transform_cst::transform_pass_sort_ordinal(b);
  });
  passes.erase(std::unique(passes.begin(), passes.end()), passes.end());
  const auto required = [&](TransformPassKind kind) {
    return std::find(passes.begin(), passes.end(), kind) != passes.end();
  };
  for (TransformPassKind pass : passes) {
    summary.required_pass_ids.emplace_back(zavel_transform_cst::transform_pass_id(pass));
  }
  // The planner's answer is kept beside the request: required ids come from `passes`, planned ids
  // from the plan. The flags below follow the request, so they do not depend on what the planner
  // returns.
  summary.pass_plan = runtime.plan_transform_passes(passes);
  summary.planned_pass_ids = summary.pass_plan.ordered_pass_ids;

  summary.import_inline_required = required(TransformPassKind::ImportInline);
  summary.module_evaluation_required = required(TransformPassKind::ScssModuleEvaluate) ||
                                       required(TransformPassKind::LessModuleEvaluate);
  summary.class_hashing_required = required(TransformPassKind::HashCssModuleClassNames);
  // Uses the flag set just above, so class hashing always implies CSS Modules resolution, while
  // composition can require it without any hashing.
  summary.css_modules_resolution_required =
      summary.class_hashing_required || required(TransformPassKind::ResolveCssModulesComposes);
  summary.value_resolution_required = required(TransformPassKind::ValueResolution);
  // The entry chunk is always present, so a count above one means at least one style import or
  // asset has its own chunk.
  summary.code_splitting_required = summary.code_split_chunks.size() > 1;
  return summary;
}

}  // namespace zavel_bundler::source_summary
