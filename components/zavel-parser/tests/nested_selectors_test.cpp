#include "zavel-parser/src/public_product/nested_selectors.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::public_product {

void PrintTo(const SelectorBranch& branch, std::ostream* out) {
  *out << branch.name << " [" << branch.start << ", " << branch.end << ") depth " << branch.depth
       << (branch.simple_root ? " simple root" : "");
}

}  // namespace zavel_parser::public_product

namespace {

using zavel_parser::public_product::classify_nested_safety;
using zavel_parser::public_product::resolve_selector_group_text;
using zavel_parser::public_product::resolve_selector_header_text;
using zavel_parser::public_product::SelectorBranch;

struct Resolved {
  std::vector<std::string> names;
  std::string_view safety;
};

// Resolves a chain of nested rule headers, outermost first, as the style
// blocks walk them, and gives the innermost rule's branch names and class.
Resolved resolve_chain(const std::vector<std::string_view>& headers) {
  std::vector<SelectorBranch> parents;
  Resolved resolved;
  for (std::string_view header : headers) {
    std::vector<SelectorBranch> branches = resolve_selector_header_text(header, header, parents);
    resolved.safety = classify_nested_safety(header, branches, parents, parents.size() > 1);
    parents = std::move(branches);
  }
  for (const SelectorBranch& branch : parents) resolved.names.push_back(branch.name);
  return resolved;
}

TEST(NestedSelectors, ResolvesAndClassifiesNestedRules) {
  struct Case {
    std::vector<std::string_view> headers;
    std::vector<std::string> names;
    std::string_view safety;
  };
  const Case cases[] = {
      {{".card"}, {"card"}, "flat"},
      {{".card", "&__title"}, {"card__title"}, "bemSuffixSafe"},
      {{".card", "&--active"}, {"card--active"}, "bemSuffixSafe"},
      {{".card", "&__e", "&__f"}, {"card__e__f"}, "bemSuffixSafe"},
      {{".card", "&__e", "&--m"}, {"card__e--m"}, "bemSuffixSafe"},
      {{".btn", "&-x"}, {"btn-x"}, "nestedUnsafe"},
      {{".x", "&&-a"}, {"x-a"}, "nestedUnsafe"},
      {{".card", "& .x"}, {"x"}, "nestedUnsafe"},
      {{".card", "&.x"}, {"x"}, "nestedUnsafe"},
      {{".card", "&:hover"}, {}, "flat"},
      // Two parents: a single-parent suffix rule no longer, and parents of
      // depth 0 are no suffix branches.
      {{".a, .b", "&--m"}, {"a--m", "b--m"}, "nestedUnsafe"},
      {{".a", "&__e, &__f"}, {"a__e", "a__f"}, "nestedUnsafe"},
      {{".a", "&__e, &__f", "&--m"}, {"a__e--m", "a__f--m"}, "bemSuffixSafe"},
      // A compound of two classes is no simple root.
      {{".a.b", "&__e"}, {"a__e", "b__e"}, "nestedUnsafe"},
      // Only the last compound counts.
      {{".a .b"}, {"b"}, "flat"},
      {{"div .x:hover"}, {"x"}, "flat"},
      {{".a > .b:not(.c)"}, {"b"}, "flat"},
      {{".a div"}, {"a"}, "flat"},
      // Commas inside parentheses do not split groups.
      {{".a:is(.b, .c)"}, {"a"}, "flat"},
      {{",.x"}, {"x"}, "flat"},
      {{":global .x"}, {}, "flat"},
      {{":global(.x)"}, {}, "flat"},
      // Groups are trimmed of Unicode white space, not only ASCII.
      {{"\u00A0:global .x"}, {}, "flat"},
      // A suffix needs a parent to attach to.
      {{"&__e"}, {}, "flat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.headers));
    const Resolved resolved = resolve_chain(c.headers);
    EXPECT_EQ(resolved.names, c.names);
    EXPECT_EQ(resolved.safety, c.safety);
  }
}

TEST(NestedSelectors, SuffixNameEndsWhereTheIdentifierEnds) {
  // What follows the identifier is selector text: a pseudo-class, another
  // class, an attribute. Escaped code points stay in the name.
  const std::pair<std::string_view, std::string> cases[] = {
      {"&__e:hover", "card__e"},
      {"&__e.is-open", "card__e"},
      {"&--on[aria-pressed]", "card--on"},
      {"&__e::before", "card__e"},
      {"&__a\\:b:hover", "card__a\\:b"},
      {"&__été", "card__été"},
      {"&1", "card1"},
  };
  for (const auto& [header, name] : cases) {
    SCOPED_TRACE(header);
    EXPECT_EQ(resolve_chain({".card", header}).names, std::vector<std::string>{name});
  }
}

TEST(NestedSelectors, SpaceAfterAmpersandStartsADescendant) {
  // "& div" is a div inside the card, not a class carddiv.
  EXPECT_EQ(resolve_chain({".card", "& div"}).names, std::vector<std::string>{});
  EXPECT_EQ(resolve_chain({".card", "& span.x"}).names, std::vector<std::string>{"x"});
  EXPECT_EQ(resolve_chain({".card", "& --m"}).names, std::vector<std::string>{});
}

TEST(NestedSelectors, SpansAreRelativeToTheHaystack) {
  const std::string_view source = ".card { &__title:hover { color: red } }";
  const std::size_t header_start = source.find('&');
  const std::string_view haystack = source.substr(header_start);
  const SelectorBranch card{.name = "card", .start = 1, .end = 5, .depth = 0, .simple_root = true};

  const std::vector<SelectorBranch> branches =
      resolve_selector_header_text(haystack, "&__title:hover", std::span(&card, 1));
  const std::vector<SelectorBranch> expected = {
      {.name = "card__title", .start = 1, .end = 8, .depth = 1, .simple_root = true},
  };
  EXPECT_EQ(branches, expected);
}

TEST(NestedSelectors, ClassSpansUseTheFirstOccurrenceOfTheirText) {
  // Names are located by text search, so a and b both land inside ab.
  const std::string_view header = ".ab.a, .b";
  const std::vector<SelectorBranch> expected = {
      {.name = "ab", .start = 1, .end = 3, .depth = 0, .simple_root = false},
      {.name = "a", .start = 1, .end = 2, .depth = 0, .simple_root = false},
      {.name = "b", .start = 2, .end = 3, .depth = 0, .simple_root = true},
  };
  EXPECT_EQ(resolve_selector_header_text(header, header, {}), expected);
}

TEST(NestedSelectors, SpansFallBackToZeroWhenTheHeaderIsNotInTheHaystack) {
  const SelectorBranch card{.name = "card", .start = 1, .end = 5, .depth = 0, .simple_root = true};
  const std::vector<SelectorBranch> suffix =
      resolve_selector_group_text("other text", "&__e", "&__e", std::span(&card, 1));
  ASSERT_EQ(suffix.size(), 1u);
  EXPECT_EQ(suffix[0].start, 0u);
  EXPECT_EQ(suffix[0].end, 3u);

  const std::vector<SelectorBranch> named = resolve_selector_group_text("", ".x .yy", ".x .yy", {});
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].start, 0u);
  EXPECT_EQ(named[0].end, 2u);
}

