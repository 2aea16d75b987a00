/*
 * Checks how class, id and placeholder names are read from style rules, including names built by
 * joining a parent with a suffix after `&`. Tables of sources go through parse, token list and
 * scan and come back as text; further tests call the header helpers directly, feed very deep
 * nesting, and compare the scan with a plain recursive version on random tokens. Scans and helpers
 * work on a token list plus a half-open index range. A key set passed into the scan drops repeated
 * facts, so whoever shares one set between scans shares their duplicates too.
 */
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/facts/selectors.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace facts_selectors_test {
namespace {

namespace facts = zavel_parser::facts;
namespace sel = zavel_parser::facts::selectors;
namespace parse = zavel_parser::parse;
namespace lex = zavel_parser::lex;
using D = zavel_syntax::StyleDialect;
using K = zavel_syntax::SyntaxKind;
using FactKind = facts::ParsedSelectorFactKind;

// The token list the driver builds: every token view of the parse.
std::vector<lex::Token> all_tokens(std::string_view source, const parse::ParseResult& result) {
  std::vector<lex::Token> tokens;
  for (const parse::SyntaxTokenView& view : result.token_views()) {
    tokens.push_back(facts::token_from_view(source, view));
  }
  return tokens;
}

// Scans the whole list as a root would be scanned: no parent branches and no inherited scope
// marker. The check holds because a fact is stored exactly when its key is new, so the fresh set
// and the list must end up the same size.
std::vector<facts::ParsedSelectorFact> collect(std::span<const lex::Token> tokens) {
  sel::SelectorFactKeySet seen;
  std::vector<facts::ParsedSelectorFact> out;
  sel::collect_selector_facts_in_range(tokens, 0, tokens.size(), {}, std::nullopt, seen, out);
  EXPECT_EQ(seen.size(), out.size());
  return out;
}

std::vector<facts::ParsedSelectorFact> collect(std::string_view source, D dialect) {
  const parse::ParseResult result = parse::parse(source, dialect);
  return collect(all_tokens(source, result));
}

// The switch has no default, so a compiler can warn when a kind is added and not handled. Until
// then the new kind would show as '?' in the results.
char sigil(FactKind kind) {
  switch (kind) {
  case FactKind::Class:
    return '.';
  case FactKind::Id:
    return '#';
  case FactKind::Placeholder:
    return '%';
  }
  return '?';
}

// The facts as ".name" / "#name" / "%name", each followed by "@" and the
// source text of its span, separated by blanks.
std::string facts_text(std::string_view source, D dialect = D::Css) {
  // Name and covered text can differ, which is why both are printed. In `.card { &__title {} }`
  // the second fact is ".card__title@__title": the name is resolved, the span is the part written
  // in the source. Class spans leave out the dot, while id and placeholder spans include their
  // sigil.
  std::string text;
  for (const facts::ParsedSelectorFact& fact : collect(source, dialect)) {
    if (!text.empty()) text += ' ';
    text += sigil(fact.kind);
    text += fact.name;
    text += '@';
    text += source.substr(fact.start, fact.end - fact.start);
  }
  return text;
}

struct Case {
  std::string_view source;
  std::string_view facts;
  D dialect = D::Css;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(facts_text(c.source, c.dialect), c.facts) << "source: " << c.source;
  }
}

// Classes of the whole header count, not just those of the last compound, but the arguments of
// `:not()` are skipped. A source without rules gives no facts.
TEST(SelectorFacts, GroupsAndBranches) {
  check({
      {".a, .b:hover > .c {}", ".a@a .b@b .c@c"},
      {".b .a, .c {}", ".b@b .a@a .c@c"},
      {":not(.x) .y {}", ".y@y"},
      {".a[data-x] .b::before {}", ".a@a .b@b"},
      {"div.a + .b ~ .c {}", ".a@a .b@b .c@c"},
      {"", ""},
      {"  /* only trivia */  ", ""},
  });
}

// Branches are what nested rules extend, so a group contributes its last compound only: `.b:hover
// > .c` gives c and leaves b out. The "!" marks a branch that may take a suffix.
TEST(SelectorFacts, BranchesOfAGroupListAreTheLastCompounds) {
  const std::string_view source = ".a, .b:hover > .c";
  const parse::ParseResult result = parse::parse(source, D::Css);
  const std::vector<lex::Token> tokens = all_tokens(source, result);
  std::vector<std::string> names;
  for (const auto& [first, end] : sel::split_selector_groups(tokens, 0, tokens.size())) {
    for (const sel::SelectorBranch& branch : sel::resolve_selector_group(tokens, first, end, {})) {
      names.push_back(branch.name + (branch.simple_root ? "!" : ""));
    }
  }
  // Both are lone classes of rules without parents.
  EXPECT_EQ(names, (std::vector<std::string>{"a!", "c!"}));
}

// A suffix is joined to each parent branch that is a lone class: under `.a, .b` the rule `&-x`
// gives a-x and b-x at the same span, two facts because the names differ. A joined name can be
// extended again, as card__title and then card__title-x. In `.p { .q { &-x {} } }` the branch q
// has a parent of its own, so nothing is joined.
TEST(SelectorFacts, AmpersandSuffixes) {
  check({
      {".card { &__title {} &--big {} }", ".card@card .card__title@__title .card--big@--big"},
      {".card { &__title { &-x {} } }", ".card@card .card__title@__title .card__title-x@-x"},
      {".a .b { &-x {} }", ".a@a .b@b .b-x@-x"},
      {".a > .b { &-x {} }", ".a@a .b@b .b-x@-x"},
      {".a, .b { &-x {} }", ".a@a .b@b .a-x@-x .b-x@-x"},
      // Only a lone class without parents takes a suffix.
      {".a.b { &-x {} }", ".a@a .b@b"},
      {".a:hover { &-x {} }", ".a@a"},
      {"div.a { &-x {} }", ".a@a"},
      {".p { .q { &-x {} } }", ".p@p .q@q"},
      // An ampersand with anything but a name after it adds no suffix.
      {".a { &:hover {} &.on {} & .b {} }", ".a@a .on@on .b@b"},
      {".a { .b & {} }", ".a@a .b@b"},
      // Less joins the parent once per `&`: the name extends the last one.
      {".x { &&-a {} }", ".x@x .x-a@-a", D::Less},
      {".x { && {} &&.y {} }", ".x@x .y@y", D::Less},
      // The suffix of a wrapper-nested rule still sees the enclosing rule.
      {".a { @media (min-width: 1px) { &-m {} .b {} } }", ".a@a .a-m@-m .b@b"},
      // The functional local gives a simple root too.
      {":local(.x) { &-y {} }", ".x@x .x-y@-y"},
      {":local(.x .z) { &-y {} }", ".x@x .z@z"},
  });
}

// The same nested forms read alike in every dialect that nests rules: only a
// name written against the `&` extends the parent's name.
TEST(SelectorFacts, AmpersandFormsInEveryNestingDialect) {
  struct Form {
    std::string_view source;
    std::string_view facts;
  };
  const Form forms[] = {
      {".card { &-z {} }", ".card@card .card-z@-z"},
      {".card { &__e {} }", ".card@card .card__e@__e"},
      {".card { &.x {} }", ".card@card .x@x"},
      {".card { &:hover {} }", ".card@card"},
      {".card { & + & {} }", ".card@card"},
      // White space, a comment or a combinator after the `&` ends it.
      {".card { & div {} }", ".card@card"},
      {".card { & > div {} }", ".card@card"},
      {".card { & -z {} }", ".card@card"},
      {".card { &/**/-z {} }", ".card@card"},
      {".card { & div, &-z {} }", ".card@card .card-z@-z"},
  };
  // The same expectations run once per dialect, so dialect and source are both needed to identify
  // a failure.
  for (const D dialect : {D::Scss, D::Less, D::Css}) {
    for (const Form& form : forms) {
      SCOPED_TRACE(zavel_syntax::dialect_name(dialect));
      EXPECT_EQ(facts_text(form.source, dialect), form.facts) << "source: " << form.source;
    }
  }
}

// A `:global` block hides everything below it, while `:global(.x)` hides only its argument. Ids
// inside `:local(...)` are picked up after the other ids of the header, hence `#j` before `#i` in
// the third `:local` case.
TEST(SelectorFacts, CssModulesScopes) {
  check({
      {":global .x { .y {} }", ""},
      {":global { .y { &-z {} } }", ""},
      {":global(.x) {}", ""},
      {":global(.x) .y {}", ".y@y"},
      {":local(.x) {}", ".x@x"},
      {":local(#i) {}", "#i@#i"},
      {":local(.x #i) #j {}", ".x@x #j@#j #i@#i"},
      {":local { .x {} }", ".x@x"},
      {":local .a { .b {} }", ".a@a .b@b"},
      // An inherited local scope wins over a nested global marker.
      {":local { :global { .x {} } }", ".x@x"},
      // Scope words are case-sensitive.
      {":GLOBAL .x {}", ".x@x"},
      {".a { :global { .b {} } .c {} }", ".a@a .c@c"},
      {":global { @media print { .x {} } }", ""},
      {":global { @nest .x & {} }", ""},
  });
}

// Within one header facts come by kind, not by position: classes first, then ids, then
// placeholders. So `#main .item` lists item before main.
TEST(SelectorFacts, IdsAndPlaceholders) {
  check({
      {"#main .item {}", ".item@item #main@#main"},
      {"#a#b, .c #d {}", ".c@c #a@#a #b@#b #d@#d"},
      {":not(#x) #y {}", "#y@#y"},
      {"%base {}", "%base@%base", D::Scss},
      {".a %b, %c {}", ".a@a %b@%b %c@%c", D::Scss},
      {":not(%p) {}", "", D::Scss},
      {".a { %inner {} }", ".a@a %inner@%inner", D::Scss},
  });
}

// Wrappers such as `@media` hand the enclosing parents through, so a suffix inside them still
// resolves. Rules whose blocks hold no ordinary selectors, such as `@keyframes` or a mixin body,
// are skipped with everything in them. For `@nest .b &` the last compound is a bare `&`, which
// leaves no branch for `&-y` to extend.
TEST(SelectorFacts, AtRules) {
  check({
      {"@media screen { .m {} }", ".m@m"},
      {"@supports (display: grid) { .s {} }", ".s@s"},
      {"@layer base { .l { &-x {} } }", ".l@l .l-x@-x"},
      {"@container (min-width: 1px) { .c {} }", ".c@c"},
      {"@keyframes spin { from {} .no {} }", ""},
      {"@font-face { .no {} }", ""},
      {"@page :first { .no {} }", ""},
      {"@mixin m { .no {} }", "", D::Scss},
      {"@function f() { .no {} }", "", D::Scss},
      {"@include m { .yes {} }", ".yes@yes", D::Scss},
      {"@if $x { .yes {} } @else { .also {} }", ".yes@yes .also@also", D::Scss},
      {"@each $i in a, b { .e {} }", ".e@e", D::Scss},
      {"@import 'x'; .a {}", ".a@a"},
      // `@nest` resolves its header against the enclosing rule.
      {".a { @nest &-x {} }", ".a@a .a-x@-x"},
      {".a { @nest .b & { &-y {} } }", ".a@a .b@b"},
      {"@nest .n {}", ".n@n"},
      // Only "@nest" exactly.
      {".a { @NEST .b {} }", ".a@a"},
  });
}

// A block left open runs to the end of the input, and its header still counts. A selector without
// a block, as in `.a` alone, counts for nothing. Stray closers and declarations are stepped over
// so that the rules behind them are found.
TEST(SelectorFacts, DamagedInput) {
  check({
      {".a { .b {", ".a@a .b@b"},
      {".a { .b { &-c {", ".a@a .b@b"},
      {".a { &-b { &-c {", ".a@a .a-b@-b .a-b-c@-c"},
      {"} .a {}", ".a@a"},
      {"}}} .a {} } .b {}", ".a@a .b@b"},
      {".a { color: red; .b {} }", ".a@a .b@b"},
      {"color: red; .a {}", ".a@a"},
      {".a { color: red }", ".a@a"},
      {".a", ""},
      {";;; .a {}", ".a@a"},
      {".a { @keyframes k { .x {} } .b {} }", ".a@a .b@b"},
  });
}

// In indented Sass the blocks come from indentation tokens, not braces, and must nest alike. The
// Less call `.mixin();` ends in a semicolon before a block opens, so it is a statement and not a
// rule header.
TEST(SelectorFacts, OtherDialects) {
  check({
      {".a\n  color: red\n  &-b\n    color: blue\n.c\n  top: 0\n", ".a@a .a-b@-b .c@c", D::Sass},
      {"@media print\n  .m\n    top: 0\n", ".m@m", D::Sass},
      {".a { .mixin(); .b {} }", ".a@a .b@b", D::Less},
      {".a { &-b {} }", ".a@a .a-b@-b", D::Less},
      {".a { &__b { &--c {} } }", ".a@a .a__b@__b .a__b--c@--c", D::Scss},
  });
}

// Room made ahead, before or after keys went in, keeps every key.
TEST(SelectorFacts, KeySetKeepsItsKeysAcrossReserve) {
  // `insert` returns true for a new key. The first reserve is too small for the 100 keys and the
  // second comes after them, which covers growth both by inserting and by reserving.
  sel::SelectorFactKeySet seen;
  seen.reserve(10);
  for (uint32_t i = 0; i < 100; ++i) EXPECT_TRUE(seen.insert("n", i, i + 1, FactKind::Class));
  seen.reserve(1000);
  for (uint32_t i = 0; i < 100; ++i) EXPECT_FALSE(seen.insert("n", i, i + 1, FactKind::Class));
  // The span and kind match the first key, so only the name tells the two apart: 100 keys and this
  // one make 101.
  EXPECT_TRUE(seen.insert("m", 0, 1, FactKind::Class));
  EXPECT_EQ(seen.size(), 101u);
}

TEST(SelectorFacts, Deduplication) {
  // The same name at two spans: two facts, in source order.
  const std::vector<facts::ParsedSelectorFact> twice = collect(".a {} .a {}", D::Css);
  // Both elements are indexed below, so a wrong size has to stop the test.
  ASSERT_EQ(twice.size(), 2u);
  EXPECT_EQ(twice[0], (facts::ParsedSelectorFact{"a", 1, 2, FactKind::Class}));
  EXPECT_EQ(twice[1], (facts::ParsedSelectorFact{"a", 7, 8, FactKind::Class}));
  // The name found in the header and again as a branch: one fact.
  EXPECT_EQ(facts_text(".a {}"), ".a@a");
  // A key differs by kind: a class and an id at the same span stay apart.
  sel::SelectorFactKeySet seen;
  std::vector<facts::ParsedSelectorFact> out;
  // Name, start, end and kind make up the key. Of the five pushes only the second repeats one, so
  // four facts remain, in the order they were pushed.
  sel::push_selector_fact(out, seen, "x", 0, 1);
  sel::push_selector_fact(out, seen, "x", 0, 1);
  sel::push_selector_fact(out, seen, "x", 0, 1, FactKind::Id);
  sel::push_selector_fact(out, seen, "x", 0, 2);
  sel::push_selector_fact(out, seen, "y", 0, 1);
  EXPECT_EQ(out, (std::vector<facts::ParsedSelectorFact>{
                     {"x", 0, 1, FactKind::Class},
                     {"x", 0, 1, FactKind::Id},
                     {"x", 0, 2, FactKind::Class},
                     {"y", 0, 1, FactKind::Class},
                 }));
  EXPECT_EQ(seen.size(), 4u);
  // One set serves several scans: facts already pushed are not pushed again.
  const std::string_view source = ".a { .b {} }";
  const parse::ParseResult result = parse::parse(source, D::Css);
  const std::vector<lex::Token> tokens = all_tokens(source, result);
  // The first scan stores a and b together with their keys. The second finds the same keys and
  // adds nothing to its own list, although that list started empty.
  sel::SelectorFactKeySet shared;
  std::vector<facts::ParsedSelectorFact> first;
  sel::collect_selector_facts_in_range(tokens, 0, tokens.size(), {}, std::nullopt, shared, first);
  std::vector<facts::ParsedSelectorFact> second;
  sel::collect_selector_facts_in_range(tokens, 0, tokens.size(), {}, std::nullopt, shared, second);
  EXPECT_EQ(first.size(), 2u);
  EXPECT_TRUE(second.empty());
}

// A caller that starts inside a rule passes the outer branches in. Only p is a simple root, so
// `&-x` gives p-x and no q-x, and the span 1 to 3 points at "-x" in this source, not at the
// parent.
TEST(SelectorFacts, ParentsAndMarkerOfTheCaller) {
  const std::string_view source = "&-x {} .y {}";
  const parse::ParseResult result = parse::parse(source, D::Scss);
  const std::vector<lex::Token> tokens = all_tokens(source, result);
  const std::vector<sel::SelectorBranch> parents{{"p", 0, 0, true}, {"q", 0, 0, false}};
  {
    sel::SelectorFactKeySet seen;
    std::vector<facts::ParsedSelectorFact> out;
    sel::collect_selector_facts_in_range(tokens, 0, tokens.size(), parents, std::nullopt, seen,
                                         out);
    EXPECT_EQ(out, (std::vector<facts::ParsedSelectorFact>{{"p-x", 1, 3, FactKind::Class},
                                                           {"y", 8, 9, FactKind::Class}}));
  }
  {
    sel::SelectorFactKeySet seen;
    std::vector<facts::ParsedSelectorFact> out;
    // With an inherited global marker even `.y`, which needs no parent, is dropped.
    sel::collect_selector_facts_in_range(tokens, 0, tokens.size(), parents, "global", seen, out);
    EXPECT_TRUE(out.empty());
  }
}

// Tokens can be taken from the flat views or from the root node of the syntax tree. Both ways must
// give the same list, otherwise facts would depend on the route.
TEST(SelectorFacts, TokensFromTheRootGiveTheSameFacts) {
  const std::string_view source = ".a { &-b {} } #c {}";
  const parse::ParseResult result = parse::parse(source, D::Scss);
  const std::vector<lex::Token> from_root =
      facts::tokens_from_syntax_node(source, result, result.syntax()->root());
  EXPECT_EQ(from_root, all_tokens(source, result));
  EXPECT_EQ(collect(from_root), collect(source, D::Scss));
}

// -- Header operations ---------------------------------------------------------

std::vector<lex::Token> header_tokens(std::string_view header, D dialect = D::Css) {
  // The header is only tokenized, not parsed, so a fragment without a block can be tested by
  // itself.
  return parse::tokenize(header, dialect).tokens;
}

// Groups print in brackets so that empty ones and blanks at the edges stay visible.
std::string groups_text(std::string_view header) {
  const std::vector<lex::Token> tokens = header_tokens(header);
  std::string text;
  for (const auto& [first, end] : sel::split_selector_groups(tokens, 0, tokens.size())) {
    text += '[';
    for (std::size_t i = first; i < end; ++i) text += tokens[i].text();
    text += ']';
  }
  return text;
}

// A comma splits only outside brackets and strings. The blank after it stays with the next group,
// and a trailing comma leaves an empty last group, as an empty header leaves one. A stray `)` must
// not push the depth below the top level, or the comma after it would no longer split.
TEST(SelectorHeaders, SplitSelectorGroups) {
  EXPECT_EQ(groups_text(""), "[]");
  EXPECT_EQ(groups_text(".a"), "[.a]");
  EXPECT_EQ(groups_text(".a, .b"), "[.a][ .b]");
  EXPECT_EQ(groups_text(":is(.a, .b), [x=','], .c,"), "[:is(.a, .b)][ [x=',']][ .c][]");
  EXPECT_EQ(groups_text(") , .a"), "[) ][ .a]");
}

std::string branches_text(std::string_view group, const std::vector<sel::SelectorBranch>& parents,
                          D dialect = D::Css) {
  const std::vector<lex::Token> tokens = header_tokens(group, dialect);
  std::string text;
  for (const sel::SelectorBranch& branch :
       sel::resolve_selector_group(tokens, 0, tokens.size(), parents)) {
    if (!text.empty()) text += ' ';
    text += branch.name + "@" + std::string(group.substr(branch.start, branch.end - branch.start)) +
            (branch.simple_root ? "!" : "");
  }
  return text;
}

// The middle parent is not a simple root, so the suffix cases show both that q is passed over and
// that p and r keep their order.
TEST(SelectorHeaders, ResolveSelectorGroup) {
  const std::vector<sel::SelectorBranch> none;
  const std::vector<sel::SelectorBranch> parents{
      {"p", 0, 0, true}, {"q", 0, 0, false}, {"r", 0, 0, true}};
  // A branch is a simple root when its last compound is a single class and there are no parents.
  // What stands before that compound does not matter: `.x .a` qualifies, `.a:hover` and `.a.b` do
  // not.
  EXPECT_EQ(branches_text(".a", none), "a@a!");
  EXPECT_EQ(branches_text(".a", parents), "a@a");
  EXPECT_EQ(branches_text(".a /* c */ ", none), "a@a!");
  EXPECT_EQ(branches_text(".a.b", none), "a@a b@b");
  EXPECT_EQ(branches_text(".x .a", none), "a@a!");
  EXPECT_EQ(branches_text("#x .a", none), "a@a!");
  EXPECT_EQ(branches_text("[x] .a", none), "a@a!");
  EXPECT_EQ(branches_text(":not(.x) .a", none), "a@a!");
  EXPECT_EQ(branches_text("* .a", none), "a@a!");
  EXPECT_EQ(branches_text(".x>.a", none), "a@a!");
  EXPECT_EQ(branches_text(".x+.a", none), "a@a!");
  EXPECT_EQ(branches_text(".x~.a", none), "a@a!");
  EXPECT_EQ(branches_text(".a:hover", none), "a@a");
  EXPECT_EQ(branches_text("div", none), "");
  EXPECT_EQ(branches_text(".x :hover", none), "");
  // Joined names are simple roots even with parents present, which lets `&-b` be followed by a
  // nested `&-c`. Without parents there is nothing to join and no branch results.
  EXPECT_EQ(branches_text("&-s", parents, D::Scss), "p-s@-s! r-s@-s!");
  EXPECT_EQ(branches_text("&__s", parents, D::Scss), "p__s@__s! r__s@__s!");
  EXPECT_EQ(branches_text("&--s", parents, D::Scss), "p--s@--s! r--s@--s!");
  EXPECT_EQ(branches_text(".x &-s", parents, D::Scss), "p-s@-s! r-s@-s!");
  EXPECT_EQ(branches_text("&-s", none, D::Scss), "");
  EXPECT_EQ(branches_text("&.s", parents, D::Scss), "s@s");
  // The argument of `:local()` is read as if written in place, but it must be one class and
  // nothing else to be a simple root. `:global()` contributes no branch.
  EXPECT_EQ(branches_text(":local(.a)", none), "a@a!");
  EXPECT_EQ(branches_text(":local(.a)", parents), "a@a");
  EXPECT_EQ(branches_text(":local(.a, .b)", none), "a@a b@b");
  EXPECT_EQ(branches_text(":local(.a).b", none), "a@a b@b");
  EXPECT_EQ(branches_text(":local()", none), "");
  EXPECT_EQ(branches_text(":global(.a)", none), "");
}

std::string ids_text(std::string_view header) {
  const std::vector<lex::Token> tokens = header_tokens(header);
  std::string text;
  for (const sel::HeaderClassName& id :
       sel::collect_id_selector_facts_from_header(tokens, 0, tokens.size())) {
    if (!text.empty()) text += ' ';
    text += std::string(id.name) + "@" + std::string(header.substr(id.start, id.end - id.start));
  }
  return text;
}

// The name drops the `#` and the span keeps it. Ids in the arguments of `:not()` are left out, and
// `'#b'` is string text, not an id.
TEST(SelectorHeaders, IdNames) {
  EXPECT_EQ(ids_text("#a .b #c"), "a@#a c@#c");
  EXPECT_EQ(ids_text(":not(#a) [x='#b'] #c"), "c@#c");
  EXPECT_EQ(ids_text(".a"), "");
}

TEST(SelectorHeaders, ScopeMarkers) {
  // The marker counts only as the first significant token and without parentheses, since
  // `:global(.a)` scopes its argument and not the block. The comparison respects letter case.
  const auto marker = [](std::string_view header) -> std::string {
    const std::vector<lex::Token> tokens = header_tokens(header);
    const auto found = sel::css_module_block_scope_marker_in_header(tokens, 0, tokens.size());
    return found ? std::string(*found) : "none";
  };
  EXPECT_EQ(marker(":global"), "global");
  EXPECT_EQ(marker(" :global .a"), "global");
  EXPECT_EQ(marker(":local"), "local");
  EXPECT_EQ(marker(":global(.a)"), "none");
  EXPECT_EQ(marker(".a :global"), "none");
  EXPECT_EQ(marker(":Global"), "none");
  EXPECT_EQ(marker("@media"), "none");

  // This asks a narrower question than the marker above: whether the header has nothing besides
  // its global part. `:global .a` has the marker and still answers false.
  const auto global_only = [](std::string_view header) {
    const std::vector<lex::Token> tokens = header_tokens(header);
    return sel::css_module_header_is_global_only(tokens, 0, tokens.size());
  };
  EXPECT_TRUE(global_only(":global"));
  EXPECT_TRUE(global_only(":global(.a)"));
  EXPECT_FALSE(global_only(":global .a"));
  EXPECT_FALSE(global_only(".a :global"));
  EXPECT_FALSE(global_only(":local(.a)"));
  EXPECT_FALSE(global_only("@media :global"));
}

// -- Hostile nesting -------------------------------------------------------------

std::vector<lex::Token> synthetic_tokens(const std::vector<std::pair<K, std::string_view>>& kinds) {
  // Offsets are running sums of the text lengths, so tokens sit end to end as in a real source,
  // and an empty text gives a zero-width token with start equal to end. Tokens hold pointers to
  // the text, which must therefore outlive them; the callers use string literals.
  std::vector<lex::Token> tokens;
  uint32_t offset = 0;
  for (const auto& [kind, text] : kinds) {
    const auto size = static_cast<uint32_t>(text.size());
    tokens.push_back({text.data(), {offset, offset + size}, kind});
    offset += size;
  }
  return tokens;
}

constexpr std::size_t DEEP = 1'000'000;

// Nested blocks without a selector give no facts. A scan that used one call frame per block could
// run out of stack here.
TEST(SelectorFactsDepth, AMegabyteOfOpenBraces) {
  std::vector<std::pair<K, std::string_view>> kinds(DEEP, {K::LeftBrace, "{"});
  EXPECT_TRUE(collect(synthetic_tokens(kinds)).empty());
}

TEST(SelectorFactsDepth, DeepClosedAndUnclosedRules) {
  // `.a{.b{.b{...` never closed, then the same closed with text between the
  // closers so that no block ends its parent. Blocks deeper than the parser
  // reads are not scanned.
  const std::size_t depth = 100'000;
  for (const bool closed : {false, true}) {
    // The header comes first and each pass adds a brace and the next header, so `.a` gets `{.b`,
    // then `{.b` again. One more brace after the loop opens a block for the last `.b`.
    std::vector<std::pair<K, std::string_view>> kinds{{K::Dot, "."}, {K::Ident, "a"}};
    for (std::size_t i = 0; i < depth; ++i) {
      kinds.push_back({K::LeftBrace, "{"});
      kinds.push_back({K::Dot, "."});
      kinds.push_back({K::Ident, "b"});
    }
    kinds.push_back({K::LeftBrace, "{"});
    if (closed) {
      // There are `depth` + 1 open braces, hence `<=`.
      for (std::size_t i = 0; i <= depth; ++i) {
        kinds.push_back({K::RightBrace, "}"});
        kinds.push_back({K::Semicolon, ";"});
      }
    }
    const std::vector<facts::ParsedSelectorFact> found = collect(synthetic_tokens(kinds));
    // Each level read gives one fact with its own span, so the count equals the number of levels
    // read. The assertion also guards `front` and `back` against an empty list.
    ASSERT_EQ(found.size(), parse::MAX_NESTING_DEPTH);
    EXPECT_EQ(found.front().name, "a");
    EXPECT_EQ(found.back().name, "b");
  }
}

TEST(SelectorFactsDepth, DeepSuffixRulesStayBounded) {
  // Every level lengthens the suffixed name by two bytes; without a bound on
  // the depth the names would grow with the square of the nesting.
  std::string source = ".a";
  for (int i = 0; i < 200'000; ++i) source += "{&-x";
  const parse::ParseResult result = parse::parse(source, D::Scss);
  const std::vector<facts::ParsedSelectorFact> found = collect(all_tokens(source, result));
  ASSERT_EQ(found.size(), parse::MAX_NESTING_DEPTH);
  // The first level is "a" with length 1 and each further one adds "-x": level 3 is "a-x-x" with 1
  // + 2 * 2 = 5 bytes. The last fact belongs to the deepest level read.
  EXPECT_EQ(found.back().name.size(), 1 + 2 * (parse::MAX_NESTING_DEPTH - 1));
}

TEST(SelectorFactsDepth, DeepSourcesThroughTheParser) {
  // Far deeper than a call stack could follow one frame per block.
  constexpr std::size_t size = 256 * 1024;
  // These units cover plain blocks, wrapper at-rules, siblings that do not nest, and rules with a
  // class. Only the last can give facts.
  for (const std::string_view unit : {"{", "@media{", "{}", ".a{"}) {
    std::string source;
    std::string closers;
    while (source.size() < size) {
      source += unit;
      // `{}` closes itself, so its closers stay empty and both texts are the same.
      if (unit != "{}") closers += "};";
    }
    for (const std::string& text : {source, source + closers}) {
      const parse::ParseResult result = parse::parse(text, D::Scss);
      const std::vector<facts::ParsedSelectorFact> found = collect(all_tokens(text, result));
      if (unit == ".a{") {
        // The source grows by 3 bytes until it reaches `size`, so the number of rules is `size` /
        // 3 rounded up: (262144 + 2) / 3 = 87382. The depth limit caps how many of them are read.
        EXPECT_EQ(found.size(), std::min<std::size_t>((size + 2) / 3, parse::MAX_NESTING_DEPTH));
      } else {
        EXPECT_TRUE(found.empty());
      }
    }
  }
}

// -- The scan against its recursive description ------------------------------------

// The recursion of the text, word for word, with `find_block_after_header`.
void reference_scan(std::span<const lex::Token> tokens, std::size_t a, std::size_t b,
                    const std::vector<sel::SelectorBranch>& parents,
                    std::optional<std::string_view> marker, sel::SelectorFactKeySet& seen,
                    std::vector<facts::ParsedSelectorFact>& out) {
  // Works on the half-open range from `a` to `b` and uses a call frame per block, which is fine
  // for the short lists of the test below but not for the deep ones above.
  const auto next_significant = [&](std::size_t i, std::size_t end) {
    while (i < end && zavel_parser::syntax_helpers::is_trivia(tokens[i].kind)) ++i;
    return i;
  };
  // Resolves against the parents of this level and appends the branches group by group, so source
  // order is kept.
  const auto resolve = [&](std::size_t first, std::size_t end) {
    std::vector<sel::SelectorBranch> branches;
    for (const auto& [g, e] : sel::split_selector_groups(tokens, first, end)) {
      for (sel::SelectorBranch& branch : sel::resolve_selector_group(tokens, g, e, parents)) {
        branches.push_back(std::move(branch));
      }
    }
    return branches;
  };
  const auto push_all = [&](const std::vector<sel::HeaderClassName>& names, FactKind kind) {
    for (const sel::HeaderClassName& name : names) {
      sel::push_selector_fact(out, seen, std::string(name.name), name.start, name.end, kind);
    }
  };
  // Each pass handles one block or one statement and moves `a` forward, which is what ends the
  // loop.
  while (a < b) {
    a = next_significant(a, b);
    if (a >= b) return;
    std::size_t open = 0;
    std::size_t close = 0;
    if (const auto block = zavel_parser::syntax_helpers::find_block_after_header(tokens, a, b)) {
      std::tie(open, close) = *block;
    } else {
      // Without a complete block, a brace found before the end of the statement opens one that is
      // never closed. It is taken to reach to `b`, so its content is still scanned.
      std::size_t j = a;
      while (j < b && tokens[j].kind != K::LeftBrace &&
             !zavel_parser::syntax_helpers::is_statement_end(tokens[j].kind)) {
        ++j;
      }
      if (j < b && tokens[j].kind == K::LeftBrace) {
        open = j;
        close = b;
      } else {
        // There is no block here, so the statement is skipped. A semicolon is passed over, while
        // another end token is left for the next pass to look at.
        std::size_t t = a;
        while (t < b && !zavel_parser::syntax_helpers::is_statement_end(tokens[t].kind)) ++t;
        if (t == b) return;
        std::size_t resume =
            tokens[t].kind == K::Semicolon || tokens[t].kind == K::SassOptionalSemicolon ? t + 1
                                                                                         : t;
        // If the end token is the very token the pass began with, `a` would not move; the extra
        // step prevents an endless loop.
        a = resume == a ? a + 1 : resume;
        continue;
      }
    }
    if (tokens[a].kind == K::AtKeyword) {
      if (tokens[a].text() == "@nest") {
        // Under a global marker the header is not read at all, and the block starts without
        // parents so that no suffix can attach.
        if (marker == "global") {
          reference_scan(tokens, open + 1, close, {}, "global", seen, out);
        } else {
          const std::vector<sel::SelectorBranch> branches = resolve(a + 1, open);
          // Header classes go in before the branches. A plain branch repeats one of them and is
          // dropped by its key, so what the second push adds is the joined names, such as a-x.
          sel::push_class_selector_facts_from_header(out, seen, tokens, a + 1, open);
          for (const auto& branch : branches) {
            sel::push_selector_fact(out, seen, branch.name, branch.start, branch.end);
          }
          reference_scan(tokens, open + 1, close, branches, marker, seen, out);
        }
      } else if (zavel_parser::syntax_helpers::style_wrapper_at_rule(tokens[a].text())) {
        // A wrapper has no selector of its own, so parents and marker pass through unchanged. For
        // other at-rules no branch is taken and the block is skipped as a whole.
        reference_scan(tokens, open + 1, close, parents, marker, seen, out);
      }
    } else {
      // An inherited marker comes first and the header is then not asked, so a `:global` inside a
      // `:local` block has no effect.
      const std::optional<std::string_view> rule_marker =
          marker ? marker : sel::css_module_block_scope_marker_in_header(tokens, a, open);
      if (rule_marker == "global") {
        reference_scan(tokens, open + 1, close, {}, "global", seen, out);
      } else {
        const std::vector<sel::SelectorBranch> branches = resolve(a, open);
        sel::push_class_selector_facts_from_header(out, seen, tokens, a, open);
        for (const auto& branch : branches) {
          sel::push_selector_fact(out, seen, branch.name, branch.start, branch.end);
        }
        push_all(sel::collect_id_selector_facts_from_header(tokens, a, open), FactKind::Id);
        // The id collector skips what is in parentheses, so the arguments of `:local(...)` need a
        // pass of their own. Trivia may stand between the colon, the word and the parenthesis.
        for (std::size_t i = a; i < open; ++i) {
          if (tokens[i].kind != K::Colon) continue;
          const std::size_t word = next_significant(i + 1, open);
          if (word >= open || tokens[word].kind != K::Ident || tokens[word].text() != "local") {
            continue;
          }
          const std::size_t paren = next_significant(word + 1, open);
          if (paren >= open || tokens[paren].kind != K::LeftParen) continue;
          std::size_t depth = 0;
          std::size_t r = paren;
          // Stops at the parenthesis that matches the first one, or at `open` if it is never
          // closed. The count is already 1 before a closer can lower it.
          for (; r < open; ++r) {
            if (tokens[r].kind == K::LeftParen) ++depth;
            if (tokens[r].kind == K::RightParen && --depth == 0) break;
          }
          push_all(sel::collect_id_selector_facts_from_header(tokens, paren + 1, r), FactKind::Id);
          // Continuing behind the argument keeps a `:local(` nested in it from being read a second
          // time.
          i = r;
        }
        zavel_parser::syntax_helpers::BracketDepth depth;
        for (std::size_t i = a; i < open; ++i) {
          // The depth is tested before the token is stepped, so it describes the brackets around
          // the placeholder. `substr(1)` drops the `%` from the name while the range keeps it.
          if (tokens[i].kind == K::ScssPlaceholder && depth.is_top_level()) {
            sel::push_selector_fact(out, seen, std::string(tokens[i].text().substr(1)),
                                    tokens[i].range.start, tokens[i].range.end,
                                    FactKind::Placeholder);
          }
          depth.step(tokens[i].kind);
        }
        reference_scan(tokens, open + 1, close, branches, rule_marker, seen, out);
      }
    }
    // For an unclosed block `close` equals `b`, so `a` ends one past the range and the loop stops.
    a = close + 1;
  }
}

TEST(SelectorFactsDifferential, RandomTokenListsMatchTheRecursiveDescription) {
  // Kinds listed twice, such as the braces, the dot and the ampersand, are drawn twice as often,
  // which makes nesting and suffixes more frequent. Tokens are combined without regard to grammar,
  // so most lists are damaged input.
  const std::vector<std::pair<K, std::string_view>> alphabet{
      {K::Dot, "."},
      {K::Ident, "a"},
      {K::Ident, "b"},
      {K::Ident, "local"},
      {K::Ident, "global"},
      {K::Colon, ":"},
      {K::LeftBrace, "{"},
      {K::RightBrace, "}"},
      {K::LeftBrace, "{"},
      {K::RightBrace, "}"},
      {K::Semicolon, ";"},
      {K::Whitespace, " "},
      {K::Comma, ","},
      {K::Ampersand, "&"},
      {K::Hash, "#h"},
      {K::ScssPlaceholder, "%p"},
      {K::LeftParen, "("},
      {K::RightParen, ")"},
      {K::AtKeyword, "@media"},
      {K::AtKeyword, "@nest"},
      {K::AtKeyword, "@keyframes"},
      {K::SassIndent, ""},
      {K::SassDedent, ""},
      {K::GreaterThan, ">"},
      {K::CustomPropertyName, "--c"},
      {K::SassOptionalSemicolon, ""},
      {K::LeftBracket, "["},
      {K::RightBracket, "]"},
      {K::BlockComment, "/**/"},
      {K::Dot, "."},
      {K::Ident, "-x"},
      {K::Ampersand, "&"},
  };
  // The seed is fixed and the engine's sequence is set by the standard, so a round number in a
  // failure message leads back to the same tokens.
  std::mt19937 random(20240601);
  for (int round = 0; round < 30000; ++round) {
    const std::size_t length = random() % 48;
    std::vector<std::pair<K, std::string_view>> kinds;
    for (std::size_t i = 0; i < length; ++i) kinds.push_back(alphabet[random() % alphabet.size()]);
    const std::vector<lex::Token> tokens = synthetic_tokens(kinds);
    std::vector<sel::SelectorBranch> parents;
    // The divisors 3, 5 and 7 share no factor, so the combinations of parents and markers all come
    // up. Where both marker lines apply, as in round 17, the later one wins and the marker is
    // global.
    if (round % 3 == 1) parents = {{"p", 0, 0, true}, {"q", 0, 0, false}};
    std::optional<std::string_view> marker;
    if (round % 5 == 2) marker = "local";
    if (round % 7 == 3) marker = "global";
    // The second start lies inside the list, possibly in the middle of a header or block, and
    // checks that the scan keeps to its range. For lengths below 3 both starts are 0.
    for (std::size_t first : {std::size_t{0}, length / 3}) {
      // Each run gets its own set; with a shared one the second run would find its keys taken and
      // report nothing.
      sel::SelectorFactKeySet seen;
      std::vector<facts::ParsedSelectorFact> out;
      sel::collect_selector_facts_in_range(tokens, first, length, parents, marker, seen, out);
      sel::SelectorFactKeySet reference_seen;
      std::vector<facts::ParsedSelectorFact> reference;
      reference_scan(tokens, first, length, parents, marker, reference_seen, reference);
      // The text is built only for the message. Zero-width tokens such as indents do not show in
      // it, so the round number is needed to rebuild the exact list.
      std::string source;
      for (const auto& token : tokens) source += token.text();
      ASSERT_EQ(out, reference) << "round " << round << ": " << source;
    }
  }
}

}  // namespace
}  // namespace facts_selectors_test
