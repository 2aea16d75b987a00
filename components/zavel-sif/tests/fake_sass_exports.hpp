// Test support: a stand-in for the Sass exports that the interface-summary
// generator reads from a module's style facts; it answers one fixed block
// and records what it was asked.
#pragma once

#include "zavel-sif/src/generator.hpp"

#include <string>
#include <utility>

namespace zavel_sif::testing {

class FakeSassExports final : public generator::StaticSassExportsSource {
public:
  explicit FakeSassExports(exports::ZavelSifExportsV1 answer) : answer_(std::move(answer)) {}
  exports::ZavelSifExportsV1
  parse_static_sass_exports_from_facts_v1(std::string_view source,
                                          zavel_syntax::StyleDialect dialect) const override {
    asked_source_ = std::string(source);
    asked_dialect_ = dialect;
    return answer_;
  }
  const std::string& asked_source() const { return asked_source_; }
  zavel_syntax::StyleDialect asked_dialect() const { return asked_dialect_; }

private:
  exports::ZavelSifExportsV1 answer_;
  mutable std::string asked_source_;
  mutable zavel_syntax::StyleDialect asked_dialect_ = zavel_syntax::StyleDialect::Css;
};

}  // namespace zavel_sif::testing