TEST(NestedSelectors, EmptyHeaderYieldsNothing) {
  EXPECT_TRUE(resolve_selector_header_text("", "", {}).empty());
  EXPECT_EQ(classify_nested_safety("", {}, {}, false), "flat");
}

TEST(NestedSafety, HeaderThatDoesNotStartWithAmpersandIsUnsafeWhenNested) {
  const SelectorBranch parent{.name = "a", .depth = 0, .simple_root = true};
  const SelectorBranch branch{.name = "b"};
  EXPECT_EQ(classify_nested_safety(".b &", std::span(&branch, 1), std::span(&parent, 1), false),
            "nestedUnsafe");
  // At top level a header with "&" is no flat rule either.
  EXPECT_EQ(classify_nested_safety("&.b", std::span(&branch, 1), {}, false), "nestedUnsafe");
}

TEST(NestedSafety, SeveralParentsFlagBlocksTheSingleParentRule) {
  const SelectorBranch parent{.name = "a", .depth = 0, .simple_root = true};
  const SelectorBranch branch{.name = "a__e", .depth = 1, .simple_root = true};
  EXPECT_EQ(classify_nested_safety("&__e", std::span(&branch, 1), std::span(&parent, 1), false),
            "bemSuffixSafe");
  EXPECT_EQ(classify_nested_safety("&__e", std::span(&branch, 1), std::span(&parent, 1), true),
            "nestedUnsafe");
}

}  // namespace
