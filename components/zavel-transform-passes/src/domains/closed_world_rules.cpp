#include "zavel-transform-passes/src/domains/closed_world_rules.hpp"

#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/keyframes.hpp"
#include "zavel-transform-passes/src/domains/reachability.hpp"

#include <algorithm>

namespace zavel_transform_passes::domains::closed_world_rules {
namespace {

using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::is_text_range;

class DefaultClosedWorldRuleQueries final : public ClosedWorldRuleQueries {
public:
  std::vector<KeyframesRuleSlice>
  collect_keyframes_rules_from_ir(const TransformIrV0& ir) const override {
    return collect_keyframes_rule_slices(ir);
  }

  std::optional<std::vector<std::string>>
  collect_referenced_keyframe_names_from_ir(const TransformIrV0&,
                                            std::span<const std::string>) const override {
    return std::nullopt;
  }

  bool rule_slice_matches_reachable_class_context(
      const SimpleRuleSlice& rule, std::span<const CssModulesScopeWrapperRule> wrappers,
      std::span<const std::string> reachable_class_names) const override {
    return reachability::rule_slice_matches_reachable_class_context(rule, wrappers,
                                                                    reachable_class_names);
  }
};

}  // namespace

const ClosedWorldRuleQueries& default_closed_world_rule_queries() {
  static const DefaultClosedWorldRuleQueries queries;
  return queries;
}

std::vector<KeyframesRuleSlice> collect_keyframes_rule_slices(const TransformIrV0& ir) {
  std::vector<KeyframesRuleSlice> rules;
  const std::string_view source = ir.source;
  for (const auto& node : ir.nodes) {
    if (node.deleted || node.kind != IrNodeKindV0::AtRule) continue;
    const auto block = zavel_transform_cst::transform_ir::node_block(ir, node);
    if (!block || !is_text_range(source, node.start, block->open_start)) continue;
    const std::string_view prelude = zavel_syntax::utf8::trim_white_space(
        source.substr(node.start, block->open_start - node.start));
    const std::size_t keyword_end = prelude.find_first_of(" \t\n\r\f('\"");
    const std::string_view keyword = prelude.substr(0, keyword_end);
    if (!keyframes::is_keyframes_at_keyword(keyword)) continue;
    rules.push_back({std::string(zavel_syntax::utf8::trim_white_space(
                         prelude.substr(std::min(keyword.size(), prelude.size())))),
                     node.start, node.end});
  }
  std::sort(rules.begin(), rules.end(), [](const auto& a, const auto& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  return rules;
}

}  // namespace zavel_transform_passes::domains::closed_world_rules
