#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include "zavel-parser/src/instrumentation.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-transform-cst/src/stable_ir.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-transform-passes/src/model.hpp"
#include "zavel-transform-passes/src/runtime/coordinate_map.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::runtime::lex_cache {
namespace lex_cache_test {
namespace {

using Span = TransformProvenanceMutationSpanV0;

Span span(uint64_t ss, uint64_t se, uint64_t gs, uint64_t ge) {
  return {.source_span_start = ss,
          .source_span_end = se,
          .generated_span_start = gs,
          .generated_span_end = ge};
}

TEST(LexCache, SharesListsOnlyInsideACache) {
  const std::string_view text = ".a { color: red }";
  const SharedLexTokens first = active_lex_tokens(text, StyleDialect::Css);
  const SharedLexTokens second = active_lex_tokens(text, StyleDialect::Css);
  EXPECT_NE(first, second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(cached_lex_tokens(text, StyleDialect::Css), nullptr);

  with_transform_lex_cache([&] {
    const SharedLexTokens outer = active_lex_tokens(text, StyleDialect::Css);
    EXPECT_EQ(active_lex_tokens(text, StyleDialect::Css), outer);
    EXPECT_NE(active_lex_tokens(text, StyleDialect::Scss), outer) << "a dialect is its own entry";
    with_transform_lex_cache([&] {
      EXPECT_EQ(cached_lex_tokens(text, StyleDialect::Css), nullptr);
      EXPECT_NE(active_lex_tokens(text, StyleDialect::Css), outer);
      active_lex_tokens(".inner{}", StyleDialect::Css);
    });
    EXPECT_EQ(active_lex_tokens(text, StyleDialect::Css), outer);
    EXPECT_EQ(cached_lex_tokens(".inner{}", StyleDialect::Css), nullptr);
  });
  EXPECT_EQ(cached_lex_tokens(text, StyleDialect::Css), nullptr);
}

// A chain of passes lexes each output once: the cache keeps texts up to
// four times the largest one, dropping the one used longest ago, so a text
// read again stays while the intermediate ones go.
TEST(LexCache, DropsTheTextsUsedLongestAgoBeyondFourTimesTheLargest) {
  const auto sheet = [](char c) { return std::string(".") + std::string(30, c) + "{}"; };
  with_transform_lex_cache([&] {
    const SharedLexTokens kept = active_lex_tokens(sheet('a'), StyleDialect::Css);
    const SharedLexTokens dropped = active_lex_tokens(sheet('b'), StyleDialect::Css);
    for (const char c : std::string("cdef")) {
      EXPECT_EQ(active_lex_tokens(sheet('a'), StyleDialect::Css), kept) << c;
      active_lex_tokens(sheet(c), StyleDialect::Css);
    }
    EXPECT_EQ(cached_lex_tokens(sheet('b'), StyleDialect::Css), nullptr);
    EXPECT_EQ(cached_lex_tokens(sheet('c'), StyleDialect::Css), nullptr);
    for (const char c : std::string("adef")) {
      EXPECT_NE(cached_lex_tokens(sheet(c), StyleDialect::Css), nullptr) << c;
    }
    EXPECT_EQ(*dropped, materialize_lex_tokens(sheet('b'), StyleDialect::Css))
        << "a list a reader holds outlives its entry";
  });
}

// A run of two passes, each over a whole text and a few of its windows: a
// superseded text goes at once, a window goes once a pass has ended without
// reading it again, and a window the next pass read stays.
TEST(LexCache, ReleasingASupersededTextKeepsOnlyWhatTheLastPassRead) {
  const std::string first = ".a{color:red}\n.b{margin:0}\n.c{top:1px}";
  const std::string second = ".a{color:red}\n.b{margin:0}\n.c{top:2px}";
  const std::string_view kept = ".a{color:red}";
  const std::string_view left = ".c{top:1px}";
  const std::string_view read_last = ".c{top:2px}";
  release_superseded_lex_text(StyleDialect::Css, first);  // no cache: nothing to do
  with_transform_lex_cache([&] {
    const SharedLexTokens held = active_lex_tokens(first, StyleDialect::Css);
    active_lex_tokens(kept, StyleDialect::Css);
    active_lex_tokens(left, StyleDialect::Css);
    release_superseded_lex_text(StyleDialect::Css, first);
    active_lex_tokens(second, StyleDialect::Css);
    active_lex_tokens(kept, StyleDialect::Css);
    active_lex_tokens(read_last, StyleDialect::Css);
    release_superseded_lex_text(StyleDialect::Css, second);
    for (const std::string_view gone : {std::string_view(first), std::string_view(second), left}) {
      EXPECT_EQ(cached_lex_tokens(gone, StyleDialect::Css), nullptr) << gone;
    }
    EXPECT_NE(cached_lex_tokens(kept, StyleDialect::Css), nullptr);
    EXPECT_NE(cached_lex_tokens(read_last, StyleDialect::Css), nullptr);
    EXPECT_EQ(*held, materialize_lex_tokens(first, StyleDialect::Css))
        << "a list a reader holds outlives its entry";
  });
}

// A text viewed inside the text the cache was last asked for is read out of
// that text's list. Every piece of a sheet, between any two bytes, reads
// exactly as its own lex: whatever follows its end (a number an exponent or
// a unit could go on, a name, a url, white space after `url(` longer than
// the lexer looks ahead, a string, a comment), inside a string
// or a comment, and in the dialects whose lexer carries state across a
// sheet (interpolation, Less at-names, indentation), where the piece is
// lexed itself.
TEST(LexCache, PiecesOfTheLastTextReadAsTheirOwnLex) {
  struct Case {
    std::string_view sheet;
    StyleDialect dialect;
  };
  const Case cases[] = {
      {".a{margin:1e3px -.5em +2 1e 1e-}\n.b{c:url(x) url( 'y' ) u+0-7F}/*c}*/\n"
       "@media (x:1){.c{d:-e--f \\}g \"h}\"}}--> <!-- .i{j:#fff!important}",
       StyleDialect::Css},
      {".a{b:url(      'c')}.d{e:url(\t\t\t\t\t\"f\")}", StyleDialect::Css},
      {"$x: 1;\n.a{b:#{$x}px; // c}\n d:e}\n.f{g:h}", StyleDialect::Scss},
      {"@x: 1;\n.a{b:@x; c:~\"d\"}\n.e{f:g}", StyleDialect::Less},
      {".a\n  b: c\n.d\n  e: f\n", StyleDialect::Sass},
      {"\xEF\xBB\xBF.a{b:c}\xEF\xBB\xBF.d{}", StyleDialect::Css},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    const std::string sheet(c.sheet);
    with_transform_lex_cache([&] {
      active_lex_tokens(sheet, c.dialect);
      for (std::size_t start = 0; start < sheet.size(); ++start) {
        for (std::size_t end = start + 1; end <= sheet.size(); ++end) {
          const std::string_view piece = std::string_view(sheet).substr(start, end - start);
          ASSERT_EQ(*active_lex_tokens(piece, c.dialect), materialize_lex_tokens(piece, c.dialect))
              << start << ".." << end;
        }
      }
    });
  }
  const std::string sheet(cases[0].sheet);
  with_transform_lex_cache([&] {
    active_lex_tokens(sheet, StyleDialect::Css);
    const std::size_t rule = sheet.find(".b{");
    const std::string_view piece =
        std::string_view(sheet).substr(rule, sheet.find('}', rule) + 1 - rule);
    EXPECT_EQ(*active_lex_tokens(piece, StyleDialect::Css),
              materialize_lex_tokens(piece, StyleDialect::Css));
    EXPECT_EQ(cached_lex_tokens(piece, StyleDialect::Css), nullptr)
        << "a piece read out of the sheet's list is not stored";
    const std::string copy(piece);
    EXPECT_EQ(*active_lex_tokens(copy, StyleDialect::Css),
              *active_lex_tokens(piece, StyleDialect::Css));
    EXPECT_NE(cached_lex_tokens(piece, StyleDialect::Css), nullptr)
        << "a copy that lies elsewhere is lexed and stored";
  });
}

// A splice of the sheet carries over what it knows of the pieces read out of
// the old sheet's list to the new one's: every piece of the new sheet still
// reads as its own lex, those the change moved, those it left in place and
// those it lexed again, whatever ends them.
TEST(LexCache, PiecesOfASplicedTextReadAsTheirOwnLex) {
  struct Edit {
    std::string_view from;
    std::string_view to;
  };
  const Edit edits[] = {
      // Moves ":dd;e:url" of the old sheet onto "url(     " of the new one.
      {" -.5em", ""},
      {"margin:1e3", "margin:1e3px"},
      {"url(     'x')", "url(     x)"},
      {"red", "#f00"},
      {".a{", ".aa{"},
      {"u+0-7F", "u+0-7"},
      {"!important", ""},
  };
  std::string sheet =
      ".a{margin:1e3 -.5em}.b{c:dd;e:url(     'x') u+0-7F}.c{d:red!important}.e{f:g}";
  // As passes read their windows and values: runs of whole tokens, much
  // smaller than the sheet, which is asked for again between them and so
  // stays the text they are read out of (those that fail to read alike are
  // lexed and stored, and would push it out of the cache).
  const auto read_every_piece = [&] {
    const LexTokenList tokens = *active_lex_tokens(sheet, StyleDialect::Css);
    for (const LexToken first : tokens) {
      for (const LexToken last : tokens) {
        const std::size_t start = first.range.start;
        const std::size_t end = last.range.end;
        if (end <= start || end - start > 40) continue;
        const std::string_view piece = std::string_view(sheet).substr(start, end - start);
        ASSERT_EQ(*active_lex_tokens(piece, StyleDialect::Css),
                  materialize_lex_tokens(piece, StyleDialect::Css))
            << sheet << " " << start << ".." << end;
        active_lex_tokens(sheet, StyleDialect::Css);
      }
    }
  };
  with_transform_lex_cache([&] {
    for (const Edit& edit : edits) {
      SCOPED_TRACE(edit.from);
      read_every_piece();
      std::string edited = sheet;
      edited.replace(edited.find(edit.from), edit.from.size(), edit.to);
      ASSERT_TRUE(
          splice_active_lex_cache(StyleDialect::Css, sheet, edited,
                                  provenance::derive_transform_mutation_spans(sheet, edited)));
      release_superseded_lex_text(StyleDialect::Css, sheet);
      sheet = std::move(edited);
    }
    read_every_piece();
  });
}

// A pass that rewrites a window of the sheet splices the window's new list
// from the tokens of the window as it read them out of the sheet's list: it
// lexes only the restart windows around its change, not the old window.
TEST(LexCache, SpliceOfAWindowReadsItsOldTokensOutOfTheSheet) {
  namespace instrumentation = zavel_parser::instrumentation;
  const std::string sheet = ".a{margin:0 auto;padding:1px 2px 3px 4px;color:red}\n.b{c:d}";
  const std::string_view window = std::string_view(sheet).substr(0, sheet.find('\n'));
  const std::string rewritten = ".a{margin:0 auto;padding:1px 2px 3px 4px;color:#f00}";
  with_transform_lex_cache([&] {
    active_lex_tokens(sheet, StyleDialect::Css);
    const std::size_t window_tokens = active_lex_tokens(window, StyleDialect::Css)->size();
    instrumentation::LEX_INSTRUMENTATION.emplace();
    EXPECT_TRUE(
        splice_active_lex_cache(StyleDialect::Css, window, rewritten,
                                provenance::derive_transform_mutation_spans(window, rewritten)));
    const uint64_t lexed = instrumentation::LEX_INSTRUMENTATION->tokens;
    instrumentation::LEX_INSTRUMENTATION.reset();
    EXPECT_LT(lexed, window_tokens / 2) << "only the changed end of the window is lexed";
    const SharedLexTokens cached = cached_lex_tokens(rewritten, StyleDialect::Css);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(*cached, materialize_lex_tokens(rewritten, StyleDialect::Css));
    EXPECT_EQ(*cached_lex_tokens(window, StyleDialect::Css),
              materialize_lex_tokens(window, StyleDialect::Css));
  });
}

// The windows a pass splices share the storage of the sheet's list they were
// read out of; once the sheet is superseded they go with it, rather than
// keep its storage alive beside the next sheet's list, while what the pass
// lexed on its own stays for the next pass.
TEST(LexCache, ReleasingASupersededTextDropsTheWindowsReadOutOfIt) {
  const std::string sheet = ".a{color:red}\n.b{margin:0}";
  const std::string next = ".a{color:#f00}\n.b{margin:0}";
  const std::string_view window = std::string_view(sheet).substr(0, sheet.find('\n'));
  const std::string rewritten = ".a{color:#f00}";
  const std::string lexed_alone = "red";
  with_transform_lex_cache([&] {
    active_lex_tokens(sheet, StyleDialect::Css);
    active_lex_tokens(window, StyleDialect::Css);
    ASSERT_TRUE(
        splice_active_lex_cache(StyleDialect::Css, window, rewritten,
                                provenance::derive_transform_mutation_spans(window, rewritten)));
    active_lex_tokens(lexed_alone, StyleDialect::Css);
    ASSERT_TRUE(splice_active_lex_cache(StyleDialect::Css, sheet, next,
                                        provenance::derive_transform_mutation_spans(sheet, next)));
    release_superseded_lex_text(StyleDialect::Css, sheet);
    EXPECT_EQ(cached_lex_tokens(window, StyleDialect::Css), nullptr);
    EXPECT_EQ(cached_lex_tokens(rewritten, StyleDialect::Css), nullptr);
    EXPECT_NE(cached_lex_tokens(lexed_alone, StyleDialect::Css), nullptr);
    const SharedLexTokens current = cached_lex_tokens(next, StyleDialect::Css);
    ASSERT_NE(current, nullptr) << "the current text's list stays, whatever it shares";
    EXPECT_EQ(*current, materialize_lex_tokens(next, StyleDialect::Css));
  });
}

// Releasing the text a splice started from drops that text's entry, and
// releasing another text after the splice drops that one's and leaves the
// splice's origin alone; the current text's list stays exact either way.
TEST(LexCache, ReleasingTheTextASpliceStartedFromDropsItsEntry) {
  const std::string first = ".a{color:red}\n.b{margin:0}";
  const std::string second = ".a{color:#f00}\n.b{margin:0}";
  const std::string other = ".x{top:0}";
  for (const bool release_origin : {true, false}) {
    SCOPED_TRACE(release_origin);
    with_transform_lex_cache([&] {
      active_lex_tokens(other, StyleDialect::Css);
      active_lex_tokens(first, StyleDialect::Css);
      ASSERT_TRUE(
          splice_active_lex_cache(StyleDialect::Css, first, second,
                                  provenance::derive_transform_mutation_spans(first, second)));
      release_superseded_lex_text(StyleDialect::Css, release_origin ? first : other);
      EXPECT_EQ(cached_lex_tokens(first, StyleDialect::Css) == nullptr, release_origin);
      EXPECT_EQ(cached_lex_tokens(other, StyleDialect::Css) == nullptr, !release_origin);
      const SharedLexTokens current = cached_lex_tokens(second, StyleDialect::Css);
      ASSERT_NE(current, nullptr);
      EXPECT_EQ(*current, materialize_lex_tokens(second, StyleDialect::Css));
    });
  }
}

// The current text's list names the list it was spliced from and the
// ranges lexed again, which hold every changed byte; any other list, a
// piece of the current text's or one no cache holds, names none.
TEST(LexCache, TheCurrentTextsListNamesTheSpliceThatMadeIt) {
  std::string first = ".a{color:red}\n.b{margin:0}";
  for (int at = 0; at < 16; ++at) first += "\n.c" + std::to_string(at) + "{top:1px}";
  std::string second = first;
  second.replace(second.find("red"), 3, "#f00");
  with_transform_lex_cache([&] {
    const SharedLexTokens old_tokens = active_lex_tokens(first, StyleDialect::Css);
    const std::optional<LexTokenLineage> old_lineage = lex_token_lineage(*old_tokens);
    ASSERT_TRUE(old_lineage);
    EXPECT_FALSE(old_lineage->spliced_from) << "a lexed list comes from no other";
    ASSERT_TRUE(
        splice_active_lex_cache(StyleDialect::Css, first, second,
                                provenance::derive_transform_mutation_spans(first, second)));
    release_superseded_lex_text(StyleDialect::Css, first);
    const SharedLexTokens new_tokens = active_lex_tokens(second, StyleDialect::Css);
    const std::optional<LexTokenLineage> lineage = lex_token_lineage(*new_tokens);
    ASSERT_TRUE(lineage);
    EXPECT_NE(lineage->id, old_lineage->id);
    EXPECT_EQ(lineage->spliced_from, old_lineage->id);
    ASSERT_EQ(lineage->relexed.size(), 1U);
    const RelexedRange range = lineage->relexed.front();
    EXPECT_LE(range.old_start, first.find("red"));
    EXPECT_GE(range.old_end, first.find("red") + 3);
    EXPECT_EQ(first.substr(range.old_end), second.substr(range.old_start + range.new_size));
    const std::string_view window = std::string_view(second).substr(0, second.find('\n'));
    EXPECT_FALSE(lex_token_lineage(*active_lex_tokens(window, StyleDialect::Css)));
    EXPECT_FALSE(lex_token_lineage(materialize_lex_tokens(second, StyleDialect::Css)));
  });
  EXPECT_FALSE(lex_token_lineage(materialize_lex_tokens(first, StyleDialect::Css)));
}

TEST(LexCache, PopsTheCacheWhenTheBodyThrows) {
  EXPECT_THROW(with_transform_lex_cache([]() -> int { throw 1; }), int);
  EXPECT_EQ(cached_lex_tokens("a", StyleDialect::Css), nullptr);
  with_transform_lex_cache([] {
    active_lex_tokens("a", StyleDialect::Css);
    EXPECT_NE(cached_lex_tokens("a", StyleDialect::Css), nullptr);
  });
}

TEST(LexCache, RestartWindowWidensByOneTokenEachSide) {
  struct Case {
    std::string_view old_text;
    std::string_view new_text;
    Span span;
    std::optional<RestartWindow> window;
  };
  const Case cases[] = {
      // Inside the comment, the second of three tokens: from the start of
      // `a` to the end of `b`, the same distances in the new text.
      {"a/*xyz*/b", "a/*xQQz*/b", span(3, 4, 3, 5), RestartWindow{0, 9, 0, 10}},
      // A text of only a byte order mark has no tokens: the whole old text.
      {"\xEF\xBB\xBF",
       "\xEF\xBB\xBF"
       "a",
       span(3, 3, 3, 4), RestartWindow{0, 3, 0, 4}},
      {"a b c", "a b c", span(3, 2, 3, 3), std::nullopt},
      {"a b c", "a b c", span(2, 3, 3, 2), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old_text);
    const LexTokenList tokens = materialize_lex_tokens(c.old_text, StyleDialect::Css);
    EXPECT_EQ(restart_window_for_mutation_span(c.old_text, c.new_text, tokens, c.span), c.window);
  }
}

TEST(LexCache, MergesWindowsThatTouch) {
  const std::string_view old_text = ".a{x:1;y:2}\n\n\n.b{z:3}";
  const std::string_view new_text = ".a{x:10;y:20}\n\n\n.b{z:30}";
  const LexTokenList tokens = materialize_lex_tokens(old_text, StyleDialect::Css);
  const std::vector<Span> spans = provenance::derive_transform_mutation_spans(old_text, new_text);
  ASSERT_EQ(spans.size(), 2u);
  const auto windows = restart_windows_for_mutation_spans(old_text, new_text, tokens, spans);
  ASSERT_TRUE(windows);
  EXPECT_EQ(*windows, (std::vector<RestartWindow>{{5, 11, 5, 13}, {19, 21, 21, 24}}));
  // Two edits a token apart in the first rule: their windows overlap.
  const std::vector<Span> same_rule = {span(5, 6, 5, 7), span(7, 8, 8, 9)};
  const auto merged = restart_windows_for_mutation_spans(old_text, new_text, tokens, same_rule);
  ASSERT_TRUE(merged);
  EXPECT_EQ(merged->size(), 1u);
  // Two removals side by side: the first one's window reaches into the
  // second, whose window alone places the end in the new text.
  const std::string_view removed_old = ".a{x:1;-webkit-long-name:2;y:3}\n.b{}";
  const std::string_view removed_new = ".a{y:3}\n.b{}";
  const std::vector<Span> removals = {span(3, 7, 3, 3), span(7, 27, 3, 3)};
  EXPECT_EQ(restart_windows_for_mutation_spans(
                removed_old, removed_new, materialize_lex_tokens(removed_old, StyleDialect::Css),
                removals),
            (std::vector<RestartWindow>{{2, 28, 2, 4}}));
  with_transform_lex_cache([&] {
    EXPECT_TRUE(splice_active_lex_cache(StyleDialect::Css, removed_old, removed_new, removals));
    const SharedLexTokens cached = cached_lex_tokens(removed_new, StyleDialect::Css);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(*cached, materialize_lex_tokens(removed_new, StyleDialect::Css));
  });
}

TEST(LexCache, SpliceStoresTheFullLexOrNothing) {
  struct Case {
    std::string_view old_text;
    std::string_view new_text;
    StyleDialect dialect;
    bool stored;
  };
  const Case cases[] = {
      {".a{color:red}\n.b{color:blue}\n.c{margin:0}", ".a{color:red}\n.b{color:#00f}\n.c{margin:0}",
       StyleDialect::Css, true},
      // Two distant rules: the tokens between are copied, shifted.
      {".a{x:1}\n.m{}\n.n{}\n.b{y:2}", ".a{x:100}\n.m{}\n.n{}\n.b{y:2px}", StyleDialect::Css, true},
      // White space, or a "(" after a name, ends the token before a window
      // whatever follows; after "url" the "(" does not, nor does an
      // operator's first byte end a name, and the window begins a token
      // earlier.
      {".a{transition:opacity 0.15s linear}\n.b{}", ".a{transition:opacity .15s linear}\n.b{}",
       StyleDialect::Css, true},
      {".a{transform:rotate(0deg)}\n.b{}", ".a{transform:rotate(0)}\n.b{}", StyleDialect::Css,
       true},
      {".a{b:url('x')}\n.c{}\n.d{}", ".a{b:url(x)}\n.c{}\n.d{}", StyleDialect::Css, true},
      {"[title*='Out']{}\n.c{}\n.d{}", "[title*=\"Out\"]{}\n.c{}\n.d{}", StyleDialect::Css, true},
      // A sign the change brings next to a number runs into it: the window
      // ends a token later.
      {".a{transform:scale(-1, 1)}\n.c{}", ".a{transform:scaleX(-1)}\n.c{}", StyleDialect::Css,
       true},
      // A removal that joins the white space around it into one token: the
      // window reaches on over the old token after it, where the old list
      // resumes.
      {".a{x:1}\n.b{\n  -webkit-a: none;\n  a: none;\n}\n.c{}\n.d{}",
       ".a{x:1}\n.b{\n  \n  a: none;\n}\n.c{}\n.d{}", StyleDialect::Css, true},
      // A deletion at the very start shifts every later token down.
      {"xx .a{color:red} .b{}", " .a{color:red} .b{}", StyleDialect::Css, true},
      // The windows cover the whole new text.
      {"a", "b", StyleDialect::Css, false},
      // An opened string ends at the line break, a few tokens on; an opened
      // comment swallows every token after the window.
      {".a{x:1}\n.b{y:2}\n.c{z:3}", ".a{x:\"1}\n.b{y:2}\n.c{z:3}", StyleDialect::Css, true},
      {".a{x:1}\n.b{y:2}\n.c{z:3}", ".a{x:/*1}\n.b{y:2}\n.c{z:3}", StyleDialect::Css, false},
      // Interpolation and indentation read state from outside any window.
      {".a{x:1}\n.b{y:2}\n.c{z:3}", ".a{x:#{1}\n.b{y:2}\n.c{z:3}", StyleDialect::Scss, false},
      {".a\n  x: 1\n.b\n  y: 2\n", ".a\n  x: 10\n.b\n  y: 2\n", StyleDialect::Sass, false},
      {".a{x:1}\n.b{y:2}\n.c{z:3}", ".a{x:@{v}}\n.b{y:2}\n.c{z:3}", StyleDialect::Less, false},
      {".a{x:#{1}}\n.b{y:2}\n.c{z:3}", ".a{x:#{1}}\n.b{y:20}\n.c{z:3}", StyleDialect::Scss, false},
      // An `if(` whose name was there before the change.
      {".a{x:if}\n.b{y:2}\n.c{z:3}", ".a{x:if(1)}\n.b{y:2}\n.c{z:3}", StyleDialect::Css, false},
      // The semicolons of an `IF(` are its branches as well, in any case.
      {".a{x:IF(a:1;else:2)}\n.b{y:2}\n.c{z:3}", ".a{x:IF(a:1; else:2)}\n.b{y:2}\n.c{z:3}",
       StyleDialect::Css, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.new_text);
    with_transform_lex_cache([&] {
      const std::vector<Span> spans =
          provenance::derive_transform_mutation_spans(c.old_text, c.new_text);
      splice_active_lex_cache(c.dialect, c.old_text, c.new_text, spans);
      const SharedLexTokens cached = cached_lex_tokens(c.new_text, c.dialect);
      EXPECT_EQ(cached != nullptr, c.stored);
      if (cached) {
        EXPECT_EQ(*cached, materialize_lex_tokens(c.new_text, c.dialect));
      }
      EXPECT_NE(cached_lex_tokens(c.old_text, c.dialect), nullptr);
    });
  }
}

// A lexed text is searched for "#{" and `if(` while it is copied, a block of
// bytes at a time: a pattern anywhere in a long text, far from the change,
// on either side of a block edge or across one, still makes the splice
// refuse, and bytes that only look like one do not.
TEST(LexCache, SpliceFindsInterpolationAndIfCallsAnywhereInALongText) {
  struct Case {
    std::string_view pattern;
    bool stored;
  };
  const Case cases[] = {
      {"#{0}", false},
      {"if(0)", false},
      {"IF(0)", false},
      {"iF(0)", false},
      // An "f(" after another byte than "i", and a "#" and "{" apart.
      {"xf(0)", true},
      {"f(0)", true},
      {"# {}", true},
      {"i f(0)", true},
  };
  std::string rules;
  for (int rule = 0; rule < 6; ++rule) rules += ".r" + std::to_string(rule) + "{color:red}\n";
  std::string changed = rules;
  changed.replace(changed.find("red", changed.find(".r3")), 3, "blue");
  for (const Case& c : cases) {
    for (std::size_t at = 0; at < 140; ++at) {
      // The pattern before the rules, and after them (where a text's last
      // bytes, short of a block, are searched on their own).
      for (const bool before : {true, false}) {
        SCOPED_TRACE(std::string(c.pattern) + " at " + std::to_string(at) +
                     (before ? " before" : " after"));
        const std::string pattern = std::string(at, ' ') + std::string(c.pattern) + "\n";
        const std::string old_text = before ? pattern + rules : rules + pattern;
        const std::string new_text = before ? pattern + changed : changed + pattern;
        with_transform_lex_cache([&] {
          active_lex_tokens(old_text, StyleDialect::Css);
          splice_active_lex_cache(StyleDialect::Css, old_text, new_text,
                                  provenance::derive_transform_mutation_spans(old_text, new_text));
          const SharedLexTokens cached = cached_lex_tokens(new_text, StyleDialect::Css);
          ASSERT_EQ(cached != nullptr, c.stored);
          if (cached) {
            EXPECT_EQ(*cached, materialize_lex_tokens(new_text, StyleDialect::Css));
          }
        });
      }
    }
  }
}

// Each splice starts from the list the one before stored, so the lists are
// made of ever more runs of older lists, until a splice makes one run again.
TEST(LexCache, ChainedSplicesReadAsTheFullLex) {
  std::string text;
  for (int rule = 0; rule < 100; ++rule) text += ".r" + std::to_string(rule) + "{color:red}\n";
  const std::string_view values[] = {"#123456", "b", "", "blue"};
  with_transform_lex_cache([&] {
    for (int round = 0; round < 80; ++round) {
      SCOPED_TRACE(round);
      const std::size_t rule = text.find(".r" + std::to_string(round * 37 % 100) + "{");
      const std::size_t value = text.find(':', rule) + 1;
      const std::string new_text = text.substr(0, value) + std::string(values[round % 4]) +
                                   text.substr(text.find('}', value));
      splice_active_lex_cache(StyleDialect::Css, text, new_text,
                              provenance::derive_transform_mutation_spans(text, new_text));
      const SharedLexTokens cached = cached_lex_tokens(new_text, StyleDialect::Css);
      ASSERT_NE(cached, nullptr);
      const LexTokenList full = materialize_lex_tokens(new_text, StyleDialect::Css);
      ASSERT_EQ(*cached, full);
      for (std::size_t at = 0; at < full.size(); at += 7) ASSERT_EQ((*cached)[at], full[at]);
      // A range's text is one view in a list that is one run, and in a
      // spliced one wherever the range lies in a single run.
      for (std::size_t at = 0; at + 5 <= full.size(); at += 3) {
        std::string joined;
        for (std::size_t k = at; k < at + 5; ++k) joined += full[k].text;
        ASSERT_EQ(full.adjacent_text(at, at + 5), std::optional<std::string_view>(joined));
        const std::optional<std::string_view> view = cached->adjacent_text(at, at + 5);
        if (view) {
          ASSERT_EQ(*view, joined);
        }
      }
      text = new_text;
    }
  });
}

// The cache's lists are lexed straight into their own storage; each must
// read token for token as the lexer's own list of the text. The real sheets
// read in every dialect take the look-backs and rewrites of each (indented
// Sass its empty tokens), and the braces outgrow the first room the lexer
// asks for at once.
TEST(LexCache, ListsReadAsTheLexersTokens) {
  std::vector<std::string> texts = {std::string(20000, '{') + std::string(5000, '}')};
  for (const std::string_view path : testing::MINIFY_CORPUS_FILES) {
    std::optional<std::string> text = testing::read_minify_corpus_file(path);
    if (!text) GTEST_SKIP() << path << " is missing (scripts/setup installs the corpus)";
    texts.push_back(std::move(*text));
  }
  for (const std::string& text : texts) {
    for (const StyleDialect dialect :
         {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Sass, StyleDialect::Less}) {
      SCOPED_TRACE(::testing::Message() << zavel_syntax::dialect_name(dialect) << " text of "
                                        << text.size() << " bytes");
      zavel_parser::lex::Tokenizer<> tokenizer(text, dialect);
      tokenizer.tokenize();
      const std::vector<zavel_parser::lex::Token>& expected = tokenizer.tokens();
      const LexTokenList list = materialize_lex_tokens(text, dialect);
      ASSERT_EQ(list.size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(list[i], (LexToken{.text = expected[i].text(),
                                     .range = expected[i].range,
                                     .kind = expected[i].kind}))
            << "token " << i;
      }
    }
  }
}

// An execution parses its input for the stable nodes before the first pass
// lexes it, and the cache takes the parse's tokens: they must read as the
// lexer's own list (a byte-order mark before the first token, indented
// Sass's empty tokens, recovery from bad strings and urls), and the pass then
// reads them without a lex.
TEST(LexCache, TheTokensOfTheStableNodesParseReadAsTheLexersAndSpareALex) {
  namespace instrumentation = zavel_parser::instrumentation;
  std::vector<std::pair<std::string, StyleDialect>> texts = {
      {"", StyleDialect::Css},
      {"\xEF\xBB\xBF.a { b: c }", StyleDialect::Css},
      {".a { b: \"open\n} .c { d: url(e f) } .\\31 g { h: i", StyleDialect::Css},
      {"$w: 1px;\n.a-#{$w} { b: if($w, 1, 2) }", StyleDialect::Scss},
      {".a\n  b: c\n  &:hover\n    d: e\n", StyleDialect::Sass},
      {"@w: 1px;\n.m(@a) { b: ~\"@{a}\" }\n.c { .m(@w); }", StyleDialect::Less},
  };
  for (const std::string_view path : testing::MINIFY_CORPUS_FILES) {
    std::optional<std::string> text = testing::read_minify_corpus_file(path);
    if (!text) GTEST_SKIP() << path << " is missing (scripts/setup installs the corpus)";
    texts.emplace_back(std::move(*text), StyleDialect::Css);
  }
  // Named, not bound: the lambda below captures them.
  for (const std::pair<std::string, StyleDialect>& sheet : texts) {
    const std::string& text = sheet.first;
    const StyleDialect dialect = sheet.second;
    SCOPED_TRACE(::testing::Message()
                 << zavel_syntax::dialect_name(dialect) << " text of " << text.size() << " bytes");
    coordinate_map::InitialNodeRangeSink nodes;
    std::vector<zavel_parser::parse::SyntaxTokenView> parsed_tokens;
    zavel_transform_cst::stable_ir::collect_stable_ir_nodes(text, dialect, nodes, &parsed_tokens);
    with_transform_lex_cache([&] {
      adopt_parsed_lex_tokens(text, dialect, parsed_tokens);
      instrumentation::LEX_INSTRUMENTATION.emplace();
      const SharedLexTokens tokens = active_lex_tokens(text, dialect);
      const uint64_t lexes = instrumentation::LEX_INSTRUMENTATION->calls;
      instrumentation::LEX_INSTRUMENTATION.reset();
      EXPECT_EQ(lexes, 0u);
      EXPECT_EQ(*tokens, materialize_lex_tokens(text, dialect));
    });
  }
}

TEST(LexCache, SplicedTokensShiftTheGapsBetweenWindows) {
  const std::string_view new_text = "ab c";
  const LexTokenList old_tokens = materialize_lex_tokens("a c", StyleDialect::Css);
  const std::vector<RestartWindow> windows = {{0, 1, 0, 2}};
  const auto spliced = spliced_tokens_for_windows(new_text, StyleDialect::Css, old_tokens, windows);
  ASSERT_TRUE(spliced);
  EXPECT_EQ(*spliced, materialize_lex_tokens(new_text, StyleDialect::Css));
}

TEST(Tokens, MatchesBracesAndParentheses) {
  struct Case {
    std::string_view text;
    std::size_t start;
    std::optional<std::size_t> brace;
  };
  const Case cases[] = {
      {"{a{b}c}", 0, 6},  // the outer `}`
      {"{a{b}c}", 4, std::nullopt},
      {"a{b}", 0, 3},
      {"a}", 0, std::nullopt},
      {"a{b}", 4, std::nullopt},
      {"", 0, std::nullopt},
      {"{a", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const LexTokenList tokens = materialize_lex_tokens(c.text, StyleDialect::Css);
    EXPECT_EQ(helpers::tokens::matching_right_brace_index(tokens, c.start), c.brace);
  }
  const LexTokenList parens = materialize_lex_tokens("(a(b)c)", StyleDialect::Css);
  EXPECT_EQ(helpers::tokens::matching_right_paren_index(parens, 0), 6u);
}

// Random edits of real sheets, in every dialect and chained on what the
// splice before stored: a splice stores the full lex of the new text or
// nothing. The fragments are those that change how the bytes around an
// edit read: quotes, comment marks, escapes, signs, digits, interpolation,
// and what the lexer reads far ahead of ("!important", "url(", "U+").
TEST(LexCache, SplicesOfRandomEditsReadAsTheFullLex) {
  const std::string_view fragments[] = {
      "\"", "'",    "/*",  "*/",   "//",    "\n", " ", "-",        "+",          "1",
      ".5", "e3",   "%",   "(",    ")",     "{",  "}", "\\",       "#",          "@",
      "$",  "#{",   "~",   "=",    "*",     "|",  "a", "-x",       ",",          ":",
      ";",  "<!--", "-->", "url(", "url( ", "U+", "?", "\xc3\xa9", "!important", "important",
      "&",  ".",    "[",   "]",    "<",     ">",  "^", "0"};
  std::vector<std::string> sheets;
  for (const std::string_view path : testing::MINIFY_CORPUS_FILES) {
    std::optional<std::string> text = testing::read_minify_corpus_file(path);
    if (!text) GTEST_SKIP() << path << " is missing (scripts/setup installs the corpus)";
    for (std::size_t at = 0; at + 3000 <= text->size() && sheets.size() < 40; at += 25000) {
      sheets.push_back(text->substr(at, 3000));
    }
  }
  std::mt19937 random(85);
  std::size_t stored = 0;
  for (const StyleDialect dialect :
       {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Sass, StyleDialect::Less}) {
    for (const std::string& sheet : sheets) {
      with_transform_lex_cache([&] {
        std::string text = sheet;
        for (int round = 0; round < 100; ++round) {
          std::string next = text;
          const int edits = 1 + static_cast<int>(random() % 3);
          for (int edit = 0; edit < edits; ++edit) {
            const std::size_t at = random() % (next.size() + 1);
            const std::size_t removed = std::min<std::size_t>(random() % 6, next.size() - at);
            std::string inserted;
            for (unsigned piece = random() % 3; piece > 0; --piece) {
              inserted += fragments[random() % std::size(fragments)];
            }
            next.replace(at, removed, inserted);
          }
          SCOPED_TRACE(::testing::Message() << zavel_syntax::dialect_name(dialect) << " round "
                                            << round << "\nold: " << text << "\nnew: " << next);
          active_lex_tokens(text, dialect);
          splice_active_lex_cache(dialect, text, next,
                                  provenance::derive_transform_mutation_spans(text, next));
          if (const SharedLexTokens cached = cached_lex_tokens(next, dialect)) {
            ASSERT_EQ(*cached, materialize_lex_tokens(next, dialect));
            ++stored;
          }
          text = std::move(next);
        }
      });
    }
  }
  EXPECT_GT(stored, 0u);
}

// Edits after which a splice once stored a list the full lex does not give:
// a token before the change that the lexer ended by reading far into it, or
// one at the end of the window that runs on past it.
TEST(LexCache, SplicesOfEditsTheLexerReadsFarAcrossReadAsTheFullLex) {
  const std::pair<std::string_view, std::string_view> edits[] = {
      {"a{b:c !import<!--{ant}\n.d{}", "a{b:c !important}\n.d{}"},
      {".a{b:url(   'x')}\n.c{}", ".a{b:url(   x)}\n.c{}"},
      {".a{b:url( 'xyz' )}\n.c{}", ".a{b:url( xyz )}\n.c{}"},
      {".a{b:vU+a}\n.c{}", ".a{b: ,*/U+a}\n.c{}"},
  };
  for (const auto& [old_text, new_text] : edits) {
    SCOPED_TRACE(new_text);
    with_transform_lex_cache([&old_text = old_text, &new_text = new_text] {
      active_lex_tokens(old_text, StyleDialect::Css);
      splice_active_lex_cache(StyleDialect::Css, old_text, new_text,
                              provenance::derive_transform_mutation_spans(old_text, new_text));
      if (const SharedLexTokens cached = cached_lex_tokens(new_text, StyleDialect::Css)) {
        EXPECT_EQ(*cached, materialize_lex_tokens(new_text, StyleDialect::Css));
      }
    });
  }
}

}  // namespace
}  // namespace lex_cache_test
}  // namespace zavel_transform_passes::runtime::lex_cache
