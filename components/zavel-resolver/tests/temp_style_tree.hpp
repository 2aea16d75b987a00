// A real directory tree for the tests that reach the file system: made
// fresh under the system's temporary directory, removed with everything in
// it when the value goes away.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include <gtest/gtest.h>

namespace zavel_resolver::testing {

class TempStyleTree {
public:
  TempStyleTree() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zavel-resolver-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make " << pattern;
    // The canonical form, so that paths the tests expect carry no link of
    // the temporary directory itself.
    root_ = std::filesystem::canonical(pattern).string();
  }
  ~TempStyleTree() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempStyleTree(const TempStyleTree&) = delete;
  TempStyleTree& operator=(const TempStyleTree&) = delete;

  /// The tree's root, canonical, without a trailing "/".
  const std::string& root() const { return root_; }

  /// `relative` below the root.
  std::string path(std::string_view relative) const { return root_ + "/" + std::string(relative); }

  /// Creates an empty file at `relative`, with its directories.
  void add_file(std::string_view relative) const {
    const std::filesystem::path file = path(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file).put('\n');
  }

  /// Creates a symbolic link at `relative` whose stored target is `target`.
  void add_link(std::string_view relative, std::string_view target) const {
    const std::filesystem::path link = path(relative);
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::create_symlink(std::string(target), link);
  }

private:
  std::string root_;
};

}  // namespace zavel_resolver::testing
