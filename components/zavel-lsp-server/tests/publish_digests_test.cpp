/*
 * Offers diagnostics for one document to a digest registry and checks which of them reach the
 * output stream. The registry turns a URI, a tier and the diagnostics' JSON text into a receipt.
 * That receipt goes along with the write and settles whether the text is new enough to send. A
 * delivery has to be recorded on the receipt before a later offer of the same text is held back,
 * so the order of offers matters. Further tests pin the exact bytes that are digested, since a
 * different spelling of the same diagnostics would count as a change.
 */
#include "zavel-lsp-server/src/publish_digests.hpp"

#include "zavel-lsp-server/src/lsp_diagnostic.hpp"
#include "zavel-lsp-server/src/scheduled_output.hpp"
#include "zavel-lsp-server/src/services/workspace_configuration.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zavel_lsp_server::publish_digests {
namespace publish_digests_test {
namespace {

using nlohmann::ordered_json;
using Tier = DiagnosticsPublishTierV0;

constexpr const char* URI = "file:///w/a.css";

// Varies nothing but the message, so two arrays have the same text, and hence the same digest,
// exactly when their messages are equal.
ordered_json diagnostics_with_message(const std::string& message) {
  ordered_json diagnostic = ordered_json::object();
  diagnostic["code"] = "missingSelector";
  diagnostic["message"] = message;
  return ordered_json::array({diagnostic});
}

// One publication offered to the writer as the write path offers it.
struct Step {
  // A Clear step uses just this field and write_fails; message, tier and optimizing are not looked
  // at, which is why the tables can write it as {Clear}.
  enum Kind { Publish, Clear } kind = Publish;
  std::string message{};  // of the published diagnostic
  Tier tier = Tier::Immediate;
  bool optimizing = false;
  bool write_fails = false;
};

// Offers each step in turn to a registry and tells which were written.
std::vector<bool> written_steps(const std::vector<Step>& steps) {
  // Shared by all steps of one case, so each offer is judged against what the earlier steps
  // delivered, while the next case starts with no digests.
  DiagnosticsPublishDigestRegistryV0 registry;
  std::vector<bool> written;
  for (const Step& step : steps) {
    const std::shared_ptr<DiagnosticsPublishReceiptV0> receipt =
        step.kind == Step::Clear
            ? registry.clear_document_receipt(URI)
            : registry.tier_receipt_for_shadow_flush(URI, step.tier,
                                                     diagnostics_with_message(step.message).dump(),
                                                     step.optimizing, std::nullopt);
    std::ostringstream out;
    // A stream that is already bad accepts no characters, so the step leaves `out` empty and must
    // come back as an error.
    if (step.write_fails) out.setstate(std::ios::badbit);
    const base::Result<void> delivered =
        scheduled_output::deliver_lsp_output(out, ordered_json::object(), receipt.get());
    // Holding back a repeated text is a success too: the result has a value although nothing was
    // written. An error is expected for a failed write alone.
    EXPECT_EQ(delivered.has_value(), !step.write_fails);
    // Read from the stream because the result cannot tell a written step from a skipped one.
    written.push_back(!out.str().empty());
  }
  return written;
}

// A repeat is held back against the digest of its own tier. With optimizing set it must also match
// the document's last delivery: after deferred "a" and immediate "b", a deferred "a" is written
// again when optimizing and skipped when not.
TEST(DiagnosticsPublishReceipt, WritesEachDigestOncePerDocumentAndTier) {
  using enum Step::Kind;
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<bool> written;
  };
  // A failed write must not record its digest. In the failed-write case "a" is lost on the bad
  // stream, so the second "a" still counts as new and the expected list is {false, true}. A clear
  // is written each time, even twice in a row.
  const Case cases[] = {
      {"the same array twice, one tier", {{Publish, "a"}, {Publish, "a"}}, {true, false}},
      {"a changed array", {{Publish, "a"}, {Publish, "b"}}, {true, true}},
      {"immediate, then deferred tier",
       {{Publish, "a", Tier::Immediate}, {Publish, "a", Tier::Deferred}},
       {true, true}},
      {"again after a clear", {{Publish, "a"}, {Clear}, {Publish, "a"}}, {true, true, true}},
      {"a clear twice", {{Clear}, {Clear}}, {true, true}},
      {"offered again after a failed write",
       {{Publish, "a", Tier::Immediate, false, true}, {Publish, "a"}},
       {false, true}},
      {"optimizing, unchanged in every tier",
       {{Publish, "a", Tier::Deferred, true}, {Publish, "a", Tier::Deferred, true}},
       {true, false}},
      // Its own tier still holds "a", but the document's last delivery is "b".
      {"optimizing, another tier delivered between",
       {{Publish, "a", Tier::Deferred, true},
        {Publish, "b", Tier::Immediate},
        {Publish, "a", Tier::Deferred, true}},
       {true, true, true}},
      {"not optimizing, another tier delivered between",
       {{Publish, "a", Tier::Deferred},
        {Publish, "b", Tier::Immediate},
        {Publish, "a", Tier::Deferred}},
       {true, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(written_steps(c.steps), c.written);
  }
}

TEST(DiagnosticsPublishReceipt, DigestsTheCompactTextInKeyOrder) {
  DiagnosticsPublishDigestRegistryV0 registry;
  ordered_json code_first = ordered_json::object();
  code_first["code"] = "x";
  code_first["message"] = "m";
  ordered_json message_first = ordered_json::object();
  message_first["message"] = "m";
  message_first["code"] = "x";
  // No receipt is recorded as delivered here, so the calls do not affect one another. std::get
  // throws if the action is not a publish, which would fail the test.
  const auto digest_of = [&](const ordered_json& diagnostic) {
    const auto receipt = registry.tier_receipt_for_shadow_flush(
        URI, Tier::Immediate, ordered_json::array({diagnostic}).dump(), false, std::nullopt);
    return std::get<DiagnosticsPublishActionV0>(receipt->action()).digest;
  };
  EXPECT_EQ(digest_of(code_first),
            services::workspace_configuration::compute_zavel_sif_leaf_hash_v1(
                R"([{"code":"x","message":"m"}])"));
  // ordered_json keeps insertion order, so equal members in another order give another text and
  // another digest.
  EXPECT_NE(digest_of(code_first), digest_of(message_first));
}

// The digest is of the text the diagnostics were once sent as, a tree's
// compact dump: the record must write the same bytes.
TEST(DiagnosticsPublishReceipt, TheRecordsTextIsTheTreesDump) {
  // Covers the characters where JSON writers tend to differ: quotes, backslashes, short and
  // numeric control escapes, and characters a writer may either escape or copy, such as delete,
  // the slash and non-ASCII text.
  const char* const messages[] = {
      "plain",
      "a \"quoted\" word and a back\\slash",
      "control \x01 \x1f \b \f \n \r \t and delete \x7f",
      "non-ASCII: \xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
      "a/slash </style> and \u2028",
      "",
  };
  for (const char* message : messages) {
    SCOPED_TRACE(message);
    // The start character is the largest unsigned 64-bit value. Passing it through a signed or
    // floating-point number on the way to text would change its digits.
    const lsp_diagnostic::LspDiagnosticV0 record{
        .range = zavel_parser::spans::ParserRangeV0{.start = {.line = 0,
                                                              .character = 18446744073709551615u},
                                                    .end = {.line = 7, .character = 0}},
        .severity = 4,
        .code = "5",
        .source = "zavel-css",
        .message = message,
        .data = {.query_severity = "error",
                 .provenance = std::vector<std::string>{},
                 .pipeline_tier = lsp_diagnostic::DiagnosticsPipelineTier::Baseline,
                 .pipeline_tier_evidence = "e\"",
                 .pipeline_tier_feedback = "f"}};
    // Keys are dumped in the order they are assigned, so the assignments here and for `tree` must
    // follow the order in which the record writes its members.
    ordered_json data = ordered_json::object();
    data["querySeverity"] = "error";
    // The record's provenance is an empty list, which has to appear as [] and not be left out or
    // written as null.
    data["provenance"] = ordered_json::array();
    data["pipelineTier"] = "baseline";
    data["pipelineTierEvidence"] = "e\"";
    data["pipelineTierFeedback"] = "f";
    ordered_json tree = ordered_json::object();
    tree["range"] = zavel_parser::spans::to_json(*record.range);
    tree["severity"] = uint8_t{4};
    tree["code"] = "5";
    tree["source"] = "zavel-css";
    tree["message"] = message;
    tree["data"] = std::move(data);
    const ordered_json array = ordered_json::array({tree});
    EXPECT_EQ(lsp_diagnostic::diagnostics_text({record}), array.dump());
  }
}

// The byte 0xff never occurs in UTF-8, so this text is not valid JSON. The answer is a null
// receipt, which a caller has to allow for before using it.
TEST(DiagnosticsPublishReceipt, AnArrayThatCannotBeSerialisedGetsNone) {
  const DiagnosticsPublishDigestRegistryV0 registry;
  EXPECT_EQ(registry.tier_receipt_for_shadow_flush(URI, Tier::Immediate, "[\"\xff\"]", false,
                                                   std::nullopt),
            nullptr);
}

TEST(DiagnosticsPublishReceipt, ClonesOfARegistryShareTheDigests) {
  DiagnosticsPublishDigestRegistryV0 registry;
  // Copied before anything is delivered. A copy with digests of its own would know nothing of the
  // delivery below and would still want to send the text.
  const DiagnosticsPublishDigestRegistryV0 clone = registry;
  const std::string diagnostics = diagnostics_with_message("a").dump();
  registry.tier_receipt_for_shadow_flush(URI, Tier::Deferred, diagnostics, false, std::nullopt)
      ->record_delivered();
  EXPECT_FALSE(
      clone.tier_receipt_for_shadow_flush(URI, Tier::Deferred, diagnostics, false, std::nullopt)
          ->should_deliver());
}

TEST(DiagnosticsPublishDigestRegistry, ModuleInterfaceChangeIsUnknownWithoutAnObserver) {
  DiagnosticsPublishDigestRegistryV0 registry;
  EXPECT_EQ(registry.reactive_shadow_module_interface_changed(URI, {{}}), std::nullopt);
  // The call before this one left nothing behind: the same interface is reported as changed on its
  // first observation and as unchanged on the second. Going from it to no interface at all is a
  // change again.
  registry.observer.emplace();
  EXPECT_EQ(registry.reactive_shadow_module_interface_changed(URI, {{}}), true);
  EXPECT_EQ(registry.reactive_shadow_module_interface_changed(URI, {{}}), false);
  EXPECT_EQ(registry.reactive_shadow_module_interface_changed(URI, std::nullopt), true);
}

}  // namespace
}  // namespace publish_digests_test
}  // namespace zavel_lsp_server::publish_digests
