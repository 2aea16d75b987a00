// The lattice operations over class values: inclusion, join, intersection and
// concatenation. The flow analysis joins values where control flow merges and
// applies intersections and concatenations as transfer functions; the fact
// reduction intersects a value with its constraints; template texts are
// concatenated part by part.
//
// Each operation tries the most precise representation first and falls back
// step by step, the first step that applies deciding the result: equal or
// included operands, then the finite languages of the operands (exact strings,
// finite sets, automata, listed inside the operand wall), then the rules for
// prefixes and suffixes, then the reduced product of the constraint kinds, and
// last top with a widening tag.
//
// Invariants: every result is sound, whatever the operands, malformed values
// read from JSON included. Inclusion answers true only when every string of
// the left operand is admitted by the right one. A join admits every string of
// either operand, a concatenation every string of the left one followed by
// every string of the right one, and an intersection every string both admit,
// so it is bottom only when the operands provably share no string; where the
// domain cannot state an intersection it keeps an operand, never less. An
// intersection the domain can state admits nothing that an operand refuses.
// No operation fails, recurses, or materialises more than the operand wall
// (512 strings, 4096 bytes) of any language. Pure functions, any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"

namespace zavel_abstract_value::algebra {

/// Whether every string of `left` is admitted by `right`, as far as the
/// domain can prove it; false when it cannot. Equal values, a bottom `left`
/// and a top `right` are included; a top `left` is not (unless `right` is top).
/// A listable finite language is included exactly when `right` admits each of
/// its strings; the constraint kinds compare prefixes, suffixes, minimum
/// lengths and characters. An automaton whose language cannot be listed is
/// included only in top or in an equal value.
bool abstract_class_value_is_subset(const AbstractClassValueV0& left,
                                    const AbstractClassValueV0& right);

/// The least upper bound the domain can state. An operand that includes the
/// other is returned as it is (so bottom is neutral and top absorbs, keeping
/// its tag). Two finite languages give their union (tagged automatonJoin when
/// an automaton results) or top with the tag of the limit the union crosses.
/// Two prefixes give their common prefix cut at a "-" or "_" boundary (tagged
/// prefixJoinLcp), two suffixes likewise (suffixJoinLcs); other constraint
/// kinds join in the reduced product (compositeJoin). Anything else, a finite
/// language beside a constraint kind included, is top tagged
/// joinUnrepresentable.
AbstractClassValueV0 join_abstract_class_values(const AbstractClassValueV0& left,
                                                const AbstractClassValueV0& right);

/// The strings both operands admit, as far as the domain can state them.
/// Bottom absorbs and top is neutral. Where an operand lists its language,
/// the result lists the strings of that language the other operand admits
/// (tagged finiteSetWideningAutomaton when an automaton results). Two
/// constraint kinds meet in the reduced product (compositeJoin), and are
/// bottom only when their constraints contradict each other. A finite set or
/// automaton that can be neither listed nor reduced (over the operand wall,
/// or malformed) cannot be met with a constraint kind: the result is the
/// other operand, or the left one when neither can, never bottom.
AbstractClassValueV0 intersect_abstract_class_values(const AbstractClassValueV0& left,
                                                     const AbstractClassValueV0& right);

/// The strings of `left` each followed by a string of `right`. Bottom
/// absorbs; a top operand is returned as it is. Two finite languages give
/// every concatenation (tagged automatonConcat when an automaton results) or
/// top with the tag of the limit crossed, and so do a finite set's strings
/// each followed by a prefix when they cross it. Exact strings, finite sets,
/// prefixes, suffixes and prefixSuffix values combine into the prefix, suffix
/// and minimum length they guarantee (the minimum saturating instead of
/// overflowing); other constraint kinds concatenate in the reduced product
/// (compositeConcat). Anything else is top tagged concatenationUnrepresentable.
AbstractClassValueV0 concatenate_abstract_class_values(const AbstractClassValueV0& left,
                                                       const AbstractClassValueV0& right);

}  // namespace zavel_abstract_value::algebra
