// Fuzz target for the interface exports of Less modules: the input, any
// bytes, is one Less source, scanned into statements and exported. Besides
// crashes, hangs and sanitizer reports, a finding is: an export list out of
// name order, a name of the wrong shape, a ruleset's member names unsorted
// or repeated, or an exports record whose JSON does not hold eight keys.
//
// Build and run:
//   make fuzz-configure && ninja -C build-fuzz less-exports-fuzz
//   build-fuzz/fuzz/less-exports-fuzz build-fuzz/fuzz/less-exports-corpus fuzz/seeds/less_exports \
//     -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "json_writer/src/json_writer.hpp"
#include "zavel-sif/src/generator.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace generator = zavel_sif::generator;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "less-exports-fuzz: %s\n", what);
  std::abort();
}

template <class Export> void check_sorted(const std::vector<Export>& exports, std::string_view sigils) {
  for (std::size_t at = 0; at < exports.size(); ++at) {
    const std::string& name = exports[at].name;
    if (name.size() < 2 || sigils.find(name.front()) == std::string_view::npos) {
      fail("an exported name has the wrong shape");
    }
    if (at > 0 && name < exports[at - 1].name) fail("an export list is out of name order");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  const generator::ZavelLifExportsV1 exports = generator::parse_static_less_lif_exports_v1(source);
  if (!(exports.sass == zavel_sif::exports::ZavelSifExportsV1{})) fail("a Less module has Sass exports");
  check_sorted(exports.less_variables, "@");
  check_sorted(exports.less_mixins, ".#");
  check_sorted(exports.less_detached_rulesets, "@");
  for (const auto& mixin : exports.less_mixins) {
    for (const auto& parameter : mixin.parameters) {
      if (parameter.name.size() < 2 || parameter.name.front() != '@') {
        fail("a parameter name has the wrong shape");
      }
    }
  }
  for (const auto& ruleset : exports.less_detached_rulesets) {
    const auto& names = ruleset.member_names;
    if (std::adjacent_find(names.begin(), names.end(),
                           [](const auto& left, const auto& right) { return !(left < right); }) !=
        names.end()) {
      fail("member names are unsorted or repeated");
    }
  }
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, exports);
  const std::string& json = writer.text();
  for (const std::string_view key : {"\"variables\":", "\"forwards\":", "\"lessVariables\":",
                                     "\"lessMixins\":", "\"lessDetachedRulesets\":"}) {
    if (json.find(key) == std::string::npos) fail("the exports JSON lacks a key");
  }
  return 0;
}
