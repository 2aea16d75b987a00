// In-place commit of class name renames. Renaming the classes of a CSS
// Module touches a name in nearly every selector of a sheet; a transaction
// would copy the IR, print it whole and search the printed text for every
// node again, and could not find a selector nested in a renamed one
// (":not(.a)") at all. A name written anew as another name changes no token
// but its own, so the outcome is known in advance: the source with each name
// replaced, every node, origin and block moved by what the renames before
// its offsets gained. This module writes that outcome directly.
//
// Invariant: the commit leaves the IR equal to what lowering the renamed
// source gives, with its node ids, and counts what a transaction of as many
// marks, committed and materialised, counts; when it cannot be sure of that
// it changes nothing.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace zavel_transform_cst::transform_ir {

/// The class name on [`start`, `end`) of the source, written as `text`.
struct IrClassNameRenameV0 {
  uint64_t start = 0;
  uint64_t end = 0;
  std::string_view text{};
  bool operator==(const IrClassNameRenameV0&) const = default;
};

/// Whether `commit_class_name_renames_in_place` takes `rename` of `source`
/// by itself, its place among the others and the blocks aside: a whole
/// class name right after a "." written as another, each one identifier
/// token in well-formed UTF-8 (escapes and all), the new one taking in
/// nothing after it.
bool is_in_place_class_name_rename(std::string_view source, const IrClassNameRenameV0& rename);

/// Writes each rename of `renames` in place, leaving `ir` as lowering its
/// renamed source would (the same nodes, ids and blocks, each node its own
/// original origin), its revision one on, counted as a transaction of one
/// mark per rename, committed and materialised. Only for what cannot change
/// how the text reads: a sheet in CSS, SCSS or Less known to parse cleanly,
/// carrying no parse error, as materialising leaves it (each node its own
/// original origin on its span, none dirty or replaced, no replacement texts
/// or producer labels); renames sorted and apart, each
/// `is_in_place_class_name_rename`; and no node or block starting or ending
/// inside a renamed name. Answers false and leaves `ir` untouched otherwise.
bool commit_class_name_renames_in_place(TransformIrV0& ir,
                                        std::span<const IrClassNameRenameV0> renames);

}  // namespace zavel_transform_cst::transform_ir
