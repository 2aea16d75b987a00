#include "zavel-transform-passes/src/runtime/pass_collectors.hpp"

#include "zavel-transform-passes/src/helpers/selectors.hpp"
#include "zavel-transform-passes/src/lib.hpp"

namespace zavel_transform_passes::runtime::pass_collectors {
namespace {

// `inner` with each "&" outside strings and escapes replaced by `outer`;
// none when it holds no "&".
std::optional<std::string> substitute_parent_reference(std::string_view inner,
                                                       std::string_view outer) {
  std::string out;
  bool substituted = false;
  char quote = 0;
  for (std::size_t at = 0; at < inner.size(); ++at) {
    const char c = inner[at];
    if (c == '\\' && at + 1 < inner.size()) {
      out.push_back(c);
      out.push_back(inner[++at]);
      continue;
    }
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '&') {
      out.append(outer);
      substituted = true;
      continue;
    }
    out.push_back(c);
  }
  if (!substituted) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> expand_nested_selector_branches(std::string_view outer,
                                                           std::string_view inner) {
  const auto outer_branches = helpers::selectors::split_css_selector_list(outer);
  const auto inner_branches = helpers::selectors::split_css_selector_list(inner);
  if (!outer_branches || !inner_branches) return std::nullopt;
  std::string expanded;
  for (const std::string& parent : *outer_branches) {
    for (const std::string& branch : *inner_branches) {
      if (!expanded.empty()) expanded.append(", ");
      if (std::optional<std::string> substituted = substitute_parent_reference(branch, parent)) {
        expanded.append(*substituted);
      } else {
        expanded.append(parent).append(" ").append(branch);
      }
    }
  }
  return expanded;
}

const TransformPassCollectorsV0& default_transform_pass_collectors() {
  static const TransformPassCollectorsV0 collectors{
      .expand_nested_selector = expand_nested_selector_branches,
      .longhand_merge_candidates =
          domains::shorthand::collect_longhand_merge_proof_candidates_with_lexer,
      .stale_vendor_prefixes = &stale_vendor_prefix_candidate_collector(),
      .static_supports_candidates =
          domains::static_eval::collect_static_supports_proof_candidates_with_lexer,
      .static_supports_candidates_from_ir =
          domains::static_eval::collect_static_supports_proof_candidates_from_ir,
  };
  return collectors;
}

}  // namespace zavel_transform_passes::runtime::pass_collectors
