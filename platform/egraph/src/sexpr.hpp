// The text form of terms and patterns: s-expressions.
//
// A leaf is its text; an inner node is "(", its operator text, then each
// child preceded by one space, then ")". A leaf whose text is empty or holds
// "(", ")", a space, a tab, a line feed, "{", "}" or "%" is written between
// double quotes, with nothing escaped inside. Reading takes spaces, tabs and
// line feeds as white space; a leaf that begins with a double quote reads as
// the text up to the next double quote; every other leaf runs to the next
// white space or parenthesis and may hold no double quote, so that every term
// read prints as a text that reads back as it. A parenthesised list is an inner node whose
// first element, a leaf, is its operator text; the language decides what the
// operator text and the child count make (`Language::read_node`).
//
// Known limit of the quoting: a leaf made in code that holds a double quote
// has no text that reads back as it.
//
// Invariants: reading and printing keep explicit stacks, never recurse, so
// nesting depth costs memory only; unreadable text is an error value, never
// an exception or a crash. Pure functions, any thread.
#pragma once

#include "base/src/result.hpp"
#include "egraph/src/term.hpp"

#include <string>
#include <string_view>

namespace egraph {

/// Reads exactly one term; white space may surround it. Errors name what is
/// wrong and the byte offset where it was found: empty text, an unbalanced
/// parenthesis, an unterminated quote, a double quote inside a bare leaf, a list
/// without an operator leaf, text
/// after the term, or the language's own refusal of a node.
[[nodiscard]] base::Result<Term> read_term(const Language& language, std::string_view text);

/// Reads a pattern: as `read_term`, except that a leaf whose text begins with
/// "?" and has at least one more character is a variable (quoted or not). A
/// variable heading a list ("(?f a)") is an error.
[[nodiscard]] base::Result<Pattern> read_pattern(const Language& language, std::string_view text);

/// The text of the tree below the term's root (empty text for an empty term).
/// Shared subterms are written out at each use.
[[nodiscard]] std::string print_term(const Language& language, const Term& term);

/// Whether a leaf text is written between double quotes.
[[nodiscard]] bool leaf_needs_quotes(std::string_view leaf);

}  // namespace egraph
