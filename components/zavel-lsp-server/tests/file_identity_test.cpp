/*
 * Pins how the interner maps file URIs to integer ids: several spellings of one file share an id
 * and a canonical URI, new files count up from 0 in the order they are first interned, and a
 * lookup leaves the interner unchanged. Each test builds its own interner, so the expected ids
 * depend only on the calls within that test.
 */
#include "zavel-lsp-server/src/file_identity.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zavel_lsp_server::file_identity {
namespace {

TEST(FileIdentity, SpellingsOfOneFileShareItsIdAndCanonicalUri) {
  LspFileIdentityInterner interner;
  const auto [id, stored] = interner.intern_uri("file:///a/b.css");
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(stored, "file:///a/b.css");
  // A dot segment, the escape %62 for "b" and a doubled slash all reduce to /a/b.css.
  for (const std::string spelling :
       {"file:///a/./b.css", "file:///a/%62.css", "file:///a//b.css"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(interner.intern_uri(spelling), std::make_pair(id, stored));
    EXPECT_EQ(interner.file_id_for_uri(spelling), id);
  }
  // A spelling never interned still finds the file through its canonical form.
  EXPECT_EQ(interner.file_id_for_uri("file:///a/./././b.css"), id);
  EXPECT_EQ(interner.intern_uri("file:///a/c.css").first, 1u);
}

TEST(FileIdentity, UrisWithoutACanonicalFormAreTheirOwnIdentity) {
  LspFileIdentityInterner interner;
  EXPECT_EQ(interner.intern_uri("untitled:1"),
            std::make_pair(LspFileId{0}, std::string("untitled:1")));
  EXPECT_EQ(interner.intern_uri("file:///a/%zz.css"),
            std::make_pair(LspFileId{1}, std::string("file:///a/%zz.css")));
  EXPECT_EQ(interner.file_id_for_uri("untitled:1"), 0u);
}

TEST(FileIdentity, LookingUpAnUnknownUriAddsNothing) {
  LspFileIdentityInterner interner;
  const LspFileIdentityInterner before = interner;
  EXPECT_EQ(interner.file_id_for_uri("file:///never.css"), std::nullopt);
  EXPECT_EQ(interner, before);
  EXPECT_EQ(interner.intern_uri("file:///first.css").first, 0u);
}

TEST(FileIdentityDeathTest, RunningOutOfIdsAbortsRatherThanReusingOne) {
  // The argument is the next id to hand out, so exactly one is left. Another spelling of that file
  // still resolves; a second file aborts.
  LspFileIdentityInterner interner(std::numeric_limits<LspFileId>::max());
  EXPECT_EQ(interner.intern_uri("file:///last.css").first, std::numeric_limits<LspFileId>::max());
  EXPECT_EQ(interner.intern_uri("file:///./last.css").first, std::numeric_limits<LspFileId>::max());
  EXPECT_DEATH(interner.intern_uri("file:///one-too-many.css"), "every file id is taken");
}

}  // namespace
}  // namespace zavel_lsp_server::file_identity
