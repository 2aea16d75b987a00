// Test and benchmark support: Less sources as the whole-module tests and
// benchmarks read them: an entry with its imports written in place, so that
// Less needs no file system, and a text without the two constructs the
// declaration collectors refuse; and the doubling chains, small sources
// whose evaluation writes twice as much per level.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace zavel_scss_eval::testing {

/// The whole file at `path`; empty when it cannot be read.
inline std::string read_less_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The file at `path` with each `@import "x";` of a file beside it (as "x"
/// or "x.less") replaced by that file's text, imports and all; a file
/// already written in is not written again, an import of no such file stays.
inline std::string read_less_with_imports_inlined(const std::filesystem::path& path,
                                                  std::vector<std::filesystem::path>& seen) {
  namespace fs = std::filesystem;
  seen.push_back(fs::weakly_canonical(path));
  const std::string text = read_less_file(path);
  static const std::regex IMPORT(R"re(@import\s+(\([^)]*\)\s*)?["']([^"']+)["']\s*;)re");
  std::string out;
  std::size_t copied = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), IMPORT);
       it != std::sregex_iterator(); ++it) {
    out.append(text, copied, static_cast<std::size_t>(it->position()) - copied);
    copied = static_cast<std::size_t>(it->position() + it->length());
    fs::path target = path.parent_path() / (*it)[2].str();
    if (!fs::exists(target)) target += ".less";
    if (!fs::exists(target)) {
      out += it->str();
      continue;
    }
    if (std::find(seen.begin(), seen.end(), fs::weakly_canonical(target)) != seen.end()) continue;
    out += read_less_with_imports_inlined(target, seen) + "\n";
  }
  out.append(text, copied);
  return out;
}

/// `text` with every "!important" turned into spaces and every ";" of a data
/// url() into ",": the declaration collectors refuse a module with either.
inline std::string without_refused_less_flags(std::string text) {
  for (std::size_t at = text.find("url(data:"); at != std::string::npos;
       at = text.find("url(data:", at + 1)) {
    for (std::size_t inside = at; inside < text.size() && text[inside] != ')'; ++inside) {
      if (text[inside] == ';') text[inside] = ',';
    }
  }
  for (std::size_t at = text.find("!important"); at != std::string::npos;
       at = text.find("!important", at)) {
    text.replace(at, 10, 10, ' ');
  }
  return text;
}

/// The shapes whose evaluation doubles per level.
enum class LessDoublingChain : uint8_t {
  Variables,        // @a1: @a0 @a0;
  MixinCalls,       // .m1() { .m0(); .m0(); }
  MixinDuplicates,  // .m1() { .m0(); } written twice, both of which a call runs
  MixinArguments,   // .m1(@a) { .m0(@a @a); }
};

/// A chain of `levels` levels over a one-declaration base, used at the end;
/// its evaluation writes about 2^levels declarations or words.
inline std::string less_doubling_chain(LessDoublingChain shape, int levels) {
  std::string source;
  const auto level = [](int at) { return std::to_string(at); };
  switch (shape) {
  case LessDoublingChain::Variables:
    source = "@a0: x;\n";
    for (int at = 1; at <= levels; ++at) {
      source += "@a" + level(at) + ": @a" + level(at - 1) + " @a" + level(at - 1) + ";\n";
    }
    return source + ".a { b: @a" + level(levels) + "; }\n";
  case LessDoublingChain::MixinCalls:
    source = ".m0() { a: x; }\n";
    for (int at = 1; at <= levels; ++at) {
      source += ".m" + level(at) + "() { .m" + level(at - 1) + "(); .m" + level(at - 1) + "(); }\n";
    }
    return source + ".a { .m" + level(levels) + "(); }\n";
  case LessDoublingChain::MixinDuplicates:
    source = ".m0() { a: x; }\n";
    for (int at = 1; at <= levels; ++at) {
      const std::string mixin = ".m" + level(at) + "() { .m" + level(at - 1) + "(); }\n";
      source += mixin + mixin;
    }
    return source + ".a { .m" + level(levels) + "(); }\n";
  case LessDoublingChain::MixinArguments:
    source = ".m0(@a) { a: @a; }\n";
    for (int at = 1; at <= levels; ++at) {
      source += ".m" + level(at) + "(@a) { .m" + level(at - 1) + "(@a @a); }\n";
    }
    return source + ".a { .m" + level(levels) + "(x); }\n";
  }
  return source;
}

}  // namespace zavel_scss_eval::testing
