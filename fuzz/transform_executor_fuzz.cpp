// Fuzz target for the transform executor. The first byte picks the dialect,
// whether a closed-world bundle is given (and which: an empty one or one
// module), a strict policy and a cascade environment, the second the number
// of requested passes (up to seven), the next bytes the passes, and the rest
// is the source. Passes whose domains have not landed are bound to fakes (the
// text-local ones leave their text, the structural ones succeed without an
// edit, delete the first root rule, or commit once and then fail), so every
// lane and every rollback path runs. Besides crashes, hangs and sanitizer
// reports, a finding is any break of what callers rely on:
//   - one decision, one outcome and one provenance node per planned pass;
//   - the executed and planned-only ids together name each planned pass once;
//   - when no pass applied, the output is the source byte for byte;
//   - an outcome that is not applied has equal byte lengths and no mutation,
//     and the output length is the last outcome's;
//   - a refused or rolled-back pass leaves the text byte for byte: the next
//     pass with a receipt starts from the same content signature, and a
//     rejection keeps its input's.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz transform-executor-fuzz
//   build-fuzz/fuzz/transform-executor-fuzz build-fuzz/fuzz/transform-executor-corpus \
//     fuzz/seeds/transform_executor -max_len=4096 -timeout=10 -max_total_time=600 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "zavel-transform-passes/src/runtime/executor.hpp"
#include "zavel-transform-passes/tests/fake_pass_operations.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace executor = zavel_transform_passes::runtime::executor;
namespace fakes = zavel_transform_passes::fakes;
namespace model = zavel_transform_passes::model;
using zavel_transform_cst::TransformPassKind;

[[noreturn]] void fail(const char* what, std::string_view source) {
  std::fprintf(stderr, "transform-executor-fuzz: %s: %.*s\n", what, static_cast<int>(source.size()),
               source.data());
  std::abort();
}

// The bound operations: the landed ones, the identity fake for every
// text-local pass nothing binds yet (a pass runs all steps bound to it), and
// the three structural fakes in turn.
struct Operations {
  std::vector<zavel_transform_passes::runtime::text_local::TextLocalOperationBindingV0> text_local;
  std::vector<zavel_transform_passes::runtime::structural::StructuralEntryBindingV0> structural;

  Operations() {
    const auto landed =
        zavel_transform_passes::runtime::text_local::default_text_local_operation_bindings();
    text_local.assign(landed.begin(), landed.end());
    for (const auto& binding : fakes::text_local_bindings_of(fakes::identity_text)) {
      if (std::ranges::none_of(landed, [&](const auto& l) { return l.kind == binding.kind; })) {
        text_local.push_back(binding);
      }
    }
    constexpr zavel_transform_passes::runtime::structural::StructuralEntryPoint ENTRIES[] = {
        fakes::no_op_entry, fakes::delete_first_root_entry, fakes::commit_then_fail_entry};
    std::size_t at = 0;
    for (const auto& row :
         zavel_transform_passes::runtime::structural::structural_dispatch_table()) {
      structural.push_back({row.kind(), ENTRIES[at++ % 3]});
    }
  }

  executor::TransformPassOperationsV0 view() const {
    return {.text_local = text_local, .structural = {.entries = structural}};
  }
};

const Operations& operations() {
  static const Operations bound;
  return bound;
}

// Reaches the entry points of the passes that need inputs.
model::TransformExecutionContextV0 context(bool with_environment) {
  model::TransformExecutionContextV0 given{.import_inlines = {{"a.css", "a{}"}},
                                           .class_name_rewrites = {{"a", "x_a"}},
                                           .css_module_composes_resolutions = {{"a", {"b"}}},
                                           .design_token_routes = {{"--t", "red"}}};
  if (with_environment) {
    given.cascade_environment = model::TransformCascadeEnvironmentV0{
        .declarations = {{.declaration_id = "ua",
                          .selector = "a",
                          .property = "color",
                          .value = "red",
                          .origin = zavel_cascade::origin::CascadeOriginV0::UserAgent}}};
  }
  return given;
}

// A bundle of one module that reaches itself, with exact evidence.
const zavel_parser::closed_world::contract::ClosedWorldBundleV0& one_module_bundle() {
  using namespace zavel_parser::closed_world::contract;
  static const ClosedWorldBundleV0 bundle = [] {
    const ModuleInstanceKeyV0 key = ModuleInstanceKeyV0::unconfigured(ModuleIdV0{"a.css"});
    auto linked = ClosedWorldBundleV0::try_from_linked_modules_with_metadata(
        {key}, {{.instance = key, .classes = {"a"}}},
        {{.instance = key,
          .interface_hash = "h",
          .reachability_evidence = ClosedWorldModuleReachabilityEvidenceV0::Exact}});
    return linked.value_or(ClosedWorldBundleV0{});
  }();
  return bundle;
}

// The content signature a decision's receipt says its pass started from.
const std::string* input_signature_of(const model::TransformDecision& decision) {
  if (const auto* applied = std::get_if<model::TransformDecision::Applied>(&decision.shape)) {
    return &applied->rollback_receipt.input_content_signature;
  }
  if (const auto* rejected = std::get_if<model::TransformDecision::Rejected>(&decision.shape)) {
    return &rejected->rollback_receipt.input_content_signature;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto dialect = static_cast<zavel_syntax::StyleDialect>(data[0] % 4);
  const bool with_bundle = (data[0] & 0x80) != 0;
  const std::size_t count = std::min<std::size_t>(data[1] % 8, size - 2);
  std::vector<TransformPassKind> requested;
  for (std::size_t i = 0; i < count; ++i) {
    requested.push_back(static_cast<TransformPassKind>(data[2 + i] % 44));
  }
  const std::string_view source(reinterpret_cast<const char*>(data) + 2 + count, size - 2 - count);
  const zavel_parser::closed_world::contract::ClosedWorldBundleV0 empty_bundle;
  const auto* bundle = !with_bundle            ? nullptr
                       : (data[0] & 0x10) != 0 ? &one_module_bundle()
                                               : &empty_bundle;
  const executor::TransformStrictVerificationPolicy strict{.profile_id = "fuzz", .strict = true};
  const model::TransformExecutionSummaryV0 summary =
      executor::execute_transform_passes_with_operations(
          operations().view(), source, dialect, requested, context((data[0] & 0x20) != 0), bundle,
          std::nullopt, (data[0] & 0x40) != 0 ? &strict : nullptr);

  const std::vector<std::string>& ordered = summary.ordered_pass_ids;
  if (summary.decisions.size() != ordered.size() || summary.outcomes.size() != ordered.size()) {
    fail("not one decision and outcome per planned pass", source);
  }
  if (summary.provenance_derivation_forest.nodes.size() != ordered.size()) {
    fail("not one provenance node per planned pass", source);
  }
  std::vector<std::string> named = summary.executed_pass_ids;
  named.insert(named.end(), summary.planned_only_pass_ids.begin(),
               summary.planned_only_pass_ids.end());
  std::vector<std::string> planned = ordered;
  std::ranges::sort(named);
  std::ranges::sort(planned);
  if (named != planned) fail("executed and planned-only ids do not cover the plan once", source);
  bool applied = false;
  for (const model::TransformPassExecutionOutcomeV0& outcome : summary.outcomes) {
    if (outcome.status == model::TransformPassRuntimeStatus::Applied) {
      applied = true;
    } else if (outcome.input_byte_len != outcome.output_byte_len || outcome.mutation_count != 0) {
      fail("a pass that did not apply changed the length or counted a mutation", source);
    }
  }
  if (!applied && summary.output_css != source)
    fail("no pass applied, yet the text changed", source);
  // The signature of the current text while no pass since has applied.
  const std::string* known = nullptr;
  for (std::size_t at = 0; at < summary.decisions.size(); ++at) {
    const model::TransformDecision& decision = summary.decisions[at];
    const std::string* signature = input_signature_of(decision);
    if (signature && known && *signature != *known) {
      fail("a pass that did not apply changed the text", source);
    }
    if (const auto* rejected = std::get_if<model::TransformDecision::Rejected>(&decision.shape)) {
      if (rejected->rollback_receipt.output_preserved_content_signature !=
          rejected->rollback_receipt.input_content_signature) {
        fail("a rejected pass did not keep its input", source);
      }
    }
    if (summary.outcomes[at].status == model::TransformPassRuntimeStatus::Applied) {
      known = nullptr;
    } else if (signature) {
      known = signature;
    }
  }
  if (!summary.outcomes.empty() &&
      summary.outcomes.back().output_byte_len != summary.output_css.size()) {
    fail("the last outcome's length is not the output's", source);
  }
  return 0;
}
